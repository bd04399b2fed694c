// Every part of the Linux host back to program start, for the next run in
// the same process (the tests run many).
#include "platform/linux/host_parts.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lockdown.h"

void ResetLinuxHost() {
  // First: it hands back the pins, the speaker, the LEDs and the terminal
  // while the other parts still hold what it needs for that.
  ResetInterrupts();
  ResetRegionMappings();
  ResetConsoleDevices();
  ResetKeyInput();
  ResetAdapterClaim();
  ResetLockdownReport();
}
