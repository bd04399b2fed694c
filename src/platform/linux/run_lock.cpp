#include "platform/linux/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "host/console_output.h"
#include "platform/linux/advice_commands.h"
#include "platform/linux/claim_refusal.h"
#include "platform/linux/kernel_refusals.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lock_holder.h"
#include "text/shell_quote.h"

namespace {

constexpr char DroppedSuffix[] = ".dropped";

int folderFd = -1;
int lockFd = -1;
std::string lockedAddress;

std::string FolderPath() { return RunDirectory() + "/tx_prom"; }

void CloseAll() {
  if (lockFd >= 0) ::close(lockFd);
  if (folderFd >= 0) ::close(folderFd);
  lockFd = folderFd = -1;
  lockedAddress.clear();
}

// The folder, made when missing: the run's own (root's), mode 0700, never
// reached through a link, so that no other user can hold a card's lock or
// leave its mark.
int OpenLockFolder() {
  const std::string path = FolderPath();
  const bool made = ::mkdir(path.c_str(), 0700) == 0;
  if (!made && errno != EEXIST) {
    RefuseClaimForSystem("create", path, errno);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
    ConsoleErrorPrintf(
        "%s, where tx_prom keeps the locks of the cards, is not a folder (a link or a file); "
        "nothing was written. Remove it (%srm %s), then run this again.",
        path.c_str(), AdvicePrefix().c_str(), ShellQuoted(path).c_str());
    return -1;
  }
  if (fd < 0) {
    RefuseClaimForSystem("open", path, errno);
    return -1;
  }
  // The umask may have taken bits of a folder just made.
  if (made) ::fchmod(fd, 0700);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    RefuseClaimForSystem("read the owner of", path, errno);
    ::close(fd);
    return -1;
  }
  if (status.st_uid != ::geteuid() || (status.st_mode & 07777) != 0700) {
    ConsoleErrorPrintf(
        "%s, where tx_prom keeps the locks of the cards, is owned by uid %u with mode %04o; it "
        "must be root's with mode 0700, so that no other user can take a card's lock or leave a "
        "mark there; nothing was written. Remove it (%srm -r %s), then run this again.",
        path.c_str(), static_cast<unsigned>(status.st_uid),
        static_cast<unsigned>(status.st_mode & 07777), AdvicePrefix().c_str(),
        ShellQuoted(path).c_str());
    ::close(fd);
    return -1;
  }
  return fd;
}

int TakeLock(int fd) {
  if (KernelRefuses(&KernelRefusals::locationLock)) return -1;
  return ::flock(fd, LOCK_EX | LOCK_NB);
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

// A mark left by a run that saw the kernel drop this card: refused with
// the process that left it, true.
bool RefusedForMark(const std::string& address, const std::string& functionPath) {
  const std::string name = address + DroppedSuffix;
  const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char text[32] = {};
  const ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  const std::string run = got > 0 ? std::string(text, static_cast<std::size_t>(got)) : "";
  ConsoleErrorPrintf(
      "the kernel dropped the card at %s (%s) from under an earlier run of tx_prom%s%s, and may "
      "have given its registers another address since; nothing was written. Restart the PC "
      "before tx_prom works on this card again (the mark %s/%s goes with the restart).",
      address.c_str(), functionPath.c_str(), run.empty() ? "" : ", process ", run.c_str(),
      FolderPath().c_str(), name.c_str());
  return true;
}

}  // namespace

LocationLock LockLocation(const std::string& address, const std::string& functionPath) {
  CloseAll();
  folderFd = OpenLockFolder();
  if (folderFd < 0) return LocationLock::Refused;
  const int fd =
      ::openat(folderFd, address.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    RefuseClaimForSystem("open", FolderPath() + "/" + address, errno);
    CloseAll();
    return LocationLock::Refused;
  }
  if (TakeLock(fd) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      ConsoleErrorPrintf(
          "%s is working on this adapter (%s); wait until it has finished, then run this again.",
          LockHolderText(fd).c_str(), functionPath.c_str());
    } else {
      RefuseClaimForSystem("lock", FolderPath() + "/" + address, error);
    }
    ::close(fd);
    CloseAll();
    return LocationLock::Refused;
  }
  lockFd = fd;
  lockedAddress = address;
  if (RefusedForMark(address, functionPath)) {
    CloseAll();
    return LocationLock::Refused;
  }
  return LocationLock::Held;
}

void MarkLocationDropped() {
  if (folderFd < 0 || lockedAddress.empty()) return;
  const std::string name = lockedAddress + DroppedSuffix;
  const int fd =
      ::openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string pid = std::to_string(::getpid());
  const ssize_t ignored = ::write(fd, pid.data(), pid.size());
  static_cast<void>(ignored);
  ::close(fd);
}

void ResetRunLock() { CloseAll(); }
