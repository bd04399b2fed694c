// A file that is written whole or not at all. The bytes go to a temporary
// file beside the target, which replaces the target only once every byte is
// written, flushed and closed; until then, and after any failure, a file
// that stood there keeps its old bytes. A symbolic link is followed, so the
// link stays and its target is replaced. A FIFO, a socket, a terminal,
// /dev/null and /dev/full (standard output among them) cannot be replaced
// and are written directly; any other device (a disk, a partition, a flash
// chip, /dev/mem) is refused before a byte reaches it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "operations/file_storage.h"

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // a file not closed by Close is removed, the target kept

  // False, with errno telling why, when no file could be made;
  // RefusedDevice then tells whether the name is a device that is not
  // written over.
  bool Open(const std::string& name);
  bool RefusedDevice() const { return refusedDevice; }

  // Flushes and closes the file and puts it in the target's place. False,
  // with errno telling why, when any of that failed; the target then keeps
  // its old bytes.
  bool Close();

  // Where the closed file lives: whether it outlasts a restart.
  FileStorage Storage() const { return storage; }

  std::FILE* stream = nullptr;

 private:
  void Discard();
  // A name that is no regular file: 1 opened, -1 failed, 0 a file after all.
  int OpenDirectly(const std::string& name);

  std::string target;
  std::string temporary;  // empty when the target is written directly
  FileStorage storage = FileStorage::Lasting;
  bool refusedDevice = false;
};
