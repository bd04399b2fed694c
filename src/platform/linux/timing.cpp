// Time for the program's waits. The EEPROM waits count changes of bit 4 of
// port 61h, which on a PC flips with every memory-refresh request; here the
// bit is derived from the monotonic clock, so no port is touched and every
// wait keeps its length whatever the processor.
#include <cerrno>
#include <ctime>

#include "host/host.h"
#include "platform/linux/linux_host.h"
#include "platform/linux/refresh_clock.h"
#include "platform/linux/region_map.h"

namespace {

constexpr std::uint16_t SystemControlPort = 0x61;

// A read of the real port takes about a microsecond. Reads are spaced as
// far apart, so that a wait bounded by a number of reads lasts as long as
// it would on the PC.
constexpr std::int64_t PortReadNs = 1000;

std::int64_t lastPortReadNs = 0;

std::int64_t NowNs() {
  if (const SimulatedHardware* simulated = SimulatedHardwareInUse()) return simulated->nowNs();
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

std::uint8_t RefreshToggleBit(std::int64_t monotonicNs) {
  return ((monotonicNs / RefreshPeriodNs) & 1) != 0 ? RefreshToggleMask : 0;
}

std::uint8_t ReadPort(std::uint16_t port) {
  // No other port has anything of ours behind it.
  if (port != SystemControlPort) return 0xFF;
  std::int64_t now = NowNs();
  while (now - lastPortReadNs < PortReadNs) now = NowNs();
  lastPortReadNs = now;
  return RefreshToggleBit(now);
}

namespace {

// Waits for the next change of the bit; false once the reads run out. A
// working refresh clock changes it every 15 us; this many reads without a
// change take at least a second, so only a stopped clock runs them out.
bool WaitOneChange() {
  const std::uint8_t kept = ReadPort(SystemControlPort) & RefreshToggleMask;
  for (std::uint32_t reads = 0; reads < RefreshReadsWithoutChange; ++reads) {
    if ((ReadPort(SystemControlPort) & RefreshToggleMask) != kept) return true;
  }
  return false;
}

}  // namespace

bool WaitPortToggles(std::uint32_t count) {
  if (!WaitOneChange()) return false;
  for (; count != 0; --count) {
    if (!WaitOneChange()) return false;
  }
  return true;
}

void DelayMs(std::uint32_t milliseconds) {
  if (const SimulatedHardware* simulated = SimulatedHardwareInUse()) {
    simulated->sleepMs(milliseconds);
    return;
  }
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1'000'000;
  if (deadline.tv_nsec >= 1'000'000'000) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1'000'000'000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}
