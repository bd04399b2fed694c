// What a file written whole or not at all has done so far, kept where a
// signal handler can undo it: the temporary to remove, and old bytes moved
// aside to NAME.~N~ to put back under their name. Everything the handler
// needs is prepared before the first byte: a folder's descriptor and names.
#pragma once

#include <climits>
#include <csignal>

enum class Stage : int {
  Writing,      // the temporary exists
  MovingAside,  // the old bytes are being moved to `aside`
  MovedAside,   // they are there; the temporary is not yet in place
};

struct UnfinishedFile {
  int folder = -1;
  char temporary[NAME_MAX + 1] = "";
  char entry[NAME_MAX + 1] = "";
  char aside[NAME_MAX + 1] = "";
  volatile std::sig_atomic_t stage = 0;
  volatile std::sig_atomic_t inUse = 0;
};

// A slot for one file, or nullptr when every slot is taken (the file is then
// written as before, only not undone by a signal).
UnfinishedFile* TrackUnfinishedFile(int folder, const char* temporary, const char* entry);
void ForgetUnfinishedFile(UnfinishedFile* file);

// Async-signal-safe: each unfinished file's temporary removed (unlink) and
// old bytes moved aside renamed back, never over a file that stands there.
void UndoUnfinishedFilesNow();

// For tests only: called at each of these moments of a file's life, so that
// a signal can come exactly there. nullptr: none.
enum class FileMoment { TemporaryWritten, OldBytesAside };
void UseFileMoments(void (*moment)(FileMoment));
void FileMomentReached(FileMoment moment);
