#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "fake_sysfs.h"
#include "frontend/console_output.h"
#include "platform/host.h"
#include "platform/linux/linux_host.h"

namespace {

constexpr std::uint32_t Bar0 = 0xE0000000;
constexpr std::uint32_t PinsRegister = 0x1850;
constexpr std::uint32_t Marker = 0x300000;
const char* const Adapter = "0000:01:00.0";

// Each case runs in a child process of its own, which installs the handlers,
// maps the adapter and takes the signal; the register file shows afterwards
// what the child left behind.
class Interrupts : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "fast");
    FakeFunctionSpec adapter;
    adapter.name = Adapter;
    adapter.bar0 = Bar0;
    tree.Add(adapter);
    tree.WriteRegister32(Adapter, PinsRegister, 1);
  }

  static std::uintptr_t MapAdapter() {
    std::string ignored;
    CaptureConsoleOutput(&ignored);
    const std::uintptr_t base = MapPhysicalRegion(Bar0, 0x2000000);
    CaptureConsoleOutput(nullptr);
    if (base == 0) std::_Exit(99);
    return base;
  }

  FakeSysfs tree;
};

struct SignalCase {
  int signal;
  int status;
};

class InterruptSignals : public Interrupts, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptSignals, EndTheRunAtOnceWhileThePinsAreOff) {
  const SignalCase c = GetParam();
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        const std::uintptr_t base = MapAdapter();
        MmioWrite32(base + PinsRegister, 0);
        MmioWrite32(base + PinsRegister, 1);
        std::raise(c.signal);
        MmioWrite8(base + Marker, 0x42);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(c.status), "");
  EXPECT_EQ(tree.ReadRegisters(Adapter, Marker, 1)[0], 0x00) << "the run went on";
  EXPECT_EQ(tree.ReadRegister32(Adapter, PinsRegister), 1u);
}

TEST_P(InterruptSignals, WaitWhileThePinsAreOnThenEndTheRun) {
  const SignalCase c = GetParam();
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        const std::uintptr_t base = MapAdapter();
        MmioWrite32(base + PinsRegister, 0);
        std::raise(c.signal);
        // The step goes on to its end.
        MmioWrite8(base + Marker, 0x42);
        MmioWrite32(base + PinsRegister, 1);
        MmioWrite8(base + Marker + 1, 0x43);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(c.status),
      "Interrupted: the EEPROM is being written; stopping once this step has finished.");
  EXPECT_EQ(tree.ReadRegisters(Adapter, Marker, 2), (std::vector<std::uint8_t>{0x42, 0x00}));
  EXPECT_EQ(tree.ReadRegister32(Adapter, PinsRegister), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, InterruptSignals,
                         ::testing::Values(SignalCase{SIGINT, 130}, SignalCase{SIGTERM, 143},
                                           SignalCase{SIGHUP, 129}, SignalCase{SIGQUIT, 131},
                                           SignalCase{SIGPIPE, 141}));

TEST_F(Interrupts, OtherRegisterWritesDoNotEndTheHold) {
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        const std::uintptr_t base = MapAdapter();
        MmioWrite32(base + PinsRegister, 0);
        std::raise(SIGINT);
        MmioWrite32(base + 0x200, 1);
        MmioWrite32(base + PinsRegister + 4, 1);
        MmioWrite32(base + PinsRegister, 0);  // on again: still held
        MmioWrite8(base + Marker, 0x42);
        MmioWrite32(base + PinsRegister, 1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EQ(tree.ReadRegisters(Adapter, Marker, 1)[0], 0x42);
}

TEST_F(Interrupts, ASignalIgnoredAtStartStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);
        InstallInterruptHandlers();
        std::raise(SIGHUP);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(Interrupts, AnExitWithThePinsOnSwitchesThemOff) {
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        const std::uintptr_t base = MapAdapter();
        MmioWrite32(base + PinsRegister, 0);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(tree.ReadRegister32(Adapter, PinsRegister), 1u);
}

TEST_F(Interrupts, PinsThatDidNotSwitchOnHoldNothingUp) {
  // The program wrote 0, the chip still reads 1: no EEPROM step is under
  // way, and the signal ends the run at once.
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        const std::uintptr_t base = MapAdapter();
        MmioWrite32(base + PinsRegister, 0);
        // What a register stuck at "off" reads back.
        MmioWrite8(base + PinsRegister, 1);
        std::raise(SIGINT);
        MmioWrite8(base + Marker, 0x42);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(130), "");
  EXPECT_EQ(tree.ReadRegisters(Adapter, Marker, 1)[0], 0x00);
}

}  // namespace
