// What keeps a card and the user's files safe, run whole against the bench:
// every backup flashes back whole, an image from a pipe, the backup that
// would overwrite the image to flash, and output that fails mid-flash.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/same_file.h"
#include "operations/operations_fixture.h"

namespace {

using namespace operations_test;
using Bytes = std::vector<std::uint8_t>;

class CardSafety : public ProgramRun {
 protected:
  bool PartBegins(const Bytes& bytes) {
    const Bytes& cells = sim::EepromContents(machine.adapters[0]);
    return cells.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), cells.begin());
  }
  // A machine of its own for the next run, with a card of this part.
  void NewCard(const std::string& part, const Bytes& rom) {
    machine = sim::Machine{};
    sim::AdapterSpec fields = CardWithPart(part);
    fields.rom = rom;
    AddAdapter(fields);
  }
};

// ---- every file -b writes flashes back with -f and compares equal ----

struct WholeImageCase {
  const char* name;
  const char* part;
  std::uint8_t lengthUnits;  // of 512 bytes
};

class WholeImage : public CardSafety, public ::testing::WithParamInterface<WholeImageCase> {};

TEST_P(WholeImage, BackupFlashesBackWhole) {
  const WholeImageCase& c = GetParam();
  sim::ImageSpec fields;
  fields.lengthUnits = c.lengthUnits;
  const Bytes image = sim::BuildImage(fields);
  NewCard(c.part, image);
  const std::string backup = TempPath("backup.rom");
  ASSERT_EQ(Run({"-b", backup}), 0) << output;
  ASSERT_EQ(ReadFileBytes(backup), image);

  // Another image in a part of the same kind, then the backup flashed back.
  sim::ImageSpec other = fields;
  other.bmp->biosVersion = 0x01020304;
  NewCard(c.part, sim::BuildImage(other));
  EXPECT_EQ(Run({"-f", backup}), 0) << output << errors;
  EXPECT_TRUE(PartBegins(image));
  EXPECT_NE(output.find("successfully, no miscompares.\n"), std::string::npos) << output;
  EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Parts, WholeImage,
    ::testing::Values(WholeImageCase{"Byte64KWith32K", "39VF512", 0x40},
                      WholeImageCase{"Byte64KWith64K", "39VF512", 0x80},
                      WholeImageCase{"Page64KWith32K", "29EE512", 0x40},
                      WholeImageCase{"Page64KWith64K", "29EE512", 0x80},
                      WholeImageCase{"Byte128KWith32K", "39SF010", 0x40},
                      WholeImageCase{"Byte128KWith64K", "39SF010", 0x80},
                      WholeImageCase{"Byte128KWithTheLargest", "39SF010", 0xFF},
                      WholeImageCase{"Page128KWith32K", "29EE010", 0x40},
                      WholeImageCase{"Page128KWith64K", "29EE010", 0x80},
                      WholeImageCase{"Page128KWithTheLargest", "29EE010", 0xFF}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- a file is read once ----

// An image from a pipe cannot be read twice: the compare after the flash
// uses the bytes read for the programming.
TEST_F(CardSafety, ImageFromAPipeFlashesAndCompares) {
  AddAdapter();
  const Bytes image = NewImage();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETPIPE_SZ, 1 << 18);  // the whole image fits before anyone reads
  ASSERT_EQ(::write(ends[1], image.data(), image.size()), static_cast<ssize_t>(image.size()));
  ::close(ends[1]);

  EXPECT_EQ(Run({"-f", "/dev/fd/" + std::to_string(ends[0])}), 0) << output << errors;
  ::close(ends[0]);
  EXPECT_TRUE(PartBegins(image));
  EXPECT_NE(output.find("successfully, no miscompares.\n"), std::string::npos) << output;
}

// ---- one file, one role ----

struct SameFileCase {
  const char* name;
  void (*makeSecondName)(const std::string& image, const std::string& second);
};

class SameFile : public CardSafety, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(SameFile, BackupOntoTheImageToFlashIsRefused) {
  AddAdapter();
  const Bytes image = NewImage();
  const std::string path = TempPath("new.rom");
  const std::string second = TempPath("other-name.rom");
  WriteFileBytes(path, image);
  GetParam().makeSecondName(path, second);

  EXPECT_EQ(Run({"-f", path, "-b", second}), 2);
  EXPECT_EQ(errors, "tx_prom: the backup file " + second + " and the image to flash " + path +
                        " are the same file; the backup would overwrite the image before it is "
                        "read. Give -b another name.\n");
  EXPECT_EQ(machine.counters.configReads, 0u) << "the adapter was touched";
  EXPECT_EQ(ReadFileBytes(path), image);
}

INSTANTIATE_TEST_SUITE_P(
    Names, SameFile,
    ::testing::Values(SameFileCase{"HardLink",
                                   [](const std::string& image, const std::string& second) {
                                     std::filesystem::create_hard_link(image, second);
                                   }},
                      SameFileCase{"SymbolicLink",
                                   [](const std::string& image, const std::string& second) {
                                     std::filesystem::create_symlink(image, second);
                                   }}),
    [](const auto& test) { return std::string(test.param.name); });

// -k of the image to flash compares before the flash: one line says that
// the flash compares by itself; what runs is as without it.
TEST_F(CardSafety, ACompareOfTheImageToFlashIsSaidToComeFirst) {
  AddAdapter();
  const std::string path = TempPath("new.rom");
  WriteFileBytes(path, NewImage());
  EXPECT_EQ(Run({"-f", path, "-k", path}), 8) << output << errors;
  EXPECT_EQ(errors, "tx_prom: -k " + path +
                        " runs before the flash, so it compares the card as it is now; the flash "
                        "compares the whole ROM with " +
                        path + " by itself once it is written.\n");
  EXPECT_EQ(output.find("Writing Flash"), std::string::npos) << "the flash ran after a miscompare";
}

// A file that does not exist yet is the same when its path is.
// Names that cannot be resolved (under a link that loops) say nothing of
// being one file: the command line is not refused for it.
TEST_F(CardSafety, NamesThatCannotBeResolvedAreNotTakenForOneFile) {
  std::filesystem::create_symlink("loop", TempPath("loop"));
  EXPECT_FALSE(NameSameFile(TempPath("loop/a.rom").c_str(), TempPath("loop/b.rom").c_str()));
}

// Two files of one folder share the device, not the inode.
TEST_F(CardSafety, TwoFilesOfOneFolderAreTwoFiles) {
  AddAdapter();
  WriteFileBytes(TempPath("new.rom"), NewImage());
  WriteFileBytes(TempPath("old.rom"), NewImage());
  EXPECT_EQ(Run({"-b", TempPath("old.rom"), "-f", TempPath("new.rom")}), 0) << output << errors;
  EXPECT_TRUE(PartBegins(NewImage()));
}

TEST_F(CardSafety, NewNamesAreComparedByTheirPaths) {
  AddAdapter();
  const std::string path = TempPath("new.rom");
  EXPECT_EQ(Run({"-f", path, "-b", TempPath("x/../new.rom")}), 2);
  EXPECT_NE(errors.find("are the same file"), std::string::npos) << errors;
}

// Saving and then verifying the saved file is what -b X -k X asks for.
TEST_F(CardSafety, BackupThenCompareOfTheSameFileRuns) {
  AddAdapter();
  const std::string path = TempPath("card.rom");
  EXPECT_EQ(Run({"-b", path, "-k", path}), 0) << output << errors;
  EXPECT_NE(output.find("Compared EEPROM with " + path + " ok, no miscompares.\n"),
            std::string::npos);
}

// ---- standard output that fails ----

// From the erase command on, the card work finishes first: the part holds
// the new image whole, and then the run says what happened and ends with 10.
struct LateFailureCase {
  const char* name;
  const char* part;
  const char* failsAfter;  // the output fails just after this text
};

class OutputFailsDuringTheFlash : public CardSafety,
                                  public ::testing::WithParamInterface<LateFailureCase> {};

TEST_P(OutputFailsDuringTheFlash, FinishesTheCardWorkFirst) {
  const LateFailureCase& c = GetParam();
  const Bytes image = NewImage();
  const std::string path = TempPath("new.rom");
  WriteFileBytes(path, image);
  NewCard(c.part, sim::BuildSampleImage(0x0110, 0x10DE, 0x0000));
  ASSERT_EQ(Run({"-f", path}), 0);
  const std::size_t at = output.find(c.failsAfter);
  ASSERT_NE(at, std::string::npos) << output;

  NewCard(c.part, sim::BuildSampleImage(0x0110, 0x10DE, 0x0000));
  outputLimit = at + std::string(c.failsAfter).size();
  EXPECT_EQ(Run({"-f", path}), 10);
  EXPECT_TRUE(PartBegins(image));
  EXPECT_EQ(errors, "tx_prom: standard output could not be written (No space left on device)\n");
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

INSTANTIATE_TEST_SUITE_P(Steps, OutputFailsDuringTheFlash,
                         ::testing::Values(LateFailureCase{"DuringTheErase", "39SF010",
                                                           "erase.\n.."},
                                           LateFailureCase{"DuringByteProgramming", "39SF010",
                                                           "Writing Flash with file"},
                                           LateFailureCase{"DuringPageProgramming", "29EE010",
                                                           "during EEPROM write.\n.."}),
                         [](const auto& test) { return std::string(test.param.name); });

// Before the erase command the run stops there: the warning went out, the
// part was never written.
TEST_F(CardSafety, OutputFailingBeforeTheEraseCommandStopsTheRun) {
  const std::string path = TempPath("new.rom");
  WriteFileBytes(path, NewImage());
  const Bytes sample = sim::BuildSampleImage(0x0110, 0x10DE, 0x0000);
  NewCard("39SF010", sample);
  ASSERT_EQ(Run({"-f", path}), 0);
  const std::size_t warning = output.find("\nVGA will go *BLANK* for about 10 seconds");
  ASSERT_NE(warning, std::string::npos);

  NewCard("39SF010", sample);
  outputLimit = warning + 1;
  EXPECT_EQ(Run({"-f", path}), 10);
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), [&] {
    Bytes part(0x20000, 0xFF);
    std::copy(sample.begin(), sample.end(), part.begin());
    return part;
  }());
  EXPECT_EQ(machine.keyboardFlags, 0x20) << "the LEDs are handed back";
}

}  // namespace
