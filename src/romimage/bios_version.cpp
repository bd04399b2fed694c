/*
 * Writes the version bytes of an image's BMP structure as two-digit hex groups joined by dots,
 * with each read checked against the image's length.
 */
#include "romimage/bios_version.h"

#include <cstdio>

#include "romimage/rom_layout.h"

namespace {

std::uint8_t ByteAt(const std::uint8_t* image, std::uint32_t length, std::uint32_t offset) {
  return offset < length ? image[offset] : 0;
}

}  // namespace

std::optional<std::string> BiosVersionText(const std::uint8_t* image, std::uint32_t length,
                                           std::uint32_t bmp) {
  const std::uint8_t major = ByteAt(image, length, bmp + BmpMajorVersion);
  if (major == 0) return std::nullopt;
  const std::uint32_t at = bmp + BmpBiosVersion;
  char text[32];
  int used = std::snprintf(text, sizeof text, "%02X.%02X.%02X.%02X", ByteAt(image, length, at + 3),
                           ByteAt(image, length, at + 2), ByteAt(image, length, at + 1),
                           ByteAt(image, length, at));
  // The first four groups take 11 characters, and the fifth is written over their ending zero.
  if (major >= 5 && used > 0) {
    std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), ".%02X",
                  ByteAt(image, length, bmp + BmpFifthVersionByte));
  }
  return std::string(text);
}
