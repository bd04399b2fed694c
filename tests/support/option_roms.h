// Option ROM files of several images, as the PCI firmware layout chains
// them, built from the image builder's sample: its PCI data structure
// patched for each image's length, code type and last-image flag.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/sim/image_builder.h"

namespace option_roms {

using Bytes = std::vector<std::uint8_t>;

struct ChainPart {
  std::uint16_t vendorId = 0x10DE;
  std::uint8_t codeType = 0;
  std::uint8_t units = 0x80;  // length in 512-byte units, as the PCI data structure gives it
  bool last = false;
  std::uint8_t otherIndicatorBits = 0;  // bits 0-6 of the indicator, which say nothing of it
};

// Each part a sample image of that vendor, its length, code type and flag
// as given; the parts one after another.
inline Bytes Chain(const std::vector<ChainPart>& parts) {
  Bytes file;
  for (const ChainPart& part : parts) {
    sim::ImageSpec fields;
    fields.vendorId = part.vendorId;
    // An image that declares no length still has the sample's bytes.
    if (part.units != 0) fields.lengthUnits = part.units;
    Bytes image = sim::BuildImage(fields);
    if (part.units != 0) image.resize(std::size_t{part.units} * 512, 0xFF);
    const std::uint32_t pci = image[0x18] | (image[0x19] << 8);
    image[pci + 0x10] = part.units;
    image[pci + 0x11] = 0;
    image[pci + 0x14] = part.codeType;
    image[pci + 0x15] =
        static_cast<std::uint8_t>((part.last ? 0x80 : 0x00) | part.otherIndicatorBits);
    file.insert(file.end(), image.begin(), image.end());
  }
  return file;
}

}  // namespace option_roms
