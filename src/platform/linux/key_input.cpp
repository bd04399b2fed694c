// Keys and lines from standard input. Keys are read with the terminal out of
// line mode and without echo (signal keys still work); a line is read with
// the terminal as the user had it. Both read the same bytes, so keys typed
// ahead of a line, or piped in, are not lost.
#include "platform/linux/key_input.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>

#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/key_decoder.h"

namespace {

constexpr int InputFd = STDIN_FILENO;

// The bytes of one key arrive together; an ESC followed by nothing for this
// long was the ESC key.
constexpr int EscapeWaitMs = 40;

// A caller that asks again within this time is waiting for a key: the check
// then waits a little itself instead of spinning the processor.
constexpr std::int64_t SpinGapNs = 1'000'000;
constexpr int SpinWaitMs = 10;

constexpr std::uint8_t EscapeCode = 27;

std::deque<std::uint8_t> pendingBytes;
std::deque<std::uint8_t> pendingCodes;
bool endOfInput = false;
std::int64_t lastEmptyCheckNs = -SpinGapNs;

struct termios savedTerminal;
struct termios keyTerminal;
volatile std::sig_atomic_t terminalInKeyMode = 0;

std::int64_t NowNs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Only the foreground may change the terminal; a background run would be
// stopped for trying.
bool InForegroundOfTerminal() {
  return ::isatty(InputFd) == 1 && ::tcgetpgrp(InputFd) == ::getpgrp();
}

void EnterKeyMode() {
  if (terminalInKeyMode != 0 || !InForegroundOfTerminal()) return;
  if (::tcgetattr(InputFd, &savedTerminal) != 0) return;
  keyTerminal = savedTerminal;
  keyTerminal.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  keyTerminal.c_cc[VMIN] = 1;
  keyTerminal.c_cc[VTIME] = 0;
  terminalInKeyMode = 1;
  if (::tcsetattr(InputFd, TCSANOW, &keyTerminal) != 0) terminalInKeyMode = 0;
}

void LeaveKeyMode() { RestoreTerminalNow(); }

// Waits up to timeoutMs (-1: for ever) for input and takes what is there.
// False when nothing came.
bool FillBytes(int timeoutMs) {
  if (endOfInput) return false;
  struct pollfd input = {InputFd, POLLIN, 0};
  int ready;
  do {
    ready = ::poll(&input, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  std::uint8_t chunk[64];
  ssize_t got;
  do {
    got = ::read(InputFd, chunk, sizeof chunk);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    endOfInput = true;
    return false;
  }
  pendingBytes.insert(pendingBytes.end(), chunk, chunk + got);
  return true;
}

// Decodes pending bytes until a key gives codes or the bytes run out.
void DecodePending() {
  while (pendingCodes.empty() && !pendingBytes.empty()) {
    std::uint8_t bytes[32];
    std::size_t length = 0;
    for (std::uint8_t b : pendingBytes) {
      if (length == sizeof bytes) break;
      bytes[length++] = b;
    }
    DecodedKey key = DecodeKey(bytes, length, !endOfInput);
    if (key.consumed == 0) {
      // The rest of a sequence may still be on its way.
      if (FillBytes(EscapeWaitMs)) continue;
      key = DecodeKey(bytes, length, false);
    }
    pendingBytes.erase(pendingBytes.begin(),
                       pendingBytes.begin() + static_cast<std::ptrdiff_t>(key.consumed));
    for (std::uint8_t i = 0; i < key.count; ++i) pendingCodes.push_back(key.codes[i]);
  }
}

}  // namespace

bool KeyAvailable() {
  EnterKeyMode();
  DecodePending();
  if (pendingCodes.empty() && !endOfInput) {
    const std::int64_t now = NowNs();
    const bool spinning = now - lastEmptyCheckNs < SpinGapNs;
    if (FillBytes(spinning ? SpinWaitMs : 0)) DecodePending();
    if (pendingCodes.empty()) lastEmptyCheckNs = NowNs();
  }
  // At the end of input a key is "there": it reads as ESC, so that a
  // dialogue waiting for one ends instead of waiting for ever.
  return !pendingCodes.empty() || endOfInput;
}

std::uint8_t ReadKey() {
  ConsoleFlush();
  EnterKeyMode();
  for (;;) {
    DecodePending();
    if (!pendingCodes.empty()) {
      const std::uint8_t code = pendingCodes.front();
      pendingCodes.pop_front();
      return code;
    }
    if (endOfInput) return EscapeCode;
    FillBytes(-1);
  }
}

std::size_t ReadLine(char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  ConsoleFlush();
  LeaveKeyMode();
  std::size_t length = 0;
  bool lastKept = false;
  std::uint8_t last = 0;
  for (;;) {
    if (pendingBytes.empty() && !FillBytes(-1)) break;
    const std::uint8_t b = pendingBytes.front();
    pendingBytes.pop_front();
    if (b == '\n') break;
    // Kept to the buffer; the rest of a long line is read and dropped.
    lastKept = length + 1 < capacity;
    if (lastKept) buffer[length++] = static_cast<char>(b);
    last = b;
  }
  // A line ended by CR LF loses its CR too.
  if (lastKept && last == '\r') --length;
  buffer[length] = '\0';
  return length;
}

std::size_t ReadTerminalLine(char* buffer, std::size_t capacity) {
  if (capacity == 0) return 0;
  buffer[0] = '\0';
  ConsoleFlush();
  const int terminal = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) return 0;
  std::size_t length = 0;
  char c = 0;
  for (;;) {
    const ssize_t got = ::read(terminal, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || c == '\n') break;
    if (length + 1 < capacity) buffer[length++] = c;
  }
  ::close(terminal);
  if (length > 0 && buffer[length - 1] == '\r') --length;
  buffer[length] = '\0';
  return length;
}

void RestoreTerminalNow() {
  if (terminalInKeyMode == 0) return;
  ::tcsetattr(InputFd, TCSANOW, &savedTerminal);
  terminalInKeyMode = 0;
}

bool SuspendKeyModeNow() {
  if (terminalInKeyMode == 0) return false;
  RestoreTerminalNow();
  return true;
}

void ResumeKeyModeNow() {
  // Gone on in the background (bg): the terminal is not ours to set.
  if (::tcgetpgrp(InputFd) != ::getpgrp()) return;
  if (::tcsetattr(InputFd, TCSANOW, &keyTerminal) == 0) terminalInKeyMode = 1;
}

void ResetKeyInput() {
  RestoreTerminalNow();
  pendingBytes.clear();
  pendingCodes.clear();
  endOfInput = false;
  lastEmptyCheckNs = -SpinGapNs;
}
