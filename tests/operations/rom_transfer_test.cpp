/*
 * Runs the ROM backup and the ROM compare against a simulated card and checks the file or offset
 * they produce, their exact messages, and in most tests that the ROM pins are off again
 * afterwards. OpenBench fills the card's EEPROM and comes before each operation. A backup returns
 * true only when the ROM reached the file. A compare returns true whenever it could be carried
 * out, even if the contents differ; its verdict is the offset, -1 for equal and otherwise the
 * position of the first difference.
 */
#include "operations/rom_backup.h"
#include "operations/rom_compare.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/rom_fixture.h"

namespace rom_test {
namespace {

const std::string& PinsFailed = expected::PinsNotEnabled;
const std::string& NoSignature = expected::NoRomSignature;

// L = 61h, no display configuration block: 49,664 bytes, and the part holds
// other bytes after it, so a copy of the wrong length shows.
constexpr std::uint32_t SmallRomSize = 49664;
// 61h units of 512 bytes make 97 * 512 = 49,664, while the built image is 65,536 bytes long, which
// leaves 15,872 bytes after the ROM proper.
std::vector<std::uint8_t> SmallImage() {
  sim::ImageSpec fields;
  fields.lengthUnits = 0x61;
  fields.size = 0x10000;
  return sim::BuildImage(fields);
}

// The count must not exceed the size of the vector, as the iterator would then run past its end.
std::vector<std::uint8_t> FirstBytes(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  return std::vector<std::uint8_t>(bytes.begin(),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(count));
}

// Works on its own copy, so the caller's bytes stay as they were. Flipping one bit changes the
// byte whatever its value; the position must lie inside the vector.
std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, std::size_t at) {
  bytes[at] ^= 0x01;
  return bytes;
}

// ---------------------------------------------------------------------------
// Backup.

struct BackupCase {
  const char* name;
  sim::ImageSpec image;
  // The number of bytes the backup should write, which can be less than the image put on the card.
  std::uint32_t romSize;
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

// The default size is 130,560 bytes, exactly FFh units, so every possible unit count fits inside
// the image.
sim::ImageSpec Sized(std::uint8_t units, std::uint32_t size = 0x20000 - 0x200) {
  sim::ImageSpec fields;
  fields.lengthUnits = units;
  fields.size = size;
  return fields;
}

class Backup : public RomBench, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(Backup, WritesExactlyTheRomSize) {
  const BackupCase& c = GetParam();
  std::vector<std::uint8_t> image = sim::BuildImage(c.image);
  OpenBench(image);
  MemoryFile file;

  EXPECT_TRUE(
      ReadRomToFile(run.aperture, run.feedback, Part(), file.stream, "backup.rom", checksum));
  // Comparing with a prefix of exactly the expected length catches a copy that is too short, too
  // long or altered.
  EXPECT_EQ(file.Contents(), FirstBytes(image, c.romSize));
  EXPECT_EQ(output, "ROM size = " + std::to_string(c.romSize) + " bytes.\n");
  EXPECT_FALSE(PinsOn());
}

INSTANTIATE_TEST_SUITE_P(Images, Backup,
                         ::testing::Values(BackupCase{"L61", Sized(0x61), SmallRomSize},
                                           BackupCase{
                                               "HeaderBlockTo64K",
                                               [] {
                                                 sim::ImageSpec s = Sized(0x60);
                                                 // 60h units end at 49,152, which is C000h, just
                                                 // where this block starts. The expected size is
                                                 // 65,536, so the block has to extend the ROM beyond
                                                 // its declared length.
                                                 s.headerBlock = sim::DisplayBlock{0xC000, 0x80};
                                                 return s;
                                               }(),
                                               65536},
                                           BackupCase{"Over64K", Sized(0xFF, 0x20000), 130560}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RomBench, BackupSilentAtLevelsOneToThree) {
  OpenBench(SmallImage());
  run.feedback.SilenceLevel = 2;
  MemoryFile file;
  EXPECT_TRUE(
      ReadRomToFile(run.aperture, run.feedback, Part(), file.stream, "backup.rom", checksum));
  EXPECT_EQ(output, "");
  EXPECT_EQ(file.Contents().size(), SmallRomSize);
}

class BackupFailures : public RomBench, public ::testing::WithParamInterface<RomFailure> {};

// The cases stop the backup at three successive points: switching the pins on, finding the size,
// and copying. Even in the last one, where the size line is already printed, the file must stay
// empty.
TEST_P(BackupFailures, FailWithTheirMessagesAndPinsOff) {
  const RomFailure& c = GetParam();
  OpenBench(c.rom);
  machine.faults.pinsStuckOff = c.pinsStuck;
  MemoryFile file;

  EXPECT_FALSE(ReadRomToFile(run.aperture, run.feedback, c.unknownPart ? UnknownPart() : Part(),
                             file.stream, "backup.rom", checksum));
  EXPECT_EQ(output, c.output);
  EXPECT_FALSE(PinsOn());
  EXPECT_TRUE(file.Contents().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupFailures,
    ::testing::Values(RomFailure{"PinsDoNotSwitchOn", SmallImage(), true, false, PinsFailed},
                      RomFailure{
                          "Blank", {}, false, false, NoSignature + "Error: Getting ROM size.\n"},
                      RomFailure{"ShortCopy", SmallImage(), false, true,
                                 "ROM size = 49664 bytes.\nError: did not copy entire ROM.\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// A write that cannot reach the file is never reported as a backup made:
// neither when the block write itself fails nor when it only filled the
// stream's buffer and the data fails on its way to the disk.
TEST_F(RomBench, BackupOntoAFullDiskIsAWriteError) {
  OpenBench(SmallImage());
  for (bool buffered : {false, true}) {
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    // The 256 KB buffer can hold the whole 49,664-byte ROM, so the write itself succeeds and the
    // error shows only on flushing. The buffer must outlive the stream, which is why the stream is
    // closed within the same pass of the loop.
    std::vector<char> buffer(buffered ? 256 * 1024 : 0);
    if (buffered) std::setvbuf(full, buffer.data(), _IOFBF, buffer.size());
    output.clear();

    EXPECT_FALSE(ReadRomToFile(run.aperture, run.feedback, Part(), full, "backup.rom", checksum))
        << "buffered " << buffered;
    EXPECT_EQ(output, "ROM size = 49664 bytes.\nError: file write error.\n")
        << "buffered " << buffered;
    EXPECT_FALSE(PinsOn());
    std::fclose(full);
  }
}

TEST_F(RomBench, BackupOntoAReadOnlyStreamIsAWriteError) {
  OpenBench(SmallImage());
  std::string path = TempPath("read-only.rom");
  // The file has to exist first, because opening with "rb" does not create it.
  WriteFileBytes(path, {1, 2, 3});
  std::FILE* stream = std::fopen(path.c_str(), "rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_FALSE(ReadRomToFile(run.aperture, run.feedback, Part(), stream, "backup.rom", checksum));
  std::fclose(stream);
  EXPECT_EQ(output, "ROM size = 49664 bytes.\nError: file write error.\n");
  EXPECT_FALSE(PinsOn());
}

// ---------------------------------------------------------------------------
// Compare.

struct CompareCase {
  const char* name;
  std::vector<std::uint8_t> file;
  std::int32_t offset;
  std::string message;  // after the "ROM size" line
};

// Must stay in the namespace of CompareCase, where GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

// The first difference decides the message. A 100-byte file altered at byte 5 is a miscompare at
// 5, not a short file. A file 10 bytes too long stops at offset 49,664 and is reported as 49,665
// bytes, so its altered byte at 49,669 plays no part.
std::vector<CompareCase> CompareCases() {
  const std::vector<std::uint8_t> rom = SmallImage();
  const std::vector<std::uint8_t> same = FirstBytes(rom, SmallRomSize);
  return {
      {"Equal", same, -1, ""},
      {"FirstByteDiffers", Flipped(same, 0), 0, "Error: EEPROM miscompared with file.\n"},
      {"DiffersAt10", Flipped(same, 10), 10, "Error: EEPROM miscompared with file.\n"},
      {"LastByteDiffers", Flipped(same, SmallRomSize - 1), SmallRomSize - 1,
       "Error: EEPROM miscompared with file.\n"},
      // Even a byte equal to the part's next byte is one too many.
      {"OneLonger", FirstBytes(rom, SmallRomSize + 1), SmallRomSize,
       "Error: File size [49665] > EEPROM size [49664].\n"},
      {"OneShorter", FirstBytes(rom, SmallRomSize - 1), SmallRomSize - 1,
       "Error: File size [49663] < EEPROM size [49664].\n"},
      {"Empty", {}, 0, "Error: File size [0] < EEPROM size [49664].\n"},
      {"DiffersAt5AndShort", Flipped(FirstBytes(rom, 100), 5), 5,
       "Error: EEPROM miscompared with file.\n"},
      {"DiffersAfterTheEnd", Flipped(FirstBytes(rom, SmallRomSize + 10), SmallRomSize + 5),
       SmallRomSize, "Error: File size [49665] > EEPROM size [49664].\n"},
  };
}

class Compare : public RomBench, public ::testing::WithParamInterface<CompareCase> {};

TEST_P(Compare, FindsTheFirstDifference) {
  const CompareCase& c = GetParam();
  OpenBench(SmallImage());
  // No case expects this value, so a compare that leaves the offset unset is noticed.
  std::int32_t offset = 12345;
  EXPECT_TRUE(CompareWith(c.file, offset));
  EXPECT_EQ(offset, c.offset);
  EXPECT_EQ(output, "ROM size = 49664 bytes\n" + c.message);
  EXPECT_FALSE(PinsOn());
}

INSTANTIATE_TEST_SUITE_P(Files, Compare, ::testing::ValuesIn(CompareCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RomBench, CompareWithAWholePartDump) {
  OpenBench(SmallImage());
  std::int32_t offset = 0;
  EXPECT_TRUE(CompareWith(sim::EepromContents(Card()), offset));
  EXPECT_EQ(offset, static_cast<std::int32_t>(SmallRomSize));
  // The size shown is one past the ROM, not the length of the dump, because the compare ends at
  // the first surplus byte.
  EXPECT_EQ(output, "ROM size = 49664 bytes\nError: File size [49665] > EEPROM size [49664].\n");
}

// The whole file is compared, so bytes past the first 64 KB count.
TEST_F(RomBench, CompareReadsPast64K) {
  std::vector<std::uint8_t> image = sim::BuildImage(Sized(0xFF, 130560));
  OpenBench(image);
  {
    std::int32_t offset = 0;
    EXPECT_TRUE(CompareWith(image, offset));
    EXPECT_EQ(offset, -1);
  }
  std::int32_t offset = 0;
  // An offset cut to 16 bits would come out as 34,464 instead of 100,000.
  EXPECT_TRUE(CompareWith(Flipped(image, 100000), offset));
  EXPECT_EQ(offset, 100000);
  // Output is not cleared between the two compares, so the size line appears twice; the equal one
  // adds nothing else.
  EXPECT_EQ(output,
            "ROM size = 130560 bytes\nROM size = 130560 bytes\n"
            "Error: EEPROM miscompared with file.\n");
}

// Level 3 hides the size line, but the error about the file's length is still printed.
TEST_F(RomBench, CompareSizeLineIsProgress) {
  OpenBench(SmallImage());
  run.feedback.SilenceLevel = 3;
  std::int32_t offset = 0;
  EXPECT_TRUE(CompareWith(FirstBytes(SmallImage(), SmallRomSize - 1), offset));
  EXPECT_EQ(output, "Error: File size [49663] < EEPROM size [49664].\n");
}

class CompareFailures : public RomBench, public ::testing::WithParamInterface<RomFailure> {};

TEST_P(CompareFailures, FailWithTheirMessagesAndPinsOff) {
  const RomFailure& c = GetParam();
  OpenBench(c.rom);
  machine.faults.pinsStuckOff = c.pinsStuck;
  // This is the right content for the small ROM, so a failure comes from the card or the part and
  // not from the file.
  const std::vector<std::uint8_t> file = FirstBytes(SmallImage(), SmallRomSize);

  std::int32_t offset = 0;
  // Called directly so that the case can choose an unknown part. With one, the size is still found
  // and printed, and the copy then fails with 0 bytes.
  EXPECT_FALSE(CompareRomWithFile(run.aperture, run.feedback,
                                  c.unknownPart ? UnknownPart() : Part(), file.data(),
                                  static_cast<std::uint32_t>(file.size()), offset));
  EXPECT_EQ(output, c.output);
  EXPECT_FALSE(PinsOn());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareFailures,
    ::testing::Values(
        RomFailure{"PinsDoNotSwitchOn", SmallImage(), true, false, PinsFailed},
        RomFailure{"Blank", {}, false, false, NoSignature + "Error: Could not get ROM size.\n"},
        RomFailure{"ShortCopy", SmallImage(), false, true,
                   "ROM size = 49664 bytes\nError: did not copy entire ROM.\n"
                   "       bytes copied=0, bytes from ROM[2] = 49664.\n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace rom_test
