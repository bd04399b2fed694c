// The images of an expansion ROM file, one after another as the PCI
// firmware layout chains them: each begins with 55h AAh, its PCI data
// structure gives its length (in 512-byte units) and whether it is the last.
// An option ROM may hold several (an x86 image, then an EFI one); the flash
// judges the first alone.
#pragma once

#include <cstdint>
#include <vector>

struct ChainedImage {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;  // as its PCI data structure declares it
  std::uint8_t codeType = 0;
  std::uint32_t classCode = 0;  // base class, subclass, interface
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  bool last = false;  // bit 7 of its indicator byte
};

// Why the walk ended.
enum class ChainEnd {
  LastImageFlag,  // an image said it is the last
  ZeroLength,     // an image declared a length of 0
  FileEnd,        // the next image would begin past the file
  NoImageHeader,  // no 55h AAh and "PCIR" where the next image would begin
};

struct ImageChain {
  std::vector<ChainedImage> images;
  ChainEnd end = ChainEnd::NoImageHeader;
  std::uint32_t endOffset = 0;  // where the walk stopped looking
};

ImageChain WalkImages(const std::uint8_t* bytes, std::uint32_t length);

// x86, Open Firmware, PA-RISC, EFI; nullptr for another code type.
const char* CodeTypeName(std::uint8_t codeType);

// Whether an image follows the first: the first is not flagged last and a
// whole image header stands where it ends.
bool FurtherImageFollows(const std::uint8_t* bytes, std::uint32_t length);
