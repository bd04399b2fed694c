// Taking the adapter for one run: the user must be able to write to it, no
// other run may hold it, no lockdown, driver or scheduled shutdown may take
// it from the run, and its registers must have an address. The lock is a
// file of the card's location under /run/tx_prom (run_lock.h), which
// outlives the function should the kernel remove it, and goes with the
// process, ends included. Any step of the claim that fails for a reason of
// the system's ends the run: a run that could not hold the card must not
// write to it. The kernel may drop the function while the run holds it
// (its `remove`, a hot unplug): that is looked for when the card change
// would begin and when it ends.

#include "platform/linux/adapter_claim.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adapter/pci_config.h"
#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/advice_commands.h"
#include "platform/linux/claim_refusal.h"
#include "platform/linux/claimed_card.h"
#include "platform/linux/console_card.h"
#include "platform/linux/driver_override.h"
#include "platform/linux/kernel_refusals.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lockdown.h"
#include "platform/linux/pci_sysfs.h"
#include "platform/linux/run_lock.h"

namespace {

constexpr std::uint16_t CommandMemorySpace = 0x0002;
constexpr std::uint32_t MemoryBarFlagBits = 0xF;
constexpr std::uint64_t ResourceUnset = 0x20000000;  // the kernel's IORESOURCE_UNSET

// The claimed adapter, as the signal handler and the end of the run see it.
volatile int configFd = -1;    // its configuration file, open to the end of the run
struct stat claimedConfig {};  // which file that is, to tell it from one a rescan made
PciLocation claimedLocation = 0;
SysfsFunction claimed;
bool droppedDuringChange = false;
std::uint16_t commandAtStart = 0;
volatile std::sig_atomic_t memoryBitSetByRun = 0;
std::string runDirectory = "/run";

bool PermissionDenied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Not root (or no write access for another reason): one line that says so.
void RefuseForPermission(const std::string& path) {
  ConsoleErrorPrintf(
      "cannot open %s for writing (%s); tx_prom must run as root: run it again "
      "with sudo.",
      path.c_str(), std::strerror(errno));
}

// A driver that draws the console and services the chip while the PROM pins
// take its bus: a run that writes the part must not go on beside it.
void RefuseForDriver(const SysfsFunction& function, const std::string& driver) {
  const std::string address = FunctionAddress(function);
  if (DrawsConsole(function.path)) {
    ConsoleErrorPrintf(
        "the kernel driver %s is bound to %s, the card that draws the console, and drives "
        "it while tx_prom would write its EEPROM; nothing was written. Unbinding it would leave "
        "this screen blank: %s.",
        driver.c_str(), address.c_str(), ConsoleCardWayOut(function.path, driver).c_str());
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
  if (DrawsConsole(function.path)) {
    ConsoleErrorPrintf(
        "warning: the kernel driver %s is bound to %s, the card that draws the console, and "
        "uses the registers tx_prom switches; to keep it off the card: %s.",
        driver.c_str(), address.c_str(), ConsoleCardWayOut(function.path, driver).c_str());
    return;
  }
  ConsoleErrorPrintf(
      "warning: the kernel driver %s is bound to %s and uses the registers tx_prom switches; to "
      "unbind it first: %s (and afterwards: %s)",
      driver.c_str(), address.c_str(), UnbindCommand(address, driver).c_str(),
      BindCommand(address, driver).c_str());
}

std::string ShutdownScheduleFile() { return runDirectory + "/systemd/shutdown/scheduled"; }

// A shutdown that comes during the flash cuts it off.
bool ShutdownScheduled() {
  struct stat status {};
  if (::stat(ShutdownScheduleFile().c_str(), &status) != 0) return false;
  ConsoleErrorPrintf(
      "a shutdown of the PC is scheduled (%s) and would cut the flash off, leaving a card that "
      "may not start; nothing was written. Cancel it first: %sshutdown -c",
      ShutdownScheduleFile().c_str(), AdvicePrefix().c_str());
  return true;
}

// Whether the card and the PC are still the run's to write to: no driver
// bound to the card, no shutdown scheduled; each refusal says why.
bool NothingElseTakesTheCard(const SysfsFunction& function) {
  const std::string driver = BoundDriverName(function.path);
  bool free = true;
  if (DriverHoldsCard(driver)) {
    RefuseForDriver(function, driver);
    free = false;
  } else if (ShutdownScheduled()) {
    free = false;
  }
  if (!free) MentionLeftOverride();
  return free;
}

bool ReadConfig(int fd, std::uint16_t offset, std::size_t width, std::uint32_t& value) {
  std::uint8_t bytes[4] = {};
  if (::pread(fd, bytes, width, offset) != static_cast<ssize_t>(width)) return false;
  value = 0;
  for (std::size_t i = width; i-- > 0;) value = (value << 8) | bytes[i];
  return true;
}

bool ReadConfigOrRefuse(int fd, const SysfsFunction& function, std::uint16_t offset,
                        std::size_t width, std::uint32_t& value) {
  if (ReadConfig(fd, offset, width, value)) return true;
  RefuseClaimForSystem("read", function.path + "/config", errno == 0 ? EIO : errno);
  return false;
}

// The register space must have an address before decoding is switched on:
// a BAR0 of 0 or one the kernel left unassigned maps nothing of this
// card's, and one the kernel placed elsewhere would map another's.
bool RegistersAssigned(std::uint32_t bar0Word, const SysfsFunction& function) {
  const std::uint32_t bar0 = bar0Word & ~MemoryBarFlagBits;
  PciResource resource;
  const bool known = ReadBar0Resource(function.path, resource);
  if (known && (resource.start == 0 || (resource.flags & ResourceUnset) != 0)) {
    ConsoleErrorPrintf(
        "the kernel gave the card's registers no address (its BAR0 is unassigned), so they "
        "cannot be reached; nothing was written. To have it given one, %s, or move a PCI card to "
        "another slot, then run this again.",
        StartOnceWith("pci=realloc").c_str());
  } else if (bar0 == 0) {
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

// The register file must open as the mapping will open it. A refusal for
// permission has the root line; any other is the mapping's failure, said
// as the mapping says it.
AdapterClaim CheckRegisterFile(const std::string& path) {
  const int fd =
      KernelRefuses(&KernelRefusals::registerOpen) ? -1 : ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return AdapterClaim::Claimed;
  }
  if (PermissionDenied(errno)) {
    RefuseForPermission(path);
    return AdapterClaim::Refused;
  }
  ConsolePrintf("Cannot map %s: %s\n", path.c_str(), std::strerror(errno));
  ConsoleWrite(MappingFailedLine);
  return AdapterClaim::NoRegisters;
}

int OpenConfigForWriting(const std::string& path) {
  if (KernelRefuses(&KernelRefusals::configOpen)) return -1;
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

// The claim once the lock is held; the lock is released by the caller
// when it refuses.
AdapterClaim ClaimLocked(int fd, const SysfsFunction& function, bool changesPart) {
  KeepDriversOff(function.path);
  PrepareClaimedCardAdvice(function);
  if (changesPart) {
    if (!NothingElseTakesTheCard(function)) return AdapterClaim::Refused;
  } else {
    const std::string driver = BoundDriverName(function.path);
    if (DriverHoldsCard(driver)) WarnOfBoundDriver(function, driver);
  }
  std::uint32_t bar0 = 0;
  std::uint32_t command = 0;
  if (!ReadConfigOrRefuse(fd, function, ConfigBar0Offset, 4, bar0) ||
      !ReadConfigOrRefuse(fd, function, ConfigCommandOffset, 2, command)) {
    return AdapterClaim::Refused;
  }
  if (!RegistersAssigned(bar0, function)) {
    MentionLeftOverride();
    return AdapterClaim::NoRegisters;
  }
  commandAtStart = static_cast<std::uint16_t>(command);
  return AdapterClaim::Claimed;
}

// The kernel removed the claimed function since the claim: a read of its
// configuration fails with ENODEV, its folder is gone, or the name now leads
// to another function (a rescan made a new one there).
bool ClaimedFunctionDropped() {
  std::uint8_t byte = 0;
  if (::pread(configFd, &byte, 1, 0) < 0 && errno == ENODEV) return true;
  struct stat now {};
  if (::stat((claimed.path + "/config").c_str(), &now) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  return now.st_dev != claimedConfig.st_dev || now.st_ino != claimedConfig.st_ino;
}

}  // namespace

void SetRunDirectory(const std::string& directory) { runDirectory = directory; }

const std::string& RunDirectory() { return runDirectory; }

AdapterClaim ClaimAdapter(PciLocation location, bool changesPart) {
  if (configFd >= 0) return AdapterClaim::Claimed;
  SysfsFunction function;
  // A function that is not there takes no write, so there is nothing to hold.
  if (!FindFunction(location, function)) return AdapterClaim::Claimed;
  if (!LockdownAllowsCardAccess()) return AdapterClaim::Refused;

  const std::string config = function.path + "/config";
  const int fd = OpenConfigForWriting(config);
  if (fd < 0) {
    if (PermissionDenied(errno)) {
      RefuseForPermission(config);
    } else {
      RefuseClaimForSystem("open", config, errno);
    }
    return AdapterClaim::Refused;
  }
  const AdapterClaim registers = CheckRegisterFile(function.path + "/resource0");
  if (registers != AdapterClaim::Claimed) {
    ::close(fd);
    return registers;
  }
  if (LockLocation(FunctionAddress(function), function.path) != LocationLock::Held ||
      ::fstat(fd, &claimedConfig) != 0) {
    ResetRunLock();
    ::close(fd);
    return AdapterClaim::Refused;
  }
  configFd = fd;
  const AdapterClaim claim = ClaimLocked(fd, function, changesPart);
  if (claim != AdapterClaim::Claimed) {
    LetDriversBackNow();
    ResetRunLock();
    ::close(fd);
    configFd = -1;
    return claim;
  }
  claimedLocation = location;
  claimed = function;
  return AdapterClaim::Claimed;
}

bool CardStillOurs() {
  if (configFd < 0) return true;
  if (ClaimedFunctionDropped()) {
    MarkLocationDropped();
    ConsoleErrorPrintf(
        "the kernel dropped the card at %s while tx_prom held it (its function was removed, "
        "maybe found again by a rescan at another address), so nothing may be written through "
        "what tx_prom mapped; nothing was written. Restart the PC, then run this again.",
        FunctionAddress(claimed).c_str());
    return false;
  }
  return NothingElseTakesTheCard(claimed);
}

void NoteCardDroppedMeanwhile() {
  if (configFd < 0 || droppedDuringChange || !ClaimedFunctionDropped()) return;
  droppedDuringChange = true;
  MarkLocationDropped();
}

void ReportRunAftermath() {
  if (!droppedDuringChange) return;
  ConsoleErrorPrintf(
      "the kernel dropped the card at %s while its EEPROM was written; tx_prom finished through "
      "the mapping it had, but the kernel may since have given that address to another device. "
      "No run of tx_prom may work on this card before the PC restarts; after the restart, "
      "compare the card with the image: %s",
      FunctionAddress(claimed).c_str(), CompareCommandAfterCardChange());
}

void ReportDriverBoundMeanwhile() {
  if (configFd < 0) return;
  const std::string driver = BoundDriverName(claimed.path);
  if (!DriverHoldsCard(driver)) return;
  ConsoleErrorPrintf(
      "the kernel driver %s was bound to %s while the EEPROM was written and may have read the "
      "PROM window meanwhile; once it is unbound, compare the card with the image: %s",
      driver.c_str(), FunctionAddress(claimed).c_str(), CompareCommandAfterCardChange());
}

void NoteCommandWordWritten(std::uint16_t location, std::uint16_t value) {
  if (configFd < 0 || location != claimedLocation) return;
  if ((commandAtStart & CommandMemorySpace) == 0 && (value & CommandMemorySpace) != 0) {
    memoryBitSetByRun = 1;
  }
}

void RestoreMemoryDecodingNow() {
  if (memoryBitSetByRun == 0 || configFd < 0) return;
  memoryBitSetByRun = 0;
  // A driver that took the card meanwhile switched decoding on for itself.
  if (ClaimedCardDriverBoundNow()) return;
  // The word as it is now, less the one bit the run set: whatever else has
  // changed it meanwhile stays.
  std::uint8_t word[2];
  if (::pread(configFd, word, sizeof word, ConfigCommandOffset) != sizeof word) return;
  word[0] = static_cast<std::uint8_t>(word[0] & ~CommandMemorySpace);
  const ssize_t ignored = ::pwrite(configFd, word, sizeof word, ConfigCommandOffset);
  static_cast<void>(ignored);
}

CardAccess CheckCardAccess(std::uintptr_t registers) {
  std::uint32_t command = 0;
  if (configFd >= 0 && ReadConfig(configFd, ConfigCommandOffset, 2, command) &&
      (command & CommandMemorySpace) == 0) {
    return CardAccess::DecodingOff;
  }
  return MmioRead32(registers) == 0xFFFFFFFFu ? CardAccess::NoAnswer : CardAccess::Answers;
}

std::string NoAnswerAdvice() {
  constexpr const char* Restart =
      "Restart the PC and run tx_prom before anything else uses the card.";
  if (configFd < 0) return Restart;
  char real[PATH_MAX];
  if (::realpath(claimed.path.c_str(), real) == nullptr) return Restart;
  const std::string path(real);
  const std::string parent = path.substr(0, path.rfind('/'));
  const std::string name = parent.substr(parent.rfind('/') + 1);
  PciLocation bridge = 0;
  if (ParsePciFunctionName(name, bridge)) {
    return "The bridge above it (" + name +
           ") may not pass the accesses on: check that bridge's memory window and command "
           "word (lspci -vv -s " +
           name + "), or put the card in a slot of another bridge or of bus 0.";
  }
  return "No bridge stands between it and the processor: the card may be powered down or not "
         "started by the firmware; make it the primary display in the firmware setup, or "
         "restart the PC and run tx_prom before anything else uses the card.";
}

void ResetAdapterClaim() {
  LetDriversBackNow();
  if (configFd >= 0) ::close(configFd);
  configFd = -1;
  claimedLocation = 0;
  claimed = SysfsFunction{};
  commandAtStart = 0;
  memoryBitSetByRun = 0;
  droppedDuringChange = false;
  claimedConfig = {};
  ResetRunLock();
  ResetDriverOverride();
  ResetClaimedCardAdvice();
}
