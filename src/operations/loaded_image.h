// The one buffer that holds the current compare or flash operation's image
// file, and its loading. The file is read once, whole, and every later step
// of the operation works on these bytes: a pipe works as well as a file, and
// a file that changes on disk during a run cannot change what is programmed.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

// Far more than the largest image the ROM size rule allows (130,560 bytes),
// so that a file that is too long is still seen whole enough to say by how
// much; what lies beyond this is not read.
inline constexpr std::uint32_t LoadedImageCapacity = 0x100000;
extern std::array<std::uint8_t, LoadedImageCapacity> LoadedImage;
extern std::uint32_t LoadedImageLength;
// The file went on past LoadedImageCapacity bytes.
extern bool LoadedImageCut;

// The identity check judges a file by its first 64 KB, as it always has.
inline constexpr std::uint32_t IdentityCheckLength = 0x10000;

// Reads the file from its start into LoadedImage, up to its capacity.
bool ReadFileIntoBuffer(std::FILE* file);

void ResetLoadedImage();

// An image file opened by an operation handler, closed on every path: by
// Close, whose result the handler judges, or when the handler returns.
struct OpenFile {
  std::FILE* stream = nullptr;

  OpenFile() = default;
  explicit OpenFile(std::FILE* opened) : stream(opened) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (stream != nullptr) std::fclose(stream);
  }
  // True when the stream closed cleanly (all data written).
  bool Close() {
    std::FILE* closing = stream;
    stream = nullptr;
    return closing != nullptr && std::fclose(closing) == 0;
  }
};
