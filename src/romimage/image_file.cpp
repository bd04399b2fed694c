#include "romimage/image_file.h"

#include "frontend/console_output.h"

std::array<std::uint8_t, LoadedImageCapacity> LoadedImage{};
std::uint32_t LoadedImageLength = 0;
bool LoadedImageCut = false;

bool ReadFileIntoBuffer(std::FILE* file) {
  // A pipe cannot be rewound; it is read from where it stands, its start.
  std::rewind(file);
  // A shorter file leaves the tail of the buffer as an earlier file left it;
  // LoadedImageLength alone says how much of it is this file's.
  std::size_t count = std::fread(LoadedImage.data(), 1, LoadedImage.size(), file);
  LoadedImageLength = static_cast<std::uint32_t>(count);
  std::uint8_t beyond = 0;
  LoadedImageCut = count == LoadedImage.size() && std::fread(&beyond, 1, 1, file) == 1;
  if (count == 0) {
    ConsoleWrite("ERROR! Error reading file into buffer.\n");
    return false;
  }
  return true;
}

void ResetLoadedImage() {
  LoadedImage.fill(0);
  LoadedImageLength = 0;
  LoadedImageCut = false;
}
