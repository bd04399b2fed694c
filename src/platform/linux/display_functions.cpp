/*
 * Lists the PCI functions of display class with their IDs, bus kind, bound driver and console
 * advice. Each function's configuration space is read into a zeroed buffer, and the length
 * actually read decides whether the function is listed and how far BusKindOf can follow its
 * capability list.
 */
#include "platform/linux/display_functions.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "adapter/pci_config.h"
#include "platform/linux/console_card.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/pci_sysfs.h"

namespace {

constexpr std::size_t ConfigSpaceSize = 256;
constexpr std::uint8_t DisplayClass = 0x03;
constexpr std::uint8_t StatusCapabilityList = 0x10;  // bit 4 of the status word's low byte
constexpr std::uint8_t AgpCapabilityId = 2;
constexpr int CapabilityWalkLimit = 48;  // a list still going after this has looped

// Configuration space is little-endian: bytes 86 80 give 0x8086. The caller must keep at + 1
// inside the buffer.
std::uint16_t Word(const std::uint8_t* config, std::size_t at) {
  return static_cast<std::uint16_t>(config[at] | (config[at + 1] << 8));
}

// As much of the configuration space as this user may read.
std::size_t ReadConfigSpace(const std::string& functionPath,
                            std::array<std::uint8_t, ConfigSpaceSize>& config) {
  FileDescriptor file(::open((functionPath + "/config").c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return 0;
  const ssize_t got = ::pread(file.fd, config.data(), config.size(), 0);
  // A failed open or read counts as 0 bytes, so the caller skips the function.
  return got > 0 ? static_cast<std::size_t>(got) : 0;
}

}  // namespace

BusKind BusKindOf(const std::uint8_t* config, std::size_t length) {
  // The list pointer sits at 0x34, so 0x35 bytes are the least that include it.
  if (length < 0x35) return BusKind::UnknownNeedsRoot;
  if ((config[0x06] & StatusCapabilityList) == 0) return BusKind::Pci;
  std::size_t pointer = config[0x34];
  for (int entries = 0; entries < CapabilityWalkLimit && pointer != 0; ++entries) {
    // Linux gives ordinary users only the first 64 bytes. A pointer of 0x60 then lies past the
    // end, and the answer stays open instead of becoming Pci.
    if (pointer + 1 >= length) return BusKind::UnknownNeedsRoot;
    if (config[pointer] == AgpCapabilityId) return BusKind::Agp;
    pointer = config[pointer + 1];
  }
  return BusKind::Pci;
}

std::vector<DisplayFunction> ListDisplayFunctions() {
  std::vector<DisplayFunction> found;
  for (const SysfsFunction& function : ListPciFunctions()) {
    std::array<std::uint8_t, ConfigSpaceSize> config{};
    const std::size_t length = ReadConfigSpace(function.path, config);
    // The class byte and the IDs read below lie within the first 0x30 bytes; a shorter read would
    // pass off the buffer's zeros as IDs.
    if (length < 0x30 || config[0x0B] != DisplayClass) continue;
    DisplayFunction display;
    display.location = function.location;
    display.vendorId = Word(config.data(), 0x00);
    display.deviceId = Word(config.data(), 0x02);
    display.subsystemVendorId = Word(config.data(), ConfigSubsystemVendorOffset);
    display.subsystemId = Word(config.data(), ConfigSubsystemIdOffset);
    display.bus = BusKindOf(config.data(), length);
    display.driver = BoundDriverName(function.path);
    display.drawsConsole = DrawsConsole(function.path);
    // With no driver name the word could come out as "video=:off", so it is left unset.
    if (!display.driver.empty())
      display.kernelWord = KernelWordAgainst(function.path, display.driver);
    found.push_back(display);
  }
  return found;
}
