#include "romimage/rom_layout.h"

bool FindBmpStructure(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t& offset) {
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

void ReadImagePciIds(const std::uint8_t* image, std::uint32_t imageLength, std::uint16_t& vendorId,
                     std::uint16_t& deviceId) {
  std::uint32_t pciData = ImageWord(image, imageLength, PciDataPointerOffset);
  vendorId = ImageWord(image, imageLength, pciData + PciDataVendorId);
  deviceId = ImageWord(image, imageLength, pciData + PciDataDeviceId);
}
