/*
 * Tells from an open descriptor's file system type whether the file may vanish at a restart, and
 * words the warning. The value StorageOfFile returns is what the two text functions take; no state
 * is kept between calls.
 */
#include "files/file_storage.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include <cstdint>

#include "host/console_output.h"
#include "text/shell_quote.h"

namespace {

// The file system magic numbers of the kernel's statfs.
constexpr std::uint64_t TmpfsMagic = 0x01021994;
constexpr std::uint64_t RamfsMagic = 0x858458F6;
constexpr std::uint64_t OverlayfsMagic = 0x794C7630;
constexpr std::uint64_t AufsMagic = 0x61756673;

}  // namespace

FileStorage StorageOfFile(int fd) {
  struct stat status {};
  // A failed query counts as Lasting too, so an unknown storage gives no warning.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return FileStorage::Lasting;
  struct statfs system {};
  if (::fstatfs(fd, &system) != 0) return FileStorage::Lasting;
  // f_type can be a signed 32-bit value: 0x858458F6 would widen to 0xFFFFFFFF858458F6 and miss
  // RamfsMagic without the mask.
  const auto magic = static_cast<std::uint64_t>(system.f_type) & 0xFFFFFFFFu;
  if (magic == TmpfsMagic || magic == RamfsMagic) return FileStorage::InMemory;
  if (magic == OverlayfsMagic || magic == AufsMagic) return FileStorage::MaybeInMemory;
  return FileStorage::Lasting;
}

std::string FileMayNotLastText(const std::string& name, FileStorage storage) {
  switch (storage) {
    case FileStorage::Lasting:
      break;
    case FileStorage::InMemory:
      return name +
             " is in memory (a tmpfs or ramfs file system) and is lost at the next restart; copy "
             "it to a USB stick or a disk.";
    case FileStorage::MaybeInMemory:
      return name +
             " is on an overlay file system, which on a live system is in memory and lost at the "
             "next restart; copy it to a USB stick or a disk.";
  }
  // Only Lasting gets here; WarnIfFileMayNotLast takes the empty text as nothing to print.
  return {};
}

bool WarnIfFileMayNotLast(const char* name, FileStorage storage) {
  const std::string text = FileMayNotLastText(ShownName(name), storage);
  if (text.empty()) return false;
  ConsoleError(text);
  return true;
}
