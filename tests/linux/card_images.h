// The images of the whole-run tests on the Linux host: the simulated card's
// own, and a new one to flash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sim/image_builder.h"

namespace card_images {

using Bytes = std::vector<std::uint8_t>;

inline Bytes OldImage() { return sim::BuildSampleImage(0x0110, 0x10DE, 0x0000); }

// 32 KB with another version, so that a flash changes the part.
inline Bytes NewImage() {
  sim::ImageSpec fields;
  fields.lengthUnits = 0x40;
  fields.bmp->biosVersion = 0x04010203;
  return sim::BuildImage(fields);
}

inline bool Begins(const Bytes& part, const Bytes& image) {
  return part.size() >= image.size() && std::equal(image.begin(), image.end(), part.begin());
}

}  // namespace card_images
