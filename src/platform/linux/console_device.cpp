// The console's lock LEDs and tone. Both exist only on a virtual console;
// in a terminal emulator or over ssh the flag byte lives in memory, the
// speaker is silent, and the flash says so before the screen may go blank.
#include "platform/linux/console_device.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

#include "host/host.h"
#include "platform/linux/console_leds.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/session_console.h"

namespace {

// The timer the PC speaker divides down.
constexpr unsigned SpeakerClockHz = 1193180;

// Character devices of the virtual consoles /dev/tty1 .. /dev/tty63.
constexpr unsigned VirtualConsoleMajor = 4;
constexpr unsigned LastVirtualConsoleMinor = 63;

bool consoleDevicesAllowed = true;
bool consoleProbed = false;
volatile int consoleFd = -1;
volatile std::sig_atomic_t ledsChanged = 0;
volatile std::sig_atomic_t speakerSounding = 0;

bool flagByteKnown = false;
std::uint8_t flagByte = DefaultKeyboardFlags;
std::uint8_t startFlags = DefaultKeyboardFlags;

bool AnswersLedQuery(int fd) {
  char leds = 0;
  return ::ioctl(fd, KDGETLED, &leds) == 0;
}

// The number of the virtual console an open descriptor is, 0 for none.
unsigned VirtualConsoleOf(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return 0;
  if (major(status.st_rdev) != VirtualConsoleMajor || minor(status.st_rdev) < 1 ||
      minor(status.st_rdev) > LastVirtualConsoleMinor) {
    return 0;
  }
  return minor(status.st_rdev);
}

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string ProcStat(int pid) { return FileText("/proc/" + std::to_string(pid) + "/stat"); }

// /dev/console, which a shell started as init=/bin/bash has as its streams.
bool StandardStreamIsDevConsole() {
  constexpr unsigned SystemConsoleMajor = 5;
  constexpr unsigned SystemConsoleMinor = 1;
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat status;
    if (::fstat(stream, &status) == 0 && S_ISCHR(status.st_mode) &&
        major(status.st_rdev) == SystemConsoleMajor &&
        minor(status.st_rdev) == SystemConsoleMinor) {
      return true;
    }
  }
  return false;
}

int OpenIfConsole(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (AnswersLedQuery(fd)) return fd;
  ::close(fd);
  return -1;
}

int OpenVirtualConsole(unsigned number) {
  return OpenIfConsole(("/dev/tty" + std::to_string(number)).c_str());
}

// The console of the session: the controlling terminal when that is a
// virtual console; else a standard stream that is one; else, as under
// sudo's pseudo-terminal, that of the nearest ancestor that has one.
int Console() {
  if (!consoleDevicesAllowed) return -1;
  if (consoleProbed) return consoleFd;
  consoleProbed = true;
  int fd = OpenIfConsole("/dev/tty");
  for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fd >= 0) break;
    if (const unsigned number = VirtualConsoleOf(stream)) fd = OpenVirtualConsole(number);
  }
  if (fd < 0) {
    if (const unsigned number = AncestorVirtualConsole(::getpid(), ProcStat)) {
      fd = OpenVirtualConsole(number);
    }
  }
  if (fd < 0 && StandardStreamIsDevConsole()) {
    const std::string ttys = SysfsRoot() + "/class/tty/";
    if (const unsigned number = ConsoleBehindDevConsole(FileText(ttys + "console/active"),
                                                        FileText(ttys + "tty0/active"))) {
      fd = OpenVirtualConsole(number);
    }
  }
  consoleFd = fd;
  return fd;
}

void LearnFlagByte() {
  if (flagByteKnown) return;
  flagByteKnown = true;
  flagByte = DefaultKeyboardFlags;
  const int fd = Console();
  char leds = 0;
  if (fd >= 0 && ::ioctl(fd, KDGETLED, &leds) == 0) {
    flagByte = FlagsForLedBits(static_cast<unsigned char>(leds));
  }
  startFlags = flagByte;
}

}  // namespace

unsigned LedBitsForFlags(std::uint8_t flags) {
  unsigned leds = 0;
  if (flags & FlagScrollLock) leds |= LED_SCR;
  if (flags & FlagNumLock) leds |= LED_NUM;
  if (flags & FlagCapsLock) leds |= LED_CAP;
  return leds;
}

std::uint8_t FlagsForLedBits(unsigned leds) {
  std::uint8_t flags = 0;
  if (leds & LED_SCR) flags |= FlagScrollLock;
  if (leds & LED_NUM) flags |= FlagNumLock;
  if (leds & LED_CAP) flags |= FlagCapsLock;
  return flags;
}

unsigned LedRequestForFlags(std::uint8_t flags, std::uint8_t start) {
  if (((flags ^ start) & FlagLockBits) == 0) return LedsFollowKeyboard;
  return LedBitsForFlags(flags);
}

std::uint8_t ReadKeyboardFlags() {
  LearnFlagByte();
  return flagByte;
}

void WriteKeyboardFlags(std::uint8_t flags) {
  LearnFlagByte();
  flagByte = flags;
  const int fd = Console();
  if (fd < 0) return;
  const unsigned request = LedRequestForFlags(flags, startFlags);
  // Marked before the LEDs change, so that a signal in between still hands
  // them back.
  if (request != LedsFollowKeyboard) ledsChanged = 1;
  if (::ioctl(fd, KDSETLED, request) == 0 && request == LedsFollowKeyboard) ledsChanged = 0;
}

void SpeakerOn(std::uint32_t hertz) {
  const int fd = Console();
  if (fd < 0) return;
  if (hertz == 0 || hertz > SpeakerClockHz) {
    SpeakerOff();
    return;
  }
  speakerSounding = 1;
  ::ioctl(fd, KIOCSOUND, SpeakerClockHz / hertz);
}

void SpeakerOff() {
  const int fd = Console();
  if (fd < 0) return;
  ::ioctl(fd, KIOCSOUND, 0);
  speakerSounding = 0;
}

bool ConsoleSignsAvailable() { return Console() >= 0; }

void UseConsoleDevices(bool use) {
  ResetConsoleDevices();
  consoleDevicesAllowed = use;
}

void SilenceSpeakerNow() {
  if (speakerSounding != 0 && consoleFd >= 0) {
    ::ioctl(consoleFd, KIOCSOUND, 0);
    speakerSounding = 0;
  }
}

void HandBackLedsNow() {
  if (ledsChanged != 0 && consoleFd >= 0) {
    ::ioctl(consoleFd, KDSETLED, LedsFollowKeyboard);
    ledsChanged = 0;
  }
}

void ResetConsoleDevices() {
  SilenceSpeakerNow();
  HandBackLedsNow();
  if (consoleFd >= 0) ::close(consoleFd);
  consoleFd = -1;
  consoleProbed = false;
  flagByteKnown = false;
  flagByte = DefaultKeyboardFlags;
  startFlags = DefaultKeyboardFlags;
}
