// A file descriptor that closes itself.
#pragma once

#include <unistd.h>

struct FileDescriptor {
  int fd = -1;

  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  // Copying is deleted because two owners of one number would close it twice, perhaps after it was
  // reused.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }

  bool IsOpen() const { return fd >= 0; }
};
