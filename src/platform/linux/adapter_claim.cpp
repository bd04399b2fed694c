// Taking the adapter for one run: the user must be able to write to it, no
// other run may hold it, no lockdown or driver may keep it, and its registers
// must have an address. The lock is an exclusive flock on the card's own
// configuration file in sysfs: the kernel makes that file, so no other user
// can make it first or put something else in its place, and the lock goes
// with the process, ends included.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/advice_commands.h"
#include "platform/linux/host_parts.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lock_holder.h"
#include "platform/linux/lockdown.h"
#include "platform/linux/pci_sysfs.h"

namespace {

constexpr std::uint16_t CommandOffset = 0x04;
constexpr std::uint16_t CommandMemorySpace = 0x0002;
constexpr std::uint16_t Bar0Offset = 0x10;
constexpr std::uint32_t MemoryBarFlagBits = 0xF;

// The claimed adapter, as the signal handler and the end of the run see it.
volatile int lockFd = -1;  // its configuration file, locked to the end of the run
PciLocation claimedLocation = 0;
std::uint16_t commandAtStart = 0;
volatile std::sig_atomic_t memoryBitSetByRun = 0;
char unbindCommand[512] = "";

bool PermissionDenied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Not root (or no write access for another reason): one line that says so.
void RefuseForPermission(const std::string& path) {
  ConsoleErrorPrintf(
      "cannot open %s for writing (%s); tx_prom must run as root: run it again "
      "with sudo.",
      path.c_str(), std::strerror(errno));
}

std::string LockHolderText(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return "another tx_prom";
  std::ifstream locks("/proc/locks");
  const std::string text{std::istreambuf_iterator<char>(locks), {}};
  const pid_t holder = FindLockHolder(text, status.st_dev, status.st_ino);
  if (holder == 0) return "another tx_prom";
  return "another tx_prom (process " + std::to_string(holder) + ")";
}

// A driver that draws the console and services the chip while the PROM pins
// take its bus: a run that writes the part must not go on beside it.
void RefuseForDriver(const SysfsFunction& function, const std::string& driver) {
  const std::string address = FunctionAddress(function);
  if (ShowsBootConsole(function.path)) {
    ConsoleErrorPrintf(
        "the kernel driver %s is bound to %s, the card that shows the boot console, and drives "
        "it while tx_prom would write its EEPROM; nothing was written. Unbinding it would leave "
        "this screen blank: start the PC once with nomodeset on the kernel command line (or "
        "with %s blacklisted), then run tx_prom from the text console.",
        driver.c_str(), address.c_str(), driver.c_str());
    return;
  }
  ConsoleErrorPrintf(
      "the kernel driver %s is bound to %s and drives the card while tx_prom would write its "
      "EEPROM; nothing was written. Unbind it first: %s",
      driver.c_str(), address.c_str(), UnbindCommand(address, driver).c_str());
  ConsoleErrorPrintf("after the flash, give the card back to %s: %s", driver.c_str(),
                     BindCommand(address, driver).c_str());
}

void WarnOfBoundDriver(const SysfsFunction& function, const std::string& driver) {
  const std::string address = FunctionAddress(function);
  ConsoleErrorPrintf(
      "warning: the kernel driver %s is bound to %s and uses the registers tx_prom switches; to "
      "unbind it first: %s (and afterwards: %s)",
      driver.c_str(), address.c_str(), UnbindCommand(address, driver).c_str(),
      BindCommand(address, driver).c_str());
}

std::uint32_t ReadConfig(int fd, std::uint16_t offset, std::size_t width) {
  std::uint8_t bytes[4] = {};
  if (::pread(fd, bytes, width, offset) != static_cast<ssize_t>(width)) return 0;
  std::uint32_t value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// The register space must have an address before decoding is switched on:
// a BAR0 of 0 (unassigned), or one the kernel placed elsewhere, would map
// nothing of this card's.
bool RegistersAssigned(int fd, const SysfsFunction& function) {
  const std::uint32_t bar0 = ReadConfig(fd, Bar0Offset, 4) & ~MemoryBarFlagBits;
  PciResource resource;
  const bool known = ReadBar0Resource(function.path, resource);
  if (bar0 == 0) {
    ConsoleErrorPrintf(
        "the card's BAR0 is 0: its registers were given no address, so they cannot be "
        "reached; nothing was written. Start the PC with pci=realloc on the kernel command line "
        "(or set the firmware setup's PnP OS to No), then run this again.");
  } else if (known && resource.start != bar0) {
    ConsoleErrorPrintf(
        "the card's BAR0 reads %08Xh, but the kernel placed its registers at %08llXh; nothing "
        "was written. Restart the PC, then run this again before anything else changes the "
        "card's configuration.",
        static_cast<unsigned>(bar0), static_cast<unsigned long long>(resource.start));
  } else {
    return true;
  }
  ConsoleWrite(MappingFailedLine);
  return false;
}

void Release(int fd) {
  ::close(fd);
  lockFd = -1;
}

}  // namespace

AdapterClaim ClaimAdapter(PciLocation location, bool changesPart) {
  if (lockFd >= 0) return AdapterClaim::Claimed;
  SysfsFunction function;
  // A function that is not there takes no write, so there is nothing to hold.
  if (!FindFunction(location, function)) return AdapterClaim::Claimed;
  if (!LockdownAllowsCardAccess()) return AdapterClaim::Refused;

  const std::string config = function.path + "/config";
  const std::string registers = function.path + "/resource0";
  const KernelRefusals* refusals = KernelRefusalsInUse();
  int fd = -1;
  if (refusals != nullptr && refusals->configOpen != 0) {
    errno = refusals->configOpen;
  } else {
    fd = ::open(config.c_str(), O_RDWR | O_CLOEXEC);
  }
  if (fd < 0) {
    // The configuration access reports it.
    if (!PermissionDenied(errno)) return AdapterClaim::Claimed;
    RefuseForPermission(config);
    return AdapterClaim::Refused;
  }
  const int registersFd = ::open(registers.c_str(), O_RDWR | O_CLOEXEC);
  if (registersFd >= 0) {
    ::close(registersFd);
  } else if (PermissionDenied(errno)) {
    RefuseForPermission(registers);
    ::close(fd);
    return AdapterClaim::Refused;
  }

  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const std::string holder = LockHolderText(fd);
    ::close(fd);
    ConsoleErrorPrintf(
        "%s is working on this adapter (%s); wait until it has finished, then "
        "run this again.",
        holder.c_str(), function.path.c_str());
    return AdapterClaim::Refused;
  }
  lockFd = fd;

  const std::string driver = BoundDriverName(function.path);
  if (DriverHoldsCard(driver)) {
    if (changesPart) {
      RefuseForDriver(function, driver);
      Release(fd);
      return AdapterClaim::Refused;
    }
    WarnOfBoundDriver(function, driver);
    std::snprintf(unbindCommand, sizeof unbindCommand, "%s",
                  UnbindCommand(FunctionAddress(function), driver).c_str());
  }
  if (!RegistersAssigned(fd, function)) {
    Release(fd);
    return AdapterClaim::NoRegisters;
  }
  claimedLocation = location;
  commandAtStart = static_cast<std::uint16_t>(ReadConfig(fd, CommandOffset, 2));
  return AdapterClaim::Claimed;
}

void NoteCommandWordWritten(std::uint16_t location, std::uint16_t value) {
  if (lockFd < 0 || location != claimedLocation) return;
  if ((commandAtStart & CommandMemorySpace) == 0 && (value & CommandMemorySpace) != 0) {
    memoryBitSetByRun = 1;
  }
}

void RestoreMemoryDecodingNow() {
  if (memoryBitSetByRun == 0 || lockFd < 0) return;
  memoryBitSetByRun = 0;
  // The word as it is now, less the one bit the run set: whatever else has
  // changed it meanwhile stays.
  std::uint8_t word[2];
  if (::pread(lockFd, word, sizeof word, CommandOffset) != sizeof word) return;
  word[0] = static_cast<std::uint8_t>(word[0] & ~CommandMemorySpace);
  const ssize_t ignored = ::pwrite(lockFd, word, sizeof word, CommandOffset);
  static_cast<void>(ignored);
}

CardAccess CheckCardAccess(std::uintptr_t registers) {
  if (lockFd >= 0 && (ReadConfig(lockFd, CommandOffset, 2) & CommandMemorySpace) == 0) {
    return CardAccess::DecodingOff;
  }
  return MmioRead32(registers) == 0xFFFFFFFFu ? CardAccess::NoAnswer : CardAccess::Answers;
}

const char* ClaimedDriverUnbindCommand() { return unbindCommand; }

void ResetAdapterClaim() {
  if (lockFd >= 0) ::close(lockFd);
  lockFd = -1;
  claimedLocation = 0;
  commandAtStart = 0;
  unbindCommand[0] = '\0';
}
