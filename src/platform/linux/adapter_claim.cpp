// The lock is an exclusive flock on the card's own configuration file in
// sysfs: the kernel makes that file, so no other user can make it first or
// put something else in its place, and the lock goes with the process, ends
// included.
#include "platform/linux/adapter_claim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/host_parts.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/pci_sysfs.h"

namespace {

int lockFd = -1;  // held to the end of the run

bool PermissionDenied(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// Not root (or no write access for another reason): one line that says so.
void RefuseForPermission(const std::string& path) {
  ConsoleErrorPrintf(
      "cannot open %s for writing (%s); tx_prom must run as root: run it again "
      "with sudo.",
      path.c_str(), std::strerror(errno));
}

std::string LockHolderText(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return "another tx_prom";
  std::ifstream locks("/proc/locks");
  const std::string text{std::istreambuf_iterator<char>(locks), {}};
  const pid_t holder = FindLockHolder(text, status.st_dev, status.st_ino);
  if (holder == 0) return "another tx_prom";
  return "another tx_prom (process " + std::to_string(holder) + ")";
}

void WarnOfBoundDriver(const SysfsFunction& function) {
  char link[4096];
  const ssize_t length = ::readlink((function.path + "/driver").c_str(), link, sizeof link - 1);
  if (length <= 0) return;
  const std::string target(link, static_cast<std::size_t>(length));
  const std::string driver = target.substr(target.rfind('/') + 1);
  const std::string address = function.path.substr(function.path.rfind('/') + 1);
  ConsoleErrorPrintf(
      "warning: the kernel driver %s is bound to %s and uses the registers "
      "tx_prom switches; to unbind it first: echo %s > %s/bus/pci/drivers/%s/unbind",
      driver.c_str(), address.c_str(), address.c_str(), SysfsRoot().c_str(), driver.c_str());
}

}  // namespace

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

bool ClaimAdapter(PciLocation location) {
  if (lockFd >= 0) return true;
  SysfsFunction function;
  // A function that is not there takes no write, so there is nothing to hold.
  if (!FindFunction(location, function)) return true;

  const std::string config = function.path + "/config";
  const std::string registers = function.path + "/resource0";
  const int fd = ::open(config.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    if (!PermissionDenied(errno)) return true;  // the configuration access reports it
    RefuseForPermission(config);
    return false;
  }
  const int registersFd = ::open(registers.c_str(), O_RDWR | O_CLOEXEC);
  if (registersFd >= 0) {
    ::close(registersFd);
  } else if (PermissionDenied(errno)) {
    RefuseForPermission(registers);
    ::close(fd);
    return false;
  }

  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const std::string holder = LockHolderText(fd);
    ::close(fd);
    ConsoleErrorPrintf(
        "%s is working on this adapter (%s); wait until it has finished, then "
        "run this again.",
        holder.c_str(), function.path.c_str());
    return false;
  }
  lockFd = fd;
  WarnOfBoundDriver(function);
  return true;
}

void ResetAdapterClaim() {
  if (lockFd >= 0) ::close(lockFd);
  lockFd = -1;
}
