// Whole flashes through the Linux host, against the simulated PC's model of
// the card: a signal at each step, a closed output pipe, a second run on the
// same adapter, a user who is not root, a kernel driver on the card. What
// must hold however the run ends: the PROM pins off, the part holding the
// old image whole or the new image whole, and an exit status that names
// what happened.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card_images.h"
#include "simulated_card.h"

namespace {

using namespace card_images;

// A Winbond page part: erased first, so a flash has every step; 64 KB.
constexpr const char* Part = "W29EE512";
constexpr std::uint64_t IdentificationWrites = 6;  // software ID entry and exit
constexpr std::uint64_t EraseWrites = 6;
constexpr std::uint64_t PageWrites = 3 + 128;  // the prefix and the page
constexpr std::uint64_t NewImagePages = 0x8000 / 128;
constexpr std::uint64_t Second = 1'000'000'000;

class LinuxFlash : public ::testing::Test {
 protected:
  LinuxFlash() : card(Part, OldImage()) { WriteImage(card.Path("new.rom"), NewImage()); }
  std::string NewFile() const { return card.Path("new.rom"); }
  SimulatedCard card;
};

TEST_F(LinuxFlash, FlashesTheNewImageWhole) {
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Begins(run.part, NewImage()));
  EXPECT_FALSE(run.pinsOn);
  EXPECT_NE(run.out.find("successfully, no miscompares.\n"), std::string::npos) << run.out;
}

// ---- a signal at each step ----

enum class Step { BeforeTheEraseCommand, DuringTheErase, DuringProgramming, DuringTheCompare };

struct SignalCase {
  int signal;
  Step step;
};

std::string Describe(const ::testing::TestParamInfo<SignalCase>& test) {
  static const char* const steps[] = {"BeforeTheEraseCommand", "DuringTheErase",
                                      "DuringProgramming", "DuringTheCompare"};
  const char* abbreviation = sigabbrev_np(test.param.signal);
  const std::string name = abbreviation != nullptr ? abbreviation
                           : test.param.signal == SIGRTMAX
                               ? "RTMAX"
                               : "RT" + std::to_string(test.param.signal - SIGRTMIN);
  return name + steps[static_cast<int>(test.param.step)];
}

SignalPlan PlanFor(const SignalCase& c) {
  SignalPlan plan;
  plan.signal = c.signal;
  switch (c.step) {
    case Step::BeforeTheEraseCommand:  // in the 3-second pause
      plan.afterWrites = IdentificationWrites;
      plan.thenNs = Second;
      break;
    case Step::DuringTheErase:
      plan.afterWrites = IdentificationWrites + EraseWrites;
      plan.thenNs = 5 * Second;
      break;
    case Step::DuringProgramming:
      plan.afterWrites = IdentificationWrites + EraseWrites + 100 * PageWrites;
      break;
    case Step::DuringTheCompare:
      plan.afterWrites = IdentificationWrites + EraseWrites + NewImagePages * PageWrites;
      plan.thenReads = 20000;  // past the last page's polls, inside the compare's copy
      break;
  }
  return plan;
}

class SignalDuringAFlash : public LinuxFlash, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SignalDuringAFlash, LeavesOneWholeImageAndThePinsOff) {
  const SignalCase& c = GetParam();
  const CardRunResult run = card.Run({"-f", NewFile()}, PlanFor(c));
  EXPECT_EQ(run.status, 128 + c.signal) << run.out << run.err;
  EXPECT_FALSE(run.pinsOn);
  switch (c.step) {
    case Step::BeforeTheEraseCommand:
      EXPECT_EQ(run.windowWrites, IdentificationWrites);
      EXPECT_TRUE(Begins(run.part, OldImage())) << "the part changed";
      EXPECT_EQ(run.err, NoSignsOfLife);
      break;
    case Step::DuringTheErase:
    case Step::DuringProgramming:
      // Held until the last programming write, then the run ends there.
      EXPECT_TRUE(Begins(run.part, NewImage()));
      EXPECT_NE(run.err.find("Interrupted: the EEPROM is being written"), std::string::npos)
          << run.err;
      EXPECT_NE(run.err.find("tx_prom: stopped by signal " + std::to_string(c.signal) +
                             " after programming: the EEPROM holds the new image whole, not yet "
                             "compared; check it with: tx_prom -k " +
                             NewFile() + "\n"),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.out.find("\nFlash Update Successful.\n"), std::string::npos);
      EXPECT_EQ(run.out.find("Comparing entire ROM."), std::string::npos);
      break;
    case Step::DuringTheCompare:
      EXPECT_TRUE(Begins(run.part, NewImage()));
      EXPECT_EQ(run.out.find("no miscompares"), std::string::npos) << "the run went on";
      break;
  }
}

std::vector<SignalCase> SignalCases() {
  std::vector<SignalCase> cases;
  // The real-time signals too, the last of them included.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGXCPU, SIGPROF,
                     SIGRTMIN + 1, SIGRTMAX}) {
    for (Step step : {Step::BeforeTheEraseCommand, Step::DuringTheErase, Step::DuringProgramming,
                      Step::DuringTheCompare}) {
      cases.push_back({signal, step});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Steps, SignalDuringAFlash, ::testing::ValuesIn(SignalCases()), Describe);

// ---- output, a second run, permissions, a driver ----

// The reader of the output went away: the writes fail, the run says so and
// ends with 10 instead of dying between the erase and the programming.
TEST_F(LinuxFlash, AClosedOutputPipeNeverLeavesABlankPart) {
  const CardRunResult run = card.Run({"-f", NewFile()}, {}, StandardOutput::ClosedPipe);
  EXPECT_EQ(run.status, 10) << run.err;
  EXPECT_EQ(run.endedBySignal, 0);
  EXPECT_TRUE(Begins(run.part, OldImage()));
  EXPECT_FALSE(run.pinsOn);
  EXPECT_NE(run.err.find("standard output could not be written (Broken pipe)"), std::string::npos)
      << run.err;
}

// While another run holds the adapter, a second one writes nothing to it.
TEST_F(LinuxFlash, ASecondRunOnTheAdapterIsRefused) {
  const std::string lock = card.tree.LocationLock(SimulatedCard::Name).string();
  const std::vector<std::uint8_t> configBefore = card.tree.Config(SimulatedCard::Name);
  const int held = ::open(lock.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  const CardRunResult run = card.Run({"-c"});
  ::close(held);
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err, "tx_prom: another tx_prom (process " + std::to_string(::getpid()) +
                         ") is working on this adapter (" +
                         card.tree.FunctionPath(SimulatedCard::Name).string() +
                         "); wait until it has finished, then run this again.\n");
  EXPECT_EQ(run.windowWrites, 0u);
  EXPECT_EQ(card.tree.Config(SimulatedCard::Name), configBefore)
      << "the command register was written";

  // Once the other run has ended, the adapter is free again.
  EXPECT_EQ(card.Run({"-c"}).status, 0);
}

TEST_F(LinuxFlash, AUserWhoIsNotRootIsToldToUseSudo) {
  const std::filesystem::path function = card.tree.FunctionPath(SimulatedCard::Name);
  for (const char* file : {"config", "resource0"}) {
    ::chmod((function / file).c_str(), 0444);
  }
  // As root every file opens: run as nobody instead, where the tests may.
  const uid_t nobody = ::geteuid() == 0 ? 65534 : 0;
  if (::geteuid() == 0) {
    ::chmod(card.tree.Root().c_str(), 0777);
    std::filesystem::permissions(card.tree.Root(), std::filesystem::perms::all);
  }
  const std::vector<std::uint8_t> configBefore = card.tree.Config(SimulatedCard::Name);
  const CardRunResult run = card.Run({"-f", NewFile()}, {}, StandardOutput::File, nobody);
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err, "tx_prom: cannot open " + (function / "config").string() +
                         " for writing (Permission denied); tx_prom must run as root: run it "
                         "again with sudo.\n");
  EXPECT_EQ(run.windowWrites, 0u);
  EXPECT_EQ(card.tree.Config(SimulatedCard::Name), configBefore);
  EXPECT_TRUE(Begins(run.part, OldImage()));
}

}  // namespace
