// The layout of a video BIOS image as the program reads it (a PCI expansion
// ROM with the BIOS's BMP structure), and the words read from it.
#pragma once

#include <cstdint>

// Expansion ROM header.
inline constexpr std::uint32_t RomSignatureOffset = 0x00;  // 55h AAh
inline constexpr std::uint32_t PciDataPointerOffset = 0x18;
inline constexpr std::uint32_t DisplayBlockFlagsOffset = 0x34;  // bit 7: word at 36h is valid
inline constexpr std::uint32_t DisplayBlockPointerOffset = 0x36;
inline constexpr std::uint32_t SubsystemVendorOffset = 0x54;
inline constexpr std::uint32_t SubsystemIdOffset = 0x56;

// PCI data structure, from its offset P.
inline constexpr std::uint32_t PciDataVendorId = 0x04;
inline constexpr std::uint32_t PciDataDeviceId = 0x06;
inline constexpr std::uint32_t PciDataImageLength = 0x10;  // low byte, units of 512
inline constexpr std::uint32_t PciDataCodeType = 0x14;

// BMP structure, from the offset S where its signature is found.
inline constexpr std::uint8_t BmpSignature[4] = {0xFF, 0x7F, 0x4E, 0x56};
inline constexpr std::uint32_t BmpMajorVersion = 0x05;
inline constexpr std::uint32_t BmpMinorVersion = 0x06;
inline constexpr std::uint32_t BmpBiosVersion = 0x0A;
inline constexpr std::uint32_t BmpFifthVersionByte = 0x3E;
inline constexpr std::uint32_t BmpDisplayBlockPointer = 0x71;

inline constexpr std::uint32_t MaxBmpSearchLength = 0x10000;

// The one search for the BMP signature, whatever the bytes are read from:
// `read(i)` yields byte i. It searches offsets 0 to `end` (at most the first
// 65,536 bytes, so that the offset fits 16 bits), each byte read once, and
// finds only a signature that ends before `end`: past it every byte may read
// FFh, which starts the signature and appears nowhere else in it. After a
// partial match breaks off, the byte that broke it can begin a new one.
template <typename ReadByte>
bool SearchBmpSignature(ReadByte& read, std::uint32_t end, std::uint32_t& offset) {
  std::uint32_t matched = 0;
  const std::uint32_t limit = end < MaxBmpSearchLength ? end : MaxBmpSearchLength;
  for (std::uint32_t i = 0; i < limit; ++i) {
    const std::uint8_t value = read(i);
    if (value == BmpSignature[matched]) {
      ++matched;
    } else {
      matched = value == BmpSignature[0] ? 1 : 0;
    }
    if (matched == sizeof BmpSignature) {
      offset = i + 1 - static_cast<std::uint32_t>(sizeof BmpSignature);
      return true;
    }
  }
  return false;
}

// First offset of the BMP signature lying wholly inside buffer[0, length).
bool FindBmpStructure(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t& offset);

// The vendor and device IDs the image declares. Bytes at or beyond
// imageLength read as 0, so nothing outside the image is ever taken for an ID.
void ReadImagePciIds(const std::uint8_t* image, std::uint32_t imageLength, std::uint16_t& vendorId,
                     std::uint16_t& deviceId);

// A little-endian word of the image, 0 where it lies beyond imageLength.
std::uint16_t ImageWord(const std::uint8_t* image, std::uint32_t imageLength, std::uint32_t offset);
