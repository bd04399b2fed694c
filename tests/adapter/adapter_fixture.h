// A bench for calling the adapter routines directly: adapters built from
// descriptions, their output captured, and the machine's counters marked before
// the call measured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "adapter/detection.h"
#include "adapter/pci_config.h"
#include "host/console_output.h"
#include "platform/sim/machine.h"
#include "support/program_run.h"
#include "support/table_rows.h"

namespace adapter_test {

// The bench's default card: GeForce2 MX on bus 1, device 0, function 0.
inline constexpr PciLocation DefaultLocation = 0x0100;
inline constexpr std::int16_t GeForce2MxRow = ChipRow(0x0110);

class AdapterBench : public ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    CaptureConsoleOutput(&output);
  }

  sim::Adapter& AddCard(std::uint16_t deviceId, std::uint8_t bus, bool agp = true) {
    sim::AdapterSpec fields;
    fields.deviceId = deviceId;
    fields.bus = bus;
    fields.agp = agp;
    return AddAdapter(fields);
  }

  void Mark() { marked = machine.counters; }
  std::uint64_t ConfigWordReads() const {
    return machine.counters.configReads - marked.configReads;
  }
  std::uint64_t ConfigWrites() const { return machine.counters.configWrites - marked.configWrites; }
  std::uint64_t RegisterWrites() const {
    return machine.counters.registerWrites - marked.registerWrites;
  }
  std::uint64_t WindowAccesses() const {
    return machine.counters.windowReads - marked.windowReads + machine.counters.windowWrites -
           marked.windowWrites;
  }

  sim::Counters marked;
  AdapterScan scan;  // what ScanSupportedChips found, for the tests that scan alone
};

}  // namespace adapter_test
