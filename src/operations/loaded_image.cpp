#include "operations/loaded_image.h"

#include <algorithm>

#include "host/console_output.h"

std::array<std::uint8_t, LoadedImageCapacity> LoadedImage{};
std::uint32_t LoadedImageLength = 0;
bool LoadedImageCut = false;

namespace {
// The most of the buffer that files have filled since the last reset, so
// that a reset clears that, not the whole megabyte.
std::uint32_t loadedHighWater = 0;
}  // namespace

bool ReadFileIntoBuffer(std::FILE* file) {
  // A pipe cannot be rewound; it is read from where it stands, its start.
  std::rewind(file);
  // A shorter file leaves the tail of the buffer as an earlier file left it;
  // LoadedImageLength alone says how much of it is this file's.
  std::size_t count = std::fread(LoadedImage.data(), 1, LoadedImage.size(), file);
  LoadedImageLength = static_cast<std::uint32_t>(count);
  loadedHighWater = std::max(loadedHighWater, LoadedImageLength);
  std::uint8_t beyond = 0;
  LoadedImageCut = count == LoadedImage.size() && std::fread(&beyond, 1, 1, file) == 1;
  if (count == 0) {
    ConsoleWrite("ERROR! Error reading file into buffer.\n");
    return false;
  }
  return true;
}

void ResetLoadedImage() {
  const std::uint32_t used = std::max(loadedHighWater, LoadedImageLength);
  std::fill(LoadedImage.begin(), LoadedImage.begin() + used, std::uint8_t{0});
  loadedHighWater = 0;
  LoadedImageLength = 0;
  LoadedImageCut = false;
}
