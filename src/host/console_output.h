// The one place through which every message of the program reaches the
// user. The program's own messages go to standard output; the lines that say
// why a run was refused, warn before a flash or tell what to do after a
// failure go to standard error, after standard output has been flushed so
// that the two read in order. Tests point either at a string.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

void ConsoleWrite(std::string_view text);

// Formatted output; the whole message is printed however long it is.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleVPrintf(const char* format, std::va_list values);

// Flushes standard output (and so every stream the user can see).
void ConsoleFlush();

// One line on standard error, "tx_prom: " and the text and a line end.
void ConsoleError(std::string_view text);
void ConsoleErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True once a write to standard output has failed (a full disk, a closed
// pipe); the reason is the system's text for it.
bool ConsoleOutputFailed();
const char* ConsoleOutputFailure();

// Sends all console output to *sink instead of standard output; nullptr
// sends it to standard output again. A capture takes at most `limit` bytes:
// the write that would pass it fails as a full disk does. A new destination
// has not failed yet.
void CaptureConsoleOutput(std::string* sink, std::size_t limit = std::string::npos);
// The same for the lines on standard error.
void CaptureConsoleErrors(std::string* sink);
