// One model of a parallel EEPROM or flash part, driven by a row of facts per
// part. It decodes the JEDEC command sequences the way the real parts do.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sim/faults.h"
#include "platform/sim/part_facts.h"

namespace sim {

// Where the decoder stands between two bus cycles.
enum class ChipMode : std::uint8_t {
  ReadArray,     // reads give the cells; writes are decoded as commands
  SoftwareId,    // reads give the maker code (A0 = 0) or device code (A0 = 1)
  ProgramArmed,  // flash after AAh,55h,A0h: the next write is programmed
  PageLoading,   // page part after its prefix, or an unprotected write: loads
  Busy,          // an internal write or erase cycle: reads show the status
};

// The part in an adapter's socket, with its cells and the state of its
// command decoder. The fields past `cells` belong to the model.
struct EepromChip {
  PartFacts facts{};         // for an unknown part, made up from its codes
  bool emptySocket = false;  // every read FFh, writes ignored
  std::vector<std::uint8_t> cells;
  bool sdpEnabled = false;
  // Every cell the part writes is written here too, when set: a test that
  // runs the program in another process reads the part from it.
  std::uint8_t* mirror = nullptr;

  // Decoder and write-cycle state, owned by eeprom_model.cpp.
  bool poweredUp = false;          // the start-up faults have been applied
  bool protectionOffSeen = false;  // ends the sdp-on fault's hold
  ChipMode mode = ChipMode::ReadArray;
  int unlockStep = 0;       // bus cycles of AAh@5555h, 55h@2AAAh seen
  bool eraseSetup = false;  // 80h seen: the second unlock and 10h/20h follow

  // Page load: the page of the first load, the bytes loaded so far, and the
  // time of the last write, from which the load time-out runs.
  std::uint32_t pageBase = 0;
  std::array<std::uint8_t, PageBytes> pageData{};
  std::array<bool, PageBytes> pageLoaded{};
  std::uint32_t pageLoads = 0;
  std::uint64_t lastWriteNs = 0;

  // The cycle in progress and what it leaves in the cells when it ends.
  std::uint64_t busyUntilNs = 0;  // UINT64_MAX: it never ends
  std::uint8_t busyData = 0;      // its DQ7 shows the complement of this
  bool toggleBit = false;         // DQ6, flipped by every status read
  std::uint32_t eraseFrom = 0;    // the cells an erase cycle sets to FFh
  std::uint32_t eraseLength = 0;  // 0: none
  std::vector<std::pair<std::uint32_t, std::uint8_t>> pendingWrites;
  std::vector<std::uint32_t> pagesWrittenOnce;  // for the flaky-page fault
};

// What the model needs from the machine around it for one bus cycle.
struct ChipBus {
  const Faults& faults;
  std::uint64_t nowNs;
  std::ostream* trace = nullptr;  // a line per decoded command
  std::uint64_t* commandsDecoded = nullptr;
  // A page load ends at the first read after the loads instead of when no
  // load came for the part's time-out: for a part whose clock is real time
  // and whose every access takes far longer than a real bus cycle (the
  // virtual card behind an emulator). A gap beyond the time-out is traced;
  // one beyond PageLoadStallNs, or the PROM pins switched off, is the
  // program's own end of the load (a prefix alone that switched the
  // protection on), and the load ends as the part would have ended it.
  bool pageLoadEndsAtRead = false;
};

inline constexpr std::uint64_t PageLoadStallNs = 500'000'000;

// Sets up the chip for a part text: "MM:DD" JEDEC codes in hex, a part name
// as the part table spells it, or "none". The cells are all FFh. False with
// a one-line reason for malformed codes or an unknown name.
bool MakeEepromChip(std::string_view partText, EepromChip& chip, std::string& error);

// One bus cycle at bus.nowNs. Both first settle what has ended by then.
std::uint8_t EepromRead(EepromChip& chip, const ChipBus& bus, std::uint32_t address);
void EepromWrite(EepromChip& chip, const ChipBus& bus, std::uint32_t address, std::uint8_t value);

// Lets virtual time pass: a page load whose time-out has run out starts its
// write cycle, a cycle that has ended leaves its data in the cells. Cheap
// when nothing is pending, so the machine calls it on every host call.
void EepromSettle(EepromChip& chip, const ChipBus& bus);

// The program stopped decoding the part (the PROM pins off). Where a load
// ends at a read, one still open ends here, as the part's own time-out
// would have ended it long before: no load can come after it.
void EepromDeselected(EepromChip& chip, const ChipBus& bus);

// The EEPROM address that a window byte offset decodes to (the high address
// lines beyond the part's capacity are not connected).
std::uint32_t ChipAddress(const EepromChip& chip, std::uint32_t address);

}  // namespace sim
