// Builds the document lists from the same constexpr tables that detection
// and identification use; nothing here has a table of its own.
#include "table_lists.h"

#include <cstdio>
#include <string_view>

#include "adapter/chip_table.h"
#include "eeprom/part_table.h"
#include "platform/sim/faults.h"

namespace {

// Uppercase and padded with zeros to at least `digits`: 0xA with 2 digits gives "0A". A wider
// value is not cut to `digits`, and the 15 characters that fit hold the full range of a 32-bit
// unsigned.
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string MarkdownCell(std::string_view text) {
  std::string cell;
  for (char c : text) {
    // A bare | would end the table cell and a backslash could escape what follows it, so "a|b"
    // becomes "a\|b".
    if (c == '|' || c == '\\') cell += '\\';
    cell += c;
  }
  return cell;
}

// The table spells AMD's supply "2.7v"; the documents put the unit in the
// column heading, so a trailing unit letter would read as "2.7v V".
std::string Supply(const char* voltage) {
  // A null voltage gives an empty cell; building a std::string from a null pointer would be
  // undefined.
  std::string text = voltage ? voltage : "";
  if (!text.empty() && (text.back() == 'v' || text.back() == 'V')) text.pop_back();
  return text;
}

std::string Codes(const EepromPart& part) {
  return Hex(part.makerId, 2) + ":" + Hex(part.deviceId, 2);
}

// Identification calls every part that is not written byte by byte a page part.
bool ByteMode(const EepromPart& part) { return part.writeMode == WriteMode::Bytes; }

// Cells are separated by a tab, tbl's default. The tab is added only once the row holds text, so
// the first cell must not be empty; later ones may be.
std::string ManRow(std::initializer_list<std::string> cells) {
  std::string row;
  for (const std::string& cell : cells) {
    if (!row.empty()) row += '\t';
    row += ManText(cell);
  }
  return row + '\n';
}

std::string MarkdownRow(std::initializer_list<std::string> cells) {
  std::string row = "|";
  for (const std::string& cell : cells) row += " " + MarkdownCell(cell) + " |";
  return row + '\n';
}

// An option word in roff: its hyphens are minus signs, as typed.
std::string ManWord(std::string_view word) {
  std::string text;
  for (char c : word) {
    if (c == '-') text += '\\';
    text += c;
  }
  return text;
}

// A fault kind's text with its value's word in italics, as a line of its own.
std::string ManFaultText(std::string_view text, std::string_view valueWord) {
  // Searching for an empty word would match at offset 0, so a kind without a value word skips the
  // search and comes back as plain text.
  std::size_t at = valueWord.empty() ? std::string_view::npos : text.find(valueWord);
  while (at != std::string_view::npos) {
    const std::size_t end = at + valueWord.size();
    // Accepts the word only between spaces or the text's ends. With "n" in "in n bytes", the match
    // at 1 is rejected because "i" precedes it, and the one at 3 is taken: "in", ".I n" and
    // "bytes" become three lines.
    if ((at == 0 || text[at - 1] == ' ') && (end == text.size() || text[end] == ' ')) break;
    at = text.find(valueWord, at + 1);
  }
  if (at == std::string_view::npos) return ManText(std::string(text));
  std::string before(text.substr(0, at == 0 ? 0 : at - 1));
  // When the word ends the text, skipping the space after it would give an offset past the end,
  // where substr throws; min holds it at the end.
  std::string after(text.substr(std::min(text.size(), at + valueWord.size() + 1)));
  std::string lines;
  if (!before.empty()) lines += ManText(before) + '\n';
  lines += ".I " + std::string(valueWord);
  // No newline closes the result, because FaultList puts its ; or . straight after the last line.
  if (!after.empty()) lines += '\n' + ManText(after);
  return lines;
}

// Replaces every line equal to `line`, not just the first. When none matches, the page is
// unchanged and only error is set.
bool ReplaceLines(std::string& page, std::string_view line, const std::string& with,
                  std::string& error) {
  bool found = false;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find('\n', start);
    // The line's own newline is replaced too, so `with` has to end in one or the next line would
    // join it.
    std::size_t next = end == std::string::npos ? page.size() : end + 1;
    std::string_view current(page.data() + start,
                             (end == std::string::npos ? page.size() : end) - start);
    if (current == line) {
      page.replace(start, next - start, with);
      // The scan resumes behind the inserted text, so a list is never searched for the placeholder
      // itself.
      next = start + with.size();
      found = true;
    }
    start = next;
  }
  if (!found) error = "no line \"" + std::string(line) + "\" to replace";
  return found;
}

// The offset of the line that is exactly `line`, at or after `from`.
std::size_t FindLine(const std::string& text, std::string_view line, std::size_t from) {
  for (std::size_t at = text.find(line, from); at != std::string::npos;
       at = text.find(line, at + 1)) {
    bool starts = at == 0 || text[at - 1] == '\n';
    std::size_t after = at + line.size();
    bool ends = after == text.size() || text[after] == '\n';
    if (starts && ends) return at;
  }
  return std::string::npos;
}

// The marker lines stay in place, so the next run finds them again. `body` must end in a newline,
// or the end marker would no longer start its own line.
bool RewriteBlock(std::string& text, std::string_view begin, std::string_view end,
                  const std::string& body, std::string& error) {
  std::size_t beginAt = FindLine(text, begin, 0);
  if (beginAt == std::string::npos) {
    error = "no line \"" + std::string(begin) + "\"";
    return false;
  }
  std::size_t bodyAt = text.find('\n', beginAt);
  if (bodyAt == std::string::npos) {
    error = "nothing after \"" + std::string(begin) + "\"";
    return false;
  }
  ++bodyAt;
  // Searching from the body on ignores an end marker that stands before the begin marker. With
  // adjacent markers endAt equals bodyAt and the body is simply inserted.
  std::size_t endAt = FindLine(text, end, bodyAt);
  if (endAt == std::string::npos) {
    error = "no line \"" + std::string(end) + "\" after \"" + std::string(begin) + "\"";
    return false;
  }
  text.replace(bodyAt, endAt - bodyAt, body);
  return true;
}

}  // namespace

std::string ManText(const std::string& text) {
  std::string out;
  // A line that starts with . or ' would be read as a roff request; \& prints nothing but keeps
  // that character from coming first. ".5\x" becomes "\&.5\ex".
  if (!text.empty() && (text[0] == '.' || text[0] == '\'')) out = "\\&";
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  return out;
}

std::string ChipList(ListFormat format) {
  std::string list;
  if (format == ManFormat)
    list = ".TS\nnokeep;\nlB lB\nl l.\n" + ManRow({"Chip", "PCI device ID"}) + "_\n";
  else
    list = MarkdownRow({"Chip", "PCI device ID"}) + "|---|---|\n";
  for (const ChipEntry& chip : SupportedChipTable) {
    if (!chip.supported) continue;
    std::string id = Hex(chip.deviceId, 4) + "h";
    list += format == ManFormat ? ManRow({chip.name, id}) : MarkdownRow({chip.name, id});
  }
  if (format == ManFormat) list += ".TE\n";
  return list;
}

std::string PartList(ListFormat format) {
  std::string list;
  if (format == ManFormat) {
    // The two format lines describe the bold heading and the data rows. They need one entry for
    // each cell passed to ManRow, so a new column changes all three.
    list = ".TS\nnokeep;\nlB lB lB lB lB lB lB\nl l l l l l l.\n" +
           ManRow({"Maker", "Part", "ID", "Volts", "Size", "Mode", "Erase"}) + "_\n";
  } else {
    list = MarkdownRow({"Maker", "Part", "ID codes", "Supply (V)", "Organisation", "Written",
                        "Erased before programming"}) +
           "|---|---|---|---|---|---|---|\n";
  }
  for (const EepromPart& part : EepromPartTable) {
    if (part.kind != PartSupported) continue;
    std::string erase = part.eraseBeforeWrite ? "yes" : "no";
    if (format == ManFormat) {
      list += ManRow({part.makerName, part.partName, Codes(part), Supply(part.voltage),
                      part.organisation, ByteMode(part) ? "byte" : "page", erase});
    } else {
      list += MarkdownRow({part.makerName, part.partName, Codes(part), Supply(part.voltage),
                           part.organisation, ByteMode(part) ? "byte by byte" : "in 128-byte pages",
                           erase});
    }
  }
  if (format == ManFormat) list += ".TE\n";
  return list;
}

std::string FaultList() {
  std::string list = ".RS\n";
  for (std::size_t i = 0; i < sim::FaultKinds.size(); ++i) {
    const sim::FaultKind& kind = sim::FaultKinds[i];
    const std::string_view valueWord = sim::FaultValueWord(kind.value);
    list += ".TP\n";
    // .BI alternates bold and italic without a space between them, so the name and = come out bold
    // with the value word directly behind in italics.
    if (valueWord.empty())
      list += ".B " + ManWord(kind.name) + '\n';
    else
      list += ".BI " + ManWord(kind.name) + "= " + std::string(valueWord) + '\n';
    list += ManFaultText(kind.manual, valueWord);
    list += i + 1 < sim::FaultKinds.size() ? ";\n" : ".\n";
    // Set after the first item, .PD 0 removes the gap before the following ones while the first
    // keeps its own; the closing .PD restores the default distance.
    if (i == 0) list += ".PD 0\n";
  }
  return list + ".PD\n.RE\n";
}

std::string FaultKindNames() {
  std::string names;
  for (const sim::FaultKind& kind : sim::FaultKinds) names += std::string(kind.name) + '\n';
  return names;
}

// Works on a copy, so a page missing its part placeholder does not keep the chip list already
// spliced in.
bool SpliceManLists(std::string& page, std::string& error) {
  std::string spliced = page;
  if (!ReplaceLines(spliced, ManChipPlaceholder, ChipList(ManFormat), error)) return false;
  if (!ReplaceLines(spliced, ManPartPlaceholder, PartList(ManFormat), error)) return false;
  // Only the bench's page lists the fault kinds.
  std::string unused;
  ReplaceLines(spliced, ManFaultPlaceholder, FaultList(), unused);
  page = std::move(spliced);
  return true;
}

// Both blocks are rewritten in a copy that replaces the text only at the end, so a failure in the
// part block also drops the new chip block.
bool RewriteMarkdownLists(std::string& text, std::string& error) {
  std::string rewritten = text;
  if (!RewriteBlock(rewritten, MarkdownChipBegin, MarkdownChipEnd, ChipList(MarkdownFormat), error))
    return false;
  if (!RewriteBlock(rewritten, MarkdownPartBegin, MarkdownPartEnd, PartList(MarkdownFormat), error))
    return false;
  text = std::move(rewritten);
  return true;
}
