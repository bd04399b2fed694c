/*
 * Follows the chain of images in an expansion ROM file and records what each one declares about
 * itself. WalkImages starts at offset 0, checks for an image header, notes the fields and moves on
 * by the declared length until one of four conditions ends the walk. The reads go through Reader,
 * which answers FFh beyond the file, so a cut file shows up as a missing header or odd field
 * values instead of a bad access.
 */
#include "romimage/image_chain.h"

#include <array>

#include "romimage/rom_layout.h"
#include "romimage/rom_size_rule.h"

namespace {

constexpr std::uint32_t ImageUnit = 512;
constexpr std::uint32_t PciDataClassCode = 0x0D;  // three bytes: interface, subclass, base class
constexpr std::uint32_t PciDataIndicator = 0x15;
constexpr std::uint8_t LastImageBit = 0x80;

struct CodeTypeRow {
  std::uint8_t codeType;
  const char* name;
};

constexpr std::array<CodeTypeRow, 4> CodeTypes{{
    {0x00, "x86"},
    {0x01, "Open Firmware"},
    {0x02, "PA-RISC"},
    {0x03, "EFI"},
}};

// Bytes at or beyond length read FFh.
struct Reader {
  const std::uint8_t* bytes;
  std::uint32_t length;
  // The offset is 64 bits wide, so adding a structure offset near the top of the 32-bit range
  // cannot wrap back into the file.
  std::uint8_t Byte(std::uint64_t at) const { return at < length ? bytes[at] : 0xFF; }
  std::uint16_t Word(std::uint64_t at) const {
    return static_cast<std::uint16_t>(Byte(at) | (Byte(at + 1) << 8));
  }
};

// The PCI data structure of an image at offset, when it has the header.
bool ImageHeader(const Reader& read, std::uint32_t offset, std::uint64_t& pciData) {
  if (read.Byte(offset) != 0x55 || read.Byte(offset + 1) != 0xAA) return false;
  // The pointer counts from the start of its own image, not of the file, so the image's offset is
  // added.
  pciData = std::uint64_t{offset} + read.Word(offset + PciDataPointerOffset);
  for (std::uint32_t i = 0; i < sizeof rom_size_rule::PciSignature; ++i) {
    // FFh is no character of "PCIR", so a signature that runs past the end of the file fails here.
    if (read.Byte(pciData + i) != rom_size_rule::PciSignature[i]) return false;
  }
  return true;
}

}  // namespace

ImageChain WalkImages(const std::uint8_t* bytes, std::uint32_t length) {
  const Reader read{bytes, length};
  ImageChain chain;
  std::uint64_t offset = 0;
  for (;;) {
    // Set at the top of each round, so every way out reports where the walk stood. It can lie
    // beyond the file when the image before declared more than the file has.
    chain.endOffset = static_cast<std::uint32_t>(offset);
    if (offset >= length) {
      chain.end = ChainEnd::FileEnd;
      return chain;
    }
    std::uint64_t pciData = 0;
    if (!ImageHeader(read, static_cast<std::uint32_t>(offset), pciData)) {
      chain.end = ChainEnd::NoImageHeader;
      return chain;
    }
    ChainedImage image;
    image.offset = static_cast<std::uint32_t>(offset);
    // The field counts units of 512 bytes: 0080h gives 128 * 512 = 65536.
    image.length = std::uint32_t{read.Word(pciData + PciDataImageLength)} * ImageUnit;
    image.codeType = read.Byte(pciData + PciDataCodeType);
    // The three bytes are stored with the interface first, so 00h 00h 03h becomes 030000h.
    image.classCode = static_cast<std::uint32_t>(read.Byte(pciData + PciDataClassCode)) |
                      static_cast<std::uint32_t>(read.Byte(pciData + PciDataClassCode + 1)) << 8 |
                      static_cast<std::uint32_t>(read.Byte(pciData + PciDataClassCode + 2)) << 16;
    image.vendorId = read.Word(pciData + PciDataVendorId);
    image.deviceId = read.Word(pciData + PciDataDeviceId);
    image.last = (read.Byte(pciData + PciDataIndicator) & LastImageBit) != 0;
    chain.images.push_back(image);
    // Tested before the length, so a last image that declares a length of 0 still ends the chain
    // as LastImageFlag.
    if (image.last) {
      chain.end = ChainEnd::LastImageFlag;
      return chain;
    }
    // A length of 0 would leave the offset where it is, and the loop would read the same image for
    // ever.
    if (image.length == 0) {
      chain.end = ChainEnd::ZeroLength;
      return chain;
    }
    offset += image.length;
  }
}

const char* CodeTypeName(std::uint8_t codeType) {
  for (const CodeTypeRow& row : CodeTypes) {
    if (row.codeType == codeType) return row.name;
  }
  return nullptr;
}

// A second entry is recorded only if its header was found, so padding or other data after the
// first image does not count. The second image's declared length may still run past the file.
bool FurtherImageFollows(const std::uint8_t* bytes, std::uint32_t length) {
  return WalkImages(bytes, length).images.size() > 1;
}
