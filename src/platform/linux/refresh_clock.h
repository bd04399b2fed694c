// The memory-refresh toggle of port 61h, made from the monotonic clock.
#pragma once

#include <cstdint>

#include "host/refresh_timing.h"

// Bit 4 of port 61h changes every 15.085 us.
inline constexpr std::int64_t RefreshPeriodNs = refresh_timing::RefreshTogglePeriod.count();
inline constexpr std::uint8_t RefreshToggleMask = 0x10;

// Port 61h as it reads at that time of the monotonic clock: bit 4 alone.
std::uint8_t RefreshToggleBit(std::int64_t monotonicNs);
