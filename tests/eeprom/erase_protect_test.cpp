/*
 * Tests erasing, write-protecting and unprotecting a simulated EEPROM, first through direct calls
 * and then through whole command-line runs. A direct test seats a part with OpenBench, may set a
 * fault, and judges the call by its result, the captured text, the simulated time, the window
 * writes and the part's cells. Mark comes after the setup, so that the times and counts taken from
 * it cover the call alone. The parameterised suites draw on the part table, split by its
 * eraseBeforeWrite column, or on short case lists, so what is expected follows the kind of part.
 */
#include "eeprom/erase_protect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "eeprom/identify.h"
#include "eeprom/programming.h"
#include "eeprom/programming_fixture.h"
#include "host/feedback.h"
#include "platform/sim/image_builder.h"
#include "platform/sim/part_facts.h"
#include "support/silence_levels.h"

namespace programming_test {
namespace {

const std::string EraseUnnecessary = "Software EEPROM erase unnecessary.\n";
const std::string EraseWarning =
    "\nVGA will go *BLANK* for about 10 seconds during software EEPROM erase.\n";
const std::string EraseFinished = "\nSoftware EEPROM erase finished.\n";

// Window writes that one command sequence costs. The counts are compared exactly, so a repeated or
// missing write fails a test even when the part ends up in the right state.
constexpr std::uint64_t ChipEraseWrites = 6;
constexpr std::uint64_t ProtectOnWrites = 3;
constexpr std::uint64_t ProtectOffWrites = 6;

// The image must have at least 65,536 bytes, because the programming tests pass its data pointer
// with that length.
std::vector<std::uint8_t> SampleImage() {
  return sim::BuildSampleImage(FirstAdapterDeviceId, sim::NvVendorId, 0x0000);
}

bool AllErased(const std::vector<std::uint8_t>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](std::uint8_t b) { return b == 0xFF; });
}

// Compares only as many cells as the image has bytes, so a 128 KB part passes with a 64 KB image
// at its start, whatever follows. There must be at least as many cells as image bytes, because
// this form of std::equal has no end for the second range.
bool Holds(const std::vector<std::uint8_t>& cells, const std::vector<std::uint8_t>& image) {
  return std::equal(image.begin(), image.end(), cells.begin());
}

std::vector<std::uint64_t> ToneLengthsMs(const sim::Machine& machine) {
  std::vector<std::uint64_t> lengths;
  for (const sim::SpeakerTone& tone : machine.tones) {
    EXPECT_EQ(tone.hertz, 4000u);
    lengths.push_back(tone.lengthNs / MsNs);
  }
  return lengths;
}

// The 60 ms tone sounds before the pins are switched on, then a 5 ms beep goes with each of the
// ten dots. Together they last 60 + 10 * 5 = 110 ms, the beep time in the erase timing below.
const std::vector<std::uint64_t> EraseTones = {60, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};

// The bench part to seat for a row: its own where the bench has it.
const char* BenchPartFor(const EepromPart& row) {
  // A supported row without bench facts, or a row of another kind, falls back by write unit: 128
  // gets a page part, anything else a byte part. The "Overridden" row has write unit 0, so it is
  // tested on a 39SF010.
  if (row.kind == PartSupported && sim::FindPartFacts(row.partName) != nullptr) return row.partName;
  return row.writeUnit == 128 ? "29EE010" : "39SF010";
}

using Erase = ProgrammingBench;
using Protection = ProgrammingBench;

// ---------------------------------------------------------------------------
// Rows that erase as they write.

class NoEraseRow : public ProgrammingBench,
                   public ::testing::WithParamInterface<const EepromPart*> {};

TEST_P(NoEraseRow, IsReportedUnnecessaryWithoutTouchingAnything) {
  const EepromPart& row = *GetParam();
  ASSERT_FALSE(row.eraseBeforeWrite);
  // Real contents are seated so that an erase sent by mistake would show as cells turned to FFh.
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench(BenchPartFor(row), image);

  Mark();
  EXPECT_TRUE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, row));
  EXPECT_EQ(output, EraseUnnecessary);
  EXPECT_TRUE(AdapterUntouched());
  // No time at all may pass, so even the pauses before an erase have to be skipped.
  EXPECT_EQ(ElapsedNs(), 0u);
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_EQ(machine.counters.keyboardFlagWrites, 0u);
  EXPECT_TRUE(Holds(Cells(), image));
}

// The SST and Atmel page parts, and the "Overridden" row.
INSTANTIATE_TEST_SUITE_P(PartTableRows, NoEraseRow,
                         ::testing::ValuesIn(PartRowsWhere([](const EepromPart& row) {
                           return row.kind != PartUnknown && !row.eraseBeforeWrite;
                         })),
                         PartParamName);

TEST_F(Erase, UnnecessaryEraseIsProgressText) {
  OpenBench("29EE010");
  run.feedback.SilenceLevel = 2;
  EXPECT_TRUE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, PartRow("29EE010")));
  EXPECT_EQ(output, "");
}

// ---------------------------------------------------------------------------
// Rows that are erased before programming: the byte parts and the Winbond
// page part.

class EraseRow : public ProgrammingBench,
                 public ::testing::WithParamInterface<const EepromPart*> {};

TEST_P(EraseRow, ErasesTheWholeChipInAbout13Seconds) {
  const EepromPart& row = *GetParam();
  ASSERT_TRUE(row.eraseBeforeWrite);
  if (sim::FindPartFacts(row.partName) == nullptr)
    GTEST_SKIP() << row.partName << " not on the bench";
  OpenBench(row.partName, SampleImage());
  const std::uint8_t flagsBefore = machine.keyboardFlags;

  Mark();
  EXPECT_TRUE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, row));

  EXPECT_EQ(output, EraseWarning + ".........." + EraseFinished);
  EXPECT_TRUE(AllErased(Cells()));
  EXPECT_EQ(WindowWrites(), ChipEraseWrites);
  EXPECT_EQ(WindowReads(), 0u);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  EXPECT_EQ(ToneLengthsMs(machine), EraseTones);
  // 3 pauses of 66,666 toggles, 50 beats of 13,333 (each one change more at
  // most), and 110 ms of beeps.
  const std::uint64_t waits = (3 * 66666 + 50 * 13333) * ToggleNs + 110 * MsNs;
  // The toggles come to 3 * 66,666 + 50 * 13,333 = 866,648. Fifty beats at five a second take 10
  // s, so 66,666 toggles are about 1 s and the whole wait is about 13 s.
  EXPECT_GE(ElapsedNs(), waits);
  // One extra toggle is allowed for each of the 53 waits (3 pauses and 50 beats), plus 10 ms for
  // the rest of the work. The lower limit has no slack, because a wait cut short could leave a
  // chip partly erased.
  EXPECT_LE(ElapsedNs(), waits + 53 * ToggleNs + 10 * MsNs);
  // Fifty LED advances, five a second.
  EXPECT_EQ(machine.counters.keyboardFlagWrites - markCounters.keyboardFlagWrites, 50u);
  // The mask leaves out bits 4 to 6, the lock states in the BIOS keyboard flags, which the running
  // LEDs use. The other five bits must come through unchanged.
  EXPECT_EQ(machine.keyboardFlags & 0x8F, flagsBefore & 0x8F);
}

INSTANTIATE_TEST_SUITE_P(PartTableRows, EraseRow,
                         ::testing::ValuesIn(PartRowsWhere([](const EepromPart& row) {
                           return row.eraseBeforeWrite;
                         })),
                         PartParamName);

// The dots and the screen warning are progress text; the beeps are
// progress beeps.
class EraseSilence : public ProgrammingBench, public ::testing::WithParamInterface<SilenceLevel> {};

// Text and beeps are separate columns of the level table, so each is checked against its own. The
// erase itself must succeed whatever the level.
TEST_P(EraseSilence, TextAndBeepsFollowTheLevel) {
  const SilenceLevel& c = GetParam();
  OpenBench("39SF010", SampleImage());
  run.feedback.SilenceLevel = c.level;

  EXPECT_TRUE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, PartRow("39SF010")));
  EXPECT_EQ(output, c.messages ? EraseWarning + ".........." + EraseFinished : "");
  EXPECT_EQ(ToneLengthsMs(machine), c.progressBeeps ? EraseTones : std::vector<std::uint64_t>{});
  EXPECT_TRUE(AllErased(Cells()));
  // The LEDs run whatever the level.
  EXPECT_EQ(machine.counters.keyboardFlagWrites, 50u);
}

INSTANTIATE_TEST_SUITE_P(Levels, EraseSilence, ::testing::ValuesIn(SilenceLevels),
                         [](const auto& test) { return LevelName(test.param); });

TEST_F(Erase, PinsThatDoNotSwitchOnFailAfterThePause) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("39SF010", image);
  machine.faults.pinsStuckOff = true;

  Mark();
  EXPECT_FALSE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, PartRow("39SF010")));
  // The warning, then the pins' own message: no dot, no command.
  EXPECT_EQ(output.rfind(EraseWarning, 0), 0u) << output;
  // The character after the warning is looked at because a dot there would mean that the erase had
  // begun.
  EXPECT_NE(output.substr(EraseWarning.size(), 1), ".") << output;
  EXPECT_EQ(output.find(EraseFinished), std::string::npos);
  EXPECT_EQ(ToneLengthsMs(machine), std::vector<std::uint64_t>{60});
  // Three pauses make 199,998 toggles. The upper limit allows two more for each pause, and its 100
  // ms leaves room for the 60 ms tone.
  EXPECT_GE(ElapsedNs(), 3 * 66666 * ToggleNs);
  EXPECT_LE(ElapsedNs(), 3 * 66668 * ToggleNs + 100 * MsNs);
  EXPECT_EQ(WindowWrites(), 0u);
  EXPECT_TRUE(Holds(Cells(), image));
  EXPECT_EQ(machine.counters.keyboardFlagWrites, 0u);
}

TEST_F(Erase, PinsThatDoNotSwitchOffFailAfterTheErase) {
  OpenBench("39SF010", SampleImage());
  machine.faults.pinsStuckOn = true;

  // The erase has already run when the pins refuse to go off, so the call fails with the dots
  // printed and the cells at FFh. A caller must not take false to mean that the old contents are
  // still there.
  EXPECT_FALSE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, PartRow("39SF010")));
  EXPECT_EQ(output.rfind(EraseWarning + "..........", 0), 0u) << output;
  EXPECT_EQ(output.find(EraseFinished), std::string::npos);
  EXPECT_TRUE(AllErased(Cells()));
}

TEST_F(Erase, StoppedRefreshClockFailsBeforeTheCommand) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("39SF010", image);
  machine.faults.refreshStuck = true;

  Mark();
  // The pauses before the command are timed by the refresh clock, so a stopped clock is found
  // before the first write and the old contents survive.
  EXPECT_FALSE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, PartRow("39SF010")));
  EXPECT_EQ(WindowWrites(), 0u);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  EXPECT_TRUE(Holds(Cells(), image));
}

// The erase is timed, not polled: a part that ignores it is not noticed here
// (programming then finds the bytes that do not take their values).
TEST_F(Erase, IgnoredCommandIsNotNoticed) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("39SF010", image);
  machine.faults.ignoreCommands = true;

  EXPECT_TRUE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, PartRow("39SF010")));
  EXPECT_EQ(output, EraseWarning + ".........." + EraseFinished);
  EXPECT_TRUE(Holds(Cells(), image));
}

TEST_F(Erase, ErasedPartTakesAFullImage) {
  const std::vector<std::uint8_t> image = SampleImage();
  std::vector<std::uint8_t> old = image;
  // Each old byte differs from its new value. Programming flash only clears bits, so the image
  // could not take without the erase: where the image has 55h the part holds 0Fh, and programming
  // 55h over it would leave 0Fh & 55h = 05h.
  for (std::uint8_t& b : old) b = static_cast<std::uint8_t>(b ^ 0x5A);
  OpenBench("49F010", old);

  ASSERT_TRUE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, PartRow("49F010")));
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, PartRow("49F010"), image.data(), 0, 65536),
            65536);
  EXPECT_TRUE(Holds(Cells(), image));
}

// ---------------------------------------------------------------------------
// Refused rows.

TEST_F(Erase, UnknownRowIsRefusedWithoutTouchingTheAdapter) {
  OpenBench("39SF010", SampleImage());
  // A working part is seated, so the refusals can come only from the row. The three calls share
  // one mark, and a touch of the adapter by one of them fails the test.
  const EepromPart& unknown = EepromPartTable[UnknownPartRow];

  Mark();
  EXPECT_FALSE(SoftwareEraseRom(run.aperture, run.feedback, run.cardChange, unknown));
  EXPECT_FALSE(WriteProtectRom(run.aperture, unknown));
  EXPECT_FALSE(RemoveWriteProtect(run.aperture, unknown));
  EXPECT_EQ(output, "");
  EXPECT_TRUE(AdapterUntouched());
  EXPECT_EQ(ElapsedNs(), 0u);
  EXPECT_TRUE(machine.tones.empty());
}

// ---------------------------------------------------------------------------
// Software data protection on the page parts.

class PageProtection : public ProgrammingBench,
                       public ::testing::WithParamInterface<const char*> {};

TEST_P(PageProtection, SwitchesOnAndOffAndKeepsTheContents) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench(GetParam(), image);
  const EepromPart& part = PartRow(GetParam());

  Mark();
  EXPECT_TRUE(WriteProtectRom(run.aperture, part));
  EXPECT_TRUE(sim::SdpEnabled(Card()));
  EXPECT_EQ(WindowWrites(), ProtectOnWrites);
  // The command settles for 666 toggles (667 changes at most).
  EXPECT_GE(ElapsedNs(), 666 * ToggleNs);
  // Two toggles and 100 us of slack are allowed. At about 66,666 toggles a second, the settling
  // takes about 10 ms.
  EXPECT_LE(ElapsedNs(), 668 * ToggleNs + 100 * 1000);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));

  // A second mark makes the writes and the time checked below those of the removal alone.
  Mark();
  EXPECT_TRUE(RemoveWriteProtect(run.aperture, part));
  EXPECT_FALSE(sim::SdpEnabled(Card()));
  EXPECT_EQ(WindowWrites(), ProtectOffWrites);
  EXPECT_GE(ElapsedNs(), 666 * ToggleNs);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));

  EXPECT_TRUE(Holds(Cells(), image));
  EXPECT_EQ(output, "");
}

INSTANTIATE_TEST_SUITE_P(Parts, PageProtection,
                         ::testing::Values("29EE010", "29EE512", "29C010A", "W29EE512"));

// A protected page part still takes an image: every page comes with the
// prefix that lets it be written.
TEST_F(Protection, ProtectedPagePartIsStillProgrammed) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("29EE010");
  machine.faults.sdpOn = true;
  ASSERT_TRUE(sim::SdpEnabled(Card()));

  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, PartRow("29EE010"), image.data(), 0, 65536),
            65536);
  EXPECT_TRUE(Holds(Cells(), image));
  EXPECT_TRUE(sim::SdpEnabled(Card()));
}

// ---------------------------------------------------------------------------
// A byte-program flash part has no software data protection, and the
// protection-on prefix is its byte-program command, which would leave it
// waiting for a byte to program. Nothing is sent to it: -w fails, -r has
// nothing to remove.

struct ByteModeCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  const char* part;
};

class ByteProtection : public ProgrammingBench,
                       public ::testing::WithParamInterface<ByteModeCase> {};

TEST_P(ByteProtection, SendsNothingAndSaysWhy) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench(GetParam().part, image);
  const EepromPart& part = PartRow(GetParam().part);
  const std::string line = std::string("tx_prom: the ") + part.makerName + " " + part.partName +
                           " is a flash part without software write protection; nothing was "
                           "sent to it.\n";

  Mark();
  EXPECT_FALSE(WriteProtectRom(run.aperture, part));
  EXPECT_EQ(errors, line);
  // Cleared so that the next comparison shows that the removal prints the line too, and just once.
  errors.clear();
  EXPECT_TRUE(RemoveWriteProtect(run.aperture, part));
  EXPECT_EQ(errors, line);
  EXPECT_TRUE(AdapterUntouched());
  EXPECT_EQ(output, "");

  // Programming afterwards puts every byte where it belongs.
  EXPECT_EQ(ProgramRomImage(run.aperture, run.feedback, part, image.data(), 0, 65536), 65536)
      << output;
  EXPECT_TRUE(Holds(Cells(), image));
}

INSTANTIATE_TEST_SUITE_P(Parts, ByteProtection,
                         ::testing::Values(ByteModeCase{"Sst39SF010", "39SF010"},
                                           ByteModeCase{"Sst39VF512", "39VF512"},
                                           ByteModeCase{"Atmel49F010", "49F010"},
                                           ByteModeCase{"Amd29LV010", "29LV010"},
                                           ByteModeCase{"St29W512B", "M29W512B"}),
                         [](const ::testing::TestParamInfo<ByteModeCase>& test) {
                           return std::string(test.param.name);
                         });

// A page part must not get the completing byte: it would replace a byte.
TEST_F(Protection, PagePartGetsNoDataByteAfterTheProtectPrefix) {
  const std::vector<std::uint8_t> image = SampleImage();
  OpenBench("W29EE512", image);

  Mark();
  EXPECT_TRUE(WriteProtectRom(run.aperture, PartRow("W29EE512")));
  EXPECT_EQ(WindowWrites(), ProtectOnWrites);
  EXPECT_TRUE(Holds(Cells(), image));
}

// The "Overridden" row sends the plain sequences, whatever part is seated.
struct OverriddenCase {
  const char* part;
  bool protect;
  std::uint64_t writes;
};

class OverriddenProtection : public ProgrammingBench,
                             public ::testing::WithParamInterface<OverriddenCase> {};

TEST_P(OverriddenProtection, SendsTheSequence) {
  const OverriddenCase& c = GetParam();
  OpenBench(c.part, SampleImage());
  const EepromPart& overridden = EepromPartTable[OverriddenPartRow];

  Mark();
  EXPECT_TRUE(c.protect ? WriteProtectRom(run.aperture, overridden)
                        : RemoveWriteProtect(run.aperture, overridden));
  EXPECT_EQ(WindowWrites(), c.writes);
  EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  // Only a page part has a protection state to look at. For the byte part, the number of writes
  // and the pins have to do.
  if (PartRow(c.part).writeUnit == 128) {
    EXPECT_EQ(sim::SdpEnabled(Card()), c.protect);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, OverriddenProtection,
                         ::testing::Values(OverriddenCase{"29EE010", true, ProtectOnWrites},
                                           OverriddenCase{"29EE010", false, ProtectOffWrites},
                                           OverriddenCase{"39SF010", false, ProtectOffWrites}));

struct ProtectionFaultCase {
  const char* name;
  bool protect;
  bool pinsStuckOff;
  bool pinsStuckOn;
  bool refreshStuck;
  std::uint64_t writes;
};

class ProtectionFault : public ProgrammingBench,
                        public ::testing::WithParamInterface<ProtectionFaultCase> {};

TEST_P(ProtectionFault, Fails) {
  const ProtectionFaultCase& c = GetParam();
  OpenBench("29EE010", SampleImage());
  machine.faults.pinsStuckOff = c.pinsStuckOff;
  machine.faults.pinsStuckOn = c.pinsStuckOn;
  machine.faults.refreshStuck = c.refreshStuck;
  const EepromPart& part = PartRow("29EE010");

  Mark();
  EXPECT_FALSE(c.protect ? WriteProtectRom(run.aperture, part)
                         : RemoveWriteProtect(run.aperture, part));
  EXPECT_EQ(WindowWrites(), c.writes);
  // Pins that are stuck on cannot read as off, so this is checked for the other two faults only.
  if (!c.pinsStuckOn) {
    EXPECT_FALSE(sim::PromPinsEnabled(Card()));
  }
}

// With the pins stuck off, nothing may be sent. In the other cases the full sequence is out before
// the fault is met: the settling wait finds the stopped clock, and the pins are switched off after
// the writes. A failed call may therefore have changed the protection already. The erase differs,
// because its pauses come before the command and find a stopped clock before any write.
INSTANTIATE_TEST_SUITE_P(
    Faults, ProtectionFault,
    ::testing::Values(
        ProtectionFaultCase{"OnPinsStuckOff", true, true, false, false, 0},
        ProtectionFaultCase{"OffPinsStuckOff", false, true, false, false, 0},
        ProtectionFaultCase{"OnPinsStuckOn", true, false, true, false, ProtectOnWrites},
        ProtectionFaultCase{"OffPinsStuckOn", false, false, true, false, ProtectOffWrites},
        ProtectionFaultCase{"OnClockStopped", true, false, false, true, ProtectOnWrites},
        ProtectionFaultCase{"OffClockStopped", false, false, false, true, ProtectOffWrites}),
    [](const ::testing::TestParamInfo<ProtectionFaultCase>& test) {
      return std::string(test.param.name);
    });

// ---------------------------------------------------------------------------
// Whole runs.

TEST_F(Protection, WriteProtectThenRemoveItFromTheCommandLine) {
  sim::AdapterSpec fields;
  fields.eeprom = "29EE010";
  AddAdapter(fields);

  // The runs share one simulated machine, so the protection set by one run is still there for the
  // next.
  EXPECT_EQ(Run({"-w"}), 0) << output;
  EXPECT_TRUE(sim::SdpEnabled(machine.adapters[0]));
  EXPECT_EQ(Run({"-r"}), 0) << output;
  EXPECT_FALSE(sim::SdpEnabled(machine.adapters[0]));
  EXPECT_EQ(Run({"-w", "-r"}), 0) << output;
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

TEST_F(Protection, RefusedByteModeProtectionLeavesTheBiosToBackUp) {
  const std::vector<std::uint8_t> image = SampleImage();
  sim::AdapterSpec fields;
  fields.eeprom = "39SF010";
  fields.rom = image;
  AddAdapter(fields);
  const std::string backup = TempPath("backup.rom");

  // The protection step comes before the flashing, so its failure ends the run while the old BIOS
  // is still whole.
  EXPECT_EQ(Run({"-w", "-f", backup}), 6) << output;
  EXPECT_NE(output.find("Error: Protecting EEPROM\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("Writing Flash"), std::string::npos) << "a failed -w ends the run";
  EXPECT_EQ(machine.tones.size(), 2u);
  EXPECT_EQ(Run({"-r"}), 0) << output;
  EXPECT_EQ(Run({"-b", backup}), 0) << output;
  EXPECT_EQ(ReadFileBytes(backup), image);
  EXPECT_TRUE(Holds(sim::EepromContents(machine.adapters[0]), image));
}

struct FlashCase {
  const char* part;
  // This presets the protection, while protectFirst asks for it with -w in the same run. Either
  // way the image must still go in.
  bool sdpOn;
  bool protectFirst;
};

class FlashRun : public ProgrammingBench, public ::testing::WithParamInterface<FlashCase> {};

TEST_P(FlashRun, FlashesTheFile) {
  const FlashCase& c = GetParam();
  std::vector<std::uint8_t> old = SampleImage();
  // The first 1000h bytes are the same in the old and the new image. From there on each byte
  // differs (55h becomes 66h), so a page that was not written would show in the final comparison.
  for (std::size_t i = 0x1000; i < old.size(); ++i)
    old[i] = static_cast<std::uint8_t>(old[i] ^ 0x33);
  const std::vector<std::uint8_t> image = SampleImage();
  sim::AdapterSpec fields;
  fields.eeprom = c.part;
  fields.rom = old;
  AddAdapter(fields);
  machine.faults.sdpOn = c.sdpOn;
  const std::string file = TempPath("new.rom");
  WriteFileBytes(file, image);

  std::vector<std::string> arguments;
  if (c.protectFirst) arguments.push_back("-w");
  arguments.insert(arguments.end(), {"-f", file});
  EXPECT_EQ(Run(arguments), 0) << output;
  EXPECT_TRUE(Holds(sim::EepromContents(machine.adapters[0]), image));
  EXPECT_NE(output.find("\nFlash Update Successful.\n"), std::string::npos) << output;
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

// The rows cover a page part that is protected beforehand, page parts protected in the same run, a
// byte part, and the Winbond part, which is erased first although it is written in pages.
INSTANTIATE_TEST_SUITE_P(Parts, FlashRun,
                         ::testing::Values(FlashCase{"29EE010", true, false},
                                           FlashCase{"29EE010", false, true},
                                           FlashCase{"39SF010", false, false},
                                           FlashCase{"W29EE512", false, true},
                                           FlashCase{"W29EE512", false, false}));

}  // namespace
}  // namespace programming_test
