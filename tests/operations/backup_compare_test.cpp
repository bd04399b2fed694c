// The -b and -k handlers run whole against the bench.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/replacing_file.h"
#include "operations/operations_fixture.h"
#include "support/device_nodes.h"

namespace {

using namespace operations_test;

// Runs -b and -k on a simulated card and checks exit status, printed text, tones and the files
// left behind. RomImage() takes the expected bytes from the part's own cells, so a card has to be
// added before it is called. Plain backups and compares come first, then backups onto a name where
// a file already stands, with its bytes kept aside or a rename made to fail. The status tells the
// outcomes apart: 3 for a file that cannot be opened, 6 for a failed transfer, 7 for the close, 8
// for a miscompare, 9 for another chip's image.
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
    WriteFileBytes(path, bytes);
    return path;
  }
};

// ---- backup ----

TEST_F(BackupCompare, BackupSavesTheRomSize) {
  AddAdapter();
  const std::string path = TempPath("saved.rom");
  EXPECT_EQ(Run({"-b", path}), 0);
  EXPECT_EQ(ReadFileBytes(path), RomImage());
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
  // The text is compared whole and ends at the open failure, so the EEPROM check must not have
  // started; the zero window counters below confirm that the card's ROM was not read or written.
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

  // The second run has a file to lose: the failed backup must not truncate it or leave a partial
  // image under its name.
  const std::vector<std::uint8_t> good = NewImage();
  WriteFileBytes(path, good);
  EXPECT_EQ(Run({"-b", path}), 6);
  EXPECT_EQ(ReadFileBytes(path), good);
}

// A device that takes no data: the 64 KB write fails at once.
TEST_F(BackupCompare, BackupToAFullDevice) {
  AddAdapter();
  const std::string full = TestDeviceNode(TempPath("full"), "/dev/full");
  ASSERT_FALSE(full.empty());
  EXPECT_EQ(Run({"-b", full}), 6) << output;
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
  // Flipping the lowest bit of one byte is the smallest difference there is, and index 10 comes
  // back in the message as 10, so the offset is printed in decimal.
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
  // The file is valid and the card's image is not, so there is nothing to compare with: 6, not the
  // 8 that stands for a found difference.
  EXPECT_EQ(Run({"-k", path}), 6) << output;
  EXPECT_TRUE(EndsWith(output, "ERROR: Comparing EEPROM with file.\n")) << output;
  EXPECT_EQ(machine.tones.size(), 2u);
}

// Each opens, identifies and closes on its own: the backup first.
TEST_F(BackupCompare, BackupThenCompareOfTheSavedFile) {
  AddAdapter();
  const std::string path = TempPath("saved.rom");
  // -k stands first on the command line, yet the backup has to run first: the file does not exist
  // before it, and the compare would end with 3.
  EXPECT_EQ(Run({"-k", path, "-b", path}), 0) << output;
  EXPECT_TRUE(InOrder(output, {"Successfully created " + path + ".\n",
                               "Compared EEPROM with " + path + " ok, no miscompares.\n"}));
  EXPECT_EQ(Occurrences(output, PartLine), 2);
}

// A '%' in a file name is printed as it is.
TEST_F(BackupCompare, PercentInAFileName) {
  AddAdapter();
  // %d and %s would be expanded if the name were ever used as a format string, and the expected
  // lines would no longer match.
  const std::string path = TempPath("100%d%s.rom");
  EXPECT_EQ(Run({"-b", path}), 0);
  EXPECT_TRUE(InOrder(
      output, {"Opened " + path + " successfully.\n", "Successfully created " + path + ".\n"}));
}

// ---- a file that stood there ----

// A backup never replaces other bytes: they are renamed aside, numbered as
// cp --backup=numbered numbers them, beside the file the name leads to; the
// same bytes are left as they are.
enum class Standing { Nothing, OtherBytes, SameBytes, OtherBytesAndANumberedOne, LinkToOtherBytes };

struct StandingCase {
  const char* name;
  Standing standing;
  const char* keptIn;  // where the old bytes are afterwards; nullptr: nowhere else
};

// With card.rom.~1~ taken, the next free number is 2. For the link the kept file lies in target,
// beside card.rom, and not beside link.rom.
const StandingCase StandingCases[] = {
    {"Nothing", Standing::Nothing, nullptr},
    {"OtherBytes", Standing::OtherBytes, "card.rom.~1~"},
    {"TheSameBytes", Standing::SameBytes, nullptr},
    {"OtherBytesAndANumberedOne", Standing::OtherBytesAndANumberedOne, "card.rom.~2~"},
    {"ALinkToOtherBytes", Standing::LinkToOtherBytes, "target/card.rom.~1~"},
};

class StandingFile : public BackupCompare, public ::testing::WithParamInterface<StandingCase> {};

TEST_P(StandingFile, KeepsItsBytes) {
  const StandingCase& c = GetParam();
  AddAdapter();
  const std::vector<std::uint8_t> old(1000, 0x5A);
  std::string name = TempPath("card.rom");
  // Differs from name only in the link case, where -b is given link.rom and the bytes land in
  // target/card.rom.
  std::string file = name;  // the file the name leads to
  switch (c.standing) {
    case Standing::Nothing:
      break;
    case Standing::OtherBytes:
      WriteFileBytes(name, old);
      break;
    case Standing::SameBytes:
      WriteFileBytes(name, RomImage());
      break;
    case Standing::OtherBytesAndANumberedOne:
      WriteFileBytes(name, old);
      WriteFileBytes(TempPath("card.rom.~1~"), {1, 2, 3});
      break;
    case Standing::LinkToOtherBytes:
      std::filesystem::create_directories(TempPath("target"));
      file = TempPath("target/card.rom");
      WriteFileBytes(file, old);
      name = TempPath("link.rom");
      std::filesystem::create_symlink(file, name);
      break;
  }
  // Read after the switch has written the file and before the run. Just the SameBytes case uses
  // it; for Nothing there is no file, and last_write_time would throw.
  const auto modifiedBefore = c.standing == Standing::SameBytes
                                  ? std::filesystem::last_write_time(name)
                                  : std::filesystem::file_time_type{};
  errors.clear();
  EXPECT_EQ(Run({"-b", name}), 0) << output << errors;
  EXPECT_EQ(ReadFileBytes(file), RomImage());
  if (c.keptIn == nullptr) {
    EXPECT_EQ(errors, "");
    if (c.standing == Standing::SameBytes) {
      // Equal bytes would also pass if the file had been rewritten; the unchanged modification
      // time shows that it was not.
      EXPECT_EQ(std::filesystem::last_write_time(name), modifiedBefore) << "the file was replaced";
    }
  } else {
    EXPECT_EQ(ReadFileBytes(TempPath(c.keptIn)), old);
    // The message gives the name as typed on the command line but the kept file by its real place:
    // for the link, link.rom and target/card.rom.~1~.
    EXPECT_EQ(errors, "tx_prom: " + name + " held other bytes; they are kept in " +
                          TempPath(c.keptIn) + "\n");
  }
  if (c.standing == Standing::OtherBytesAndANumberedOne) {
    EXPECT_EQ(ReadFileBytes(TempPath("card.rom.~1~")), (std::vector<std::uint8_t>{1, 2, 3}));
  }
  if (c.standing == Standing::LinkToOtherBytes) {
    // Renaming the new file over name itself would have turned the link into a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(name));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StandingFile, ::testing::ValuesIn(StandingCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The owner's original image, saved before a flash, is still there after a
// second backup of the flashed card: -b and --dump alike.
TEST_F(BackupCompare, ASecondBackupAfterAFlashKeepsTheFirst) {
  AddAdapter();
  for (const char* option : {"-b", "--dump="}) {
    SCOPED_TRACE(option);
    const bool dump = std::string(option) == "--dump=";
    // The two options get names of their own, so for both the first kept file is ~1~.
    const std::string name = TempPath(dump ? "card.part" : "card.rom");
    const auto save = [&] { return dump ? Run({"--dump=" + name}) : Run({"-b", name}); };
    ASSERT_EQ(save(), 0) << output << errors;
    const std::vector<std::uint8_t> original = ReadFileBytes(name);
    // Cell 0x100 lies within the 64 KB of a -b file as well as in a dump of the part, so with
    // either option the second backup differs from the first.
    machine.adapters[0].eeprom.cells[0x100] ^= 0xFF;  // the card as a flash left it
    ASSERT_EQ(save(), 0) << output << errors;
    EXPECT_EQ(ReadFileBytes(name + ".~1~"), original);
    EXPECT_NE(ReadFileBytes(name), original);
    // XOR with 0xFF is its own inverse (0x12 becomes 0xED, then 0x12 again), so this restores the
    // card before the next option saves its original.
    machine.adapters[0].eeprom.cells[0x100] ^= 0xFF;
  }
}

struct RenameRefusalCase {
  const char* name;
  RenameRefusals refusals;
};

// A case sets one errno and leaves the other field zero, which lets the test add the two to get
// the code whose text it expects: EACCES + 0 or 0 + EIO.
const RenameRefusalCase RenameRefusalCases[] = {
    {"TheOldFileAside", {.aside = EACCES}},
    {"TheNewFileIntoPlace", {.intoPlace = EIO}},
};

class RenameRefused : public BackupCompare,
                      public ::testing::WithParamInterface<RenameRefusalCase> {};

// Either rename failing is the close failure of the backup, and nothing is
// lost: the old bytes are where they were.
TEST_P(RenameRefused, IsTheCloseFailureWithTheOldBytesWhereTheyWere) {
  AddAdapter();
  const std::string name = TempPath("card.rom");
  const std::vector<std::uint8_t> old(1000, 0x5A);
  WriteFileBytes(name, old);
  UseRenameRefusals(&GetParam().refusals);
  errors.clear();
  const int status = Run({"-b", name});
  // Cleared before the checks: the refusals are installed by pointer and must not reach a later
  // test.
  UseRenameRefusals(nullptr);
  EXPECT_EQ(status, 7) << output << errors;
  EXPECT_TRUE(EndsWith(output, "ERROR: Closing image file.\n")) << output;
  EXPECT_EQ(TonesOf(machine, 10), 3);
  EXPECT_EQ(ReadFileBytes(name), old);
  // No numbered file may remain even where the move aside is allowed and just the move into place
  // fails.
  EXPECT_FALSE(std::filesystem::exists(name + ".~1~"));
  EXPECT_EQ(errors, "tx_prom: cannot put the new " + name + " in place (" +
                        std::strerror(GetParam().refusals.aside + GetParam().refusals.intoPlace) +
                        "); its old bytes are kept in " + name + "\n");
}

INSTANTIATE_TEST_SUITE_P(Renames, RenameRefused, ::testing::ValuesIn(RenameRefusalCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
