// The lists of supported chips, EEPROM parts and the bench's fault kinds,
// printed from the program's own tables for the manual pages and the README,
// so that the documents cannot drift from what detection, identification and
// the bench really accept.
#pragma once

#include <string>

enum ListFormat { ManFormat, MarkdownFormat };

// The chips detection scans for, in table order.
std::string ChipList(ListFormat format);
// The parts identification can match, in table order.
std::string PartList(ListFormat format);

// The bench's fault kinds, each with what it breaks, as a roff list.
std::string FaultList();

// The bench's fault kinds by name, a line each, in the table's order.
std::string FaultKindNames();

// A roff text line: backslashes kept literal, no control character first.
std::string ManText(const std::string& text);

// Replaces each placeholder line of a manual page with its list. False, with
// the reason in error, when a placeholder is missing.
bool SpliceManLists(std::string& page, std::string& error);

// Rewrites the body of each generated block of a Markdown text (between its
// begin and end marker lines) with the current list. False, with the reason
// in error and the text unchanged, when a block's markers are missing.
bool RewriteMarkdownLists(std::string& text, std::string& error);

// The marker and placeholder lines, for the documents' authors and tests.
inline constexpr const char* ManChipPlaceholder = ".\\\" generated chip list";
inline constexpr const char* ManPartPlaceholder = ".\\\" generated part list";
inline constexpr const char* ManFaultPlaceholder = ".\\\" generated fault list";
inline constexpr const char* MarkdownChipBegin = "<!-- generated chip list: begin -->";
inline constexpr const char* MarkdownChipEnd = "<!-- generated chip list: end -->";
inline constexpr const char* MarkdownPartBegin = "<!-- generated part list: begin -->";
inline constexpr const char* MarkdownPartEnd = "<!-- generated part list: end -->";
