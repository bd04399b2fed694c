// The IDs by which the identity check judges an image file: the vendor and
// device of its PCI data structure and the subsystem IDs of its header, all
// read from its first 64 KB.
#pragma once

#include <cstdint>

// The identity check judges a file by its first 64 KB, as it always has.
inline constexpr std::uint32_t IdentityCheckLength = 0x10000;

struct ImageIds {
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemVendorId = 0;
  std::uint16_t subsystemId = 0;
};

// Words beyond the file, or beyond its first 64 KB, read 0, so nothing
// outside what is judged is ever taken for an ID.
ImageIds ReadIdentityIds(const std::uint8_t* image, std::uint32_t length);
