// A file that is written whole or not at all. The bytes go to a temporary
// file beside the target, which replaces the target only once every byte is
// written, flushed and closed; until then, and after any failure, a file
// that stood there keeps its old bytes. A symbolic link is followed, so the
// link stays and its target is replaced. A FIFO, a socket, a terminal,
// /dev/null and /dev/full (standard output among them) cannot be replaced
// and are written directly; any other device (a disk, a partition, a flash
// chip, /dev/mem) is refused before a byte reaches it.
//
// A backup never replaces other bytes: with OldBytes::Kept, a file that
// stood there with other bytes is renamed, once the new one is complete, to
// the first free NAME.~N~ beside it (a rename: a FAT stick has no links),
// and an identical one is left as it is.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

#include "files/file_storage.h"

enum class OldBytes { Replaced, Kept };

// For tests only: the errno with which the two renames of a kept file fail
// (0: as the file system answers): the old file aside, the new one into its
// place. nullptr: none fail.
struct RenameRefusals {
  int aside = 0;
  int intoPlace = 0;
};
void UseRenameRefusals(const RenameRefusals* refusals);

class ReplacingFile {
 public:
  explicit ReplacingFile(OldBytes old = OldBytes::Replaced) : oldBytes(old) {}
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();  // a file not closed by Close is removed, the target kept

  // False, with errno telling why, when no file could be made;
  // RefusedDevice then tells whether the name is a device that is not
  // written over.
  bool Open(const std::string& name);
  bool RefusedDevice() const { return refusedDevice; }

  // Flushes and closes the file and puts it in the target's place. False,
  // with errno telling why, when any of that failed; the old bytes are then
  // where OldBytesAt says (the target itself, or its NAME.~N~).
  bool Close();

  // Where the bytes that stood at the target are now, when Close moved them
  // aside or failed with them somewhere; empty when there were none, or
  // when they were the same bytes and were left as they were.
  const std::string& OldBytesAt() const { return oldBytesAt; }

  // Where the closed file lives: whether it outlasts a restart.
  FileStorage Storage() const { return storage; }

  std::FILE* stream = nullptr;

 private:
  void Discard();
  // A name that is no regular file: 1 opened, -1 failed, 0 a file after all.
  int OpenDirectly(const std::string& name);

  // Moves other bytes at the target aside; false when that failed.
  bool KeepOldBytes();

  OldBytes oldBytes;
  std::string target;
  std::string temporary;  // empty when the target is written directly
  std::string oldBytesAt;
  FileStorage storage = FileStorage::Lasting;
  bool refusedDevice = false;
};
