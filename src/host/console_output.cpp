/*
 * Carries messages to standard output and error lines to standard error, or to strings set in
 * their place. Formatted text is built whole before ConsoleWrite or ConsoleError sends it. The
 * first output failure is remembered in outputErrno until the destination changes.
 */
#include "host/console_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// One standard output per process: the program's messages and the host's
// own go through it in order, and once it has failed it stays failed.
namespace {

std::string* captureSink = nullptr;
std::size_t captureLimit = std::string::npos;
std::string* errorSink = nullptr;
int outputErrno = 0;  // the first failure of standard output, 0 while none

// Keeps the first error, since later ones are often only its consequences. EIO stands in when
// errno was left at 0, because 0 here means no failure.
void NoteOutputFailure(int error) {
  if (outputErrno == 0) outputErrno = error != 0 ? error : EIO;
}

std::string Formatted(const char* format, std::va_list values) {
  char small[256];
  std::va_list copy;
  va_copy(copy, values);
  int length = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (length < 0) return {};
  if (static_cast<std::size_t>(length) < sizeof small) {
    return std::string(small, static_cast<std::size_t>(length));
  }
  // One byte more than the length, for the terminator: 256 characters do not fit in small and need
  // 257 bytes here.
  std::vector<char> large(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(large.data(), large.size(), format, values);
  return std::string(large.data(), static_cast<std::size_t>(length));
}

}  // namespace

void ConsoleWrite(std::string_view text) {
  if (captureSink != nullptr) {
    // A write goes in whole or not at all. With a limit of 10 and 8 bytes held, 2 more fit but 3
    // are dropped; after that even a single byte is dropped, as the failure stays.
    if (outputErrno != 0 || text.size() > captureLimit - captureSink->size()) {
      NoteOutputFailure(ENOSPC);
      return;
    }
    captureSink->append(text);
    return;
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) NoteOutputFailure(errno);
}

void ConsoleVPrintf(const char* format, std::va_list values) {
  ConsoleWrite(Formatted(format, values));
}

void ConsolePrintf(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  ConsoleVPrintf(format, values);
  va_end(values);
}

void ConsoleFlush() {
  if (captureSink != nullptr) return;
  errno = 0;
  // The ferror test also catches an error left on the stream by an earlier write, even when this
  // flush succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) NoteOutputFailure(errno);
}

void ConsoleError(std::string_view text) {
  ConsoleFlush();
  std::string line = "tx_prom: ";
  line.append(text);
  line.push_back('\n');
  if (errorSink != nullptr) {
    errorSink->append(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void ConsoleErrorPrintf(const char* format, ...) {
  std::va_list values;
  va_start(values, format);
  std::string text = Formatted(format, values);
  va_end(values);
  ConsoleError(text);
}

bool ConsoleOutputFailed() { return outputErrno != 0; }

// Meaningful only once ConsoleOutputFailed returns true.
const char* ConsoleOutputFailure() { return std::strerror(outputErrno); }

void CaptureConsoleOutput(std::string* sink, std::size_t limit) {
  if (captureSink == nullptr && sink != nullptr) {
    std::fflush(stdout);
  }
  // A failure belongs to the stream it happened on; a new one starts sound.
  if (sink != captureSink) outputErrno = 0;
  // Passing the current sink again changes the limit but keeps a recorded failure.
  captureSink = sink;
  captureLimit = limit;
}

void CaptureConsoleErrors(std::string* sink) { errorSink = sink; }
