/*
 * Checks what is read out of ROM images held in memory, and the shell text shown to a user about a
 * file. The readers for the BMP signature, little-endian words, PCI IDs and the BIOS version get
 * an image with an explicit length, and bytes beyond that length must count as absent. File names
 * then go through the quoting functions and into the advice on cutting a file down to its ROM,
 * whose command shows the same quoting.
 */
#include "romimage/rom_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "romimage/bios_version.h"
#include "romimage/image_check.h"
#include "support/rom_fixture.h"
#include "text/shell_quote.h"

namespace rom_test {
namespace {

// ---------------------------------------------------------------------------
// The BMP search in memory.

struct BmpSearchCase {
  const char* name;
  std::vector<std::uint8_t> buffer;
  bool found;
  std::uint16_t offset;
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const BmpSearchCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> bytes) { return bytes; }

// Simulator filler with the four signature bytes written over it. Those that would fall past the
// end are dropped, so nothing is written out of bounds.
std::vector<std::uint8_t> WithSignatureAt(std::size_t size, std::size_t at) {
  std::vector<std::uint8_t> buffer(size);
  for (std::size_t i = 0; i < size; ++i) buffer[i] = sim::FillerByte(static_cast<std::uint32_t>(i));
  for (std::size_t i = 0; i < 4 && at + i < size; ++i) buffer[at + i] = BmpSignature[i];
  return buffer;
}

// The whole signature must lie in the first 64 KB: at FFFCh its last byte is at FFFFh and it is
// found, at FFFEh two bytes spill over and it is not, though the buffer goes on. The cases with
// broken or repeated heads catch a search that, after a mismatch, skips bytes that could begin a
// match.
const std::vector<BmpSearchCase>& BmpSearchCases() {
  static const std::vector<BmpSearchCase> cases = {
      {"Empty", {}, false, 0},
      {"ThreeBytes", Bytes({0xFF, 0x7F, 0x4E}), false, 0},
      {"ExactlyTheSignature", Bytes({0xFF, 0x7F, 0x4E, 0x56}), true, 0},
      {"TrailingPartial", Bytes({0x00, 0x11, 0xFF, 0x7F, 0x4E}), false, 0},
      {"EndsAtLastByte", WithSignatureAt(300, 296), true, 296},
      {"FirstOfTwo",
       [] {
         // One signature at 500 and an earlier one at 100: a search that kept the last match would
         // report 500.
         auto b = WithSignatureAt(600, 500);
         b[100] = 0xFF;
         b[101] = 0x7F;
         b[102] = 0x4E;
         b[103] = 0x56;
         return b;
       }(),
       true, 100},
      {"BrokenPartialThenSignature", Bytes({0xFF, 0x7F, 0xFF, 0x7F, 0x4E, 0x56}), true, 2},
      {"RepeatedHead", Bytes({0xFF, 0xFF, 0xFF, 0x7F, 0x4E, 0x56, 0x00}), true, 2},
      {"WrongLastLetter", Bytes({0xFF, 0x7F, 0x4E, 0x57, 0x00}), false, 0},
      {"LastFitWithin64K", WithSignatureAt(0x10000, 0xFFFC), true, 0xFFFC},
      {"StraddlingTheSearchLimit", WithSignatureAt(0x10100, 0xFFFE), false, 0},
      {"BeyondTheSearchLimit", WithSignatureAt(130560, 0x10000), false, 0},
  };
  return cases;
}

class BmpSearch : public ::testing::TestWithParam<BmpSearchCase> {};

TEST_P(BmpSearch, FindsTheFirstWholeSignature) {
  const BmpSearchCase& c = GetParam();
  // No case expects ABCDh, so a hit that stores no offset fails.
  std::uint16_t offset = 0xABCD;
  EXPECT_EQ(FindBmpStructure(c.buffer.data(), static_cast<std::uint32_t>(c.buffer.size()), offset),
            c.found);
  if (c.found) {
    EXPECT_EQ(offset, c.offset);
  }
}

INSTANTIATE_TEST_SUITE_P(Buffers, BmpSearch, ::testing::ValuesIn(BmpSearchCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BmpSearchRange, ReadsNothingBeyondTheLength) {
  // The signature's last byte lies just past the range it is given.
  std::vector<std::uint8_t> buffer = WithSignatureAt(64, 60);
  std::uint16_t offset = 0;
  // The signature takes bytes 60 to 63; a length of 63 leaves three of them in range.
  EXPECT_FALSE(FindBmpStructure(buffer.data(), 63, offset));
  EXPECT_TRUE(FindBmpStructure(buffer.data(), 64, offset));
  EXPECT_EQ(offset, 60);
}

// ---------------------------------------------------------------------------
// Words and PCI IDs of an image in memory.

TEST(ImageWords, LittleEndianInsideZeroBeyond) {
  // Both bytes of a word must be inside the length: offset 3 gives 56h + 9Ah * 256 = 9A56h, offset
  // 4 gives 0. Offset FFFFFFFFh catches a bounds check by addition, since offset + 2 wraps to 1 in
  // 32 bits.
  const std::vector<std::uint8_t> image = {0x34, 0x12, 0x78, 0x56, 0x9A};
  struct {
    std::uint32_t length;
    std::uint32_t offset;
    std::uint16_t word;
  } cases[] = {
      {5, 0, 0x1234}, {5, 1, 0x7812},
      {5, 3, 0x9A56}, {5, 4, 0},  // its high byte is not the image's
      {5, 5, 0},      {5, 0xFFFFFFFF, 0},
      {3, 2, 0},  // the caller's length, not the buffer's, bounds the image
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImageWord(image.data(), c.length, c.offset), c.word)
        << "length " << c.length << " offset " << c.offset;
  }
}

struct PciIdCase {
  const char* name;
  sim::ImageSpec image;
  std::uint32_t length;  // of the image handed over; 0: the built size
  std::uint16_t vendorId;
  std::uint16_t deviceId;
};

void PrintTo(const PciIdCase& c, std::ostream* os) { *os << c.name; }

// The default image has its vendor ID at 84h and its device ID at 86h. Length 85h splits the
// vendor word, 87h splits the device word and 88h just holds both. A split word reads 0 without
// spoiling the one before it.
const std::vector<PciIdCase>& PciIdCases() {
  static const std::vector<PciIdCase> cases = {
      {"Declared",
       [] {
         sim::ImageSpec s;
         s.deviceId = 0x0150;
         return s;
       }(),
       0, 0x10DE, 0x0150},
      // Nothing is checked: neither the 55h AAh signature nor "PCIR".
      {"NoSignatureChecked",
       [] {
         sim::ImageSpec s;
         s.signature0 = 0;
         s.pciSignature = false;
         s.deviceId = 0x0200;
         return s;
       }(),
       0, 0x10DE, 0x0200},
      {"PciDataAt1C0",
       [] {
         sim::ImageSpec s;
         s.pciDataOffset = 0x1C0;
         s.vendorId = 0x1234;
         s.deviceId = 0x5678;
         return s;
       }(),
       0, 0x1234, 0x5678},
      {"DeviceWordCutOff", sim::ImageSpec{}, 0x87, 0x10DE, 0},
      {"VendorWordCutOff", sim::ImageSpec{}, 0x85, 0, 0},
      {"DeviceWordJustInside", sim::ImageSpec{}, 0x88, 0x10DE, 0x0110},
  };
  return cases;
}

class PciIds : public ::testing::TestWithParam<PciIdCase> {};

TEST_P(PciIds, ReadFromThePciDataStructure) {
  const PciIdCase& c = GetParam();
  std::vector<std::uint8_t> image = sim::BuildImage(c.image);
  std::uint32_t length = c.length != 0 ? c.length : static_cast<std::uint32_t>(image.size());
  // EEEEh must not survive: an ID out of range is stored as 0, not left as it was.
  std::uint16_t vendorId = 0xEEEE;
  std::uint16_t deviceId = 0xEEEE;
  ReadImagePciIds(image.data(), length, vendorId, deviceId);
  EXPECT_EQ(vendorId, c.vendorId);
  EXPECT_EQ(deviceId, c.deviceId);
}

INSTANTIATE_TEST_SUITE_P(Images, PciIds, ::testing::ValuesIn(PciIdCases()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(PciIdsAt18h, Offset0030hReadsTheWordsAt34hAnd36h) {
  sim::ImageSpec fields;
  fields.headerBlock = sim::DisplayBlock{0x4321, 2};  // 80h at 34h, the word 4321h at 36h
  std::vector<std::uint8_t> image = sim::BuildImage(fields);
  // Patched after the build, so the pointer at 18h leads to 30h and the IDs are 4 and 6 bytes on.
  // The 9Ch put at 35h joins the 80h at 34h to make 9C80h.
  image[0x18] = 0x30;
  image[0x19] = 0x00;
  image[0x35] = 0x9C;
  std::uint16_t vendorId = 0;
  std::uint16_t deviceId = 0;
  ReadImagePciIds(image.data(), static_cast<std::uint32_t>(image.size()), vendorId, deviceId);
  EXPECT_EQ(vendorId, 0x9C80);
  EXPECT_EQ(deviceId, 0x4321);
}

TEST(PciIdsAt18h, PointerNearTheTopOf64KNeverReadsPastTheImage) {
  // P = FFFCh: vendor at 10000h, device at 10002h, both past a 64 KB image.
  std::vector<std::uint8_t> image(0x10000, 0x77);
  // The pointer is stored low byte first. If P + 4 were kept in 16 bits it would wrap to 0, and
  // the IDs would read 7777h from the start of the image.
  image[0x18] = 0xFC;
  image[0x19] = 0xFF;
  std::uint16_t vendorId = 1;
  std::uint16_t deviceId = 1;
  ReadImagePciIds(image.data(), static_cast<std::uint32_t>(image.size()), vendorId, deviceId);
  EXPECT_EQ(vendorId, 0);
  EXPECT_EQ(deviceId, 0);
}

}  // namespace
}  // namespace rom_test

namespace {

// ---- the names in the advice ----

struct QuotingCase {
  const char* name;
  const char* quoted;
};

// Single quotes cannot hold an apostrophe, so the quote is closed, an escaped apostrophe added and
// the quote opened again. Bash's $'...' form takes the names with control characters; inside it a
// backslash and an apostrophe are escaped.
const QuotingCase QuotingCases[] = {
    {"new.rom", "new.rom"},
    {"/mnt/usb/card_9-v2+x,y:z@home=1.rom", "/mnt/usb/card_9-v2+x,y:z@home=1.rom"},
    {"my card.rom", "'my card.rom'"},
    {"it's.rom", "'it'\\''s.rom'"},
    {"$HOME.rom", "'$HOME.rom'"},
    {"", "''"},
    // A control character would act on the terminal or split the line.
    {"\x1B[2Jesc.rom", "$'\\e[2Jesc.rom'"},
    {"two\nlines.rom", "$'two\\nlines.rom'"},
    {"it's\x01 a\\b.rom", "$'it\\'s\\x01 a\\\\b.rom'"},
};

TEST(ShellQuoting, QuotesOnlyWhatAShellWouldChange) {
  for (const QuotingCase& c : QuotingCases) EXPECT_EQ(ShellQuoted(c.name), c.quoted) << c.name;
}

TEST(ShellQuoting, ShowsANameInASentenceAsItIsUnlessItHoldsAControlCharacter) {
  EXPECT_EQ(ShownName("my card.rom"), "my card.rom");
  EXPECT_EQ(ShownName("it's.rom"), "it's.rom");
  EXPECT_EQ(ShownName("\x1B[2Jesc.rom"), "$'\\e[2Jesc.rom'");
  EXPECT_EQ(ShownName("a\tb\x7F.rom"), "$'a\\tb\\x7f.rom'");
}

// What a user pastes into bash is the name again.
TEST(ShellQuoting, ReadsBackAsTheSameNameInBash) {
  for (const QuotingCase& c : QuotingCases) {
    // Quoted twice, for bash and for the shell that popen starts. The first pass has already
    // escaped control characters, so the outer quotes are plain ones that a POSIX shell reads.
    const std::string typed = "printf %s " + ShellQuoted(c.name);
    std::FILE* bash = ::popen(("bash -c " + ShellQuoted(typed)).c_str(), "r");
    ASSERT_NE(bash, nullptr);
    std::string printed;
    char chunk[256];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, bash)) > 0;) {
      printed.append(chunk, got);
    }
    EXPECT_EQ(::pclose(bash), 0) << typed;
    EXPECT_EQ(printed, c.name) << typed;
  }
}

struct RomOnlyCase {
  const char* file;
  const char* command;  // the head -c command of the advice
};

// The suffix goes before the extension of the last path part. The dot in dir.d/ and the one that
// begins .hidden start no extension. A leading dash gets ./ in front, or head would take the name
// for an option.
const RomOnlyCase RomOnlyCases[] = {
    {"new.rom", "head -c 65536 new.rom > new-rom-only.rom"},
    {"/x.rom", "head -c 65536 /x.rom > /x-rom-only.rom"},
    {"dir.d/image", "head -c 65536 dir.d/image > dir.d/image-rom-only.rom"},
    {".hidden", "head -c 65536 .hidden > .hidden-rom-only.rom"},
    {"-odd.rom", "head -c 65536 ./-odd.rom > ./-odd-rom-only.rom"},
    {"my card.rom", "head -c 65536 'my card.rom' > 'my card-rom-only.rom'"},
};

TEST(RomOnlyAdvice, KeepsTheRomBesideTheFile) {
  ImageCheck padded;
  padded.problem = ImageProblem::LongerThanRom;
  padded.fileLength = 0x20000;
  padded.romSize = 0x10000;
  for (const RomOnlyCase& c : RomOnlyCases) {
    EXPECT_EQ(AdviseOnImageProblem(padded, c.file),
              std::string("To flash just the ROM, keep its first 65536 bytes: ") + c.command)
        << c.file;
  }
}

}  // namespace

namespace {

// A BMP structure whose fifth version byte would be the first byte past the
// image: it reads 0, never the byte after the buffer.
TEST(BiosVersion, AFieldJustPastTheImageReadsZero) {
  constexpr std::uint32_t Bmp = 2;
  // The buffer stops right before the fifth version byte, whose index equals the size.
  std::vector<std::uint8_t> image(Bmp + BmpFifthVersionByte, 0x00);
  image[Bmp + BmpMajorVersion] = 5;
  // Stored lowest first as 10 00 05 03 and printed highest first; the missing fifth byte follows
  // as 00.
  image[Bmp + BmpBiosVersion] = 0x10;
  image[Bmp + BmpBiosVersion + 1] = 0x00;
  image[Bmp + BmpBiosVersion + 2] = 0x05;
  image[Bmp + BmpBiosVersion + 3] = 0x03;
  EXPECT_EQ(BiosVersionText(image.data(), static_cast<std::uint32_t>(image.size()), Bmp),
            "03.05.00.10.00");
}

}  // namespace
