/*
 * Loads a file into a LoadedImage in one pass and tells the user when the bytes do not begin like
 * a video BIOS image. LoadImageForOperation goes no further than the part check when the part is
 * not identified, so the stream is then left unread. WarnIfNoImage only prints; stopping the
 * operation is left to its caller.
 */
#include "operations/loaded_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/console_output.h"
#include "romimage/file_kind.h"
#include "text/shell_quote.h"

namespace {

constexpr std::size_t ReadChunk = 0x10000;

}  // namespace

bool ReadFileIntoBuffer(std::FILE* file, LoadedImage& image, const char* name) {
  // A pipe cannot be rewound; it is read from where it stands, its start.
  std::rewind(file);
  image.bytes.clear();
  std::size_t count = 0;
  for (;;) {
    // A short read ends the loop: a file of 100,000 bytes gives 65,536, then 34,464, and the
    // resize after the loop trims the unused tail.
    const std::size_t chunk = std::min<std::size_t>(ReadChunk, LoadedImageCapacity - count);
    if (chunk == 0) break;
    image.bytes.resize(count + chunk);
    const std::size_t read = std::fread(image.bytes.data() + count, 1, chunk, file);
    count += read;
    if (read < chunk) break;
  }
  image.bytes.resize(count);
  std::uint8_t beyond = 0;
  // Only one more byte tells a file of exactly the capacity from a longer one.
  image.cutAtCapacity = count == LoadedImageCapacity && std::fread(&beyond, 1, 1, file) == 1;
  if (count == 0) {
    const int error = errno;
    ConsoleWrite("ERROR! Error reading file into buffer.\n");
    if (std::ferror(file) != 0) {
      ConsoleErrorPrintf("cannot read %s: %s", ShownName(name).c_str(), std::strerror(error));
    }
    return false;
  }
  return true;
}

void WarnIfNoImage(const LoadedImage& image, const char* name) {
  const std::vector<std::uint8_t>& bytes = image.bytes;
  // Both signature bytes are indexed here and below, so a shorter image returns without a word.
  if (bytes.size() < 2 || (bytes[0] == 0x55 && bytes[1] == 0xAA)) return;
  if (const FileKind* kind = RecognizeFileKind(bytes.data(), bytes.size())) {
    ConsoleErrorPrintf(
        "%s is no video BIOS image: it does not begin with 55h AAh, and its first bytes are "
        "those of %s; %s.",
        ShownName(name).c_str(), kind->what, kind->advice);
    return;
  }
  ConsoleErrorPrintf(
      "%s is no video BIOS image: it does not begin with 55h AAh but with %02Xh %02Xh; give "
      "tx_prom the image itself (unpack it first if it came in an archive).",
      ShownName(name).c_str(), static_cast<unsigned>(bytes[0]), static_cast<unsigned>(bytes[1]));
}

bool LoadImageForOperation(const EepromPart& part, std::FILE* file, LoadedImage& image,
                           const char* name) {
  if (!PartIdentified(part)) return false;
  return ReadFileIntoBuffer(file, image, name);
}
