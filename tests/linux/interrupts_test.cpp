#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "fake_sysfs.h"
#include "host/console_output.h"
#include "host/host.h"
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

// Every signal that would end the program is handled, not just the usual
// few: each ends the run with 128 + its number after handing the pins back.
const SignalCase Signals[] = {
    {SIGINT, 130},    {SIGTERM, 143}, {SIGHUP, 129},  {SIGQUIT, 131},
    {SIGUSR1, 138},   {SIGUSR2, 140}, {SIGALRM, 142}, {SIGXCPU, 152},
    {SIGVTALRM, 154}, {SIGPROF, 155}, {SIGPWR, 158},
};

class InterruptSignals : public Interrupts, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(InterruptSignals, EndTheRunAtOnceOutsideTheCardChange) {
  const SignalCase c = GetParam();
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        const std::uintptr_t base = MapAdapter();
        PromPinsSwitchingOn(base + PinsRegister);
        MmioWrite32(base + PinsRegister, 0);  // reading the part: no wait
        std::raise(c.signal);
        MmioWrite8(base + Marker, 0x42);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(c.status), "");
  EXPECT_EQ(tree.ReadRegisters(Adapter, Marker, 1)[0], 0x00) << "the run went on";
  EXPECT_EQ(tree.ReadRegister32(Adapter, PinsRegister), 1u) << "the pins were left on";
}

TEST_P(InterruptSignals, WaitForTheEndOfTheCardChange) {
  const SignalCase c = GetParam();
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        const std::uintptr_t base = MapAdapter();
        CardChangeBegins();
        PromPinsSwitchingOn(base + PinsRegister);
        MmioWrite32(base + PinsRegister, 0);
        std::raise(c.signal);
        std::raise(SIGTERM);  // a second one changes nothing
        MmioWrite8(base + Marker, 0x42);
        MmioWrite32(base + PinsRegister, 1);
        PromPinsSwitchedOff();
        const int held = CardChangeEnds();
        MmioWrite8(base + Marker + 1, 0x43);
        std::_Exit(held == c.signal ? 0 : 1);
      },
      ::testing::ExitedWithCode(0),
      "Interrupted: the EEPROM is being written; stopping once programming has finished.");
  EXPECT_EQ(tree.ReadRegisters(Adapter, Marker, 2), (std::vector<std::uint8_t>{0x42, 0x43}));
}

INSTANTIATE_TEST_SUITE_P(Table, InterruptSignals, ::testing::ValuesIn(Signals));

TEST_F(Interrupts, ASignalAfterTheCardChangeEndsTheRunAgain) {
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        CardChangeBegins();
        if (CardChangeEnds() != 0) std::_Exit(1);
        std::raise(SIGUSR1);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(138), "");
}

// A closed output pipe or a file size limit makes a write fail instead.
TEST_F(Interrupts, PipeAndFileSizeSignalsAreIgnored) {
  EXPECT_EXIT(
      {
        InstallInterruptHandlers();
        std::raise(SIGPIPE);
        std::raise(SIGXFSZ);
        std::_Exit(7);
      },
      ::testing::ExitedWithCode(7), "");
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
        PromPinsSwitchingOn(base + PinsRegister);
        MmioWrite32(base + PinsRegister, 0);
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(tree.ReadRegister32(Adapter, PinsRegister), 1u);
}

// Ctrl-Z inside the card change waits for its end; outside it the run stops
// and goes on when continued. Once it has been delivered it is not held any
// longer: the next card change of the run (-w with -f) ends as if none came.
TEST_F(Interrupts, AStopWaitsForTheEndOfTheCardChange) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own with its parent in this session: the kernel drops
    // stop signals to a group that no shell could continue.
    ::setpgid(0, 0);
    InstallInterruptHandlers();
    CardChangeBegins();
    std::raise(SIGTSTP);
    // Still running: the stop is held.
    const int held = CardChangeEnds();  // stops here
    CardChangeBegins();
    const int next = CardChangeEnds();  // neither stops nor raises anything
    std::_Exit(held == 0 && next == 0 ? 5 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  kill(child, SIGCONT);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

}  // namespace
