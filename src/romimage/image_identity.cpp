#include "romimage/image_identity.h"

#include <algorithm>

#include "romimage/rom_layout.h"

ImageIds ReadIdentityIds(const std::uint8_t* image, std::uint32_t length) {
  const std::uint32_t judged = std::min(length, IdentityCheckLength);
  ImageIds ids;
  ReadImagePciIds(image, judged, ids.vendorId, ids.deviceId);
  ids.subsystemVendorId = ImageWord(image, judged, SubsystemVendorOffset);
  ids.subsystemId = ImageWord(image, judged, SubsystemIdOffset);
  return ids;
}
