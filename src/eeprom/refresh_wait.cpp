// Every EEPROM wait counts changes of the memory-refresh bit of port 61h,
// which keeps the timing independent of the processor's speed.
#include "eeprom/refresh_wait.h"

#include "frontend/console_output.h"
#include "platform/host.h"

namespace {

constexpr std::uint16_t SystemControlPort = 0x61;
constexpr std::uint8_t RefreshToggleBit = 0x10;

// A working refresh clock changes the bit every 15 us; this many reads without
// a change take at least a second on an ISA port and tens of milliseconds on
// any host, so only a stopped clock runs them out.
constexpr std::uint32_t ReadsWithoutChangeLimit = 1'000'000;

// Waits for the next change of the bit; false once the limit is used up.
bool WaitOneChange() {
  const std::uint8_t kept = ReadPort(SystemControlPort) & RefreshToggleBit;
  for (std::uint32_t reads = 0; reads < ReadsWithoutChangeLimit; ++reads) {
    if ((ReadPort(SystemControlPort) & RefreshToggleBit) != kept) return true;
  }
  ConsoleWrite("Error: The refresh timer (port 61h) is not running.\n");
  return false;
}

}  // namespace

bool WaitRefreshToggles(std::uint32_t count) {
  if (!WaitOneChange()) return false;
  for (; count != 0; --count) {
    if (!WaitOneChange()) return false;
  }
  return true;
}
