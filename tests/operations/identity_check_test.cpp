/*
 * Feeds built images to the loader and the identity check, then compares the verdict and the exact
 * console text with what is expected. Check does both steps: it puts the bytes in a MemoryFile,
 * loads them into run.loadedImage and, if that worked, compares the IDs found there with the
 * adapter's. The run and the captured text last for a whole test, so a second Check meets the
 * buffer the first one filled, and its messages are added to the earlier ones unless output is
 * cleared.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "host/console_output.h"
#include "operations/image_match.h"
#include "operations/loaded_image.h"
#include "support/rom_fixture.h"

namespace rom_test {
namespace {

constexpr const char* IdsMatch = "ROM file and chip PCI Vendor, Device IDs match.\n";
constexpr const char* SubsystemMatch = "ROM file and chip PCI Subsystem IDs match.\n";
constexpr const char* ChipLine3 =
    "The binary wasn't written for this graphics chip. The program will abort.\n";
constexpr const char* AdapterLine3 =
    "The binary wasn't written for this graphics adapter. The program will abort.\n";

// The arguments are the printed ID pairs, such as "1002h,0110h". No match line comes first,
// because a vendor or device mismatch ends the check before anything has matched.
std::string ChipMismatch(const char* file, const char* chip) {
  return std::string("WARNING: ROMfile PCI Vendor, Device ID (") + file + "), doesn't match\n" +
         "            chip PCI Vendor, Device ID (" + chip + ")\n" + ChipLine3;
}

// Starts with the IDs match line, since the subsystem is judged only after vendor and device have
// agreed.
std::string SubsystemMismatch(const char* file, const char* chip) {
  return std::string(IdsMatch) + "WARNING: ROMfile PCI Subsystem ID (" + file +
         "), doesn't match\n" + "            chip PCI Subsystem ID (" + chip + ")\n" + AdapterLine3;
}

// Fields not set here keep the defaults of ImageSpec; tests that need an odd size or offset change
// the returned spec before building it.
sim::ImageSpec Declaring(std::uint16_t vendorId, std::uint16_t deviceId,
                         std::uint16_t subsystemId) {
  sim::ImageSpec fields;
  fields.vendorId = vendorId;
  fields.deviceId = deviceId;
  fields.subsystemId = subsystemId;
  return fields;
}

class IdentityCheck : public ::testing::Test {
 protected:
  // The capture holds a pointer to output, so TearDown has to end it before the fixture and its
  // string are destroyed.
  void SetUp() override { CaptureConsoleOutput(&output); }
  void TearDown() override { CaptureConsoleOutput(nullptr); }

  // The defaults describe an adapter whose subsystem is 1234h. The && matters: after a failed load
  // the ID comparison is not run, so only the loader's own message, if it has one, can appear.
  bool Check(const std::vector<std::uint8_t>& bytes, std::int16_t chipIndex = CardChipRow,
             std::uint16_t subsystemId = 0x1234, const EepromPart& part = PartRow(Part128K)) {
    MemoryFile file(bytes);
    return LoadImageForOperation(part, file.stream, run.loadedImage, "new.rom") &&
           CheckFileMatchesAdapter(run.feedback, run.loadedImage, chipIndex, subsystemId,
                                   std::nullopt);
  }

  RunState run;
  std::string output;
};

struct IdentityCase {
  const char* name;
  sim::ImageSpec image;
  std::int16_t chipIndex;
  bool matches;
  std::string output;
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class IdentityCases : public IdentityCheck, public ::testing::WithParamInterface<IdentityCase> {};

TEST_P(IdentityCases, JudgesTheFilesIds) {
  const IdentityCase& c = GetParam();
  EXPECT_EQ(Check(sim::BuildImage(c.image), c.chipIndex), c.matches);
  EXPECT_EQ(output, c.output);
}

// The last two cases use a row whose device ID is expected to be 0000h: a file with 0110h is
// refused there, and one with 0000h is accepted.
INSTANTIATE_TEST_SUITE_P(
    Files, IdentityCases,
    ::testing::Values(IdentityCase{"AllMatch", Declaring(0x10DE, 0x0110, 0x1234), CardChipRow, true,
                                   std::string(IdsMatch) + SubsystemMatch},
                      IdentityCase{"VendorDiffers", Declaring(0x1002, 0x0110, 0x1234), CardChipRow,
                                   false, ChipMismatch("1002h,0110h", "10DEh,0110h")},
                      // The subsystem ID differs too, but is never looked at.
                      IdentityCase{"DeviceDiffers", Declaring(0x10DE, 0x0150, 0x9999), CardChipRow,
                                   false, ChipMismatch("10DEh,0150h", "10DEh,0110h")},
                      IdentityCase{"SubsystemDiffers", Declaring(0x10DE, 0x0110, 0x4321),
                                   CardChipRow, false, SubsystemMismatch("4321h", "1234h")},
                      IdentityCase{"OverriddenRowNeedsItsOwnIds", Declaring(0x10DE, 0x0110, 0x1234),
                                   OverriddenChipIndex, false,
                                   ChipMismatch("10DEh,0110h", "10DEh,0000h")},
                      IdentityCase{"OverriddenRowMatched", Declaring(0x10DE, 0x0000, 0x1234),
                                   OverriddenChipIndex, true,
                                   std::string(IdsMatch) + SubsystemMatch}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IdentityCheck, UnknownPartRefusedSilentlyWithoutLoading) {
  // These IDs would match the card, so only the unknown part can cause the refusal.
  EXPECT_FALSE(Check(sim::BuildImage(Declaring(0x10DE, 0x0110, 0x1234)), CardChipRow, 0x1234,
                     UnknownPart()));
  EXPECT_EQ(output, "");
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), 0u);
}

TEST_F(IdentityCheck, EmptyFileRefusedWithTheLoadMessage) {
  EXPECT_FALSE(Check({}));
  EXPECT_EQ(output, "ERROR! Error reading file into buffer.\n");
}

TEST_F(IdentityCheck, LoadsTheFileForTheCaller) {
  std::vector<std::uint8_t> image = sim::BuildImage(Declaring(0x10DE, 0x0110, 0x1234));
  ASSERT_TRUE(Check(image));
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), image.size());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), run.loadedImage.bytes.begin()));
}

// The whole file is loaded, but it is judged by its first 64 KB: IDs that
// would lie past them read 0, as they always have.
TEST_F(IdentityCheck, JudgesTheFirst64KOfALongerFile) {
  sim::ImageSpec fields = Declaring(0x10DE, 0x0110, 0x1234);
  // FFh units of 512 bytes declare 130,560 bytes, well past the first 64 KB.
  fields.lengthUnits = 0xFF;
  const std::vector<std::uint8_t> whole = sim::BuildImage(fields);
  EXPECT_TRUE(Check(whole));
  EXPECT_EQ(run.loadedImage.LoadedImageLength(), whole.size());
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), run.loadedImage.bytes.begin()));

  fields.pciDataOffset = 0xFFFA;  // the device ID at 10000h
  // The vendor ID sits 4 bytes into the PCI data structure, at FFFEh, and still reads 10DEh; the
  // device ID at +6 is the first word outside, so it reads 0000h.
  EXPECT_FALSE(Check(sim::BuildImage(fields)));
  // Searches instead of comparing the whole text, because output still holds the match lines of
  // the first Check.
  EXPECT_NE(output.find("(10DEh,0000h), doesn't match"), std::string::npos) << output;
}

// An earlier, longer file leaves its bytes in the buffer; the next file is
// judged only by what it supplied itself.
TEST_F(IdentityCheck, LaterFileJudgedByItsOwnIds) {
  ASSERT_TRUE(Check(sim::BuildImage(Declaring(0x10DE, 0x0110, 0x1234))));
  output.clear();
  EXPECT_FALSE(Check(sim::BuildImage(Declaring(0x10DE, 0x0150, 0x1234))));
  EXPECT_EQ(output, ChipMismatch("10DEh,0150h", "10DEh,0110h"));
}

TEST_F(IdentityCheck, ShortFileNeverBorrowsTheIdsOfAnEarlierFile) {
  ASSERT_TRUE(Check(sim::BuildImage(Declaring(0x10DE, 0x0110, 0x1234))));
  output.clear();
  // 64 bytes: its word at 18h points at 80h, past its own end.
  sim::ImageSpec shortFile = Declaring(0x10DE, 0x0110, 0x1234);
  shortFile.size = 0x40;
  EXPECT_FALSE(Check(sim::BuildImage(shortFile)));
  // The earlier image has matching IDs at the place this file points to. Reading the leftovers
  // would give a match, so zeros here prove that the file's own length limits the lookup.
  EXPECT_EQ(output, ChipMismatch("0000h,0000h", "10DEh,0110h"));
}

TEST_F(IdentityCheck, ShortFileNeverBorrowsTheSubsystemOfAnEarlierFile) {
  ASSERT_TRUE(Check(sim::BuildImage(Declaring(0x10DE, 0x0110, 0x1234))));
  output.clear();
  // Its PCI data structure lies inside it, but it ends just before 57h.
  sim::ImageSpec shortFile = Declaring(0x10DE, 0x0110, 0x1234);
  shortFile.pciDataOffset = 0x20;
  // The last byte is at 56h. Vendor and device ID, at 24h to 27h, are present and match, so the
  // check gets as far as the subsystem, which reads 0000h.
  shortFile.size = 0x57;
  EXPECT_FALSE(Check(sim::BuildImage(shortFile)));
  EXPECT_EQ(output, SubsystemMismatch("0000h", "1234h"));
}

// Levels 1 to 3 drop the match lines but keep the mismatch warning; levels 4 and 5 print the match
// lines too.
TEST_F(IdentityCheck, MatchLinesAreProgress) {
  for (int level : {1, 2, 3}) {
    run.feedback.SilenceLevel = static_cast<std::uint8_t>(level);
    output.clear();
    EXPECT_TRUE(Check(sim::BuildImage(Declaring(0x10DE, 0x0110, 0x1234))));
    EXPECT_EQ(output, "") << "level " << int(level);
    output.clear();
    EXPECT_FALSE(Check(sim::BuildImage(Declaring(0x10DE, 0x0110, 0x4321))));
    // Cuts the leading match line off the expected text, leaving the warning that is still printed
    // at these levels.
    EXPECT_EQ(output, SubsystemMismatch("4321h", "1234h").substr(std::string(IdsMatch).size()))
        << "level " << int(level);
  }
  for (int level : {4, 5}) {
    run.feedback.SilenceLevel = static_cast<std::uint8_t>(level);
    output.clear();
    EXPECT_TRUE(Check(sim::BuildImage(Declaring(0x10DE, 0x0110, 0x1234))));
    EXPECT_EQ(output, std::string(IdsMatch) + SubsystemMatch) << "level " << int(level);
  }
}

}  // namespace
}  // namespace rom_test
