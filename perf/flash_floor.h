// What an operation must take at the least: the waits its algorithm
// prescribes, counted rather than measured, and the time the part itself
// needs by its data sheet.
#pragma once

#include <cstdint>

#include "eeprom/eeprom_part.h"
#include "host/refresh_timing.h"
#include "platform/sim/part_facts.h"

// The waits of the program's algorithm, as counts: the program's own.
namespace prescribed {
using namespace refresh_timing;
inline constexpr std::uint32_t SoftwareIdToggles = SoftwareIdSettleToggles;  // after entry, exit
inline constexpr std::uint32_t EraseBeats = EraseSeconds * EraseBeatsPerSecond;
inline constexpr std::uint32_t EraseDots = EraseSeconds;
}  // namespace prescribed

// A sum of waits. WaitRefreshToggles(n) waits for the next change of the
// bit and then for n more, so it lasts between n and n + 1 periods; the
// floor charges n + 1. The program calls its waits back to back, each a few
// bus cycles after the change that ended the one before, so the first
// change of a call is nearly a whole period away and the bus cycles between
// calls fall inside it. Charging n would credit every call with a period
// that no call of this program gets: a quarter of each byte's wait.
struct WaitSum {
  std::uint64_t calls = 0;    // WaitRefreshToggles calls
  std::uint64_t toggles = 0;  // the sum of their counts
  std::uint64_t delayNs = 0;  // DelayMs of the beeps

  void AddToggleWaits(std::uint64_t callCount, std::uint32_t count);
  void Add(const WaitSum& other);
};

std::uint64_t FloorNs(const WaitSum& waits);

// The identification before every operation.
WaitSum IdentifyWaits();
// The whole-chip erase of the parts whose row asks for one, beeps included.
WaitSum EraseWaits();
// Programming `bytes` bytes in the part's mode. The polls are as many as the
// part needs before its data shows: none beyond the first read for a byte
// that is done in 3 toggles, and for a page enough to cover the part's
// byte-load time-out and write cycle.
WaitSum ProgramWaits(const EepromPart& row, const sim::PartFacts& facts, std::uint32_t bytes);
// A flash at silence level 0: identification, erase if the row asks,
// programming and the completion beep.
WaitSum FlashWaits(const EepromPart& row, const sim::PartFacts& facts, std::uint32_t bytes);

// The data sheet's program time per byte, or write-cycle time per page,
// times the units, plus the chip-erase time when the program erases.
std::uint64_t PhysicalFlashNs(const EepromPart& row, const sim::PartFacts& facts,
                              std::uint32_t bytes);

// The program's part row with that part name; nullptr when none.
const EepromPart* FindPartRow(const char* partName);
