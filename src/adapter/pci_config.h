// PCI configuration space in 32-bit registers, and AGP told from PCI.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host.h"

constexpr std::uint8_t PciBusOf(PciLocation location) {
  return static_cast<std::uint8_t>(location >> 8);
}
constexpr std::uint8_t PciDeviceOf(PciLocation location) {
  return static_cast<std::uint8_t>((location >> 3) & 0x1F);
}
constexpr std::uint8_t PciFunctionOf(PciLocation location) {
  return static_cast<std::uint8_t>(location & 0x7);
}
constexpr PciLocation MakePciLocation(unsigned bus, unsigned device, unsigned function) {
  return static_cast<PciLocation>((bus << 8) | ((device & 0x1F) << 3) | (function & 0x7));
}

// A location as the kernel and tx_prom-info --cards write it: [DDDD:]BB:DD.F
// in hex, the domain four digits (0 when left out), the bus and device two,
// the device below 20h, the function 0 to 7. False for anything else.
bool ParsePciLocationText(std::string_view text, std::uint32_t& domain, PciLocation& location);

// Configuration dword indices in use (byte offset = index * 4).
inline constexpr std::uint16_t ConfigCommandStatus = 1;  // 04h
inline constexpr std::uint16_t ConfigBar0 = 4;           // 10h
inline constexpr std::uint16_t ConfigSubsystem = 11;     // 2Ch
inline constexpr std::uint16_t ConfigCapabilities = 13;  // 34h

// The same registers by byte offset, for word access and for a Linux
// function's config file.
inline constexpr std::uint16_t ConfigCommandOffset = ConfigCommandStatus * 4;      // 04h
inline constexpr std::uint16_t ConfigBar0Offset = ConfigBar0 * 4;                  // 10h
inline constexpr std::uint16_t ConfigSubsystemVendorOffset = ConfigSubsystem * 4;  // 2Ch
inline constexpr std::uint16_t ConfigSubsystemIdOffset = ConfigSubsystem * 4 + 2;  // 2Eh

// value is written only on success; a failure prints which half failed.
bool ReadConfigDword(PciLocation location, std::uint16_t index, std::uint32_t& value);

// True when the capability list holds an AGP entry (ID 2).
bool IsAgpDevice(PciLocation location);
