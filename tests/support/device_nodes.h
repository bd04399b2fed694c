// Device nodes for tests that hand one to the code that writes files: a
// node of the test's own, made with mknod beside the test's files, or, for
// a user who may not make one, a link to the system's node (which such a
// user cannot replace). A fault that replaced the file instead of writing
// to it then replaces the test's node, never one in /dev.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>

// A node at path for the character or block device `system` (as
// "/dev/full"); empty when there is neither.
inline std::string TestDeviceNode(const std::string& path, const std::string& system) {
  struct stat status {};
  if (::stat(system.c_str(), &status) != 0) return {};
  ::unlink(path.c_str());
  const mode_t kind = S_ISBLK(status.st_mode) ? S_IFBLK : S_IFCHR;
  if (::mknod(path.c_str(), kind | 0666, status.st_rdev) == 0) return path;
  if (::geteuid() != 0 && ::symlink(system.c_str(), path.c_str()) == 0) return path;
  return {};
}
