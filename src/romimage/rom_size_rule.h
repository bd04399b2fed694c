// The ROM size rule, written once for the two places an image is read from:
// the EEPROM through the PROM window, one byte at a time, and an image file
// in memory. `read(offset)` yields the image byte at offset; the rule reads
// bytes in the same order whichever the source, and prints nothing.
#pragma once

#include <cstdint>

#include "romimage/rom_layout.h"

enum class RomSizeOutcome { Sized, NoSignature, NoPciSignature, ZeroLength };

struct RomSizeResult {
  RomSizeOutcome outcome = RomSizeOutcome::NoSignature;
  std::uint32_t romSize = 0;  // 0 unless Sized
  std::uint32_t pciData = 0;  // offset P of the PCI data structure
  bool bmpSearched = false;   // code type 0: the first 64 KB were searched
  bool bmpFound = false;
};

namespace rom_size_rule {

inline constexpr std::uint8_t PciSignature[4] = {'P', 'C', 'I', 'R'};
inline constexpr std::uint32_t DisplayBlockUnit = 128;
inline constexpr std::uint32_t RomSizeRounding = 1024;
inline constexpr std::uint8_t BmpSizingMajor = 5;
inline constexpr std::uint8_t BmpSizingMinor = 0x11;

template <typename ReadByte>
std::uint16_t Word(ReadByte& read, std::uint32_t offset) {
  const std::uint8_t low = read(offset);
  const std::uint8_t high = read(offset + 1);
  return static_cast<std::uint16_t>(low | (high << 8));
}

// End of the display configuration block at offset, or 0 when there is none.
template <typename ReadByte>
std::uint32_t DisplayBlockEnd(ReadByte& read, std::uint16_t offset) {
  if (offset == 0) return 0;
  return offset + DisplayBlockUnit * read(offset + 1u);
}

inline std::uint32_t RoundUpToKilobyte(std::uint32_t size) {
  return (size + RomSizeRounding - 1) / RomSizeRounding * RomSizeRounding;
}

}  // namespace rom_size_rule

// `end`: the first offset from which every byte reads FFh (an image file in
// memory), or MaxBmpSearchLength when nothing is known of it (the part).
template <typename ReadByte>
RomSizeResult ApplyRomSizeRule(ReadByte read, std::uint32_t end = MaxBmpSearchLength) {
  using namespace rom_size_rule;
  RomSizeResult result;
  const std::uint8_t first = read(RomSignatureOffset);
  const std::uint8_t second = read(RomSignatureOffset + 1);
  if (first != 0x55 || second != 0xAA) return result;

  result.pciData = Word(read, PciDataPointerOffset);
  for (std::uint32_t i = 0; i < sizeof PciSignature; ++i) {
    if (read(result.pciData + i) != PciSignature[i]) {
      result.outcome = RomSizeOutcome::NoPciSignature;
      return result;
    }
  }

  // Only the low byte of the length counts: 1 to 255 units of 512 bytes.
  const std::uint8_t lengthUnits = read(result.pciData + PciDataImageLength);
  if (lengthUnits == 0) {
    result.outcome = RomSizeOutcome::ZeroLength;
    return result;
  }
  std::uint32_t size = lengthUnits * 512u;
  result.outcome = RomSizeOutcome::Sized;

  // Display configuration blocks only belong to x86 images.
  if (read(result.pciData + PciDataCodeType) != 0) {
    result.romSize = size;
    return result;
  }

  std::uint32_t headerBlockEnd = 0;
  if ((read(DisplayBlockFlagsOffset) & 0x80) != 0) {
    headerBlockEnd = DisplayBlockEnd(read, Word(read, DisplayBlockPointerOffset));
  }

  std::uint32_t bmpBlockEnd = 0;
  std::uint32_t bmp = 0;
  result.bmpSearched = true;
  result.bmpFound = SearchBmpSignature(read, end, bmp);
  if (result.bmpFound && read(bmp + BmpMajorVersion) >= BmpSizingMajor &&
      read(bmp + BmpMinorVersion) >= BmpSizingMinor) {
    bmpBlockEnd = DisplayBlockEnd(read, Word(read, bmp + BmpDisplayBlockPointer));
  }

  if (headerBlockEnd > size || bmpBlockEnd > size) {
    size = RoundUpToKilobyte(headerBlockEnd > bmpBlockEnd ? headerBlockEnd : bmpBlockEnd);
  }
  result.romSize = size;
  return result;
}
