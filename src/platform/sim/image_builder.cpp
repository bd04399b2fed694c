/*
 * Lays filler over the whole buffer, then overwrites it field by field: the ROM header at fixed
 * offsets, the PCI data structure and the BMP structure where the spec puts them, and the display
 * blocks where their own offsets say. Where two fields overlap, the later write wins. The checksum
 * has to come last because it sums the finished bytes.
 */
#include "platform/sim/image_builder.h"

#include <algorithm>

namespace sim {
namespace {

void PutByte(std::vector<std::uint8_t>& image, std::uint32_t offset, std::uint8_t value) {
  // An offset beyond the end is dropped, so a short image still builds: with size 0x40 the word at
  // 0x36 is stored and the one at 0x54 is not.
  if (offset < image.size()) image[offset] = value;
}

// Low byte first. Each half is checked by itself, so a word that starts on the last byte keeps
// only its low half.
void PutWord(std::vector<std::uint8_t>& image, std::uint32_t offset, std::uint16_t value) {
  PutByte(image, offset, static_cast<std::uint8_t>(value & 0xFF));
  PutByte(image, offset + 1, static_cast<std::uint8_t>(value >> 8));
}

void PutDword(std::vector<std::uint8_t>& image, std::uint32_t offset, std::uint32_t value) {
  PutWord(image, offset, static_cast<std::uint16_t>(value & 0xFFFF));
  PutWord(image, offset + 2, static_cast<std::uint16_t>(value >> 16));
}

void PutBlock(std::vector<std::uint8_t>& image, const DisplayBlock& block) {
  PutByte(image, block.offset, 0x01);
  PutByte(image, block.offset + 1u, block.lengthUnits);
}

}  // namespace

std::uint8_t FillerByte(std::uint32_t offset) {
  // The remainder by 255 lies between 0 and 254, which is what keeps FFh out. Offset 0 gives 5;
  // offset 0x100 gives (9472 + 11 + 5) % 255 = 53.
  return static_cast<std::uint8_t>((offset * 37u + (offset >> 8) * 11u + 5u) % 0xFF);
}

std::vector<std::uint8_t> BuildImage(const ImageSpec& fields) {
  // The default 0x80 units make 65536 bytes. An explicit size leaves the length bytes in the image
  // as the spec has them, so the two can differ.
  std::uint32_t size = fields.size != 0 ? fields.size : fields.lengthUnits * 512u;
  std::vector<std::uint8_t> image(size);
  for (std::uint32_t i = 0; i < size; ++i) image[i] = FillerByte(i);

  PutByte(image, 0x00, fields.signature0);
  PutByte(image, 0x01, fields.signature1);
  // The header's own length in 512-byte units, which a system BIOS checksums.
  PutByte(image, 0x02, fields.lengthUnits);
  PutWord(image, 0x18, fields.pciDataOffset);
  // Written even without a block, since filler left here could read as a set flag and a pointer.
  PutByte(image, 0x34, fields.headerBlock ? 0x80 : 0x00);
  PutWord(image, 0x36, fields.headerBlock ? fields.headerBlock->offset : 0);
  PutWord(image, 0x54, fields.subsystemVendorId);
  PutWord(image, 0x56, fields.subsystemId);
  if (fields.headerBlock) PutBlock(image, *fields.headerBlock);

  std::uint32_t p = fields.pciDataOffset;
  if (fields.pciSignature) {
    PutByte(image, p + 0, 'P');
    PutByte(image, p + 1, 'C');
    PutByte(image, p + 2, 'I');
    PutByte(image, p + 3, 'R');
  } else {
    PutDword(image, p, 0);
  }
  PutWord(image, p + 0x04, fields.vendorId);
  PutWord(image, p + 0x06, fields.deviceId);
  PutByte(image, p + 0x10, fields.lengthUnits);
  PutByte(image, p + 0x11, fields.lengthHigh);
  PutByte(image, p + 0x14, fields.codeType);
  if (fields.wholePciData) {
    PutWord(image, p + 0x08, 0);     // no vital product data
    PutWord(image, p + 0x0A, 0x18);  // the structure's length
    PutByte(image, p + 0x0C, 0);     // its revision
    PutByte(image, p + 0x0D, 0x00);  // class code: programming interface,
    PutByte(image, p + 0x0E, 0x00);  // subclass (VGA-compatible)
    PutByte(image, p + 0x0F, 0x03);  // and base class (display controller)
    PutWord(image, p + 0x12, 0);     // the code's revision
    PutByte(image, p + 0x15, 0x80);  // the last image of the ROM
    PutWord(image, p + 0x16, 0);     // reserved
  }

  if (fields.bmp) {
    const BmpSpec& bmp = *fields.bmp;
    std::uint32_t s = bmp.offset;
    PutByte(image, s + 0, 0xFF);
    PutByte(image, s + 1, 0x7F);
    PutByte(image, s + 2, 'N');
    PutByte(image, s + 3, 'V');
    PutByte(image, s + 4, 0x00);
    PutByte(image, s + 0x05, bmp.major);
    PutByte(image, s + 0x06, bmp.minor);
    PutDword(image, s + 0x0A, bmp.biosVersion);
    PutByte(image, s + 0x3E, bmp.fifthVersionByte);
    PutWord(image, s + 0x71, bmp.displayBlock ? bmp.displayBlock->offset : 0);
    if (bmp.displayBlock) PutBlock(image, *bmp.displayBlock);
  }
  // The last byte is left out of the sum and then overwritten, whatever field was there. A sum of
  // 3Ch stores C4h; a sum of 0 gives 0x100, which the cast cuts to 0. An empty image has no last
  // byte to set.
  if (fields.checksum && !image.empty()) {
    std::uint8_t sum = 0;
    for (std::uint32_t i = 0; i + 1 < size; ++i) sum = static_cast<std::uint8_t>(sum + image[i]);
    image.back() = static_cast<std::uint8_t>(0x100 - sum);
  }
  return image;
}

std::vector<std::uint8_t> BuildSampleImage(std::uint16_t deviceId, std::uint16_t subsystemVendorId,
                                           std::uint16_t subsystemId) {
  ImageSpec fields;
  fields.deviceId = deviceId;
  fields.subsystemVendorId = subsystemVendorId;
  fields.subsystemId = subsystemId;
  fields.wholePciData = true;
  return BuildImage(fields);
}

}  // namespace sim
