// The image file of the current compare or flash operation, and its loading.
// The file is read once, whole, and every later step of the operation works
// on these bytes: a pipe works as well as a file, and a file that changes on
// disk during a run cannot change what is programmed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// LoadedImageCapacity: far more than the largest image the ROM size rule
// allows (130,560 bytes), so that a file that is too long is still seen
// whole enough to say by how much; what lies beyond it is not read.
#include "eeprom/eeprom_part.h"
#include "romimage/image_check.h"

struct LoadedImage {
  std::vector<std::uint8_t> bytes;  // the file's first bytes, at most LoadedImageCapacity
  bool cutAtCapacity = false;       // the file went on past LoadedImageCapacity bytes

  std::uint32_t LoadedImageLength() const { return static_cast<std::uint32_t>(bytes.size()); }
};

// Reads the file from its start into image, up to its capacity; false after
// a message when it holds no byte, and the system's reason when the read
// failed (a folder given as the file), naming the file `name`.
bool ReadFileIntoBuffer(std::FILE* file, LoadedImage& image, const char* name);

// The load of a compare or flash, once the part is identified: the file
// into image from its start, whatever an earlier operation loaded; false
// (after the reader's message) when it cannot, or when no part was
// identified.
bool LoadImageForOperation(const EepromPart& part, std::FILE* file, LoadedImage& image,
                           const char* name);

// When the loaded file is no video BIOS image at all (it does not begin with
// 55h AAh): one line on standard error that says so, what its first bytes
// suggest it is, and what to do.
void WarnIfNoImage(const LoadedImage& image, const char* name);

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
