// What an operation must take at the least: the waits its algorithm
// prescribes, counted rather than measured, and the time the part itself
// needs by its data sheet.
#pragma once

#include <cstdint>

#include "eeprom/eeprom_part.h"
#include "platform/sim/part_facts.h"

// The waits of the program's algorithm, as counts.
namespace prescribed {
inline constexpr std::uint32_t SoftwareIdToggles = 1;      // after ID entry, after ID exit
inline constexpr std::uint32_t ByteFirstPollToggles = 3;   // before a byte's first read
inline constexpr std::uint32_t BytePollToggles = 1;        // between a byte's further reads
inline constexpr std::uint32_t PagePollToggles = 13;       // between reads of a page's last byte
inline constexpr std::uint32_t ErasePauseToggles = 66666;  // the pause before the erase command...
inline constexpr std::uint32_t ErasePauses = 3;            // ...three times
inline constexpr std::uint32_t EraseBeatToggles = 13333;   // a beat of the erase wait...
inline constexpr std::uint32_t EraseBeats = 50;            // ...five a second for ten seconds
inline constexpr std::uint32_t EraseStartBeepMs = 60;
inline constexpr std::uint32_t EraseDotBeepMs = 5;  // after each of the ten seconds
inline constexpr std::uint32_t EraseDots = 10;
inline constexpr std::uint32_t CompletionBeepMs = 10;  // after a flash that worked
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
