// The PCI BIOS services of the host interface, answered from each
// function's sysfs config file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "adapter/pci_config.h"
#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/adapter_claim.h"
#include "platform/linux/console_card.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/kernel_refusals.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lockdown.h"
#include "platform/linux/pci_sysfs.h"

// index counts matches from 0 in the order ListPciFunctions gives: with matches at 01:00.0 and
// 02:00.0, index 1 passes the first and yields 02:00.0. location is left as it was when the result
// is false.
bool PciFindDevice(std::uint16_t vendorId, std::uint16_t deviceId, std::uint16_t index,
                   PciLocation& location) {
  // FFFFh is what an empty slot answers; no device has it.
  if (vendorId == 0xFFFF) return false;
  std::uint32_t remaining = index;
  for (const SysfsFunction& function : ListPciFunctions()) {
    std::uint8_t id[4];
    // A function whose IDs cannot be read is passed over without a message and uses up no index,
    // so one bad entry does not end the search.
    if (!ReadConfigBytes(function.path, 0, id, sizeof id, false)) continue;
    // Configuration words are little-endian, so bytes 34h 12h give 1234h.
    const std::uint16_t vendor = static_cast<std::uint16_t>(id[0] | (id[1] << 8));
    const std::uint16_t device = static_cast<std::uint16_t>(id[2] | (id[3] << 8));
    if (vendor != vendorId || device != deviceId) continue;
    if (remaining == 0) {
      location = function.location;
      return true;
    }
    --remaining;
  }
  return false;
}

bool PciReadConfigWord(PciLocation location, std::uint16_t offset, std::uint16_t& value) {
  SysfsFunction function;
  if (!FindFunction(location, function)) {
    // A function that is not there answers all ones, as on the bus itself,
    // so that a scan across the bus goes on.
    value = 0xFFFF;
    return true;
  }
  std::uint8_t bytes[2];
  // Unlike a missing function, one that is there but cannot be read is a failure: ReadConfigBytes
  // prints the reason and value stays as it was.
  if (!ReadConfigBytes(function.path, offset, bytes, sizeof bytes, true)) return false;
  value = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool PciWriteConfigWord(PciLocation location, std::uint16_t offset, std::uint16_t value) {
  SysfsFunction function;
  // Nothing takes a write to a function that is not there.
  if (!FindFunction(location, function)) return true;
  const std::string path = function.path + "/config";
  // Low byte first, whatever the host's byte order: 0107h goes out as 07h 01h.
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF),
                                 static_cast<std::uint8_t>(value >> 8)};
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  // Stays -1 when the open fails or a refusal is simulated, so both end in the same failure path
  // as a failed pwrite.
  ssize_t put = -1;
  if (!KernelRefuses(&KernelRefusals::configWrite) && file.IsOpen()) {
    put = ::pwrite(file.fd, bytes, sizeof bytes, offset);
  }
  if (put == static_cast<ssize_t>(sizeof bytes)) {
    // Noted only after the file took both bytes, so a failed write is never recorded as the
    // command word.
    if (offset == ConfigCommandOffset) NoteCommandWordWritten(location, value);
    return true;
  }
  // Saved first because printing may change errno before the EPERM test below.
  const int reason = errno;
  ConsolePrintf("Cannot write %s at offset %02Xh: %s\n", path.c_str(),
                static_cast<unsigned>(offset), put >= 0 ? "beyond its end" : std::strerror(reason));
  // A short write leaves put at 0 or 1 with no errno of its own, so only a negative result can
  // point to lockdown.
  if (put < 0 && reason == EPERM) ReportLikelyLockdown();
  return false;
}

void ExplainNoDeviceFound() {
  const std::string devices = SysfsRoot() + "/bus/pci/devices";
  struct stat status {};
  // When the folder is there, sysfs is mounted and this has nothing to add.
  if (::stat(devices.c_str(), &status) == 0) return;
  ConsoleErrorPrintf("%s is missing: mount sysfs first (mount -t sysfs sysfs %s)", devices.c_str(),
                     SysfsRoot().c_str());
}

void ReportAdapterUse(PciLocation location) {
  SysfsFunction function;
  if (!FindFunction(location, function)) return;
  const std::string driver = BoundDriverName(function.path);
  // A card on pci-stub counts as unbound, so it is reported only if it draws the console, and then
  // without the driver's name.
  const bool bound = DriverHoldsCard(driver);
  const bool console = DrawsConsole(function.path);
  if (!bound && !console) return;
  const std::string use =
      bound && console ? "the kernel driver " + driver + " is bound to it and it draws the console"
      : bound          ? "the kernel driver " + driver + " is bound to it"
                       : "it draws the console";
  ConsoleErrorPrintf("the adapter at %s (Bus=%02xh, Device=%02xh, Function=%02xh): %s",
                     FunctionAddress(function).c_str(), PciBusOf(location), PciDeviceOf(location),
                     PciFunctionOf(location), use.c_str());
}
