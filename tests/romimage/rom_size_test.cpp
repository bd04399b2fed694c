/*
 * Checks which size ValidateRomImage gives for an image in the simulated EEPROM, and what it
 * prints. Each row describes an image by a spec, which small helpers adjust and a patch may alter
 * byte by byte after it is built. The test loads the result into the bench, turns the PROM pins
 * on, validates, and turns them off again. A separate test does the same with an empty socket.
 */
#include "operations/rom_copy.h"
#include "romimage/rom_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/rom_fixture.h"

namespace rom_test {
namespace {

// These texts are compared with the whole output, so wording, line end and the number of times a
// message is printed all count.
constexpr const char* NoSignature =
    "Error: No ROM signature found (ROM is probably blank or nonfunctional).\n";
constexpr const char* NoPciSignature = "Error: PCI signature not found.\n";
constexpr const char* ZeroSize = "Error: PCI signature found, but ROM size is zero.\n";
constexpr const char* NoBmp = "Warning: Did not find EEPROM BMP structure.\n";

// ---------------------------------------------------------------------------
// The ROM size rule, on the image in the EEPROM.

struct SizeCase {
  const char* name;
  sim::ImageSpec image;
  std::uint32_t romSize;  // 0: the image is refused
  const char* message;
  // Changes the built bytes before they go into the EEPROM, for states such as a single wrong
  // letter in PCIR. Left null, the image is used as built.
  std::function<void(std::vector<std::uint8_t>&)> patch = nullptr;
  const char* eeprom = Part128K;
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The length counts units of 512 bytes: 61h gives C200h, which is 49664. A size is passed where
// the image must reach past that length, for instance to hold a display block.
sim::ImageSpec Units(std::uint8_t lengthUnits, std::uint32_t size = 0) {
  sim::ImageSpec fields;
  fields.lengthUnits = lengthUnits;
  fields.size = size;
  return fields;
}

// The helpers take the spec by value and return the changed copy, so they can be nested. A display
// block counts units of 128 bytes: C010h with 1 unit ends at C090h.
sim::ImageSpec WithHeaderBlock(sim::ImageSpec fields, std::uint16_t offset, std::uint8_t units) {
  fields.headerBlock = sim::DisplayBlock{offset, units};
  return fields;
}

// The default offset matters to BmpWithoutItsFFhIsNone, whose patch clears the byte at 200h.
sim::ImageSpec WithBmp(sim::ImageSpec fields, std::uint8_t major, std::uint8_t minor,
                       std::optional<sim::DisplayBlock> block, std::uint32_t offset = 0x200) {
  sim::BmpSpec bmp;
  bmp.offset = offset;
  bmp.major = major;
  bmp.minor = minor;
  bmp.displayBlock = block;
  fields.bmp = bmp;
  return fields;
}

// Needed because a default spec has a BMP: L61NotRounded, which sets none itself, expects no
// warning.
sim::ImageSpec WithoutBmp(sim::ImageSpec fields) {
  fields.bmp.reset();
  return fields;
}

sim::ImageSpec WithCodeType(sim::ImageSpec fields, std::uint8_t codeType) {
  fields.codeType = codeType;
  return fields;
}

sim::ImageSpec WithSignature(std::uint8_t first, std::uint8_t second) {
  sim::ImageSpec fields;
  fields.signature0 = first;
  fields.signature1 = second;
  return fields;
}

// A display block matters only if it ends past the length; the end is then rounded up to 1024
// bytes. So C090h becomes C400h, while a block ending exactly at C200h leaves that size unrounded.
// If two blocks reach past, the further end counts. The header block needs bit 7 of its flags, and
// the BMP block needs major version 5 with a minor of 11h or 20h in these rows, not 10h. Code type
// 3 takes the plain length and gives no BMP warning.
const std::vector<SizeCase>& SizeCases() {
  static const std::vector<SizeCase> cases = {
      {"L61NotRounded", Units(0x61), 49664, ""},
      {"HighLengthByteIgnored",
       [] {
         // The length word is 0140h, but only its low byte counts: 40h units make 8000h.
         sim::ImageSpec s = Units(0x40);
         s.lengthHigh = 0x01;
         return s;
       }(),
       0x8000, ""},
      {"HeaderBlockReaches64K", WithHeaderBlock(Units(0x60, 0x10000), 0xC000, 0x80), 65536, ""},
      {"HeaderBlockRoundedToC400", WithHeaderBlock(Units(0x60, 0xC100), 0xC010, 1), 0xC400, ""},
      {"HeaderBlockInsideChangesNothing", WithHeaderBlock(Units(0x60), 0x8000, 0x10), 0xC000, ""},
      {"HeaderBlockEndingAtSizeNotRounded", WithHeaderBlock(Units(0x61), 0xC100, 2), 49664, ""},
      {"HeaderBlockIgnoredWithoutFlag", WithHeaderBlock(Units(0x60, 0xC100), 0xC010, 1), 0xC000, "",
       [](std::vector<std::uint8_t>& image) { image[DisplayBlockFlagsOffset] = 0x7F; }},
      {"HeaderFlagWithNullPointer", Units(0x61), 49664, "",
       [](std::vector<std::uint8_t>& image) { image[DisplayBlockFlagsOffset] = 0x80; }},
      {"Bmp0511Contributes", WithBmp(Units(0x60, 0xC100), 5, 0x11, sim::DisplayBlock{0xC010, 1}),
       0xC400, ""},
      {"Bmp0520Contributes", WithBmp(Units(0x60, 0xC100), 5, 0x20, sim::DisplayBlock{0xC010, 1}),
       0xC400, ""},
      {"Bmp0510DoesNot", WithBmp(Units(0x60, 0xC100), 5, 0x10, sim::DisplayBlock{0xC010, 1}),
       0xC000, ""},
      {"Bmp0600DoesNot", WithBmp(Units(0x60, 0xC100), 6, 0x00, sim::DisplayBlock{0xC010, 1}),
       0xC000, ""},
      {"Bmp0420DoesNot", WithBmp(Units(0x60, 0xC100), 4, 0x20, sim::DisplayBlock{0xC010, 1}),
       0xC000, ""},
      {"BmpBlockInsideNotRounded", WithBmp(Units(0x61), 5, 0x11, sim::DisplayBlock{0x8000, 2}),
       49664, ""},
      {"BothExceedBmpLarger",
       WithBmp(WithHeaderBlock(Units(0x60, 0xD100), 0xC000, 0x10), 5, 0x11,
               sim::DisplayBlock{0xD000, 1}),
       0xD400, ""},
      {"BothExceedHeaderLarger",
       WithBmp(WithHeaderBlock(Units(0x60, 0xD100), 0xD000, 1), 5, 0x11,
               sim::DisplayBlock{0xC000, 0x10}),
       0xD400, ""},
      {"OnlyBmpExceeds",
       WithBmp(WithHeaderBlock(Units(0x60, 0xC900), 0x4000, 1), 5, 0x11,
               sim::DisplayBlock{0xC800, 1}),
       0xCC00, ""},
      {"CodeType3IgnoresBlocksAndBmp",
       WithCodeType(WithBmp(WithHeaderBlock(Units(0x60, 0xD100), 0xC000, 0x10), 5, 0x11,
                            sim::DisplayBlock{0xD000, 1}),
                    3),
       0xC000, ""},
      {"CodeType3WithoutBmpNoWarning", WithCodeType(WithoutBmp(Units(0x61)), 3), 49664, ""},
      {"NoBmpWarnsAndUsesHeaderBlock", WithoutBmp(WithHeaderBlock(Units(0x60, 0xC100), 0xC010, 1)),
       0xC400, NoBmp},
      {"NoBmpWarnsOnce", WithoutBmp(Units(0x61)), 49664, NoBmp},
      // 7F 4E 56 without the FFh before it is no BMP signature: its block
      // does not grow the ROM.
      {"BmpWithoutItsFFhIsNone",
       WithBmp(Units(0x60, 0xC100), 5, 0x11, sim::DisplayBlock{0xC010, 1}), 0xC000, NoBmp,
       [](std::vector<std::uint8_t>& image) { image[0x200] = 0x00; }},
      {"Blank", WithSignature(0xFF, 0xFF), 0, NoSignature},
      {"Swapped", WithSignature(0xAA, 0x55), 0, NoSignature},
      {"SecondByteWrong", WithSignature(0x55, 0x55), 0, NoSignature},
      {"NoPcir",
       [] {
         sim::ImageSpec s;
         s.pciSignature = false;
         return s;
       }(),
       0, NoPciSignature},
      {"PcirLastLetterWrong", sim::ImageSpec{}, 0, NoPciSignature,
       [](std::vector<std::uint8_t>& image) { image[0x80 + 3] = 'X'; }},
      {"PciDataElsewhere",
       [] {
         // The length is read from the moved PCI data: 30h units make 6000h.
         sim::ImageSpec s = Units(0x30);
         s.pciDataOffset = 0x1C0;
         return s;
       }(),
       0x6000, ""},
      {"Length0100IsZero",
       [] {
         // The low byte alone is 0, so 100h units count as no size at all.
         sim::ImageSpec s = Units(0x00, 0x10000);
         s.lengthHigh = 0x01;
         return s;
       }(),
       0, ZeroSize},
      {"LargestSize", Units(0xFF), 130560, ""},
      {"BmpBeyond64KNotSearched", WithBmp(Units(0xFF), 5, 0x11, std::nullopt, 0x10100), 130560,
       NoBmp},
      {"BmpEndingAtFFFFFound", WithBmp(Units(0xFF), 5, 0x11, std::nullopt, 0xFFFC), 130560, ""},
      {"BmpStraddlingFFFFNotFound", WithBmp(Units(0xFF), 5, 0x11, std::nullopt, 0xFFFD), 130560,
       NoBmp},
      {"On64KPart", WithHeaderBlock(Units(0x60, 0x10000), 0xC000, 0x80), 65536, "", nullptr,
       Part64K},
  };
  return cases;
}

// RomBench is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RomSizeRule : public RomBench, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RomSizeRule, SizeAndMessages) {
  const SizeCase& c = GetParam();
  std::vector<std::uint8_t> image = sim::BuildImage(c.image);
  // The patch has to come before OpenBench, which is handed the finished bytes.
  if (c.patch) c.patch(image);
  OpenBench(image, c.eeprom);

  ASSERT_TRUE(run.aperture.EnablePromPins());
  // No row expects 12345, so a refusal must set the size to 0 itself.
  std::uint32_t romSize = 12345;
  bool valid = ValidateRomImage(run.aperture, romSize);
  // Must stand before DisablePromPins, or it could not tell whether the validation had switched
  // the pins off.
  EXPECT_TRUE(PinsOn()) << "the caller owns the pins";
  run.aperture.DisablePromPins();

  EXPECT_EQ(valid, c.romSize != 0);
  EXPECT_EQ(romSize, c.romSize);
  EXPECT_EQ(output, c.message);
}

INSTANTIATE_TEST_SUITE_P(Images, RomSizeRule, ::testing::ValuesIn(SizeCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(RomBench, EmptySocketHasNoSignature) {
  sim::AdapterSpec fields;
  // The adapter is added and opened by hand here, since there is no image to give to OpenBench.
  fields.eeprom = "none";
  AddAdapter(fields);
  std::uint16_t subsystemId = 0;
  ASSERT_TRUE(OpenAdapter(run.aperture, CardLocation, CardChipRow, true, subsystemId));
  // Cleared after opening, so the comparison at the end covers only what is printed from here on.
  output.clear();
  CaptureConsoleOutput(&output);

  ASSERT_TRUE(run.aperture.EnablePromPins());
  // Starts at 1 so that the 0 checked below must have been written by the refusal.
  std::uint32_t romSize = 1;
  EXPECT_FALSE(ValidateRomImage(run.aperture, romSize));
  run.aperture.DisablePromPins();
  EXPECT_EQ(romSize, 0u);
  EXPECT_EQ(output, NoSignature);
}

}  // namespace
}  // namespace rom_test
