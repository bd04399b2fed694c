#include "operations/loaded_image.h"

#include <algorithm>

#include "host/console_output.h"

namespace {
constexpr std::size_t ReadChunk = 0x10000;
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
  image.LoadedImageCut = count == LoadedImageCapacity && std::fread(&beyond, 1, 1, file) == 1;
  if (count == 0) {
    ConsoleWrite("ERROR! Error reading file into buffer.\n");
    return false;
  }
  return true;
}
