#include "files/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

bool NameSameFile(const char* first, const char* second) {
  struct stat a {};
  struct stat b {};
  if (::stat(first, &a) == 0 && ::stat(second, &b) == 0) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  }
  // Made absolute first: a name none of whose parts exists yet would
  // otherwise stay relative, and "x.rom" would not meet "./x.rom".
  std::error_code error;
  const auto resolved = [&error](const char* name) {
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    return error ? absolute : std::filesystem::weakly_canonical(absolute, error);
  };
  const std::filesystem::path firstPath = resolved(first);
  if (error) return false;
  const std::filesystem::path secondPath = resolved(second);
  if (error) return false;
  return firstPath == secondPath;
}
