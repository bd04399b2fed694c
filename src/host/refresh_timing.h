// Every wait of the program, written once as a duration (the beeps' lengths
// are in beep_lengths.h): the EEPROM waits
// count changes of the memory-refresh bit of port 61h, so each is the number
// of nominal 15 us toggles that fit in it (truncated). The simulated PC, the
// Linux host's clock and the benchmarks' floors read them from here too.
#pragma once

#include <chrono>
#include <cstdint>

namespace refresh_timing {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The bit changes every 15.085 us on a PC; the program reckons with 15 us.
inline constexpr nanoseconds RefreshTogglePeriod{15'085};
inline constexpr nanoseconds NominalToggle = microseconds{15};

constexpr std::uint32_t TogglesIn(nanoseconds wait) {
  return static_cast<std::uint32_t>(wait / NominalToggle);
}

// Identification: the part answers ID codes within one toggle of the entry
// command, and the ROM again within one of the exit.
inline constexpr std::uint32_t SoftwareIdSettleToggles = TogglesIn(microseconds{15});

// The pause before the chip erase, three times, so that the user sees the
// warning before the screen goes; then the erase itself, not polled, ten
// seconds of five LED beats each, long enough for every listed part.
inline constexpr std::uint32_t ErasePauseToggles = TogglesIn(std::chrono::seconds{1});
inline constexpr int ErasePauses = 3;
inline constexpr std::uint32_t EraseBeatToggles = TogglesIn(milliseconds{200});
inline constexpr int EraseSeconds = 10;
inline constexpr int EraseBeatsPerSecond = 5;

// A software data protection command settles.
inline constexpr std::uint32_t ProtectionSettleToggles = TogglesIn(milliseconds{10});

// Byte mode: the first read comes after 45 us (longer than any listed
// part's typical byte time), then one toggle between reads.
inline constexpr std::uint32_t ByteFirstPollToggles = TogglesIn(microseconds{45});
inline constexpr std::uint32_t BytePollToggles = TogglesIn(microseconds{15});
inline constexpr int ByteExtraPolls = 1000;

// Page mode: 0.195 ms between polls, 1,000 of them: 195 ms, far beyond the
// slowest write cycle (20 ms).
inline constexpr std::uint32_t PagePollToggles = TogglesIn(microseconds{195});
inline constexpr int PageExtraPolls = 1000;
inline constexpr unsigned PagePollLimitMs = 195;

static_assert(ErasePauseToggles == 66'666);
static_assert(EraseBeatToggles == 13'333);
static_assert(ProtectionSettleToggles == 666);
static_assert(ByteFirstPollToggles == 3 && BytePollToggles == 1 && SoftwareIdSettleToggles == 1);
static_assert(PagePollToggles == 13);
static_assert(milliseconds{PagePollLimitMs} == PageExtraPolls * microseconds{195});

}  // namespace refresh_timing
