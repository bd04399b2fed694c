/*
 * Decides whether kernel lockdown ends a run and words the advice for it. LockdownAllowsCardAccess
 * goes by the mode the kernel states, while ReportLikelyLockdown speaks after a refusal when no
 * mode can be read. Both messages end with the same way out.
 */
#include "platform/linux/lockdown.h"

#include <unistd.h>

#include "host/console_output.h"
#include "platform/linux/kernel_refusals.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lockdown_mode.h"
#include "platform/linux/pci_sysfs.h"

namespace {

constexpr char WayOut[] =
    "switch Secure Boot off in the firmware setup, or run sudo mokutil --disable-validation "
    "(it asks for a restart and a confirmation at boot; best undone after the flash), "
    "then run this again.";

bool likelyLockdownReported = false;

}  // namespace

std::string LockdownMode() {
  if (KernelRefuses(&KernelRefusals::lockdownRead)) return {};
  return ReadLockdownMode();
}

bool LockdownAllowsCardAccess() {
  const std::string mode = LockdownMode();
  // An unreadable mode counts as no lockdown, so the run goes on and a later refusal is left to
  // ReportLikelyLockdown.
  if (mode.empty() || mode == "none") return true;
  ConsoleErrorPrintf(
      "the kernel is in lockdown (%s), which Secure Boot or a lockdown= kernel parameter turns "
      "on and which keeps every program from the card's registers; nothing was written. To "
      "flash, %s",
      mode.c_str(), WayOut);
  return false;
}

// Stays silent for a user who is not root, and whenever a mode can be read, even "none".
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
