#include "eeprom/refresh_wait.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/console_output.h"
#include "host/host.h"
#include "platform/sim/machine.h"
#include "support/program_run.h"

namespace {

// The bench's refresh bit flips every 15.085 us; a port read costs about 1 us,
// so a wait ends at most a read or two after the change it waited for.
constexpr std::uint64_t ToggleNs = 15085;
constexpr std::uint64_t ReadSlackNs = 2000;
constexpr std::uint64_t SecondNs = 1000000000;

class RefreshWait : public ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    CaptureConsoleOutput(&output);
  }
};

struct WaitCase {
  std::uint32_t count;
  std::uint64_t phaseNs;  // how far into a period of the bit the wait starts
};

class RefreshWaitLength : public RefreshWait, public ::testing::WithParamInterface<WaitCase> {};

// The wait ends at the first change after the start plus `count` more.
TEST_P(RefreshWaitLength, EndsAtTheCountedChange) {
  const WaitCase& c = GetParam();
  machine.nowNs = 40 * ToggleNs + c.phaseNs;
  const std::uint64_t start = machine.nowNs;
  EXPECT_TRUE(WaitRefreshToggles(c.count));
  const std::uint64_t expected = (ToggleNs - c.phaseNs) + c.count * ToggleNs;
  const std::uint64_t elapsed = machine.nowNs - start;
  EXPECT_GE(elapsed, expected);
  EXPECT_LE(elapsed, expected + ReadSlackNs);
  EXPECT_EQ(output, "");
}

INSTANTIATE_TEST_SUITE_P(Counts, RefreshWaitLength,
                         ::testing::Values(WaitCase{0, 0}, WaitCase{0, 7000}, WaitCase{0, 14000},
                                           WaitCase{1, 0}, WaitCase{1, 7000}, WaitCase{1, 14000},
                                           WaitCase{3, 5000}, WaitCase{13, 2000},
                                           WaitCase{666, 9000}),
                         [](const auto& test) {
                           return "Count" + std::to_string(test.param.count) + "Phase" +
                                  std::to_string(test.param.phaseNs);
                         });

TEST_F(RefreshWait, TheLongestWaitOfTheDriverIsNotCutShort) {
  const std::uint64_t start = machine.nowNs;
  EXPECT_TRUE(WaitRefreshToggles(66666));
  EXPECT_GE(machine.nowNs - start, 66666 * ToggleNs);
  EXPECT_EQ(output, "");
}

class StoppedRefresh : public RefreshWait, public ::testing::WithParamInterface<std::uint32_t> {};

// A stopped clock ends the wait with one line, however many changes were
// still to come, and only after far longer than any refresh period.
TEST_P(StoppedRefresh, GivesUpWithOneLine) {
  machine.faults.refreshStuck = true;
  const std::uint64_t start = machine.nowNs;
  EXPECT_FALSE(WaitRefreshToggles(GetParam()));
  EXPECT_EQ(output, "Error: The refresh timer (port 61h) is not running.\n");
  EXPECT_GE(machine.nowNs - start, SecondNs);
}

INSTANTIATE_TEST_SUITE_P(Counts, StoppedRefresh, ::testing::Values(0u, 1u, 13333u));

// The wait the simulated PC works out in one step ends where the read loop
// of a real host would: at the same virtual time, after the same reads.
bool ReadLoopWait(std::uint32_t count) {
  auto oneChange = [] {
    const std::uint8_t kept = ReadPort(0x61) & 0x10;
    for (std::uint32_t reads = 0; reads < RefreshReadsWithoutChange; ++reads) {
      if ((ReadPort(0x61) & 0x10) != kept) return true;
    }
    return false;
  };
  if (!oneChange()) return false;
  for (; count != 0; --count) {
    if (!oneChange()) return false;
  }
  return true;
}

struct LoopCase {
  std::uint32_t count;
  std::uint64_t startNs;
  bool stuck;
};

class SkippedWait : public ::testing::TestWithParam<LoopCase> {};

TEST_P(SkippedWait, EndsWhereTheReadLoopEnds) {
  const LoopCase& c = GetParam();
  sim::Machine looped;
  sim::Machine skipped;
  for (sim::Machine* machine : {&looped, &skipped}) {
    machine->nowNs = c.startNs;
    machine->faults.refreshStuck = c.stuck;
  }
  sim::UseMachine(&looped);
  const bool loopResult = ReadLoopWait(c.count);
  sim::UseMachine(&skipped);
  const bool skipResult = WaitPortToggles(c.count);
  sim::UseMachine(nullptr);
  EXPECT_EQ(skipResult, loopResult);
  EXPECT_EQ(skipped.nowNs, looped.nowNs);
  EXPECT_EQ(skipped.counters.portReads, looped.counters.portReads);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, SkippedWait,
    ::testing::Values(LoopCase{0, 0, false}, LoopCase{0, 14084, false}, LoopCase{0, 14085, false},
                      LoopCase{0, 15084, false}, LoopCase{1, 15085, false}, LoopCase{3, 777, false},
                      LoopCase{13, 30169, false}, LoopCase{666, 123456789, false},
                      LoopCase{13333, 5, false}, LoopCase{66666, 999999, false},
                      LoopCase{0, 0, true}, LoopCase{13333, 42, true}),
    [](const auto& test) {
      return "Count" + std::to_string(test.param.count) + "From" +
             std::to_string(test.param.startNs) + (test.param.stuck ? "Stuck" : "");
    });

}  // namespace
