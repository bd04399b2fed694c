// An image file's bytes in memory, with no bus: the checks a flash makes
// before it erases (signature, PCI data structure, the ROM size rule, the
// length), the BMP search, the checksum and the ~CRC32. What must hold:
// an image that passes is exactly as long as the ROM it declares, a size
// the rule can give; a failed check says what is wrong and what to do; a
// BMP signature found lies inside the bytes; the CRC is the standard one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "romimage/image_check.h"
#include "romimage/image_facts.h"
#include "romimage/rom_crc.h"
#include "romimage/rom_layout.h"

namespace {

constexpr std::uint32_t LargestPart = 0x20000;
constexpr std::uint32_t LargestRom = 255 * 512;

// The CRC-32 of IEEE 802.3, bit by bit: a second way to the same number.
std::uint32_t BitwiseCrc(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > LargestPart + 1024) return 0;
  const auto length = static_cast<std::uint32_t>(size);

  // tx_prom-info's facts of the file hold the flash's own check of it.
  const ImageFacts facts = DescribeImage(data, length, false);
  const ImageCheck& check = facts.check;
  const std::string problem = DescribeImageProblem(check, "new.rom");
  const std::string advice = AdviseOnImageProblem(check, "new.rom");
  if ((check.problem == ImageProblem::None) != problem.empty() ||
      problem.empty() != advice.empty()) {
    fuzz::Finding("a check that says nothing of a problem, or a problem for a sound image");
  }
  if (check.problem == ImageProblem::None) {
    if (check.romSize != length) fuzz::Finding("an image passed whose length is not its ROM size");
    if (check.romSize == 0 || check.romSize > LargestRom || check.romSize % 512 != 0) {
      fuzz::Finding("an image passed with a ROM size the rule cannot give");
    }
  }
  // Padding is cut away; a further image of an option ROM is not.
  const bool cutAdvised =
      advice.find("head -c " + std::to_string(check.romSize) + " ") != std::string::npos;
  if (check.problem == ImageProblem::LongerThanRom && cutAdvised == check.furtherImage) {
    fuzz::Finding(check.furtherImage ? "a cut advised that throws a further image away"
                                     : "a padded image without the command that keeps its ROM");
  }

  std::uint16_t bmp = 0;
  if (FindBmpStructure(data, length, bmp)) {
    if (std::uint32_t{bmp} + 4 > length || std::memcmp(data + bmp, BmpSignature, 4) != 0) {
      fuzz::Finding("a BMP structure found where its signature is not");
    }
  }
  // Bit by bit over a prefix: slow, and as good a witness.
  const std::uint32_t prefix = std::min<std::uint32_t>(length, 256);
  if (RomCrc(data, prefix) != BitwiseCrc(data, prefix)) fuzz::Finding("a CRC that is not CRC-32");
  RomCrc(data, length);
  const std::uint32_t half = length / 2;
  const auto halves = static_cast<std::uint8_t>(ImageChecksum(data, half) +
                                                ImageChecksum(data + half, length - half));
  if (halves != ImageChecksum(data, length))
    fuzz::Finding("a checksum that is not the sum of its halves");

  if (facts.crc32 && (facts.romSize == 0 || facts.romSize > length)) {
    fuzz::Finding("a ~CRC32 of bytes the file does not hold");
  }
  if (check.problem == ImageProblem::None &&
      (!facts.crc32 || *facts.crc32 != ~RomCrc(data, length) || !facts.minPartKb)) {
    fuzz::Finding("a flashable image without the ~CRC32 or the part the flash would give it");
  }
  return 0;
}
