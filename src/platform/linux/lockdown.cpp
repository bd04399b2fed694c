#include "platform/linux/lockdown.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/console_output.h"
#include "platform/linux/file_descriptor.h"
#include "platform/linux/host_parts.h"
#include "platform/linux/linux_host.h"

namespace {

constexpr char WayOut[] =
    "switch Secure Boot off in the firmware setup, or run sudo mokutil --disable-validation "
    "(it asks for a restart and a confirmation at boot; best undone after the flash), "
    "then run this again.";

bool likelyLockdownReported = false;

}  // namespace

std::string ParseLockdownMode(std::string_view text) {
  const std::size_t open = text.find('[');
  if (open == std::string_view::npos) return {};
  const std::size_t close = text.find(']', open);
  if (close == std::string_view::npos) return {};
  return std::string(text.substr(open + 1, close - open - 1));
}

std::string LockdownMode() {
  const KernelRefusals* refusals = KernelRefusalsInUse();
  if (refusals != nullptr && refusals->lockdownRead != 0) return {};
  FileDescriptor file(
      ::open((SysfsRoot() + "/kernel/security/lockdown").c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.IsOpen()) return {};
  char text[128];
  const ssize_t got = ::read(file.fd, text, sizeof text);
  if (got <= 0) return {};
  return ParseLockdownMode(std::string_view(text, static_cast<std::size_t>(got)));
}

bool LockdownAllowsCardAccess() {
  const std::string mode = LockdownMode();
  if (mode.empty() || mode == "none") return true;
  ConsoleErrorPrintf(
      "the kernel is in lockdown (%s), which Secure Boot or a lockdown= kernel parameter turns "
      "on and which keeps every program from the card's registers; nothing was written. To "
      "flash, %s",
      mode.c_str(), WayOut);
  return false;
}

void ReportLikelyLockdown() {
  // The configuration write and the mapping may both be refused: once is enough.
  if (likelyLockdownReported || ::geteuid() != 0 || !LockdownMode().empty()) return;
  likelyLockdownReported = true;
  ConsoleErrorPrintf(
      "the kernel refused root (Operation not permitted): kernel lockdown, which Secure Boot "
      "turns on, is the likely cause; to flash, %s",
      WayOut);
}

void ResetLockdownReport() { likelyLockdownReported = false; }
