/*
 * Gathers the facts in steps, each resting on the one before: signature, PCI data structure, ROM
 * size, then the BMP and CRC of a ROM that is wholly present. A step that fails returns the facts
 * so far, so a later optional stays empty. The flash check and the image chain come first and are
 * filled in whatever the bytes hold.
 */
#include "romimage/image_facts.h"

#include "romimage/bios_version.h"
#include "romimage/rom_crc.h"
#include "romimage/rom_layout.h"
#include "romimage/rom_size_rule.h"

bool IsNvVendor(std::uint16_t vendorId) { return vendorId == 0x10DE || vendorId == 0x12D2; }

ImageFacts DescribeImage(const std::uint8_t* bytes, std::uint32_t length, bool longerStill) {
  auto read = [bytes, length](std::uint32_t offset) -> std::uint8_t {
    return offset < length ? bytes[offset] : 0xFF;
  };
  ImageFacts facts;
  facts.size = length;
  facts.longerStill = longerStill;
  facts.check = CheckImageForFlash(bytes, length, longerStill, LargestPartBytes);
  facts.chain = WalkImages(bytes, length);

  // Passing length as the end keeps the BMP search off the FFh filler that read gives past the
  // file.
  const RomSizeResult rule = ApplyRomSizeRule(read, length);
  facts.signature = rule.outcome != RomSizeOutcome::NoSignature;
  if (!facts.signature) return facts;

  facts.checksum = RomChecksumOf(bytes, length);
  // Only what the file's own bytes say: the flags, the pointer and the
  // block's length byte must all be in it.
  if (length > DisplayBlockPointerOffset + 1 && (read(DisplayBlockFlagsOffset) & 0x80) != 0) {
    const std::uint16_t offset = rom_size_rule::Word(read, DisplayBlockPointerOffset);
    if (offset != 0 && offset + 1u < length) {
      // A length byte of 2 puts the end at offset + 256, so the length is 256.
      facts.displayBlock =
          DisplayBlockFacts{offset, rom_size_rule::DisplayBlockEnd(read, offset) - offset};
    }
  }
  if (rule.outcome == RomSizeOutcome::NoPciSignature) return facts;

  facts.pciData = rule.pciData;
  facts.codeType = read(rule.pciData + PciDataCodeType);
  facts.ids = ReadIdentityIds(bytes, length);
  facts.nvImage = IsNvVendor(facts.ids->vendorId);
  facts.romSize = rule.romSize;
  // A declared length of 0 units ends here, with the PCI facts above kept.
  if (facts.romSize == 0) return facts;
  // 128 units of 512 bytes are exactly 10000h and still give 64; 129 units give 128.
  if (facts.romSize <= 0x10000) {
    facts.minPartKb = 64;
  } else if (facts.romSize <= LargestPartBytes) {
    facts.minPartKb = 128;
  }

  // What the report after a flash of this file reads: the ROM-size bytes.
  if (length < facts.romSize) return facts;
  std::uint16_t bmp = 0;
  if (facts.nvImage && FindBmpStructure(bytes, facts.romSize, bmp)) {
    facts.bmpOffset = bmp;
    facts.biosVersion = BiosVersionText(bytes, facts.romSize, bmp);
  }
  // RomCrc returns its register uninverted; the ~ makes it the usual CRC-32 value.
  facts.crc32 = ~RomCrc(bytes, facts.romSize);
  return facts;
}
