// The faults of the simulated PC: what a test or a bench option breaks on
// purpose, read by the machine and by the part model.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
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

// What a --fault kind takes after its name.
enum class FaultValue : std::uint8_t {
  None,
  ConfigOffset,   // =OFF, a byte offset of the configuration space
  EepromAddress,  // =ADDR, an address of the part
};

// The word a kind's value is written as after its name and "=", in --help
// and in the manual page; empty for a kind that takes none.
constexpr std::string_view FaultValueWord(FaultValue value) {
  switch (value) {
    case FaultValue::ConfigOffset:
      return "OFF";
    case FaultValue::EepromAddress:
      return "ADDR";
    case FaultValue::None:
      break;
  }
  return {};
}

// One kind of fault as --fault names it: how it is switched on and what the
// manual page says of it (with the value's word, OFF or ADDR, where it
// stands). The bench's help, its option parser, the manual page and the
// command-line fuzzer all walk this table.
struct FaultKind {
  std::string_view name;
  FaultValue value;
  // Switches the fault on with its value (0 for a kind that takes none);
  // false when the kind holds one value only and already has it.
  bool (*switchOn)(Faults& faults, std::uint32_t value);
  std::string_view manual;
};

inline constexpr auto FaultKinds = std::to_array<FaultKind>({
    {"pins-stuck-off", FaultValue::None,
     [](Faults& f, std::uint32_t) { return f.pinsStuckOff = true; },
     "the PROM pins control register reads 1 after 0 is written"},
    {"pins-stuck-on", FaultValue::None,
     [](Faults& f, std::uint32_t) { return f.pinsStuckOn = true; },
     "the PROM pins control register reads 0 after 1 is written"},
    {"map-fails", FaultValue::None, [](Faults& f, std::uint32_t) { return f.mapFails = true; },
     "mapping the adapter's registers fails"},
    {"config-read-fails", FaultValue::ConfigOffset,
     [](Faults& f, std::uint32_t offset) {
       if (f.configReadFails) return false;
       f.configReadFails = static_cast<std::uint16_t>(offset);
       return true;
     },
     "reading the configuration word at byte offset OFF fails"},
    {"stuck-byte", FaultValue::EepromAddress,
     [](Faults& f, std::uint32_t address) {
       f.stuckBytes.push_back(address);
       return true;
     },
     "that EEPROM byte never changes, by programming or erase"},
    {"page-timeout", FaultValue::EepromAddress,
     [](Faults& f, std::uint32_t address) {
       f.pageTimeouts.push_back(address);
       return true;
     },
     "the page holding ADDR never finishes writing"},
    {"page-flaky", FaultValue::EepromAddress,
     [](Faults& f, std::uint32_t address) {
       f.pageFlaky.push_back(address);
       return true;
     },
     "that page fails its first write, then works"},
    {"page-miscompare", FaultValue::EepromAddress,
     [](Faults& f, std::uint32_t address) {
       f.pageMiscompares.push_back(address);
       return true;
     },
     "that byte reads back inverted after every page write"},
    {"ignore-commands", FaultValue::None,
     [](Faults& f, std::uint32_t) { return f.ignoreCommands = true; },
     "the part ignores every command"},
    {"sdp-on", FaultValue::None, [](Faults& f, std::uint32_t) { return f.sdpOn = true; },
     "the part's software data protection is on at start"},
});

// The kind --fault names; nullptr when there is none.
constexpr const FaultKind* FindFaultKind(std::string_view name) {
  for (const FaultKind& kind : FaultKinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

}  // namespace sim
