/*
 * Puts built images on a simulated card and checks what ReportRomVersionAndCrc prints about them:
 * the ROM size, the BIOS version, a CRC and the subsystem IDs, in that order. Each test builds an
 * image, opens the bench with it, runs the report and compares the captured text, with the
 * expected CRC worked out here from the same image bytes. The ROM size the image declares bounds
 * the whole report, so several tests place bytes beyond it and check that they leave no trace.
 * Success and failure alike must leave the ROM pins off.
 */
#include "operations/rom_report.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/rom_fixture.h"

namespace rom_test {
namespace {

const std::string& NoSignature = expected::NoRomSignature;

// Takes the CRC of the first count bytes, so count has to be the declared ROM size and not the
// length of the vector when the image is longer. The line needs 33 bytes with its terminator,
// which fits the buffer.
std::string CrcLine(const std::vector<std::uint8_t>& bytes, std::size_t count) {
  char line[64];
  std::snprintf(line, sizeof line, "ROM BIOS ~CRC32  is : %08Xh\n", Crc32(bytes, count));
  return line;
}

// Gives the report recognisable values: 03050010h is stored low byte first but printed high byte
// first, as 03.05.00.10. The fifth byte is kept apart from that word and follows as a fifth group
// for the major versions that show it.
sim::ImageSpec WithVersion(std::uint8_t major, std::uint8_t fifth) {
  sim::ImageSpec fields;
  fields.lengthUnits = 0x20;  // 16 KB
  fields.bmp->major = major;
  fields.bmp->minor = 0;
  fields.bmp->biosVersion = 0x03050010;  // bytes 10h 00h 05h 03h at S+0Ah
  fields.bmp->fifthVersionByte = fifth;
  fields.subsystemVendorId = 0x1234;
  fields.subsystemId = 0x5678;
  return fields;
}

struct VersionCase {
  const char* name;
  sim::ImageSpec image;
  const char* versionLine;
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class ReportVersions : public RomBench, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ReportVersions, PrintsVersionCrcAndSubsystem) {
  const VersionCase& c = GetParam();
  std::vector<std::uint8_t> image = sim::BuildImage(c.image);
  OpenBench(image);

  EXPECT_TRUE(ReportRomVersionAndCrc(run.aperture, run.feedback, Part()));
  EXPECT_EQ(output, "EEPROM size = 16384 bytes\n" + std::string(c.versionLine) +
                        CrcLine(image, 16384) +
                        "ROM BIOS SubSystemID, SubvendorID : 5678h, 1234h\n");
  EXPECT_FALSE(PinsOn());
}

// Major 0 has no version to show, 4 shows four bytes, and 5 and 6 add the fifth. Major4 is given
// 02h as its fifth byte to show that it is left out, and Major5FifthZero shows that a zero is
// still printed, as .00.
INSTANTIATE_TEST_SUITE_P(
    Bmp, ReportVersions,
    ::testing::Values(
        VersionCase{"Major0", WithVersion(0, 0x02),
                    "ROM BIOS version is unavailable for Control Block version 0\n"},
        VersionCase{"Major4", WithVersion(4, 0x02), "ROM BIOS version is : 03.05.00.10\n"},
        VersionCase{"Major5", WithVersion(5, 0x02), "ROM BIOS version is : 03.05.00.10.02\n"},
        VersionCase{"Major5FifthZero", WithVersion(5, 0x00),
                    "ROM BIOS version is : 03.05.00.10.00\n"},
        VersionCase{"Major6", WithVersion(6, 0xAB), "ROM BIOS version is : 03.05.00.10.AB\n"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RomBench, ReportCrcIgnoresBytesBeyondTheRomSize) {
  std::vector<std::uint8_t> image = sim::BuildImage(WithVersion(5, 2));
  std::string crcLines[2];
  for (int variant = 0; variant < 2; ++variant) {
    std::vector<std::uint8_t> rom = image;
    // Doubles the 16 KB image to 32 KB, so the two parts differ in nothing but the bytes after the
    // declared size.
    rom.resize(0x8000, variant == 0 ? 0x00 : 0xC3);
    machine = sim::Machine{};
    OpenBench(rom);
    ASSERT_TRUE(ReportRomVersionAndCrc(run.aperture, run.feedback, Part()));
    std::size_t at = output.find("ROM BIOS ~CRC32");
    ASSERT_NE(at, std::string::npos);
    // The + 1 keeps the newline, because CrcLine ends with one too.
    crcLines[variant] = output.substr(at, output.find('\n', at) - at + 1);
  }
  EXPECT_EQ(crcLines[0], CrcLine(image, 16384));
  EXPECT_EQ(crcLines[1], crcLines[0]);
}

// A ROM size past 64 KB gets a buffer of its own size: all of it is copied
// and the CRC covers all of it.
TEST_F(RomBench, ReportCoversAnImageOver64K) {
  sim::ImageSpec fields = WithVersion(5, 2);
  // 255 units of 512 bytes are 130,560 bytes, nearly twice 64 KB.
  fields.lengthUnits = 0xFF;
  std::vector<std::uint8_t> image = sim::BuildImage(fields);
  OpenBench(image);

  EXPECT_TRUE(ReportRomVersionAndCrc(run.aperture, run.feedback, Part()));
  EXPECT_EQ(output, "EEPROM size = 130560 bytes\nROM BIOS version is : 03.05.00.10.02\n" +
                        CrcLine(image, 130560) +
                        "ROM BIOS SubSystemID, SubvendorID : 5678h, 1234h\n");
}

// A structure that starts inside the ROM size but whose fields lie past it
// shows nothing of the bytes beyond the image.
TEST_F(RomBench, ReportFieldsPastTheRomSizeReadZero) {
  sim::ImageSpec fields = WithVersion(5, 0x02);
  // One unit declares 512 bytes, while the image built is 1,024 bytes long, so real data follows
  // the declared end.
  fields.lengthUnits = 1;
  fields.size = 0x400;
  // The four version bytes at 1FAh to 1FDh are still inside and print normally. The fifth is 02h
  // on the part, so the expected .00 proves that it was not read from there.
  fields.bmp->offset = 0x1F0;  // fifth byte at 22Eh, past the 512 bytes
  std::vector<std::uint8_t> image = sim::BuildImage(fields);
  OpenBench(image);

  EXPECT_TRUE(ReportRomVersionAndCrc(run.aperture, run.feedback, Part()));
  EXPECT_EQ(output, "EEPROM size = 512 bytes\nROM BIOS version is : 03.05.00.10.00\n" +
                        CrcLine(image, 512) + "ROM BIOS SubSystemID, SubvendorID : 5678h, 1234h\n");
}

// Levels 1 to 3 drop the size line. The version, CRC and subsystem lines are the result that was
// asked for and appear at each level from 0 to 5.
TEST_F(RomBench, ReportSizeLineIsTheOnlyProgress) {
  std::vector<std::uint8_t> image = sim::BuildImage(WithVersion(4, 0));
  OpenBench(image);
  const std::string lines = "ROM BIOS version is : 03.05.00.10\n" + CrcLine(image, 16384) +
                            "ROM BIOS SubSystemID, SubvendorID : 5678h, 1234h\n";
  for (std::uint8_t level = 0; level <= 5; ++level) {
    run.feedback.SilenceLevel = level;
    output.clear();
    EXPECT_TRUE(ReportRomVersionAndCrc(run.aperture, run.feedback, Part()));
    bool quiet = level >= 1 && level <= 3;
    EXPECT_EQ(output, (quiet ? "" : "EEPROM size = 16384 bytes\n") + lines)
        << "level " << int(level);
  }
}

// The declared length is kept, so sizing still succeeds and the report gets as far as needing the
// structure for the version.
std::vector<std::uint8_t> WithoutBmp() {
  sim::ImageSpec fields;
  fields.lengthUnits = 0x20;
  fields.bmp.reset();
  return sim::BuildImage(fields);
}

class ReportFailures : public RomBench, public ::testing::WithParamInterface<RomFailure> {};

// The exact text also shows how far the report got: each message listed for a case belongs to a
// step that was reached, and nothing may be printed after the error that ends it.
TEST_P(ReportFailures, FailWithTheirMessagesAndPinsOff) {
  const RomFailure& c = GetParam();
  OpenBench(c.rom);
  machine.faults.pinsStuckOff = c.pinsStuck;

  EXPECT_FALSE(
      ReportRomVersionAndCrc(run.aperture, run.feedback, c.unknownPart ? UnknownPart() : Part()));
  EXPECT_EQ(output, c.output);
  EXPECT_FALSE(PinsOn());
}

// With the pins stuck, their message is the whole output, so no sizing is tried. ShortCopy passes
// an unknown part: the size is still found from the image, and the copy is what fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportFailures,
    ::testing::Values(RomFailure{"PinsDoNotSwitchOn", sim::BuildImage(WithVersion(5, 2)), true,
                                 false, expected::PinsNotEnabled},
                      RomFailure{
                          "Blank", {}, false, false, NoSignature + "Error: Getting EEPROM size.\n"},
                      RomFailure{"ShortCopy", sim::BuildImage(WithVersion(5, 2)), false, true,
                                 "EEPROM size = 16384 bytes\n"
                                 "Error: did not copy entire EEPROM into buffer.\n"},
                      // Missing for sizing is a warning; missing for the report, an error.
                      RomFailure{"NoBmp", WithoutBmp(), false, false,
                                 "Warning: Did not find EEPROM BMP structure.\n"
                                 "EEPROM size = 16384 bytes\n"
                                 "Error: Did not find ROM BIOS Control Block start signature.\n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace rom_test
