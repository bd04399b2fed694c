// Every EEPROM wait counts changes of the memory-refresh bit of port 61h,
// which keeps the timing independent of the processor's speed.
#include "eeprom/refresh_wait.h"

#include "host/console_output.h"
#include "host/host.h"

bool WaitRefreshToggles(std::uint32_t count) {
  if (WaitPortToggles(count)) return true;
  ConsoleWrite("Error: The refresh timer (port 61h) is not running.\n");
  return false;
}
