// The file that holds the virtual card's whole part: read at the start
// (a shorter file is the part's first bytes, the rest FFh, and is padded so)
// and written through as the part changes, so that the host sees what the
// guest flashed while the emulator still runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vcard {

class PartFile {
 public:
  PartFile() = default;
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Opens or creates path for a part of capacity bytes. False with a
  // one-line reason: the file cannot be opened, read, grown or mapped, or
  // it holds more than the part.
  bool Open(const std::string& path, std::uint32_t capacity, std::string& error);

  // The part's cells, mapped from the file: what the model writes here is
  // in the file at once.
  std::uint8_t* Cells() const { return cells_; }
  std::vector<std::uint8_t> Contents() const;

 private:
  int fd_ = -1;
  std::uint8_t* cells_ = nullptr;
  std::uint32_t size_ = 0;
};

}  // namespace vcard
