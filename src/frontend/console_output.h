// The one place through which every message of the program reaches standard
// output. Tests point it at a string to capture the exact text.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

void ConsoleWrite(std::string_view text);

// Formatted output; the whole message is printed however long it is.
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsoleVPrintf(const char* format, std::va_list values);

// Flushes standard output (and so every stream the user can see).
void ConsoleFlush();

// Sends all console output to *sink instead of standard output; nullptr
// sends it to standard output again.
void CaptureConsoleOutput(std::string* sink);
