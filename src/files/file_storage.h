// Whether a file that was just written outlasts a restart: on a live USB
// stick or CD the home folder and /tmp are in memory, and a backup kept
// there is gone with the restart that a flash is followed by.
#pragma once

#include <string>

enum class FileStorage {
  Lasting,        // a disk, or a pipe or device that keeps nothing
  InMemory,       // tmpfs, ramfs
  MaybeInMemory,  // overlayfs, aufs: the live systems' home folders
};

// The storage of an open regular file; anything else is Lasting.
FileStorage StorageOfFile(int fd);

// The sentence that says `name`, just written, may be gone after a restart;
// empty when it lasts.
std::string FileMayNotLastText(const std::string& name, FileStorage storage);

// That sentence as one line on standard error; true when there was one.
bool WarnIfFileMayNotLast(const char* name, FileStorage storage);
