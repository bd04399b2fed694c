// The time base of every EEPROM wait: changes of bit 4 of port 61h, about
// 15.085 us apart whatever the processor's speed.
#pragma once

#include <cstdint>

// Waits for the next change of the bit, then for count further changes.
// False, after printing why, when the bit stops changing (a bounded number of
// port reads that no working refresh clock can exhaust); callers fail their
// operation then.
bool WaitRefreshToggles(std::uint32_t count);
