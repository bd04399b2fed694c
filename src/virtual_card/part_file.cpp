/*
 * Backs the part's cells with a file on disk. Open brings the file to exactly the part's capacity
 * and maps it shared, Cells hands out that mapping for the model to write, and the destructor
 * syncs and unmaps it. Cells is null until Open has succeeded.
 */
#include "virtual_card/part_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vcard {
namespace {

bool Fail(std::string& error, const std::string& path, const char* what) {
  error = "cannot " + std::string(what) + " " + path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

PartFile::~PartFile() {
  if (cells_ != nullptr) {
    ::msync(cells_, size_, MS_SYNC);
    ::munmap(cells_, size_);
  }
  if (fd_ >= 0) ::close(fd_);
}

bool PartFile::Open(const std::string& path, std::uint32_t capacity, std::string& error) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return Fail(error, path, "open");
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return Fail(error, path, "read the size of");
  if (!S_ISREG(status.st_mode)) {
    error = path + " is not a regular file";
    return false;
  }
  const auto held = static_cast<std::uint64_t>(status.st_size);
  // This must come before the subtraction below, which would wrap round for a file larger than the
  // part.
  if (held > capacity) {
    error = path + " holds " + std::to_string(held) + " bytes, more than the part's " +
            std::to_string(capacity);
    return false;
  }
  // What the file does not hold of the part is erased.
  const std::vector<std::uint8_t> erased(capacity - held, 0xFF);
  // The padding goes after the bytes already held: a 60000-byte file for a 65536-byte part gets
  // 5536 bytes of FFh from offset 60000. It also makes the file long enough for the mapping, since
  // touching a mapped page past the file's end raises SIGBUS.
  if (!erased.empty() && ::pwrite(fd_, erased.data(), erased.size(), static_cast<off_t>(held)) !=
                             static_cast<ssize_t>(erased.size())) {
    return Fail(error, path, "pad");
  }
  void* mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (mapped == MAP_FAILED) return Fail(error, path, "map");
  cells_ = static_cast<std::uint8_t*>(mapped);
  size_ = capacity;
  return true;
}

std::vector<std::uint8_t> PartFile::Contents() const {
  return std::vector<std::uint8_t>(cells_, cells_ + size_);
}

}  // namespace vcard
