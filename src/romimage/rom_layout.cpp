#include "romimage/rom_layout.h"

#include "adapter/aperture.h"
#include "frontend/console_output.h"
#include "romimage/rom_size_rule.h"

bool ValidateRomImage(std::uint32_t& romSize) {
  const RomSizeResult result = ApplyRomSizeRule(ReadPromByte);
  romSize = result.romSize;
  switch (result.outcome) {
    case RomSizeOutcome::NoSignature:
      ConsoleWrite("Error: No ROM signature found (ROM is probably blank or nonfunctional).\n");
      return false;
    case RomSizeOutcome::NoPciSignature:
      ConsoleWrite("Error: PCI signature not found.\n");
      return false;
    case RomSizeOutcome::ZeroLength:
      ConsoleWrite("Error: PCI signature found, but ROM size is zero.\n");
      return false;
    case RomSizeOutcome::Sized:
      break;
  }
  if (result.bmpSearched && !result.bmpFound) {
    ConsoleWrite("Warning: Did not find EEPROM BMP structure.\n");
  }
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
