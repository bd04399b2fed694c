#include "operations/loaded_image.h"

#include <algorithm>

#include "host/console_output.h"

namespace {

constexpr std::size_t ReadChunk = 0x10000;

// What a file that is no image most often is, by its first bytes.
struct FileKind {
  std::uint8_t magic[4];
  std::size_t magicLength;
  const char* what;
  const char* advice;
};

constexpr FileKind FileKinds[] = {
    {{'P', 'K'}, 2, "a zip archive", "unpack it first and give tx_prom the image inside"},
    {{0x1F, 0x8B}, 2, "a gzip file", "unpack it first and give tx_prom the image inside"},
    {{'M', 'Z'},
     2,
     "a DOS or Windows program",
     "take the image out of its download first and give tx_prom the image itself"},
    {{0x7F, 'E', 'L', 'F'},
     4,
     "a Linux program",
     "take the image out of its download first and give tx_prom the image itself"},
};

}  // namespace

bool ReadFileIntoBuffer(std::FILE* file, LoadedImage& image) {
  // A pipe cannot be rewound; it is read from where it stands, its start.
  std::rewind(file);
  image.bytes.clear();
  std::size_t count = 0;
  for (;;) {
    const std::size_t chunk = std::min<std::size_t>(ReadChunk, LoadedImageCapacity - count);
    if (chunk == 0) break;
    image.bytes.resize(count + chunk);
    const std::size_t read = std::fread(image.bytes.data() + count, 1, chunk, file);
    count += read;
    if (read < chunk) break;
  }
  image.bytes.resize(count);
  std::uint8_t beyond = 0;
  image.cutAtCapacity = count == LoadedImageCapacity && std::fread(&beyond, 1, 1, file) == 1;
  if (count == 0) {
    ConsoleWrite("ERROR! Error reading file into buffer.\n");
    return false;
  }
  return true;
}

void WarnIfNoImage(const LoadedImage& image, const char* name) {
  const std::vector<std::uint8_t>& bytes = image.bytes;
  if (bytes.size() < 2 || (bytes[0] == 0x55 && bytes[1] == 0xAA)) return;
  for (const FileKind& kind : FileKinds) {
    if (bytes.size() >= kind.magicLength &&
        std::equal(kind.magic, kind.magic + kind.magicLength, bytes.begin())) {
      ConsoleErrorPrintf(
          "%s is no video BIOS image: it does not begin with 55h AAh, and its first bytes are "
          "those of %s; %s.",
          name, kind.what, kind.advice);
      return;
    }
  }
  ConsoleErrorPrintf(
      "%s is no video BIOS image: it does not begin with 55h AAh but with %02Xh %02Xh; give "
      "tx_prom the image itself (unpack it first if it came in an archive).",
      name, static_cast<unsigned>(bytes[0]), static_cast<unsigned>(bytes[1]));
}
