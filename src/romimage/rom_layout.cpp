#include "romimage/rom_layout.h"

#include "adapter/aperture.h"
#include "frontend/console_output.h"

namespace {

constexpr std::uint8_t PciSignature[4] = {'P', 'C', 'I', 'R'};
constexpr std::uint32_t DisplayBlockUnit = 128;
constexpr std::uint32_t RomSizeRounding = 1024;
constexpr std::uint8_t BmpSizingMajor = 5;
constexpr std::uint8_t BmpSizingMinor = 0x11;

std::uint16_t PromWord(std::uint32_t address) {
  return static_cast<std::uint16_t>(ReadPromByte(address) |
                                    (ReadPromByte(address + 1) << 8));
}

// End of the display configuration block at offset, or 0 when there is none.
std::uint32_t DisplayBlockEnd(std::uint16_t offset) {
  if (offset == 0) return 0;
  return offset + DisplayBlockUnit * ReadPromByte(offset + 1u);
}

// The BMP signature in EEPROM offsets 0 to FFFFh, each byte read once. FFh
// starts the signature and appears nowhere else in it, so after a partial
// match breaks off the byte that broke it can begin a new one.
bool FindBmpInProm(std::uint32_t& offset) {
  std::uint32_t matched = 0;
  for (std::uint32_t i = 0; i < MaxBmpSearchLength; ++i) {
    std::uint8_t value = ReadPromByte(i);
    if (value == BmpSignature[matched]) {
      ++matched;
    } else {
      matched = value == BmpSignature[0] ? 1 : 0;
    }
    if (matched == sizeof BmpSignature) {
      offset = i + 1 - sizeof BmpSignature;
      return true;
    }
  }
  return false;
}

std::uint32_t RoundUpToKilobyte(std::uint32_t size) {
  return (size + RomSizeRounding - 1) / RomSizeRounding * RomSizeRounding;
}

}  // namespace

bool ValidateRomImage(std::uint32_t& romSize) {
  romSize = 0;
  std::uint8_t first = ReadPromByte(RomSignatureOffset);
  std::uint8_t second = ReadPromByte(RomSignatureOffset + 1);
  if (first != 0x55 || second != 0xAA) {
    ConsoleWrite("Error: No ROM signature found (ROM is probably blank or nonfunctional).\n");
    return false;
  }

  std::uint32_t pciData = PromWord(PciDataPointerOffset);
  for (std::uint32_t i = 0; i < sizeof PciSignature; ++i) {
    if (ReadPromByte(pciData + i) != PciSignature[i]) {
      ConsoleWrite("Error: PCI signature not found.\n");
      return false;
    }
  }

  // Only the low byte of the length counts: 1 to 255 units of 512 bytes.
  std::uint8_t lengthUnits = ReadPromByte(pciData + PciDataImageLength);
  if (lengthUnits == 0) {
    ConsoleWrite("Error: PCI signature found, but ROM size is zero.\n");
    return false;
  }
  std::uint32_t size = lengthUnits * 512u;

  // Display configuration blocks only belong to x86 images.
  if (ReadPromByte(pciData + PciDataCodeType) != 0) {
    romSize = size;
    return true;
  }

  std::uint32_t headerBlockEnd = 0;
  if ((ReadPromByte(DisplayBlockFlagsOffset) & 0x80) != 0) {
    headerBlockEnd = DisplayBlockEnd(PromWord(DisplayBlockPointerOffset));
  }

  std::uint32_t bmpBlockEnd = 0;
  std::uint32_t bmp = 0;
  if (!FindBmpInProm(bmp)) {
    ConsoleWrite("Warning: Did not find EEPROM BMP structure.\n");
  } else if (ReadPromByte(bmp + BmpMajorVersion) >= BmpSizingMajor &&
             ReadPromByte(bmp + BmpMinorVersion) >= BmpSizingMinor) {
    bmpBlockEnd = DisplayBlockEnd(PromWord(bmp + BmpDisplayBlockPointer));
  }

  if (headerBlockEnd > size || bmpBlockEnd > size) {
    size = RoundUpToKilobyte(headerBlockEnd > bmpBlockEnd ? headerBlockEnd : bmpBlockEnd);
  }
  romSize = size;
  return true;
}

bool FindBmpStructure(const std::uint8_t* buffer, std::uint32_t length,
                      std::uint16_t& offset) {
  // Offsets are 16-bit: only the first 64 KB is searched, as in the sizing.
  if (length > MaxBmpSearchLength) length = MaxBmpSearchLength;
  std::uint32_t matched = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (buffer[i] == BmpSignature[matched]) {
      ++matched;
    } else {
      matched = buffer[i] == BmpSignature[0] ? 1 : 0;
    }
    if (matched == sizeof BmpSignature) {
      offset = static_cast<std::uint16_t>(i + 1 - sizeof BmpSignature);
      return true;
    }
  }
  return false;
}

std::uint16_t ImageWord(const std::uint8_t* image, std::uint32_t imageLength,
                        std::uint32_t offset) {
  // A word even partly beyond the image reads 0: its bytes are not the image's.
  if (offset >= imageLength || imageLength - offset < 2) return 0;
  return static_cast<std::uint16_t>(image[offset] | (image[offset + 1] << 8));
}

void ReadImagePciIds(const std::uint8_t* image, std::uint32_t imageLength,
                     std::uint16_t& vendorId, std::uint16_t& deviceId) {
  std::uint32_t pciData = ImageWord(image, imageLength, PciDataPointerOffset);
  vendorId = ImageWord(image, imageLength, pciData + PciDataVendorId);
  deviceId = ImageWord(image, imageLength, pciData + PciDataDeviceId);
}
