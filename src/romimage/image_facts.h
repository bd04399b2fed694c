// Everything an image file says about itself, read from its bytes alone by
// the rules that the flash, and the report after it, apply to the part: what
// a tool that looks at an image before it is flashed shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "romimage/image_chain.h"
#include "romimage/image_check.h"
#include "romimage/image_identity.h"

struct DisplayBlockFacts {
  std::uint32_t offset = 0;  // the word at 36h, valid with bit 7 of 34h
  std::uint32_t length = 0;  // 128 bytes per unit of the byte after it
};

struct ImageFacts {
  std::uint32_t size = 0;                // bytes read of the file
  bool longerStill = false;              // the file went on past them
  bool signature = false;                // 55h AAh at 0
  std::optional<std::uint32_t> pciData;  // offset of the PCI data structure ("PCIR")
  std::optional<std::uint8_t> codeType;
  std::optional<DisplayBlockFacts> displayBlock;
  std::uint32_t romSize = 0;    // the ROM size the size rule gives, 0 when none
  std::optional<ImageIds> ids;  // with a PCI data structure: as the identity check reads them
  std::optional<std::uint16_t> bmpOffset;
  std::optional<std::string> biosVersion;  // as the report after a flash prints it
  std::optional<std::uint32_t> crc32;      // ~CRC32, as that report prints it
  std::optional<RomChecksum> checksum;     // with the signature: what a system BIOS sums
  std::optional<std::uint32_t> minPartKb;  // 64 or 128: the smallest part the ROM fits
  ImageCheck check;      // the flash's pre-flight, against the largest part (128 KB)
  ImageChain chain;      // every image of the file, the first being the one flashed
  bool nvImage = false;  // its vendor is NV's: the subsystem IDs at 54h and a BMP are its own
};

inline constexpr std::uint32_t LargestPartBytes = 0x20000;

// The vendor IDs of NV's images (10DEh, and 12D2h of the first chips).
bool IsNvVendor(std::uint16_t vendorId);

// Bytes at or beyond length read as FFh, as an erased part would. The
// version and ~CRC32 are those of the ROM-size bytes, given only when the
// file holds them all.
ImageFacts DescribeImage(const std::uint8_t* bytes, std::uint32_t length, bool longerStill);
