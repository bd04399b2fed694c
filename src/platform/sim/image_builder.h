// Builds video BIOS images from their fields: the expansion ROM header, the
// PCI data structure, the BMP structure and the display configuration
// blocks. The bench's sample images and the tests' fixtures come from here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

struct DisplayBlock {
  std::uint16_t offset;      // where the block starts
  std::uint8_t lengthUnits;  // its byte at +1: length in units of 128 bytes
};

struct BmpSpec {
  std::uint32_t offset = 0x200;
  std::uint8_t major = 5;
  std::uint8_t minor = 0x11;
  std::uint32_t biosVersion = 0x03050010;  // shown 03.05.00.10
  std::uint8_t fifthVersionByte = 0x02;
  std::optional<DisplayBlock> displayBlock;  // the word at S+71h
};

struct ImageSpec {
  // Bytes in the built image; 0 means lengthUnits * 512.
  std::uint32_t size = 0;
  std::uint8_t signature0 = 0x55;
  std::uint8_t signature1 = 0xAA;
  std::uint16_t pciDataOffset = 0x80;  // the word at 18h
  bool pciSignature = true;            // "PCIR" at the PCI data structure
  std::uint16_t vendorId = 0x10DE;
  std::uint16_t deviceId = 0x0110;
  std::uint8_t lengthUnits = 0x80;  // low byte of the image length
  std::uint8_t lengthHigh = 0;      // its high byte, which the program ignores
  std::uint8_t codeType = 0;
  std::optional<DisplayBlock> headerBlock;  // sets bit 7 at 34h and the word at 36h
  std::uint16_t subsystemVendorId = 0x10DE;
  std::uint16_t subsystemId = 0x0000;
  std::optional<BmpSpec> bmp = BmpSpec{};
  // The PCI data structure's other fields as a real option ROM of a display
  // adapter has them: no vital product data, its length 18h, revision 0,
  // class code 030000h (a VGA display controller), the last-image flag.
  // Otherwise they hold the filler.
  bool wholePciData = false;
  // The last byte makes the 8-bit sum of the whole image 0, as a system BIOS
  // wants it before it starts the card.
  bool checksum = true;
};

// The filler bytes never hold FFh, so no stray BMP signature can appear;
// they vary with the offset, so a byte read from the wrong place shows.
std::uint8_t FillerByte(std::uint32_t offset);

std::vector<std::uint8_t> BuildImage(const ImageSpec& fields);

// A valid image for an adapter, as a real option ROM: its IDs, a whole PCI
// data structure, a BMP structure, 64 KB.
std::vector<std::uint8_t> BuildSampleImage(std::uint16_t deviceId, std::uint16_t subsystemVendorId,
                                           std::uint16_t subsystemId);

}  // namespace sim
