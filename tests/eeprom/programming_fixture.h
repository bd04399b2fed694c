// A bench with one opened adapter for calling the programming, erase and
// protection routines directly, and what their tests measure with.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/aperture.h"
#include "adapter/chip_table.h"
#include "adapter/detection.h"
#include "eeprom/eeprom_part.h"
#include "eeprom/part_table.h"
#include "host/console_output.h"
#include "platform/sim/machine.h"
#include "support/program_run.h"
#include "support/table_rows.h"

namespace programming_test {

// One change of the refresh bit on the bench.
inline constexpr std::uint64_t ToggleNs = sim::RefreshToggleNs;
inline constexpr std::uint64_t MsNs = 1000000;

// The bench's default card: GeForce2 MX on bus 1, device 0, function 0.
inline constexpr PciLocation FirstAdapterLocation = 0x0100;
inline constexpr std::uint16_t FirstAdapterDeviceId = 0x0110;

// An erased part: every cell FFh.
inline std::vector<std::uint8_t> Erased() { return {}; }

class ProgrammingBench : public ProgramRun {
 protected:
  // Adds the card with that part and contents, opens it as detection does,
  // and captures what the routines print from then on.
  sim::Adapter& OpenBench(const std::string& eeprom,
                          std::optional<std::vector<std::uint8_t>> rom = Erased()) {
    sim::AdapterSpec fields;
    fields.eeprom = eeprom;
    fields.rom = std::move(rom);
    AddAdapter(fields);
    std::uint16_t subsystemId = 0;
    EXPECT_TRUE(OpenAdapter(run.aperture, FirstAdapterLocation, ChipRow(FirstAdapterDeviceId), true,
                            subsystemId));
    output.clear();
    CaptureConsoleOutput(&output);
    return machine.adapters.back();
  }

  sim::Adapter& Card() { return machine.adapters.back(); }
  const std::vector<std::uint8_t>& Cells() { return sim::EepromContents(Card()); }

  // Virtual time and counters from a mark set just before the call measured.
  void Mark() {
    markNs = machine.nowNs;
    markCounters = machine.counters;
  }
  std::uint64_t ElapsedNs() const { return machine.nowNs - markNs; }
  std::uint64_t WindowWrites() const {
    return machine.counters.windowWrites - markCounters.windowWrites;
  }
  std::uint64_t WindowReads() const {
    return machine.counters.windowReads - markCounters.windowReads;
  }
  bool AdapterUntouched() const {
    const sim::Counters& now = machine.counters;
    return now.windowReads == markCounters.windowReads &&
           now.windowWrites == markCounters.windowWrites &&
           now.registerReads == markCounters.registerReads &&
           now.registerWrites == markCounters.registerWrites &&
           now.portReads == markCounters.portReads;
  }

  std::uint64_t markNs = 0;
  sim::Counters markCounters;
};

}  // namespace programming_test
