#include "files/replacing_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int MaxLinkHops = 40;  // as the kernel allows

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with its last component's symbolic links followed, even when the
// last one points at a file that does not exist yet.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < MaxLinkHops; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::vector<char> link(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return path;
    std::string next(link.data(), static_cast<std::size_t>(length));
    path = next[0] == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return path;
}

// A new file gets the mode a plain create would give it; a replaced one
// keeps its mode, and its owner and group as far as this process may set them.
void TakeOverAttributes(int fd, const std::string& target) {
  struct stat old {};
  if (::stat(target.c_str(), &old) != 0) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return;
  }
  ::fchmod(fd, old.st_mode & 07777);
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Not permitted: the new file stays this process's own.
  }
}

// What a backup may be written to directly: what takes a stream of bytes
// and holds no data of its own. A disk, a partition, a flash chip or a
// window on memory or ports is none of these, whatever its name.
bool TakesAStream(int fd, const struct stat& status) {
  if (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)) return true;
  if (!S_ISCHR(status.st_mode)) return false;
  if (::isatty(fd) != 0) return true;
  constexpr unsigned MemoryDevices = 1;  // /dev/null is 1:3, /dev/full 1:7
  return major(status.st_rdev) == MemoryDevices &&
         (minor(status.st_rdev) == 3 || minor(status.st_rdev) == 7);
}

const RenameRefusals* renameRefusals = nullptr;

bool SameBytes(const std::string& a, const std::string& b) {
  std::FILE* first = std::fopen(a.c_str(), "rb");
  std::FILE* second = std::fopen(b.c_str(), "rb");
  bool same = first != nullptr && second != nullptr;
  while (same) {
    char x[4096];
    char y[4096];
    const std::size_t got = std::fread(x, 1, sizeof x, first);
    same = std::fread(y, 1, sizeof y, second) == got && std::memcmp(x, y, got) == 0;
    if (got == 0) break;
  }
  if (first != nullptr) std::fclose(first);
  if (second != nullptr) std::fclose(second);
  return same;
}

// A rename that never replaces what stands at `to`.
int RenameAside(const std::string& from, const std::string& to) {
  if (renameRefusals != nullptr && renameRefusals->aside != 0) {
    errno = renameRefusals->aside;
    return -1;
  }
  const int renamed = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (renamed == 0 || errno != EINVAL) return renamed;
  // A file system without the flag: the name was free a moment ago.
  return ::rename(from.c_str(), to.c_str());
}

int RenameIntoPlace(const std::string& from, const std::string& to) {
  if (renameRefusals != nullptr && renameRefusals->intoPlace != 0) {
    errno = renameRefusals->intoPlace;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

void SyncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void UseRenameRefusals(const RenameRefusals* refusals) { renameRefusals = refusals; }

ReplacingFile::~ReplacingFile() { Discard(); }

bool ReplacingFile::Open(const std::string& name) {
  // No name, or one of a folder: there is no file to write.
  if (name.empty() || name.back() == '/') {
    errno = name.empty() ? ENOENT : EISDIR;
    return false;
  }
  refusedDevice = false;
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    const int opened = OpenDirectly(name);
    if (opened != 0) return opened > 0;
  }
  target = FollowLinks(name);
  std::string pattern = DirectoryOf(target) + "/." + BaseOf(target) + ".XXXXXX";
  const int fd = ::mkstemp(pattern.data());  // created exclusively
  if (fd < 0) return false;
  temporary = pattern;
  TakeOverAttributes(fd, target);
  stream = ::fdopen(fd, "wb");
  if (stream == nullptr) {
    const int error = errno;
    ::close(fd);
    Discard();
    errno = error;
    return false;
  }
  return true;
}

int ReplacingFile::OpenDirectly(const std::string& name) {
  // Judged by what was opened, before a byte is written: the name may have
  // changed meanwhile.
  const int fd = ::open(name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (S_ISREG(status.st_mode)) {
    ::close(fd);
    return 0;  // a file after all: replaced as files are
  }
  if (!TakesAStream(fd, status)) {
    ::close(fd);
    refusedDevice = true;
    errno = ENOTSUP;
    return -1;
  }
  stream = ::fdopen(fd, "wb");
  if (stream != nullptr) return 1;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

bool ReplacingFile::Close() {
  std::FILE* closing = stream;
  stream = nullptr;
  if (closing == nullptr) return false;
  if (temporary.empty()) return std::fclose(closing) == 0;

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
  if (oldBytes == OldBytes::Kept && ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    if (SameBytes(temporary, target)) {
      Discard();  // the same bytes: the file stays as it was
      return true;
    }
    if (!KeepOldBytes()) return false;
  }
  if (RenameIntoPlace(temporary, target) != 0) {
    const int error = errno;
    Discard();
    // The old bytes go back where they were, when they can.
    if (!oldBytesAt.empty() && ::rename(oldBytesAt.c_str(), target.c_str()) == 0) {
      oldBytesAt = target;
    }
    errno = error;
    return false;
  }
  temporary.clear();
  SyncDirectory(DirectoryOf(target));
  return true;
}

bool ReplacingFile::KeepOldBytes() {
  for (unsigned number = 1;; ++number) {
    const std::string aside = target + ".~" + std::to_string(number) + "~";
    if (RenameAside(target, aside) == 0) {
      oldBytesAt = aside;
      return true;
    }
    if (errno != EEXIST) break;
  }
  const int error = errno;
  oldBytesAt = target;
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
    ::unlink(temporary.c_str());
    temporary.clear();
  }
}
