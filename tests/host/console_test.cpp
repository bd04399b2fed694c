// Console feedback against the simulated PC: what each silence level lets
// through, the beeps as the speaker log shows them, and the lock-LED light.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "host/console_output.h"
#include "host/feedback.h"
#include "support/expected_output.h"
#include "support/program_run.h"
#include "support/silence_levels.h"

namespace {

constexpr std::uint64_t Ms = 1'000'000;
// Host calls around a tone cost a little virtual time of their own.
constexpr std::uint64_t SlackNs = 200'000;

class Console : public ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    CaptureConsoleOutput(&output);
  }
};

// ---- the silence table ----

class Silence : public Console, public ::testing::WithParamInterface<SilenceLevel> {};

TEST_P(Silence, LetsThroughWhatTheLevelAllows) {
  const SilenceLevel& c = GetParam();
  run.feedback.SilenceLevel = c.level;

  run.feedback.PrintProgress("progress %d\n", 7);
  EXPECT_EQ(output, c.messages ? "progress 7\n" : "");

  run.feedback.ErrorBeeps(2, 10, 300);
  EXPECT_EQ(machine.tones.size(), c.errorBeeps ? 2u : 0u);

  machine.tones.clear();
  run.feedback.CompletionBeep(10);
  EXPECT_EQ(machine.tones.size(), c.errorBeeps ? 1u : 0u);

  machine.tones.clear();
  run.feedback.ProgressBeep(60);
  ASSERT_EQ(machine.tones.size(), c.progressBeeps ? 1u : 0u);
  if (c.progressBeeps) {
    EXPECT_EQ(machine.tones[0].hertz, 4000u);
    EXPECT_NEAR(static_cast<double>(machine.tones[0].lengthNs), 60.0 * Ms, SlackNs);
  }
  EXPECT_FALSE(machine.speakerSounding);
}

INSTANTIATE_TEST_SUITE_P(Console, Silence, ::testing::ValuesIn(SilenceLevels),
                         [](const auto& test) { return LevelName(test.param); });

// ---- beeps ----

// Two beeps of 10 ms with 300 ms pauses: the pause follows the last beep too.
TEST_F(Console, TwoErrorBeepsTake620Ms) {
  const std::uint64_t start = machine.nowNs;
  run.feedback.ErrorBeeps(2, 10, 300);
  ASSERT_EQ(machine.tones.size(), 2u);
  for (const sim::SpeakerTone& tone : machine.tones) {
    EXPECT_EQ(tone.hertz, 4000u);
    EXPECT_NEAR(static_cast<double>(tone.lengthNs), 10.0 * Ms, SlackNs);
  }
  EXPECT_NEAR(static_cast<double>(machine.tones[0].startNs - start), 0.0, SlackNs);
  EXPECT_NEAR(static_cast<double>(machine.tones[1].startNs - machine.tones[0].startNs), 310.0 * Ms,
              SlackNs);
  EXPECT_NEAR(static_cast<double>(machine.nowNs - start), 620.0 * Ms, 2 * SlackNs);
  EXPECT_FALSE(machine.speakerSounding);
}

TEST_F(Console, ThreeErrorBeepsAreThreeTones) {
  const std::uint64_t start = machine.nowNs;
  run.feedback.ErrorBeeps(3, 10, 300);
  EXPECT_EQ(machine.tones.size(), 3u);
  EXPECT_NEAR(static_cast<double>(machine.nowNs - start), 930.0 * Ms, 3 * SlackNs);
}

TEST_F(Console, ZeroErrorBeepsReturnAtOnce) {
  for (std::uint8_t level = 0; level <= 5; ++level) {
    run.feedback.SilenceLevel = level;
    const std::uint64_t start = machine.nowNs;
    run.feedback.ErrorBeeps(0, 10, 300);
    EXPECT_TRUE(machine.tones.empty()) << "level " << int{level};
    EXPECT_LT(machine.nowNs - start, Ms) << "level " << int{level};
  }
}

TEST_F(Console, CompletionBeepIsOneToneOfItsLength) {
  const std::uint64_t start = machine.nowNs;
  run.feedback.CompletionBeep(10);
  ASSERT_EQ(machine.tones.size(), 1u);
  EXPECT_EQ(machine.tones[0].hertz, 4000u);
  EXPECT_NEAR(static_cast<double>(machine.tones[0].lengthNs), 10.0 * Ms, SlackNs);
  EXPECT_NEAR(static_cast<double>(machine.nowNs - start), 10.0 * Ms, SlackNs);
}

// ---- progress messages ----

TEST_F(Console, LongMessageIsPrintedWhole) {
  const std::string name = "/very/long/directory/" + std::string(200, 'n') + ".rom";
  run.feedback.PrintProgress("Opened %s successfully.\n", name.c_str());
  EXPECT_EQ(output, "Opened " + name + " successfully.\n");
}

// Messages around the buffer's size: 83 characters fit, 84 need the second pass.
TEST_F(Console, MessagesAtTheBufferEdgeArePrintedWhole) {
  for (std::size_t length : {82u, 83u, 84u, 85u}) {
    output.clear();
    const std::string text(length, 'x');
    run.feedback.PrintProgress("%s", text.c_str());
    EXPECT_EQ(output, text) << length;
  }
}

TEST_F(Console, PercentInAValueIsPrintedAsItIs) {
  run.feedback.PrintProgress("Opened %s successfully.\n", "100%d%s%n.rom");
  EXPECT_EQ(output, "Opened 100%d%s%n.rom successfully.\n");
}

TEST_F(Console, BannerAndFlickerWarningTexts) {
  run.feedback.PrintBanner();
  run.feedback.PrintFlickerWarning();
  EXPECT_EQ(output, expected::Banner +
                        "The attached monitor may flicker\n"
                        "as the PROM pins are enabled and disabled!\n"
                        "\n");
  output.clear();
  run.feedback.SilenceLevel = 3;
  run.feedback.PrintBanner();
  run.feedback.PrintFlickerWarning();
  EXPECT_EQ(output, "");
}

// ---- the lock LEDs ----

// From program start: Num, Caps, Scroll, Caps, Num; the held-key bits and
// Insert stay as they are; the restore puts the saved byte back.
TEST_F(Console, LightRunsAcrossTheLocksAndIsRestored) {
  machine.keyboardFlags = 0x8F | 0x10;  // Insert, every held key, Scroll Lock on
  run.feedback.LedProgress(LedSave);
  EXPECT_EQ(run.feedback.SavedKeyboardFlags, 0x9F);
  EXPECT_EQ(run.feedback.LedPhase, 0);
  EXPECT_EQ(machine.keyboardFlags, 0x9F);

  const std::vector<std::uint8_t> lit{0x20, 0x40, 0x10, 0x40, 0x20};
  for (std::size_t i = 0; i < lit.size(); ++i) {
    run.feedback.LedProgress(LedAdvance);
    EXPECT_EQ(machine.keyboardFlags, 0x8F | lit[i]) << "advance " << i + 1;
  }
  EXPECT_EQ(run.feedback.LedPhase, 1);

  run.feedback.LedProgress(LedRestore);
  EXPECT_EQ(machine.keyboardFlags, 0x9F);
  EXPECT_EQ(run.feedback.LedPhase, 2);  // the restore moves the phase on too
}

// A save does not reset the phase; an advance keeps bits 0 to 3 and 7 of
// whatever the byte holds at that moment.
TEST_F(Console, SaveKeepsThePhaseAndAdvanceKeepsOtherBits) {
  machine.keyboardFlags = 0x00;
  run.feedback.LedProgress(LedAdvance);
  run.feedback.LedProgress(LedAdvance);
  EXPECT_EQ(machine.keyboardFlags, 0x40);
  machine.keyboardFlags = 0x75;  // all three locks on, bits 0 and 2 held
  run.feedback.LedProgress(LedSave);
  EXPECT_EQ(run.feedback.LedPhase, 2);
  EXPECT_EQ(run.feedback.SavedKeyboardFlags, 0x75);
  run.feedback.LedProgress(LedAdvance);
  EXPECT_EQ(machine.keyboardFlags, 0x15);  // Scroll alone, held bits kept
  machine.keyboardFlags = 0x80 | 0x0A;
  run.feedback.LedProgress(LedAdvance);
  EXPECT_EQ(machine.keyboardFlags, 0x8A | 0x40);
  run.feedback.LedProgress(LedRestore);
  EXPECT_EQ(machine.keyboardFlags, 0x75);
}

TEST_F(Console, DisabledLedsTouchNothing) {
  run.feedback.LedsEnabled = false;
  machine.keyboardFlags = 0x20;
  for (int step : {LedSave, LedAdvance, LedAdvance, LedRestore}) {
    run.feedback.LedProgress(step);
  }
  EXPECT_EQ(machine.keyboardFlags, 0x20);
  EXPECT_EQ(run.feedback.SavedKeyboardFlags, 0);
  EXPECT_EQ(run.feedback.LedPhase, 0);
}

TEST_F(Console, UnknownStepDoesNothing) {
  machine.keyboardFlags = 0x20;
  run.feedback.LedProgress(3);
  run.feedback.LedProgress(-1);
  EXPECT_EQ(machine.keyboardFlags, 0x20);
  EXPECT_EQ(run.feedback.LedPhase, 0);
}

// The LEDs do not depend on the silence level.
TEST_F(Console, LedsIgnoreTheSilenceLevel) {
  run.feedback.SilenceLevel = 1;
  machine.keyboardFlags = 0x00;
  run.feedback.LedProgress(LedAdvance);
  EXPECT_EQ(machine.keyboardFlags, 0x20);
}

}  // namespace
