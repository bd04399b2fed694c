// The one buffer that holds the current compare or flash operation's image
// file, and its loading.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

inline constexpr std::uint32_t LoadedImageCapacity = 65536;
extern std::array<std::uint8_t, LoadedImageCapacity> LoadedImage;
extern std::uint32_t LoadedImageLength;

// Reads up to 65,536 bytes from the start of file into LoadedImage.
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
