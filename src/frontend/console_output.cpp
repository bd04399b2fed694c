/*
 * Sends finished text either to standard output or, while a sink is set, to the end of that
 * string. The printf forms format first and then pass through ConsoleWrite, so the choice of
 * destination is made in one place.
 */
#include "frontend/console_output.h"

#include <cstdio>
#include <vector>

namespace {
std::string* captureSink = nullptr;
}

void ConsoleWrite(std::string_view text) {
  if (captureSink != nullptr) {
    captureSink->append(text);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
}

void ConsoleVPrintf(const char* format, std::va_list values) {
  char small[256];
  // The first vsnprintf uses up its list, so it gets a copy and values stays fresh for the second
  // pass.
  std::va_list copy;
  va_copy(copy, values);
  int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) {
    return;
  }
  if (static_cast<std::size_t>(length) < sizeof small) {
    ConsoleWrite(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::vector<char> large(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(large.data(), large.size(), format, values);
  ConsoleWrite(std::string_view(large.data(), static_cast<std::size_t>(length)));
}

void ConsolePrintf(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  ConsoleVPrintf(format, values);
  va_end(values);
}

void ConsoleFlush() {
  if (captureSink == nullptr) {
    std::fflush(stdout);
  }
}

void CaptureConsoleOutput(std::string* sink) {
  // Text already buffered is pushed out before output turns to the string.
  if (captureSink == nullptr && sink != nullptr) {
    std::fflush(stdout);
  }
  captureSink = sink;
}
