// One model of a parallel EEPROM or flash part, driven by a row of facts per
// part. It decodes the JEDEC command sequences the way the real parts do.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sim/part_facts.h"

namespace sim {

struct Faults;

// The part in an adapter's socket, with its cells and the state of its
// command decoder. The fields past `cells` belong to the model.
struct EepromChip {
  PartFacts facts{};        // for an unknown part, made up from its codes
  bool emptySocket = false; // every read FFh, writes ignored
  std::vector<std::uint8_t> cells;
  bool sdpEnabled = false;

  // Decoder and write-cycle state, owned by eeprom_model.cpp.
  int unlockStep = 0;
  bool softwareIdMode = false;
  bool eraseSetup = false;
  bool awaitingProgramData = false;
  bool pageLoading = false;
  std::uint32_t pageBase = 0;
  std::uint64_t lastLoadNs = 0;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> pageLoads;
  std::uint64_t busyUntilNs = 0;
  std::uint32_t busyAddress = 0;
  std::uint8_t busyData = 0;
  int pollToggles = 0;
  std::vector<std::uint32_t> pagesWrittenOnce;  // for the flaky-page fault
};

// Sets up the chip for a part text: "MM:DD" JEDEC codes in hex, a part name
// as the part table spells it, or "none". False for malformed text.
bool MakeEepromChip(std::string_view partText, EepromChip& chip, std::string& error);

std::uint8_t EepromRead(EepromChip& chip, const Faults& faults,
                        std::uint32_t address, std::uint64_t nowNs);
void EepromWrite(EepromChip& chip, const Faults& faults, std::uint32_t address,
                 std::uint8_t value, std::uint64_t nowNs);

}  // namespace sim
