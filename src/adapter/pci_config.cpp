// PCI configuration space in 32-bit registers, read as two words through the
// PCI BIOS, and the capability walk that tells an AGP adapter from a PCI one.
#include "adapter/pci_config.h"

#include "host/console_output.h"
#include "text/hex_digit.h"

namespace {

constexpr std::uint32_t StatusCapabilityList = 0x00100000;  // status bit 4
constexpr std::uint8_t AgpCapabilityId = 2;

// The list lives in the 192 bytes after the standard header, so a list that
// is still going after this many entries has looped back on itself.
constexpr int CapabilityWalkLimit = 48;

// Exactly `count` hex digits at the front of text, taken off it.
bool TakeHex(std::string_view& text, std::size_t count, std::uint32_t& value) {
  if (text.size() < count) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0) return false;
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  text.remove_prefix(count);
  return true;
}

bool TakeChar(std::string_view& text, char wanted) {
  if (text.empty() || text.front() != wanted) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

bool ParsePciLocationText(std::string_view text, std::uint32_t& domain, PciLocation& location) {
  std::uint32_t parsedDomain = 0;
  if (text.size() > 7 && !(TakeHex(text, 4, parsedDomain) && TakeChar(text, ':'))) return false;
  std::uint32_t bus = 0;
  std::uint32_t device = 0;
  std::uint32_t function = 0;
  if (!TakeHex(text, 2, bus) || !TakeChar(text, ':') || !TakeHex(text, 2, device) ||
      !TakeChar(text, '.') || !TakeHex(text, 1, function) || !text.empty() || device > 0x1F ||
      function > 7) {
    return false;
  }
  domain = parsedDomain;
  location = MakePciLocation(bus, device, function);
  return true;
}

bool ReadConfigDword(PciLocation location, std::uint16_t index, std::uint32_t& value) {
  const std::uint16_t offset = static_cast<std::uint16_t>(index * 4);
  std::uint16_t low = 0;
  if (!PciReadConfigWord(location, offset, low)) {
    ConsoleWrite("Reading PCI config lsw failed\n");
    return false;
  }
  std::uint16_t high = 0;
  if (!PciReadConfigWord(location, static_cast<std::uint16_t>(offset + 2), high)) {
    ConsoleWrite("Reading PCI config msw failed\n");
    return false;
  }
  value = (static_cast<std::uint32_t>(high) << 16) | low;
  return true;
}

bool IsAgpDevice(PciLocation location) {
  std::uint32_t commandStatus = 0;
  if (!ReadConfigDword(location, ConfigCommandStatus, commandStatus)) return false;
  if ((commandStatus & StatusCapabilityList) == 0) return false;

  std::uint32_t capabilities = 0;
  if (!ReadConfigDword(location, ConfigCapabilities, capabilities)) return false;
  std::uint8_t pointer = static_cast<std::uint8_t>(capabilities & 0xFF);

  for (int entries = 0; entries < CapabilityWalkLimit; ++entries) {
    std::uint32_t entry = 0;
    if (!ReadConfigDword(location, pointer / 4, entry)) return false;
    if ((entry & 0xFF) == AgpCapabilityId) return true;
    pointer = static_cast<std::uint8_t>((entry >> 8) & 0xFF);
    if (pointer == 0) return false;
  }
  return false;
}
