#include "eeprom/programming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "eeprom/programming_fixture.h"
#include "host/feedback.h"
#include "operations/loaded_image.h"
#include "operations/rom_program.h"
#include "platform/sim/image_builder.h"
#include "platform/sim/part_facts.h"
#include "support/expected_output.h"

namespace programming_test {
namespace {

const std::string ScreenWarning = "\nVGA will go *BLANK* during EEPROM write.\n";
const std::string ByteAbort = "Error: Byte programming failed. Aborting.\n";
const std::string PageAbort = "ERROR! 128 byte Sector programming failed ... Aborting.\n";
const std::string& CycleError = expected::ProgrammingCycleFailed;
const std::string BoundaryError = "ERROR! Cannot program a non 128 byte boundary ... Aborting.\n";
const std::string PageTimeout =
    "\nError: Exceeded Max wait time to program a single page: 195 msec\n";
const std::string PageMiscompare = "\nError: Miscompare in 128 byte page-mode programming.\n";

constexpr std::uint64_t PageCycleWrites = 3 + 128;
constexpr std::uint64_t ByteCycleWrites = 3 + 1;

std::vector<std::uint8_t> SampleImage() {
  return sim::BuildSampleImage(FirstAdapterDeviceId, sim::NvVendorId, 0x0000);
}

std::string Dots(int count) { return std::string(static_cast<std::size_t>(count), '.'); }

bool PrefixMatches(const std::vector<std::uint8_t>& cells, const std::vector<std::uint8_t>& image,
                   std::size_t length) {
  return std::equal(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(length),
                    cells.begin());
}

bool AllErasedFrom(const std::vector<std::uint8_t>& cells, std::size_t from) {
  for (std::size_t i = from; i < cells.size(); ++i) {
    if (cells[i] != 0xFF) return false;
  }
  return true;
}

using Programming = ProgrammingBench;

// ---------------------------------------------------------------------------
// Whole runs in both modes: count, dots, LED steps, the cells, the accesses.

struct ImageRunCase {
  const char* part;
  std::int32_t length;
  int dots;
};

class ImageRun : public ProgrammingBench, public ::testing::WithParamInterface<ImageRunCase> {};

TEST_P(ImageRun, ProgramsTheImageWithADotEvery2Kb) {
  const ImageRunCase& c = GetParam();
  const EepromPart& part = PartRow(c.part);
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench(c.part);
  const std::uint8_t flagsBefore = machine.keyboardFlags;

  Mark();
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data(), 0, c.length), c.length);

  const bool pageMode = part.writeUnit == 128;
  EXPECT_EQ(output, (pageMode ? ScreenWarning : "") + Dots(c.dots));
  EXPECT_TRUE(PrefixMatches(Cells(), image, static_cast<std::size_t>(c.length)));
  EXPECT_TRUE(AllErasedFrom(Cells(), static_cast<std::size_t>(c.length)));
  const std::uint64_t cycles =
      pageMode ? static_cast<std::uint64_t>(c.length) / 128 : static_cast<std::uint64_t>(c.length);
  EXPECT_EQ(WindowWrites(), cycles * (pageMode ? PageCycleWrites : ByteCycleWrites));
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  // One LED advance (one write of the flag byte) per dot, keeping the
  // other bits.
  EXPECT_EQ(machine.counters.keyboardFlagWrites - markCounters.keyboardFlagWrites,
            static_cast<std::uint64_t>(c.dots));
  EXPECT_EQ(machine.keyboardFlags & 0x8F, flagsBefore & 0x8F);
}

INSTANTIATE_TEST_SUITE_P(
    BothModes, ImageRun,
    ::testing::Values(ImageRunCase{"39SF010", 1, 1}, ImageRunCase{"39SF010", 2048, 1},
                      ImageRunCase{"39SF010", 2049, 2}, ImageRunCase{"39SF010", 6145, 4},
                      ImageRunCase{"39SF010", 65536, 32}, ImageRunCase{"29EE010", 128, 1},
                      ImageRunCase{"29EE010", 2048, 1}, ImageRunCase{"29EE010", 2176, 2},
                      ImageRunCase{"29EE010", 6272, 4}, ImageRunCase{"29EE010", 65536, 32},
                      ImageRunCase{"W29EE512", 65536, 32}));

// Every programmable row the bench can seat takes an image in its own mode
// and at its own speed.
class EveryPart : public ProgrammingBench,
                  public ::testing::WithParamInterface<const EepromPart*> {};

TEST_P(EveryPart, HoldsTheImageAfterProgramming) {
  const EepromPart& part = *GetParam();
  if (sim::FindPartFacts(part.partName) == nullptr)
    GTEST_SKIP() << part.partName << " not on the bench";
  const std::vector<std::uint8_t> image = SampleImage();
  constexpr std::int32_t Length = 8192;
  // A page part replaces what it held; a byte part starts erased.
  std::vector<std::uint8_t> held;
  if (part.writeUnit == 128) {
    for (std::int32_t i = 0; i < Length; ++i) held.push_back(static_cast<std::uint8_t>(~image[i]));
  }
  OpenBench(part.partName, held);

  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data(), 0, Length), Length)
      << output;
  EXPECT_TRUE(PrefixMatches(Cells(), image, Length));
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
}

INSTANTIATE_TEST_SUITE_P(PartTableRows, EveryPart,
                         ::testing::ValuesIn(PartRowsWhere([](const EepromPart& row) {
                           return row.kind == PartSupported;
                         })),
                         PartParamName);

// ---------------------------------------------------------------------------
// Timing: the prescribed waits plus the part's own busy time, nothing more.

TEST_F(Programming, ByteCyclesTakeTheirFirstPollWaitAndNoMore) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("39SF010");
  constexpr std::int32_t Length = 4096;
  constexpr std::uint64_t Bytes = Length;

  Mark();
  ASSERT_EQ(
      ProgramRomImage(run.aperture, run.feedback, PartRow("39SF010"), image.data(), 0, Length),
      Length);

  // The part finishes in 14 us, inside the 3-toggle wait before the first
  // poll: each cycle is that wait (3 to 4 toggles) and a few accesses.
  EXPECT_GE(ElapsedNs(), Bytes * 3 * ToggleNs);
  EXPECT_LE(ElapsedNs(), Bytes * (4 * ToggleNs + 3000));
  EXPECT_EQ(WindowReads(), Bytes);
}

TEST_F(Programming, PageCyclesEndAtTheFirstPollShowingTheData) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  const sim::PartFacts* facts = sim::FindPartFacts("29EE010");
  ASSERT_NE(facts, nullptr);
  constexpr std::int32_t Length = 64 * 128;
  constexpr std::uint64_t Pages = 64;

  Mark();
  ASSERT_EQ(
      ProgramRomImage(run.aperture, run.feedback, PartRow("29EE010"), image.data(), 0, Length),
      Length);

  // Each page: the load time-out and the write cycle of the part, then at
  // most one 13-toggle poll interval (14 toggles at worst) past its end.
  const std::uint64_t partBusy = facts->pageWriteNs + facts->byteLoadTimeoutNs;
  EXPECT_GE(ElapsedNs(), Pages * facts->pageWriteNs);
  EXPECT_LE(ElapsedNs(), Pages * (partBusy + 14 * ToggleNs + 200 * 1000));
}

// A page's loads go out in one tight run: a part whose load window closes
// sooner than a port read takes, but later than one window write, still
// takes the whole page.
TEST_F(Programming, PageLoadsRunBackToBack) {
  const std::vector<std::uint8_t> image = SampleImage();
  sim::Adapter& card = OpenBench("29EE010");
  static_assert(4 * sim::MmioAccessNs < sim::PortReadNs);
  card.eeprom.facts.byteLoadTimeoutNs = 4 * sim::MmioAccessNs;

  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, PartRow("29EE010"), image.data(), 0, 4096),
            4096)
      << output;
  EXPECT_TRUE(PrefixMatches(Cells(), image, 4096));
}

// ---------------------------------------------------------------------------
// Byte mode read-back: up to 1,001 reads, then the time-out message.

struct ByteReadBackCase {
  const char* name;
  std::uint64_t programNs;  // 0: the part's own byte time
  bool programmed;
  std::uint64_t reads;
};

class ByteReadBack : public ProgrammingBench,
                     public ::testing::WithParamInterface<ByteReadBackCase> {};

TEST_P(ByteReadBack, CountsAByteThatShowsWithin1001Reads) {
  const ByteReadBackCase& c = GetParam();
  sim::Adapter& card = OpenBench("39SF010");
  if (c.programNs != 0) card.eeprom.facts.byteProgramNs = static_cast<std::uint32_t>(c.programNs);
  ASSERT_TRUE(run.aperture.EnablePromPins());

  Mark();
  EXPECT_EQ(ProgramByte(run.aperture, PartRow("39SF010"), 0x0123, 0x5A), c.programmed);
  // Read k comes 4 + 2 (k - 1) refresh changes after the data write: the
  // first wait is the next change and 3 more, each later one 2 changes.
  EXPECT_EQ(WindowReads(), c.reads);
  EXPECT_EQ(WindowWrites(), ByteCycleWrites);
  run.aperture.DisablePromPins();
}

INSTANTIATE_TEST_SUITE_P(
    Polls, ByteReadBack,
    ::testing::Values(ByteReadBackCase{"AtOnce", 0, true, 1},
                      // Done between the 1,000th read (2,001 changes on) and the 1,001st (2,003).
                      ByteReadBackCase{"AtTheLastRead", 2002 * ToggleNs + ToggleNs / 2, true, 1001},
                      // Done only after the 1,001st read: 1,001 polls and the read for the message.
                      ByteReadBackCase{"JustTooLate", 2004 * ToggleNs + ToggleNs / 2, false, 1002}),
    [](const ::testing::TestParamInfo<ByteReadBackCase>& test) {
      return std::string(test.param.name);
    });

struct ByteTimeoutCase {
  const char* name;
  std::uint8_t held;
  std::uint8_t value;
  bool programmed;
  const char* message;
};

class ByteTimeout : public ProgrammingBench,
                    public ::testing::WithParamInterface<ByteTimeoutCase> {};

// Programming only clears bits, so a value that needs a bit set never shows.
TEST_P(ByteTimeout, ReportsWhatTheByteHolds) {
  const ByteTimeoutCase& c = GetParam();
  std::vector<std::uint8_t> rom(0x200, 0xFF);
  rom[0x1AB] = c.held;
  OpenBench("39SF010", rom);
  ASSERT_TRUE(run.aperture.EnablePromPins());

  Mark();
  EXPECT_EQ(ProgramByte(run.aperture, PartRow("39SF010"), 0x1AB, c.value), c.programmed);
  EXPECT_EQ(output, c.message);
  EXPECT_EQ(Cells()[0x1AB], c.held & c.value);
  // About 15 to 30 ms of polling before giving up.
  if (!c.programmed) {
    EXPECT_GE(ElapsedNs(), 15 * MsNs);
    EXPECT_LE(ElapsedNs(), 31 * MsNs);
  }
  run.aperture.DisablePromPins();
}

INSTANTIATE_TEST_SUITE_P(
    Values, ByteTimeout,
    ::testing::Values(
        ByteTimeoutCase{"ClearsBits", 0xF7, 0x31, true, ""},
        ByteTimeoutCase{"AlreadyThere", 0x31, 0x31, true, ""},
        ByteTimeoutCase{
            "NeedsABitSet", 0x00, 0xFF, false,
            "\nError: Timeout writing a byte at ROM offset 01ABh; Wrote FFh, read 00h.\n"},
        ByteTimeoutCase{
            "NeedsSomeBitsSet", 0x0F, 0x3C, false,
            "\nError: Timeout writing a byte at ROM offset 01ABh; Wrote 3Ch, read 0Ch.\n"}),
    [](const ::testing::TestParamInfo<ByteTimeoutCase>& test) {
      return std::string(test.param.name);
    });

// A stuck byte ends the run: the bytes before it stay programmed, nothing
// after it is touched, and the messages show at every silence level.
struct StuckByteCase {
  std::uint8_t silence;
  bool dotsShown;
};

class StuckByte : public ProgrammingBench, public ::testing::WithParamInterface<StuckByteCase> {};

TEST_P(StuckByte, AbortsWithTheBytesBeforeItProgrammed) {
  const std::vector<std::uint8_t> image = SampleImage();
  constexpr std::uint32_t Stuck = 0x1234;
  OpenBench("39SF010");
  machine.faults.stuckBytes = {Stuck};
  run.feedback.SilenceLevel = GetParam().silence;
  run.loadedImage.bytes.assign(image.begin(), image.end());

  Mark();
  EXPECT_FALSE(ProgramRomFromFile(run.aperture, run.feedback, PartRow("39SF010"), run.loadedImage));

  char timeout[96];
  std::snprintf(timeout, sizeof timeout,
                "\nError: Timeout writing a byte at ROM offset 1234h; Wrote %02Xh, read FFh.\n",
                static_cast<unsigned>(image[Stuck]));
  // Dots at bytes 0, 2048 and 4096.
  EXPECT_EQ(output, (GetParam().dotsShown ? Dots(3) : "") + timeout + ByteAbort + CycleError);
  EXPECT_TRUE(PrefixMatches(Cells(), image, Stuck));
  EXPECT_TRUE(AllErasedFrom(Cells(), Stuck));
  EXPECT_EQ(WindowWrites(), (Stuck + 1) * ByteCycleWrites);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
}

INSTANTIATE_TEST_SUITE_P(SilenceLevels, StuckByte,
                         ::testing::Values(StuckByteCase{0, true}, StuckByteCase{1, false},
                                           StuckByteCase{3, false}, StuckByteCase{5, true}));

// ---------------------------------------------------------------------------
// Page mode failures: four attempts, messages on the fourth only.

TEST_F(Programming, PageThatNeverFinishesGetsFourAttemptsAndOneMessage) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  machine.faults.pageTimeouts = {0x0180};

  Mark();
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, PartRow("29EE010"), image.data(), 0, 65536),
            0x180);

  EXPECT_EQ(output, ScreenWarning + "." + PageTimeout + PageAbort);
  EXPECT_EQ(WindowWrites(), (3 + 4) * PageCycleWrites);
  // The pages before it stay programmed.
  EXPECT_TRUE(PrefixMatches(Cells(), image, 0x180));
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  // Four polls of 1,000 waits of 13 toggles (14 changes at most) each.
  EXPECT_GE(ElapsedNs(), 4 * 1000 * 13 * ToggleNs);
  EXPECT_LE(ElapsedNs(), 4 * 1000 * 14 * ToggleNs + 100 * MsNs);
}

TEST_F(Programming, PageTimeoutPollsAbout200MsPerAttempt) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  machine.faults.pageTimeouts = {0x0000};
  ASSERT_TRUE(run.aperture.EnablePromPins());

  Mark();
  EXPECT_FALSE(ProgramPage(run.aperture, PartRow("29EE010"), image.data(), 0));
  EXPECT_EQ(output, PageTimeout);
  // Each attempt: the immediate read and 1,000 more, nothing compared.
  EXPECT_EQ(WindowReads(), 4 * 1001u);
  EXPECT_GE(ElapsedNs(), 4 * 1000 * 13 * ToggleNs);
  EXPECT_LE(ElapsedNs(), 4 * (1000 * 14 * ToggleNs + MsNs));
  run.aperture.DisablePromPins();
}

TEST_F(Programming, PageWithThreeBadBytesReportsEachOnceOnTheFourthAttempt) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  machine.faults.pageMiscompares = {0x0201, 0x0240, 0x027E};

  Mark();
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, PartRow("29EE010"), image.data(), 0, 65536),
            0x200);

  EXPECT_EQ(output,
            ScreenWarning + "." + PageMiscompare + PageMiscompare + PageMiscompare + PageAbort);
  EXPECT_EQ(WindowWrites(), (4 + 4) * PageCycleWrites);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
}

TEST_F(Programming, PageThatFailsOnceIsRetriedSilently) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  machine.faults.pageFlaky = {0x0300};

  Mark();
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, PartRow("29EE010"), image.data(), 0, 65536),
            65536);

  EXPECT_EQ(output, ScreenWarning + Dots(32));
  EXPECT_EQ(WindowWrites(), (512 + 1) * PageCycleWrites);
  EXPECT_TRUE(PrefixMatches(Cells(), image, 65536));
}

// An attempt that fails after a good one would be the last made; the result
// is that of the last attempt, so a good retry counts.
TEST_F(Programming, PageRetryResendsTheWholeCommandAndPage) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  machine.faults.pageFlaky = {0x0000};
  ASSERT_TRUE(run.aperture.EnablePromPins());

  Mark();
  EXPECT_TRUE(ProgramPage(run.aperture, PartRow("29EE010"), image.data(), 0));
  EXPECT_EQ(output, "");
  EXPECT_EQ(WindowWrites(), 2 * PageCycleWrites);
  EXPECT_TRUE(PrefixMatches(Cells(), image, 128));
  run.aperture.DisablePromPins();
}

// ---------------------------------------------------------------------------
// What is refused before anything is written.

TEST_F(Programming, PageModeRefusesALengthOffThePageBoundary) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  run.loadedImage.bytes.assign(image.begin(), image.begin() + 65000);

  Mark();
  EXPECT_FALSE(ProgramRomFromFile(run.aperture, run.feedback, PartRow("29EE010"), run.loadedImage));
  EXPECT_EQ(output, BoundaryError + CycleError);
  EXPECT_EQ(WindowWrites(), 0u);
  EXPECT_TRUE(AllErasedFrom(Cells(), 0));
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
}

struct UnprogrammableRowCase {
  std::uint8_t silence;
  const char* printed;
};

class OverriddenRow : public ProgrammingBench,
                      public ::testing::WithParamInterface<UnprogrammableRowCase> {};

TEST_P(OverriddenRow, CannotProgramZeroBytesPerPage) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("39SF010");
  run.feedback.SilenceLevel = GetParam().silence;

  Mark();
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, EepromPartTable[OverriddenPartRow],
                            image.data(), 0, 65536),
            0);
  EXPECT_EQ(output, GetParam().printed);
  EXPECT_EQ(WindowWrites(), 0u);
  EXPECT_TRUE(AllErasedFrom(Cells(), 0));
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
}

INSTANTIATE_TEST_SUITE_P(
    SilenceLevels, OverriddenRow,
    ::testing::Values(UnprogrammableRowCase{0, "ERROR! Cannot program 0 bytes per page.\n"},
                      UnprogrammableRowCase{2, ""}));

TEST_F(Programming, UnknownRowIsRefusedWithoutTouchingTheAdapter) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("39SF010");
  const EepromPart& unknown = EepromPartTable[UnknownPartRow];
  run.loadedImage.bytes.clear();

  Mark();
  EXPECT_FALSE(ProgramByte(run.aperture, unknown, 0, 0x00));
  EXPECT_FALSE(ProgramPage(run.aperture, unknown, image.data(), 0));
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, unknown, image.data(), 0, 65536), 0);
  // The file is not even read.
  EXPECT_FALSE(ProgramRomFromFile(run.aperture, run.feedback, unknown, run.loadedImage));
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), 0u);
  EXPECT_EQ(output, "");
  EXPECT_TRUE(AdapterUntouched());
  EXPECT_EQ(ElapsedNs(), 0u);
}

// ---------------------------------------------------------------------------
// The PROM pins.

struct PinsCase {
  const char* name;
  const char* part;
  bool stuckOff;  // else stuck on: switching off fails after programming
  std::uint64_t windowWrites;
};

class PinsFault : public ProgrammingBench, public ::testing::WithParamInterface<PinsCase> {};

TEST_P(PinsFault, CountsNothingWhenThePinsDoNotSwitch) {
  const PinsCase& c = GetParam();
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench(c.part);
  machine.faults.pinsStuckOff = c.stuckOff;
  machine.faults.pinsStuckOn = !c.stuckOff;
  run.loadedImage.bytes.assign(image.begin(), image.begin() + 4096);

  Mark();
  EXPECT_FALSE(ProgramRomFromFile(run.aperture, run.feedback, PartRow(c.part), run.loadedImage));
  EXPECT_EQ(WindowWrites(), c.windowWrites);
  // The cycle message closes the report whatever the pins said before it.
  ASSERT_GE(output.size(), CycleError.size());
  EXPECT_EQ(output.substr(output.size() - CycleError.size()), CycleError);
  if (PartRow(c.part).writeUnit == 128) {
    EXPECT_EQ(output.rfind(ScreenWarning, 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PinsFault,
    ::testing::Values(PinsCase{"ByteModeStuckOff", "39SF010", true, 0},
                      PinsCase{"PageModeStuckOff", "29EE010", true, 0},
                      PinsCase{"ByteModeStuckOn", "39SF010", false, 4096 * ByteCycleWrites},
                      PinsCase{"PageModeStuckOn", "29EE010", false, 32 * PageCycleWrites}),
    [](const ::testing::TestParamInfo<PinsCase>& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// A stopped refresh clock fails the cycle instead of hanging the run.

class StoppedClock : public ProgrammingBench, public ::testing::WithParamInterface<const char*> {};

TEST_P(StoppedClock, FailsTheCycleAndSwitchesThePinsOff) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench(GetParam());
  machine.faults.refreshStuck = true;
  const EepromPart& part = PartRow(GetParam());

  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data(), 0, 4096), 0);
  EXPECT_NE(output.find(part.writeUnit == 1 ? ByteAbort : PageAbort), std::string::npos) << output;
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
}

INSTANTIATE_TEST_SUITE_P(BothModes, StoppedClock, ::testing::Values("39SF010", "29EE010"));

// ---------------------------------------------------------------------------
// The progress counter.

// The counter runs on across calls and across modes: the dot falls on every
// 2,048th byte of the run, not of the call.
TEST_F(Programming, ProgressCounterIsSharedAcrossCalls) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("39SF010");
  const EepromPart& part = PartRow("39SF010");

  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data(), 0, 1024), 1024);
  EXPECT_EQ(output, ".");
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data() + 1024, 1024, 1024),
            1024);
  EXPECT_EQ(output, ".");
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data() + 2048, 2048, 1), 1);
  EXPECT_EQ(output, "..");
  EXPECT_EQ(run.feedback.progressCounter, 1);

  run.feedback.progressCounter = 0;
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data() + 2049, 2049, 1), 1);
  EXPECT_EQ(output, "...");
  EXPECT_TRUE(PrefixMatches(Cells(), image, 2050));
}

struct TickCase {
  const char* name;
  std::int32_t counterBefore;
  std::vector<std::int32_t> intervals;
  const char* dots;
  std::int32_t counterAfter;
};

class Tick : public ProgrammingBench, public ::testing::WithParamInterface<TickCase> {};

TEST_P(Tick, DotsWhenTheCounterWrapsToZero) {
  const TickCase& c = GetParam();
  OpenBench("39SF010");
  run.feedback.progressCounter = c.counterBefore;
  for (std::int32_t interval : c.intervals) run.feedback.ProgressTick(interval);
  EXPECT_EQ(output, c.dots);
  EXPECT_EQ(run.feedback.progressCounter, c.counterAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Counter, Tick,
    ::testing::Values(TickCase{"FirstUnitGetsADot", 0, {16}, ".", 1},
                      TickCase{"EverySixteenthPage", 0, std::vector<std::int32_t>(33, 16), "...",
                               1},
                      TickCase{"WrapsAtTheInterval", 2047, {2048, 2048}, ".", 1},
                      // A byte run that stopped mid-way leaves a count that the page
                      // interval then divides.
                      TickCase{"BytesThenPages", 1000, std::vector<std::int32_t>(9, 16), ".", 1}),
    [](const ::testing::TestParamInfo<TickCase>& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// From the file.

// On a 128Kx8 part only the lower 64 KB are programmed.
TEST_F(Programming, UpperHalfOfALargePartIsLeftAlone) {
  const std::vector<std::uint8_t> image = SampleImage();
  std::vector<std::uint8_t> rom(0x20000, 0xFF);
  for (std::size_t i = 0x10000; i < rom.size(); ++i)
    rom[i] = sim::FillerByte(static_cast<std::uint32_t>(i));
  OpenBench("29EE010", rom);
  run.loadedImage.bytes.assign(image.begin(), image.end());

  EXPECT_TRUE(ProgramRomFromFile(run.aperture, run.feedback, PartRow("29EE010"), run.loadedImage));
  EXPECT_TRUE(PrefixMatches(Cells(), image, 65536));
  EXPECT_TRUE(std::equal(rom.begin() + 0x10000, rom.end(), Cells().begin() + 0x10000));
}

}  // namespace
}  // namespace programming_test
