/*
 * Finds the BMP structure and reads little-endian ID words from an image in memory, bounded by the
 * length the caller gives.
 */
#include "romimage/rom_layout.h"

bool FindBmpStructure(const std::uint8_t* buffer, std::uint32_t length, std::uint16_t& offset) {
  auto read = [buffer](std::uint32_t i) { return buffer[i]; };
  std::uint32_t found = 0;
  if (!SearchBmpSignature(read, length, found)) return false;
  // The search stops within 65,536 bytes, so the highest find is FFFCh and the cast loses nothing.
  offset = static_cast<std::uint16_t>(found);
  return true;
}

// Testing the offset first keeps the subtraction from wrapping, where offset + 2 could wrap for a
// huge offset.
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
