// The faults of the simulated PC: what a test or a bench option breaks on
// purpose, read by the machine and by the part model.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

// Named faults a test or a bench option switches on.
struct Faults {
  bool pinsStuckOff = false;  // the pins register reads 1 after 0 is written
  bool pinsStuckOn = false;   // reads 0 after 1 is written
  bool mapFails = false;
  std::optional<std::uint16_t> configReadFails;  // byte offset whose read fails
  std::vector<std::uint32_t> stuckBytes;         // never change
  std::vector<std::uint32_t> pageTimeouts;       // that page never finishes
  std::vector<std::uint32_t> pageFlaky;          // fails its first write, then works
  std::vector<std::uint32_t> pageMiscompares;    // byte reads back inverted after a page write
  bool ignoreCommands = false;
  bool sdpOn = false;         // software data protection on at start
  bool refreshStuck = false;  // bit 4 of port 61h never changes
  // A pins fault that comes mid-run: pinsStuckOn (or pinsStuckOff) switches
  // on at this write of 1 (off) to the pins register, counted from 1 (0:
  // never).
  std::uint32_t pinsStickAtDisable = 0;
  bool pinsStickOn = false;
};

}  // namespace sim
