// Every part of the Linux host back to program start, for the next run in
// the same process (the tests run many).
#include "platform/linux/adapter_claim.h"
#include "platform/linux/console_device.h"
#include "platform/linux/interrupts.h"
#include "platform/linux/key_input.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/lockdown.h"
#include "platform/linux/region_map.h"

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
