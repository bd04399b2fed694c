// The flash, its confirmation, and the protection handlers, run whole
// against the bench.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/console_output.h"
#include "host/feedback.h"
#include "operations/operation_table.h"
#include "operations/operations_fixture.h"
#include "operations/write_confirmation.h"

namespace {

using namespace operations_test;

const std::string Prompt =
    "CONFIRM: You are about to write a new ROM image to the display adapter.\n"
    "Are you sure you want to do this?\n"
    "Type \"YES\" to confirm (all caps):  \n";

class Flash : public ProgramRun {
 protected:
  std::string ImageFile(const std::vector<std::uint8_t>& bytes,
                        const std::string& name = "new.rom") {
    const std::string path = TempPath(name);
    WriteFileBytes(path, bytes);
    return path;
  }
  // A bare argument must not start with '/' (that is an option), so bare
  // file names are given relative to the working directory.
  std::string BareImageFile(const std::vector<std::uint8_t>& bytes) {
    return std::filesystem::relative(ImageFile(bytes)).string();
  }
  bool EepromHolds(const std::vector<std::uint8_t>& bytes) {
    const std::vector<std::uint8_t>& rom = sim::EepromContents(machine.adapters[0]);
    return rom.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), rom.begin());
  }
};

// ---- full flashes, one per programming mode ----

class FullFlash : public Flash, public ::testing::WithParamInterface<const char*> {};

TEST_P(FullFlash, ProgramsComparesAndReports) {
  AddAdapter(CardWithPart(GetParam()));
  machine.keyboardFlags = 0x25;
  const std::vector<std::uint8_t> image = NewImage();
  ASSERT_FALSE(EepromHolds(image));
  const std::string path = ImageFile(image);

  EXPECT_EQ(Run({"-f", path}), 0) << output;
  EXPECT_TRUE(EepromHolds(image));
  EXPECT_TRUE(InOrder(
      output,
      {ChipLine, "Opened " + path + " successfully.\n", "Checking for supported EEPROM...\n",
       "EEPROM man.ID,devcode ", "ROM file and chip PCI Subsystem IDs match.\n",
       "Writing Flash with file " + path + ".\n", "\nFlash Update Successful.\n",
       "Comparing entire ROM.\n",
       "Compared EEPROM with " + path + " successfully, no miscompares.\n",
       "Getting ROM version and ~CRC32.\n", "ROM BIOS version is : 03.22.00.42.02\n",
       "ROM BIOS ~CRC32  is : ", "ROM BIOS SubSystemID, SubvendorID : 0000h, 10DEh\n"}));
  EXPECT_EQ(output.find("CONFIRM"), std::string::npos);  // -f asks nothing
  // One completion beep, the last tone.
  EXPECT_EQ(TonesOf(machine, 10), 1);
  ASSERT_FALSE(machine.tones.empty());
  EXPECT_NEAR(static_cast<double>(machine.tones.back().lengthNs), 10.0 * Ms, 200'000.0);
  // The lock LEDs ran and came back to the byte saved before the erase.
  EXPECT_EQ(machine.keyboardFlags, 0x25);
  EXPECT_GT(machine.counters.keyboardFlagWrites, 1u);
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

INSTANTIATE_TEST_SUITE_P(Flash, FullFlash, ::testing::Values("39SF010", "29EE010", "W29EE512"));

// -k A and -f B: A is compared first, then B is checked, programmed and compared.
TEST_F(Flash, CompareOfOneFileThenFlashOfAnother) {
  AddAdapter();
  std::vector<std::uint8_t> current = sim::EepromContents(machine.adapters[0]);
  current.resize(65536);
  const std::string a = ImageFile(current, "a.rom");
  const std::vector<std::uint8_t> image = NewImage();
  const std::string b = ImageFile(image, "b.rom");
  EXPECT_EQ(Run({"-f", b, "-k", a}), 0) << output;
  EXPECT_TRUE(
      InOrder(output, {"Compared EEPROM with " + a + " ok, no miscompares.\n",
                       "Opened " + b + " successfully.\n", "Writing Flash with file " + b + ".\n",
                       "Compared EEPROM with " + b + " successfully, no miscompares.\n"}));
  EXPECT_TRUE(EepromHolds(image));
}

// ---- refusals before the EEPROM is written ----

TEST_F(Flash, EepromOverrideIsRefused) {
  for (const char* level : {"-o1", "-o3"}) {
    AddAdapter();
    const std::vector<std::uint8_t> before = sim::EepromContents(machine.adapters[0]);
    const std::string path = ImageFile(NewImage());
    EXPECT_EQ(Run({level, "-f", path}), 2) << level;
    EXPECT_TRUE(EndsWith(output, "Opened " + path + " successfully.\n" +
                                     "Checking for supported EEPROM...\n" +
                                     "Error: EEPROM override not allowed for write operations.\n"))
        << output;
    EXPECT_EQ(machine.counters.windowReads, 0u) << level;
    EXPECT_EQ(machine.counters.windowWrites, 0u) << level;
    EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before);
    EXPECT_TRUE(machine.tones.empty());
    machine.adapters.clear();
    machine.counters = {};
  }
}

TEST_F(Flash, FileForAnotherBoardNeverReachesTheEeprom) {
  AddAdapter(CardWithSubsystem(0x1234));
  machine.keyboardFlags = 0x25;
  const std::vector<std::uint8_t> before = sim::EepromContents(machine.adapters[0]);
  const std::string path = BareImageFile(NewImage(0x0110, 0x0000));
  EXPECT_EQ(Run({path, "-h"}), 9);
  EXPECT_TRUE(EndsWith(
      output, "The binary wasn't written for this graphics adapter. The program will abort.\n"))
      << output;
  EXPECT_EQ(output.find("CONFIRM"), std::string::npos);
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before);
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_FALSE(machine.rebooted);
  EXPECT_EQ(machine.keyboardFlags, 0x25);
}

TEST_F(Flash, MissingFile) {
  AddAdapter();
  const std::string path = TempPath("absent.rom");
  EXPECT_EQ(Run({"-f", path}), 3);
  EXPECT_EQ(output, Banner + Flicker + ChipLine + "Cannot open file: " + path + ".\n");
  EXPECT_TRUE(machine.tones.empty());
}

TEST_F(Flash, EmptyNameFromALastDashF) {
  AddAdapter();
  EXPECT_EQ(Run({"-f"}), 3);
  EXPECT_TRUE(EndsWith(output, "Cannot open file: .\n"));
}

// ---- the confirmation ----

TEST_F(Flash, ConfirmedBareFileIsFlashed) {
  AddAdapter();
  machine.lines = {"YES"};
  const std::vector<std::uint8_t> image = NewImage();
  const std::string path = BareImageFile(image);
  EXPECT_EQ(Run({path}), 0) << output;
  EXPECT_TRUE(InOrder(output, {"ROM file and chip PCI Subsystem IDs match.\n", Prompt,
                               "Writing Flash with file " + path + ".\n"}));
  EXPECT_TRUE(EepromHolds(image));
}

struct DeclineCase {
  const char* name;
  std::vector<std::string> lines;
};

class Declined : public Flash, public ::testing::WithParamInterface<DeclineCase> {};

// No erase, no LED change, no reboot, and nothing printed after the prompt.
TEST_P(Declined, EndsTheRunWithNothingDone) {
  AddAdapter();
  machine.keyboardFlags = 0x25;
  for (const std::string& line : GetParam().lines) machine.lines.push_back(line);
  const std::vector<std::uint8_t> before = sim::EepromContents(machine.adapters[0]);
  const std::string path = BareImageFile(NewImage());

  EXPECT_EQ(Run({path, "-h"}), 0);
  EXPECT_TRUE(EndsWith(output, "ROM file and chip PCI Subsystem IDs match.\n" + Prompt)) << output;
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before);
  EXPECT_FALSE(machine.rebooted);
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_EQ(machine.keyboardFlags, 0x25);
  EXPECT_EQ(machine.counters.keyboardFlagWrites, 0u);
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Flash, Declined,
    ::testing::Values(DeclineCase{"LowerCase", {"yes"}}, DeclineCase{"BlankBefore", {" YES"}},
                      DeclineCase{"BlankAfter", {"YES "}}, DeclineCase{"EmptyLine", {""}},
                      DeclineCase{"EndOfInput", {}}, DeclineCase{"MixedCase", {"Yes"}},
                      DeclineCase{"LongLineStartingWithYes", {"YES" + std::string(197, 'S')}},
                      DeclineCase{"YesAfterTheLine", {"no", "YES"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The reply buffer holds 79 characters: a longer line never counts, and its
// rest does not spill into the next answer.
TEST_F(Flash, LongReplyNeverOverrunsOrCounts) {
  std::string printed;
  CaptureConsoleOutput(&printed);
  machine.lines = {std::string(200, 'Y'), "YES", std::string(79, 'x'), "YES"};
  EXPECT_FALSE(ConfirmWrite());
  EXPECT_TRUE(ConfirmWrite());
  EXPECT_FALSE(ConfirmWrite());
  EXPECT_TRUE(ConfirmWrite());
  EXPECT_FALSE(ConfirmWrite());  // end of input
  CaptureConsoleOutput(nullptr);
  EXPECT_EQ(Occurrences(printed, Prompt), 5);
}

// ---- failures after the erase ----

TEST_F(Flash, ProgrammingFailureRestoresTheLeds) {
  AddAdapter();
  machine.keyboardFlags = 0xA3;
  machine.faults.stuckBytes = {0x20A};  // a byte of the BIOS version, which differs
  const std::string path = ImageFile(NewImage());
  EXPECT_EQ(Run({"-f", path}), 1) << output;
  EXPECT_TRUE(EndsWith(output, expected::FlashUpdateFailed)) << output;
  EXPECT_EQ(machine.keyboardFlags, 0xA3);
  EXPECT_GT(machine.counters.keyboardFlagWrites, 1u);
  ASSERT_GE(machine.tones.size(), 2u);
  EXPECT_EQ(TonesOf(machine, 10), 2);
  EXPECT_NE(output.find("Error: "), std::string::npos);
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

// The LED bracket, by when the flag byte was written: every lock LED off at
// the start (0x05 keeps two other bits), which no progress pattern equals,
// so a byte not handed back shows.
constexpr std::uint8_t NoLockLeds = 0x05;

TEST_F(Flash, LedsComeBackRightAfterProgrammingBeforeTheCompare) {
  AddAdapter();
  machine.keyboardFlags = NoLockLeds;
  const std::string path = ImageFile(NewImage());
  ASSERT_EQ(Run({"-f", path}), 0) << output;
  EXPECT_EQ(machine.keyboardFlags, NoLockLeds);
  ASSERT_GE(machine.keyboardFlagLog.size(), 2u);
  const sim::FlagWrite& restore = machine.keyboardFlagLog.back();
  EXPECT_EQ(restore.flags, NoLockLeds);
  // The compare and the report read the whole ROM after it.
  EXPECT_GE(machine.counters.windowReads - restore.windowReadsBefore, 0x10000u);
  ASSERT_FALSE(machine.tones.empty());
  EXPECT_LT(restore.timeNs, machine.tones.back().startNs);
}

TEST_F(Flash, LedsComeBackBeforeTheBeepsOfAFailedProgramming) {
  AddAdapter();
  machine.keyboardFlags = NoLockLeds;
  machine.faults.stuckBytes = {0x20A};
  const std::string path = ImageFile(NewImage());
  ASSERT_EQ(Run({"-f", path}), 1) << output;
  EXPECT_EQ(machine.keyboardFlags, NoLockLeds);
  ASSERT_GE(machine.keyboardFlagLog.size(), 2u);
  const sim::FlagWrite& restore = machine.keyboardFlagLog.back();
  EXPECT_EQ(restore.flags, NoLockLeds);
  ASSERT_GE(machine.tones.size(), 2u);
  EXPECT_LT(restore.timeNs, machine.tones[machine.tones.size() - 2].startNs);
}

// A file longer than the ROM it declares is refused before the erase, so
// nothing of it reaches the part.
TEST_F(Flash, LongerFileRefusedBeforeTheErase) {
  AddAdapter();
  const std::vector<std::uint8_t> before = sim::EepromContents(machine.adapters[0]);
  std::vector<std::uint8_t> image = NewImage();
  image.push_back(0x5A);
  const std::string path = ImageFile(image);
  EXPECT_EQ(Run({"-f", path}), 9) << output;
  EXPECT_TRUE(EndsWith(output, "ROM file and chip PCI Subsystem IDs match.\n")) << output;
  EXPECT_NE(errors.find("is 65537 bytes, but the ROM inside it is 65536 bytes"), std::string::npos)
      << errors;
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before);
}

// An image without a BMP structure programs and compares, but its version
// cannot be reported: beeps 2, exit 6, no completion beep.
TEST_F(Flash, ReportFailureAfterAGoodFlash) {
  AddAdapter();
  sim::ImageSpec fields;
  fields.bmp.reset();
  const std::vector<std::uint8_t> image = sim::BuildImage(fields);
  const std::string path = ImageFile(image);
  EXPECT_EQ(Run({"-f", path}), 6) << output;
  EXPECT_TRUE(EepromHolds(image));
  EXPECT_TRUE(InOrder(output, {"Getting ROM version and ~CRC32.\n",
                               "Error: Did not find ROM BIOS Control Block start signature.\n"}));
  EXPECT_TRUE(EndsWith(output, "Error: Did not find ROM BIOS Control Block start signature.\n"))
      << output;
  EXPECT_EQ(TonesOf(machine, 10), 2);
}

// ---- silence levels ----

TEST_F(Flash, SilenceLevelOneShowsOnlyWhatAlwaysShows) {
  AddAdapter();
  const std::string path = ImageFile(NewImage());
  EXPECT_EQ(Run({"-s1", "-f", path}), 0) << output;
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_TRUE(InOrder(output, {Banner + ChipLine, "ROM BIOS version is : ",
                               "ROM BIOS ~CRC32  is : ", "ROM BIOS SubSystemID, SubvendorID : "}));
  for (const char* progress : {"Opened ", "Writing Flash", "Comparing entire ROM",
                               "Getting ROM version", "EEPROM man.ID", "The attached monitor"}) {
    EXPECT_EQ(output.find(progress), std::string::npos) << progress;
  }
}

TEST_F(Flash, SilenceLevelFiveShowsEverythingAndBeepsNothing) {
  AddAdapter();
  const std::string path = ImageFile(NewImage());
  EXPECT_EQ(Run({"-s5", "-f", path}), 0) << output;
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_TRUE(InOrder(output, {Flicker, "Opened ", "Writing Flash", "\nFlash Update Successful.\n",
                               "Getting ROM version and ~CRC32.\n", "ROM BIOS ~CRC32  is : "}));
}

// -l keeps the lock LEDs as they are throughout.
TEST_F(Flash, NoLedsLeavesTheFlagByteAlone) {
  AddAdapter();
  machine.keyboardFlags = 0x25;
  const std::string path = ImageFile(NewImage());
  EXPECT_EQ(Run({"-l", "-f", path}), 0) << output;
  EXPECT_EQ(machine.keyboardFlags, 0x25);
  EXPECT_EQ(machine.counters.keyboardFlagWrites, 0u);
}

// ---- write protection on and off ----

TEST_F(Flash, ProtectThenUnprotectAPageWritePart) {
  AddAdapter(CardWithPart("29EE010"));
  EXPECT_EQ(Run({"-w"}), 0) << output;
  EXPECT_TRUE(sim::SdpEnabled(machine.adapters[0]));
  EXPECT_TRUE(InOrder(output, {ChipLine, "Write Protecting EEPROM.\n", "EEPROM man.ID,devcode "}));
  EXPECT_EQ(Run({"-r"}), 0) << output;
  EXPECT_FALSE(sim::SdpEnabled(machine.adapters[0]));
  EXPECT_TRUE(
      InOrder(output, {ChipLine, "Removing EEPROM Write Protect.\n", "EEPROM man.ID,devcode "}));
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

// The remove message is printed at every level, the protect message is not.
TEST_F(Flash, ProtectionMessagesUnderSilence) {
  AddAdapter(CardWithPart("29EE010"));
  EXPECT_EQ(Run({"-s1", "-w"}), 0);
  EXPECT_EQ(output, Banner + ChipLine);
  EXPECT_EQ(Run({"-s1", "-r"}), 0);
  EXPECT_EQ(output, Banner + ChipLine + "Removing EEPROM Write Protect.\n");
}

// With the override the protection operations run on the "Overridden" row.
TEST_F(Flash, ProtectionRunsWithTheOverride) {
  AddAdapter(CardWithPart("12:34"));
  EXPECT_EQ(Run({"-o1", "-r", "-w"}), 0) << output;
  EXPECT_TRUE(
      InOrder(output, {"Write Protecting EEPROM.\n", "Overriding EEPROM detection.\n",
                       "Removing EEPROM Write Protect.\n", "Overriding EEPROM detection.\n"}));
}

}  // namespace
