/*
 * Holds a PCI function's driver_override file at this program's name for the run and clears it
 * afterwards. KeepDriversOff stores the path and raises a flag once the file is known to hold the
 * name; LetDriversBackNow works from those two statics with plain system calls, so
 * LeaveHardwareSafe can run it inside a signal handler. A second call finds the flag down and does
 * nothing.
 */
#include "platform/linux/driver_override.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/console_output.h"
#include "platform/linux/advice_commands.h"

namespace {

constexpr char OurName[] = "tx_prom";
constexpr char Unset[] = "(null)";

// Static, for the signal handlers and the exit.
char overridePath[PATH_MAX] = "";
volatile std::sig_atomic_t overrideToClear = 0;
bool leftByKilledRun = false;

// Whether the file's first line is `value`; async-signal-safe.
bool Reads(const char* path, const char* value) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[64];
  const ssize_t got = ::read(fd, text, sizeof text);
  ::close(fd);
  if (got <= 0) return false;
  const std::size_t length = std::strlen(value);
  const auto size = static_cast<std::size_t>(got);
  // The value may come with or without its newline: "tx_prom" matches as 7 bytes, or as 8 when the
  // last is a newline, while "tx_prom2" fails.
  return (size == length || (size == length + 1 && text[length] == '\n')) &&
         std::memcmp(text, value, length) == 0;
}

// Async-signal-safe.
bool Write(const char* path, const char* text) {
  const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return false;
  const std::size_t length = std::strlen(text);
  const bool written = ::write(fd, text, length) == static_cast<ssize_t>(length);
  return ::close(fd) == 0 && written;
}

}  // namespace

void KeepDriversOff(const std::string& functionPath) {
  const std::string path = functionPath + "/driver_override";
  // A path that does not fit with its final NUL is skipped, since a cut one would name another
  // file.
  if (path.size() >= sizeof overridePath) return;
  std::snprintf(overridePath, sizeof overridePath, "%s", path.c_str());
  if (Reads(overridePath, OurName)) {
    leftByKilledRun = true;
    overrideToClear = 1;
  } else if (Reads(overridePath, Unset) && Write(overridePath, OurName)) {
    overrideToClear = 1;
  }
}

void LetDriversBackNow() {
  if (overrideToClear == 0) return;
  overrideToClear = 0;
  if (Reads(overridePath, OurName)) Write(overridePath, "\n");
}

void MentionLeftOverride() {
  if (!leftByKilledRun) return;
  ConsoleErrorPrintf(
      "an earlier run of tx_prom that was killed left %s at tx_prom, which keeps every driver "
      "off the card; this run clears it as it ends, or clear it by hand: %s",
      overridePath, WriteCommand("", overridePath).c_str());
}

void ResetDriverOverride() {
  // Must come before the path is emptied, because clearing opens overridePath.
  LetDriversBackNow();
  overridePath[0] = '\0';
  leftByKilledRun = false;
}
