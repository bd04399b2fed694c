// A file that is written whole or not at all. The bytes go to a temporary
// file beside the target, which replaces the target only once every byte is
// written, flushed and closed; until then, and after any failure, a file
// that stood there keeps its old bytes. A symbolic link is followed, so the
// link stays and its target is replaced. A FIFO or a device (standard output
// among them) cannot be replaced and is written directly.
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

  // False, with errno telling why, when no file could be made.
  bool Open(const std::string& name);

  // Flushes and closes the file and puts it in the target's place. False,
  // with errno telling why, when any of that failed; the target then keeps
  // its old bytes.
  bool Close();

  // Where the closed file lives: whether it outlasts a restart.
  FileStorage Storage() const { return storage; }

  std::FILE* stream = nullptr;

 private:
  void Discard();

  std::string target;
  std::string temporary;  // empty when the target is written directly
  FileStorage storage = FileStorage::Lasting;
};
