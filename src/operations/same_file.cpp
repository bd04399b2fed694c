/*
 * Tells whether two names lead to one file, by device and inode when both can be examined,
 * otherwise by canonical path.
 */
#include "operations/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

bool NameSameFile(const char* first, const char* second) {
  struct stat a {};
  struct stat b {};
  if (::stat(first, &a) == 0 && ::stat(second, &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  // weakly_canonical accepts a tail that does not exist yet; an error counts as different files.
  std::error_code error;
  const std::filesystem::path firstPath = std::filesystem::weakly_canonical(first, error);
  if (error) return false;
  const std::filesystem::path secondPath = std::filesystem::weakly_canonical(second, error);
  if (error) return false;
  return firstPath == secondPath;
}
