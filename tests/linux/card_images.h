// The images of the whole-run tests on the Linux host: the simulated card's
// own, and a new one to flash.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/image_builder.h"
#include "support/file_bytes.h"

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

inline void WriteImage(const std::string& path, const Bytes& image) { WriteFileBytes(path, image); }

// The tests run without the console's LEDs and speaker, as a flash under
// sudo's pseudo-terminal does: the line before a flash of the new image on a
// part that is erased first (the erase and 256 pages).
inline const std::string NoSignsOfLife =
    "tx_prom: no lock LEDs or tone here; the screen may stay blank for about 14 seconds; do not "
    "restart or switch off the PC until tx_prom says it has finished.\n";

}  // namespace card_images
