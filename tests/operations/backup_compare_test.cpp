// The -b and -k handlers run whole against the bench.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "operations/operations_fixture.h"

namespace {

using namespace operations_test;

class BackupCompare : public ProgramRun {
 protected:
  // The EEPROM's first 64 KB: the bench's sample image, its declared size.
  std::vector<std::uint8_t> RomImage() {
    std::vector<std::uint8_t> rom = sim::EepromContents(machine.adapters[0]);
    rom.resize(65536);
    return rom;
  }
  std::string FileWith(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = TempPath(name);
    WriteBinaryFile(path, bytes);
    return path;
  }
};

// ---- backup ----

TEST_F(BackupCompare, BackupSavesTheRomSize) {
  AddAdapter();
  const std::string path = TempPath("saved.rom");
  EXPECT_EQ(Run({"-b", path}), 0);
  EXPECT_EQ(ReadBinaryFile(path), RomImage());
  EXPECT_TRUE(InOrder(output, {ChipLine, "Opened " + path + " successfully.\n",
                               "Checking for supported EEPROM...\n", PartLine,
                               "Successfully created " + path + ".\n"}));
  EXPECT_TRUE(EndsWith(output, "Successfully created " + path + ".\n"));
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

TEST_F(BackupCompare, BackupToAMissingDirectory) {
  AddAdapter();
  const std::string path = TempPath("missing/saved.rom");
  EXPECT_EQ(Run({"-b", path}), 3);
  EXPECT_EQ(output, Banner + Flicker + ChipLine + "Cannot open file: " + path + ".\n");
  EXPECT_EQ(TonesOf(machine, 10), 3);
  EXPECT_EQ(machine.counters.windowReads, 0u);
  EXPECT_EQ(machine.counters.windowWrites, 0u);
}

// An EEPROM without a valid image cannot be saved: no file is left, and a
// file that stood there keeps its bytes.
TEST_F(BackupCompare, BackupOfAnEepromWithoutAnImage) {
  AddAdapter(CardWithRom(std::vector<std::uint8_t>(512, 0x00)));
  const std::string path = TempPath("saved.rom");
  EXPECT_EQ(Run({"-b", path}), 6);
  EXPECT_TRUE(EndsWith(output, "ERROR: Reading EEPROM to file.\n")) << output;
  EXPECT_EQ(machine.tones.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(path));

  const std::vector<std::uint8_t> good = NewImage();
  WriteBinaryFile(path, good);
  EXPECT_EQ(Run({"-b", path}), 6);
  EXPECT_EQ(ReadBinaryFile(path), good);
}

// A device that takes no data: the 64 KB write fails at once.
TEST_F(BackupCompare, BackupToAFullDevice) {
  AddAdapter();
  EXPECT_EQ(Run({"-b", "/dev/full"}), 6) << output;
  EXPECT_TRUE(EndsWith(output, "Error: file write error.\nERROR: Reading EEPROM to file.\n"))
      << output;
  EXPECT_EQ(machine.tones.size(), 2u);
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

// ---- compare ----

TEST_F(BackupCompare, CompareWithAnEqualFile) {
  AddAdapter();
  const std::string path = FileWith("same.rom", RomImage());
  EXPECT_EQ(Run({"-k", path}), 0);
  EXPECT_TRUE(InOrder(output, {ChipLine, "Opened " + path + " successfully.\n",
                               "Checking for supported EEPROM...\n", PartLine,
                               "Compared EEPROM with " + path + " ok, no miscompares.\n"}));
  EXPECT_TRUE(machine.tones.empty());
}

TEST_F(BackupCompare, CompareWithAFileThatDiffersAtOffset10) {
  AddAdapter();
  std::vector<std::uint8_t> bytes = RomImage();
  bytes[10] ^= 0x01;
  const std::string path = FileWith("differs.rom", bytes);
  EXPECT_EQ(Run({"-k", path}), 8);
  EXPECT_TRUE(
      EndsWith(output, "Error: EEPROM miscompared with file.\nError: Miscompare at offset 10\n"))
      << output;
  EXPECT_EQ(TonesOf(machine, 10), 2);
}

TEST_F(BackupCompare, CompareWithAMissingFile) {
  AddAdapter();
  const std::string path = TempPath("absent.rom");
  EXPECT_EQ(Run({"-k", path}), 3);
  EXPECT_EQ(output, Banner + Flicker + ChipLine + "Cannot open file: " + path + ".\n");
  EXPECT_TRUE(machine.tones.empty());
  EXPECT_EQ(machine.counters.windowReads, 0u);
}

TEST_F(BackupCompare, CompareWithAFileForAnotherChip) {
  AddAdapter();
  const std::string path = FileWith("other.rom", NewImage(0x0100));
  EXPECT_EQ(Run({"-k", path}), 9);
  EXPECT_TRUE(EndsWith(
      output, "The binary wasn't written for this graphics chip. The program will abort.\n"))
      << output;
  EXPECT_TRUE(machine.tones.empty());
}

TEST_F(BackupCompare, CompareWithAnUnreadableImage) {
  AddAdapter(CardWithRom(std::vector<std::uint8_t>(512, 0x00)));
  const std::string path = FileWith("same.rom", NewImage());
  EXPECT_EQ(Run({"-k", path}), 6) << output;
  EXPECT_TRUE(EndsWith(output, "ERROR: Comparing EEPROM with file.\n")) << output;
  EXPECT_EQ(machine.tones.size(), 2u);
}

// Each opens, identifies and closes on its own: the backup first.
TEST_F(BackupCompare, BackupThenCompareOfTheSavedFile) {
  AddAdapter();
  const std::string path = TempPath("saved.rom");
  EXPECT_EQ(Run({"-k", path, "-b", path}), 0) << output;
  EXPECT_TRUE(InOrder(output, {"Successfully created " + path + ".\n",
                               "Compared EEPROM with " + path + " ok, no miscompares.\n"}));
  EXPECT_EQ(Occurrences(output, PartLine), 2);
}

// A '%' in a file name is printed as it is.
TEST_F(BackupCompare, PercentInAFileName) {
  AddAdapter();
  const std::string path = TempPath("100%d%s.rom");
  EXPECT_EQ(Run({"-b", path}), 0);
  EXPECT_TRUE(InOrder(
      output, {"Opened " + path + " successfully.\n", "Successfully created " + path + ".\n"}));
}

}  // namespace
