#include "files/replacing_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "files/injected_refusal.h"
#include "text/shell_quote.h"

namespace {

// A temporary is .NAME.txprom-XXXXXX, locked by the run that writes it; one
// left by a run that was killed is unlocked, and removed by the next run that
// writes NAME once it has stood still this long.
constexpr char TemporaryInfix[] = ".txprom-";
constexpr std::size_t TemporarySuffix = 6;
constexpr std::time_t DeadTemporaryAgeS = 2;

const RenameRefusals* renameRefusals = nullptr;

std::string TemporaryPrefix(const std::string& entry) {
  constexpr std::size_t Room = NAME_MAX - 1 - (sizeof TemporaryInfix - 1) - TemporarySuffix;
  return "." + entry.substr(0, Room) + TemporaryInfix;
}

std::string RandomSuffix() {
  constexpr char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[TemporarySuffix];
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const auto seed = static_cast<unsigned>(std::time(nullptr)) ^ static_cast<unsigned>(::getpid());
    for (std::size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> i);
  }
  std::string suffix;
  for (unsigned char byte : bytes) suffix += Letters[byte % (sizeof Letters - 1)];
  return suffix;
}

// What a backup may be written to directly: what takes a stream of bytes
// and holds no data of its own, judged without opening it. A disk, a
// partition, a watchdog or a window on memory or ports is none of these,
// whatever its name, and is never opened.
bool TakesAStream(const struct stat& status) {
  if (S_ISFIFO(status.st_mode)) return true;
  if (!S_ISCHR(status.st_mode)) return false;
  constexpr unsigned MemoryDevices = 1;  // /dev/null is 1:3, /dev/full 1:7
  if (major(status.st_rdev) == MemoryDevices &&
      (minor(status.st_rdev) == 3 || minor(status.st_rdev) == 7)) {
    return true;
  }
  // The terminal the run already writes to.
  for (int stream = 0; stream <= 2; ++stream) {
    struct stat own {};
    if (::fstat(stream, &own) == 0 && S_ISCHR(own.st_mode) && own.st_rdev == status.st_rdev &&
        ::isatty(stream) == 1) {
      return true;
    }
  }
  return false;
}

// The very object the walk found, opened for writing: through its own
// descriptor (the same inode, whatever its name leads to by now), else by
// its name within its folder, checked to be the same.
int OpenFoundForWriting(const WalkedName& walked) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", walked.object.Get());
  int fd = ::open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::openat(walked.folder.Get(), walked.entry.c_str(),
                  O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
  }
  struct stat opened {};
  if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != walked.status.st_dev ||
                  opened.st_ino != walked.status.st_ino)) {
    ::close(fd);
    errno = ESTALE;
    return -1;
  }
  return fd;
}

// Removes what a killed run left for this name, and nothing else: an
// unlocked temporary of the run's own user, with no other name, that has
// not changed for a while.
void RemoveDeadTemporaries(int folder, const std::string& entry) {
  const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* names = ::fdopendir(listing);
  if (names == nullptr) {
    ::close(listing);
    return;
  }
  const std::string prefix = TemporaryPrefix(entry);
  while (const dirent* found = ::readdir(names)) {
    const std::string name = found->d_name;
    if (name.size() != prefix.size() + TemporarySuffix || name.rfind(prefix, 0) != 0) continue;
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        status.st_nlink == 1 && std::time(nullptr) - status.st_mtime >= DeadTemporaryAgeS &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(folder, name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(names);
}

// The owner and mode the new file has once it is in place: the run's own,
// or, in a folder of the invoking user's, that user's; a replaced file
// keeps its trusted owner, and its mode less write for group and others.
void SetOwnerAndMode(int fd, const WalkedName& walked, const Trusted& trusted) {
  uid_t uid = ::geteuid();
  gid_t gid = ::getegid();
  mode_t mode = 0;
  const bool replacing = walked.exists && S_ISREG(walked.status.st_mode);
  if (replacing) {
    mode = walked.status.st_mode & 0777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (replacing && trusted.Owns(walked.status.st_uid)) {
    uid = walked.status.st_uid;
    gid = walked.status.st_gid;
  } else if (trusted.invoking && walked.folderStatus.st_uid == *trusted.invoking) {
    uid = walked.folderStatus.st_uid;
    gid = walked.folderStatus.st_gid;
  }
  if (uid != ::geteuid() || gid != ::getegid()) {
    const int ignored = ::fchown(fd, uid, gid);  // as far as this process may
    static_cast<void>(ignored);
  }
  ::fchmod(fd, mode);
}

bool SameBytes(int folder, const std::string& first, const std::string& second) {
  const int a = ::openat(folder, first.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  const int b = ::openat(folder, second.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  bool same = a >= 0 && b >= 0;
  while (same) {
    char x[4096];
    char y[4096];
    const ssize_t got = ::read(a, x, sizeof x);
    same = got >= 0 && ::read(b, y, sizeof y) == got &&
           std::memcmp(x, y, static_cast<std::size_t>(got)) == 0;
    if (got <= 0) break;
  }
  if (a >= 0) ::close(a);
  if (b >= 0) ::close(b);
  return same;
}

// A rename that never replaces what stands at `to`.
int RenameAside(int folder, const std::string& from, const std::string& to) {
  if (RefusedByTest(renameRefusals, &RenameRefusals::aside)) return -1;
  const int renamed = ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE);
  if (renamed == 0 || errno != EINVAL) return renamed;
  // A file system without the flag: the name was free a moment ago.
  return ::renameat(folder, from.c_str(), folder, to.c_str());
}

int RenameIntoPlace(int folder, const std::string& from, const std::string& to) {
  if (RefusedByTest(renameRefusals, &RenameRefusals::intoPlace)) return -1;
  return ::renameat(folder, from.c_str(), folder, to.c_str());
}

void SyncFolder(int folder) {
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void UseRenameRefusals(const RenameRefusals* refusals) { renameRefusals = refusals; }

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Refuse(std::string reason) {
  refusal = std::move(reason);
  errno = EPERM;
  return false;
}

bool ReplacingFile::Open(const std::string& name) {
  refusedDevice = false;
  refusal.clear();
  const Trusted trusted = TrustOfThisRun();
  WalkedName walked;
  switch (WalkName(name, trusted, walked, refusal)) {
    case Walk::Walked:
      break;
    case Walk::Failed:
      return false;
    case Walk::Refused:
      errno = EPERM;
      return false;
  }
  const std::string shown = ShownName(JoinedPath(walked.folderPath, walked.entry));
  const std::string folderShown = ShownName(walked.folderPath.empty() ? "/" : walked.folderPath);
  const bool othersMayWrite = OthersMayWrite(walked.folderStatus, trusted);
  if (walked.exists) {
    if (S_ISDIR(walked.status.st_mode)) {
      errno = EISDIR;
      return false;
    }
    if (othersMayWrite && !trusted.Owns(walked.status.st_uid)) {
      return Refuse(shown + " belongs to uid " + std::to_string(walked.status.st_uid) + " in " +
                    folderShown +
                    ", a folder other users may write, and tx_prom writes no file of theirs "
                    "there (its owner could change what it holds before it is flashed back)");
    }
    if (!S_ISREG(walked.status.st_mode)) return OpenDirectly(walked);
  }
  if (othersMayWrite && !Sticky(walked.folderStatus)) {
    return Refuse(shown + " would be in " + folderShown +
                  ", a folder other users may write that is not sticky, where any of them could "
                  "put another file in its place before it is flashed back");
  }
  return OpenTemporary(walked, trusted);
}

bool ReplacingFile::OpenDirectly(const WalkedName& walked) {
  if (!TakesAStream(walked.status)) {
    refusedDevice = true;
    errno = ENOTSUP;
    return false;
  }
  const int fd = OpenFoundForWriting(walked);
  if (fd < 0) return false;
  stream = ::fdopen(fd, "wb");
  if (stream != nullptr) return true;
  const int error = errno;
  ::close(fd);
  errno = error;
  return false;
}

bool ReplacingFile::OpenTemporary(const WalkedName& walked, const Trusted& trusted) {
  RemoveDeadTemporaries(walked.folder.Get(), walked.entry);
  for (int attempt = 0; attempt < 100 && temporaryFd < 0; ++attempt) {
    const std::string name = TemporaryPrefix(walked.entry) + RandomSuffix();
    temporaryFd = ::openat(walked.folder.Get(), name.c_str(),
                           O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (temporaryFd >= 0) temporary = name;
    if (temporaryFd < 0 && errno != EEXIST) return false;
  }
  if (temporaryFd < 0) return false;
  ::flock(temporaryFd, LOCK_EX);  // a live run's, until it is in place
  folder = PathDescriptor(::dup(walked.folder.Get()));
  folderPath = walked.folderPath;
  entry = walked.entry;
  unfinished = TrackUnfinishedFile(folder.Get(), temporary.c_str(), entry.c_str());
  SetOwnerAndMode(temporaryFd, walked, trusted);
  const int writer = ::dup(temporaryFd);
  stream = writer >= 0 ? ::fdopen(writer, "wb") : nullptr;
  if (stream == nullptr) {
    const int error = errno;
    if (writer >= 0) ::close(writer);
    Discard();
    errno = error;
    return false;
  }
  return true;
}

bool ReplacingFile::Close() {
  std::FILE* closing = stream;
  stream = nullptr;
  if (closing == nullptr) return false;
  if (temporary.empty()) return std::fclose(closing) == 0;

  FileMomentReached(FileMoment::TemporaryWritten);
  bool written = std::fflush(closing) == 0 && ::fsync(::fileno(closing)) == 0;
  storage = StorageOfFile(::fileno(closing));
  written = std::fclose(closing) == 0 && written;
  if (!written) {
    const int error = errno;
    Discard();
    errno = error;
    return false;
  }
  struct stat old {};
  const bool oldStands = ::fstatat(folder.Get(), entry.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(old.st_mode);
  if (oldBytes == OldBytes::Kept && oldStands) {
    if (SameBytes(folder.Get(), temporary, entry)) {
      Discard();  // the same bytes: the file stays as it was
      return true;
    }
    if (!KeepOldBytes()) return false;
    FileMomentReached(FileMoment::OldBytesAside);
  }
  if (RenameIntoPlace(folder.Get(), temporary, entry) != 0) {
    const int error = errno;
    // The old bytes go back where they were, when they can.
    if (!asideEntry.empty() && ::renameat2(folder.Get(), asideEntry.c_str(), folder.Get(),
                                           entry.c_str(), RENAME_NOREPLACE) == 0) {
      oldBytesAt = JoinedPath(folderPath, entry);
    }
    Discard();
    errno = error;
    return false;
  }
  ForgetUnfinishedFile(unfinished);
  unfinished = nullptr;
  temporary.clear();
  ::close(temporaryFd);
  temporaryFd = -1;
  SyncFolder(folder.Get());
  return true;
}

bool ReplacingFile::KeepOldBytes() {
  for (unsigned number = 1;; ++number) {
    const std::string aside = entry + ".~" + std::to_string(number) + "~";
    if (aside.size() > NAME_MAX) {
      errno = ENAMETOOLONG;
      break;
    }
    if (unfinished != nullptr) {
      std::memcpy(unfinished->aside, aside.c_str(), aside.size() + 1);
      unfinished->stage = static_cast<int>(Stage::MovingAside);
    }
    if (RenameAside(folder.Get(), entry, aside) == 0) {
      if (unfinished != nullptr) unfinished->stage = static_cast<int>(Stage::MovedAside);
      asideEntry = aside;
      oldBytesAt = JoinedPath(folderPath, aside);
      return true;
    }
    if (unfinished != nullptr) unfinished->stage = static_cast<int>(Stage::Writing);
    if (errno != EEXIST) break;
  }
  const int error = errno;
  oldBytesAt = JoinedPath(folderPath, entry);
  Discard();
  errno = error;
  return false;
}

void ReplacingFile::Discard() {
  if (stream != nullptr) {
    std::fclose(stream);
    stream = nullptr;
  }
  if (!temporary.empty()) {
    ::unlinkat(folder.Get(), temporary.c_str(), 0);
    temporary.clear();
  }
  ForgetUnfinishedFile(unfinished);
  unfinished = nullptr;
  if (temporaryFd >= 0) ::close(temporaryFd);
  temporaryFd = -1;
}
