#include "platform/linux/lock_holder.h"

#include <sys/sysmacros.h>

#include <charconv>
#include <cstdio>
#include <sstream>
#include <string>

pid_t FindLockHolder(std::string_view procLocks, dev_t device, ino_t inode) {
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", ::major(device), ::minor(device),
                static_cast<unsigned long>(inode));
  std::istringstream lines{std::string(procLocks)};
  std::string line;
  while (std::getline(lines, line)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 00:16:5678 0 EOF"; a waiter's line
    // has "->" after the number and holds nothing.
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    if (!(fields >> number >> kind >> mode >> access >> pid >> file)) continue;
    if (kind == "->" || file != wanted) continue;
    // A number too large for a process is no process.
    pid_t value = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (error == std::errc() && end == pid.data() + pid.size() && value > 0) return value;
  }
  return 0;
}
