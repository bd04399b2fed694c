#include "files/unfinished_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int Slots = 4;
UnfinishedFile files[Slots];
void (*momentHook)(FileMoment) = nullptr;

// The caller has checked that the text fits.
void Copy(char* into, const char* text) { std::memcpy(into, text, std::strlen(text) + 1); }

}  // namespace

UnfinishedFile* TrackUnfinishedFile(int folder, const char* temporary, const char* entry) {
  if (std::strlen(temporary) > NAME_MAX || std::strlen(entry) > NAME_MAX) return nullptr;
  for (UnfinishedFile& file : files) {
    if (file.inUse != 0) continue;
    file.folder = folder;
    Copy(file.temporary, temporary);
    Copy(file.entry, entry);
    file.aside[0] = '\0';
    file.stage = static_cast<int>(Stage::Writing);
    file.inUse = 1;
    return &file;
  }
  return nullptr;
}

void ForgetUnfinishedFile(UnfinishedFile* file) {
  if (file != nullptr) file->inUse = 0;
}

void UndoUnfinishedFilesNow() {
  for (UnfinishedFile& file : files) {
    if (file.inUse == 0) continue;
    file.inUse = 0;
    const auto stage = static_cast<Stage>(file.stage);
    ::unlinkat(file.folder, file.temporary, 0);
    if (stage == Stage::Writing) continue;
    // Never over a file that stands there: the move aside may not have
    // happened yet.
    if (::renameat2(file.folder, file.aside, file.folder, file.entry, RENAME_NOREPLACE) != 0 &&
        errno == EINVAL && stage == Stage::MovedAside) {
      ::renameat(file.folder, file.aside, file.folder, file.entry);
    }
  }
}

void UseFileMoments(void (*moment)(FileMoment)) { momentHook = moment; }

void FileMomentReached(FileMoment moment) {
  if (momentHook != nullptr) momentHook(moment);
}
