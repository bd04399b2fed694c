// A file that is written whole or not at all. The bytes go to a temporary
// file beside the target, which replaces the target only once every byte is
// written, flushed and closed; until then, and after any failure or a
// signal that ends the run, a file that stood there keeps its old bytes and
// no temporary is left. A FIFO, a terminal that is one of the run's own
// standard streams, /dev/null and /dev/full cannot be replaced and are
// written directly; any other device (a disk, a partition, a watchdog,
// /dev/mem) is refused before it is opened.
//
// The name is walked one component at a time (files/name_walk.h), and
// everything after happens within the descriptor of the folder where the
// bytes end, so that no other user can steer where they go: a link that
// other users may have made is not followed, and in a folder other users
// may write, a name another user owns is refused, as is a folder that is
// not sticky (anyone there could swap the file before it is flashed back).
// A new file is the run's own, or, in a folder the invoking user owns, that
// user's; a replaced one keeps its owner when that is root or the invoking
// user, and its mode less write for group and others.
//
// A backup never replaces other bytes: with OldBytes::Kept, a file that
// stood there with other bytes is renamed, once the new one is complete, to
// the first free NAME.~N~ beside it (a rename: a FAT stick has no links),
// and an identical one is left as it is.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

#include "files/file_storage.h"
#include "files/name_walk.h"
#include "files/unfinished_files.h"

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

  // False when no file could be made: errno tells why, or Refusal() says
  // what the name leads to that is not written (a link, a file another user
  // owns, a device); nothing was written, renamed or created then.
  bool Open(const std::string& name);
  bool RefusedDevice() const { return refusedDevice; }
  const std::string& Refusal() const { return refusal; }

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
  bool Refuse(std::string reason);
  bool OpenDirectly(const WalkedName& walked);
  bool OpenTemporary(const WalkedName& walked, const Trusted& trusted);
  bool KeepOldBytes();

  OldBytes oldBytes;
  PathDescriptor folder;  // where the bytes end, once a temporary is made
  std::string folderPath;
  std::string entry;
  std::string temporary;  // empty when the target is written directly
  int temporaryFd = -1;   // holds the lock that marks the temporary as a live run's
  UnfinishedFile* unfinished = nullptr;
  std::string asideEntry;  // NAME.~N~, once the old bytes are there
  std::string oldBytesAt;
  std::string refusal;
  FileStorage storage = FileStorage::Lasting;
  bool refusedDevice = false;
};
