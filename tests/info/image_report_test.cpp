// tx_prom-info's report of one image: its facts by the flash's own rules,
// the chip it names, and every reason a flash would refuse it.
#include "info/image_report.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sim/image_builder.h"
#include "support/program_run.h"

#include "support/option_roms.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The baseline image: 65536 bytes for a GeForce2 MX (10DEh, 0110h) with a checksum of 00h. Other
// cases start from it and spoil one thing, so a change to the builder's defaults shows up in many
// expectations here.
Bytes Sample() { return sim::BuildImage(sim::ImageSpec{}); }

// Changes the chip IDs alone; the size stays that of the baseline, so a refusal comes from the
// IDs.
Bytes WithIds(std::uint16_t vendorId, std::uint16_t deviceId) {
  sim::ImageSpec fields;
  fields.vendorId = vendorId;
  fields.deviceId = deviceId;
  return sim::BuildImage(fields);
}

// Cuts the bytes off at the size or pads them up to it. The filler is neither 00h nor FFh, so a
// sum or CRC that wrongly ran into the padding would change.
Bytes Resized(Bytes bytes, std::size_t size) {
  bytes.resize(size, 0x5A);
  return bytes;
}

// One image and what the report must say of it when no card is given. The number of problems must
// match in full, so an extra reason fails the case as well as a missing one.
struct ImageCase {
  const char* name;
  Bytes bytes;
  bool flashable;
  std::size_t problems;
  std::uint32_t romSize;     // 0: none
  const char* chip;          // nullptr: none known
  bool crc;                  // a ~CRC32 to show
  const char* firstProblem;  // the start of the first reason, if any
};

// GoogleTest finds this by argument-dependent lookup and names a failing case with it. Without it
// the parameter would be printed as a dump of the struct's raw bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class Images : public ::testing::TestWithParam<ImageCase> {};

// The null last argument means that no card is named, so the image is judged by its own contents
// alone.
TEST_P(Images, AreJudgedAsTheFlashWould) {
  const ImageCase& c = GetParam();
  const ImageReport report = InspectImage("new.rom", c.bytes, false, nullptr);
  EXPECT_EQ(report.Flashable(), c.flashable);
  ASSERT_EQ(report.problems.size(), c.problems);
  // A search backwards from position 0 can match only at the start, so this is a prefix test. The
  // ASSERT on the count above ensures that the first element exists when it is read.
  if (c.problems != 0) {
    EXPECT_EQ(report.problems[0].rfind(c.firstProblem, 0), 0u) << report.problems[0];
  }
  EXPECT_EQ(report.facts.romSize, c.romSize);
  // A missing chip becomes the text "none" on both sides, so neither a null chip nor a null name
  // is ever read as a string.
  EXPECT_EQ(report.chip == nullptr ? std::string("none") : report.chip->name,
            c.chip == nullptr ? "none" : c.chip);
  EXPECT_EQ(report.facts.crc32.has_value(), c.crc);
}

// The two wrong sizes differ in their CRC: 66048 bytes still hold the whole 65536-byte ROM, so it
// has one, while 40000 bytes do not. A listed but unsupported chip is named in the report and
// refused all the same.
INSTANTIATE_TEST_SUITE_P(
    Info, Images,
    ::testing::Values(
        ImageCase{"Sample", Sample(), true, 0, 65536, "GeForce2 MX", true, ""},
        ImageCase{"CutShort", Resized(Sample(), 40000), false, 1, 65536, "GeForce2 MX", false,
                  "new.rom is 40000 bytes, but the ROM inside it declares 65536 bytes"},
        ImageCase{"StrayBytesAfter", Resized(Sample(), 66048), false, 1, 65536, "GeForce2 MX", true,
                  "new.rom is 66048 bytes, but the ROM inside it is 65536 bytes"},
        ImageCase{"Text", Bytes{'h', 'e', 'l', 'l', 'o'}, false, 1, 0, nullptr, false,
                  "new.rom does not begin with the ROM signature"},
        ImageCase{"Empty", Bytes{}, false, 1, 0, nullptr, false, "new.rom is empty"},
        ImageCase{"UnknownChip", WithIds(0x1234, 0x1111), false, 1, 65536, nullptr, true,
                  "vendor 1234h, device 1111h is no chip that tx_prom knows"},
        // Listed, but no adapter of it is ever opened.
        ImageCase{"UnsupportedChip", WithIds(0x10DE, 0x002A), false, 1, 65536, "TNT2(Unk)", true,
                  "the TNT2(Unk) (vendor 10DEh, device 002Ah) is a chip that tx_prom does not"},
        // The rows without IDs stand for no chip, nor does "Overridden".
        ImageCase{"ZeroIds", WithIds(0x0000, 0x0000), false, 1, 65536, nullptr, true,
                  "vendor 0000h, device 0000h is no chip"},
        ImageCase{"OverriddenRowIds", WithIds(0x10DE, 0x0000), false, 1, 65536, nullptr, true,
                  "vendor 10DEh, device 0000h is no chip"}),
    [](const auto& test) { return std::string(test.param.name); });

// Follows one large image from a good checksum to a bad one. Size and sum are separate matters:
// the size sets the smallest part, the sum decides whether the flash goes ahead without asking.
TEST(ImageFacts, ChecksumOverTheHeaderLengthAndTheSmallestPart) {
  sim::ImageSpec fields;
  fields.lengthUnits = 0xFF;  // 130,560 bytes: only a 128 KB part holds it
  Bytes image = sim::BuildImage(fields);
  ImageReport report = InspectImage("big.rom", image, false, nullptr);
  ASSERT_TRUE(report.facts.checksum.has_value());
  EXPECT_EQ(report.facts.checksum->length, 0xFFu * 512);
  EXPECT_TRUE(report.facts.checksum->Starts());
  // 130560 bytes are more than the 65536 of a 64 KB part, so the next size up is needed even
  // though 512 bytes of it stay unused.
  EXPECT_EQ(report.facts.minPartKb, 128u);
  EXPECT_TRUE(report.Flashable());

  // The flash asks for a typed YES before such an image, and writes it then.
  image[0x100] = static_cast<std::uint8_t>(image[0x100] + 0x06);
  // The good image summed to 00h modulo 256, so raising one byte by 6 makes the sum 06h. The
  // report is taken anew because the earlier one describes the unchanged bytes.
  report = InspectImage("big.rom", image, false, nullptr);
  EXPECT_TRUE(report.Flashable());
  EXPECT_NE(
      ReportText(report).find("  verdict: tx_prom would ask for a typed YES before it flashes "
                              "it onto a card of its chip:\n"),
      std::string::npos)
      << ReportText(report);
  EXPECT_NE(ReportText(report).find("  checksum: 06h over 130560 bytes (byte 02h x 512); not 00h, "
                                    "so a system BIOS would not start the card\n"),
            std::string::npos)
      << ReportText(report);
  // A wrong sum alone is kept out of the problems, since one entry there makes the image
  // unflashable. Its reason goes into askForYes instead.
  EXPECT_TRUE(report.problems.empty());
  EXPECT_EQ(
      report.askForYes,
      "the 8-bit checksum of big.rom over its first 130560 bytes (byte 02h x 512) is 06h, not "
      "00h, so a system BIOS would not start the card");
  // At 65536 bytes the baseline fills a 64 KB part to its last byte, the upper edge of the smaller
  // size.
  EXPECT_EQ(InspectImage("s.rom", Sample(), false, nullptr).facts.minPartKb, 64u);
}

// A file cut short has no sum over bytes it does not have.
TEST(ImageJson, ChecksumOkIsFalseForAWrongSum) {
  Bytes image = Sample();
  EXPECT_EQ(ReportJson(InspectImage("x.rom", image, false, nullptr))["checksum_ok"], true);
  // Adding 1 to one byte turns the sum from 00h to 01h. The cast keeps the byte in range if it was
  // FFh, and the sum still moves by one modulo 256.
  image[0x8000] = static_cast<std::uint8_t>(image[0x8000] + 1);
  EXPECT_EQ(ReportJson(InspectImage("x.rom", image, false, nullptr))["checksum_ok"], false);
}

TEST(ImageFacts, ACutShortFileHasNoChecksum) {
  // 61440 bytes are 4096 short of the 65536 that byte 02h declares, so the report must give the
  // reason for the missing sum rather than a sum over what is there.
  const std::string text =
      ReportText(InspectImage("x.rom", Resized(Sample(), 61440), false, nullptr));
  EXPECT_NE(text.find("  checksum: none (the file ends before the 65536 bytes byte 02h "
                      "declares)\n"),
            std::string::npos)
      << text;
}

// ---- --card: the identity check as the flash decides it ----

struct CardCase {
  const char* name;
  const char* card;
  bool flashable;
  // Compared whole with the first problem, and only for a card that is refused; the matching cases
  // leave it empty.
  const char* problem;
};

class AgainstCard : public ::testing::TestWithParam<CardCase> {};

// The image's subsystem is fixed at 1234h and its other IDs stay at the baseline, so each case
// varies only the card's side of the comparison.
TEST_P(AgainstCard, AddsTheIdentityVerdict) {
  const CardCase& c = GetParam();
  CardSpec card;
  std::string error;
  ASSERT_TRUE(ParseCardSpec(c.card, card, error)) << error;
  sim::ImageSpec fields;
  fields.subsystemId = 0x1234;
  const ImageReport report = InspectImage("new.rom", sim::BuildImage(fields), false, &card);
  EXPECT_EQ(report.Flashable(), c.flashable);
  // An omitted subsys= is not the same as subsys=0000: the first leaves the subsystem unjudged,
  // the second is a real ID that this image fails to match.
  EXPECT_EQ(report.subsystemJudged, card.subsystemGiven);
  const std::string text = ReportText(report);
  // Both sides are booleans, so this checks both directions: the line must be there when subsys=
  // was left out and must be absent when it was given.
  EXPECT_EQ(text.find("subsystem: not judged, as --card gave no subsys=") != std::string::npos,
            !card.subsystemGiven)
      << text;
  if (!c.flashable) {
    ASSERT_FALSE(report.problems.empty());
    EXPECT_EQ(report.problems[0], c.problem);
  }
}

// The IDs are hexadecimal with or without 0x and in either case. Both mismatches quote the image's
// ID first and the card's second.
INSTANTIATE_TEST_SUITE_P(
    Info, AgainstCard,
    ::testing::Values(
        CardCase{"Matches", "0110,subsys=1234", true, ""},
        CardCase{"MatchesWithPrefixes", "0x0110,subsys=0x1234,subvendor=0x10de", true, ""},
        CardCase{"OtherChip", "0150,subsys=1234", false,
                 "ROMfile PCI Vendor, Device ID (10DEh,0110h), doesn't match chip PCI Vendor, "
                 "Device ID (10DEh,0150h): the binary wasn't written for this graphics chip"},
        // Without subsys= the card's subsystem is not known: not judged.
        CardCase{"SubsystemNotGiven", "0110", true, ""},
        CardCase{"OtherSubsystem", "0110,subsys=0000", false,
                 "ROMfile PCI Subsystem ID (1234h), doesn't match chip PCI Subsystem ID (0000h): "
                 "the binary wasn't written for this graphics adapter"}),
    [](const auto& test) { return std::string(test.param.name); });

// --accept-board names the one other board whose image the flash takes.
TEST(AgainstCard, AcceptBoardTakesTheNamedBoardAlone) {
  // The image is for board 1234h and the card is board 0000h, so without the exception it would be
  // refused. Each of the two wrong pairs differs from the right one in a single half, which shows
  // that both halves must match.
  sim::ImageSpec fields;
  fields.subsystemId = 0x1234;
  const Bytes image = sim::BuildImage(fields);
  for (const auto& [accepted, flashable] : std::vector<std::pair<AcceptedBoard, bool>>{
           {{0x1234, 0x0000}, true}, {{0x1234, 0x1111}, false}, {{0x5678, 0x0000}, false}}) {
    // The card is parsed afresh in each round, and the accepted pair is set on it directly, as it
    // is not part of the --card text.
    CardSpec card;
    std::string error;
    ASSERT_TRUE(ParseCardSpec("0110,subsys=0000", card, error)) << error;
    card.accepted = accepted;
    EXPECT_EQ(InspectImage("b.rom", image, false, &card).Flashable(), flashable)
        << std::hex << accepted.image << ":" << accepted.card;
  }
}

// The card's part, named with eeprom=, judges the fit as the flash does;
// without it a line says how large a part the image needs.
struct PartFitCase {
  // A card text with or without eeprom=, and a phrase that the report of one 130560-byte image
  // must then contain.
  const char* name;
  const char* card;
  bool flashable;
  const char* said;  // in the text report
};

// A part can be named in either letter case or by a pair of hexadecimal codes. Leaving it out does
// not refuse the image, it only leaves the fit unjudged.
const PartFitCase PartFitCases[] = {
    {"LargerThanTheCardsPart", "0110,eeprom=W29EE512", false,
     "more than the 65536 bytes this card's EEPROM holds"},
    {"FitsTheCardsPart", "0110,eeprom=29ee010", true, "verdict: tx_prom would flash it"},
    {"ThePartByItsCodes", "0110,eeprom=DA:C8", false, "this card's EEPROM holds"},
    {"NoPartGiven", "0110", true,
     "part: not judged, as --card gave no eeprom=; the image needs a part of at least 128 KB"},
};

class PartFit : public ::testing::TestWithParam<PartFitCase> {};

// The phrase is looked for anywhere in the text, because a refusal, a verdict and the line about
// an unjudged part stand in different places of the report.
TEST_P(PartFit, IsJudgedWithTheCardsPart) {
  const PartFitCase& c = GetParam();
  CardSpec card;
  std::string error;
  ASSERT_TRUE(ParseCardSpec(c.card, card, error)) << error;
  sim::ImageSpec fields;
  fields.lengthUnits = 0xFF;  // 130,560 bytes: only a 128 KB part holds it
  const ImageReport report = InspectImage("big.rom", sim::BuildImage(fields), false, &card);
  EXPECT_EQ(report.Flashable(), c.flashable);
  const std::string text = ReportText(report);
  EXPECT_NE(text.find(c.said), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Info, PartFit, ::testing::ValuesIn(PartFitCases),
                         [](const auto& test) { return std::string(test.param.name); });

// An option ROM of two images, as a network card's: each image is named,
// the first alone is judged, and no line says to cut the second away.
TEST(OptionRom, EveryImageIsNamedAndNoneIsCutAway) {
  // The first image is 93h units of 512 bytes, 147 x 512 = 75264 or 12600h, and that is where the
  // second must begin. Only the second has the last-image flag, so the walk has to go past the
  // first to find it.
  const Bytes file =
      option_roms::Chain({{.vendorId = 0x8086, .units = 0x93},
                          {.vendorId = 0x8086, .codeType = 3, .units = 0x40, .last = true}});
  const ImageReport report = InspectImage("efi.rom", file, false, nullptr);
  const std::string text = ReportText(report);
  EXPECT_NE(text.find("  image 1: at 000000h, 75264 bytes, code type 0 (x86), class "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  image 2: at 012600h, 32768 bytes, code type 3 (EFI), class "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("  images: 2, the walk ending at the last-image flag; tx_prom flashes the "
                      "first\n"),
            std::string::npos)
      << text;
  // The head -c advice is right for stray bytes after a ROM. Here the bytes after the first image
  // are a second image, and following it would lose that one.
  EXPECT_EQ(text.find("head -c"), std::string::npos) << text;
  // Another vendor's words at 54h are no subsystem IDs, and it has no BMP.
  EXPECT_NE(text.find("  subsystem IDs: none, not an NV image"), std::string::npos) << text;
  EXPECT_NE(text.find("  BMP structure: none, not an NV image\n"), std::string::npos) << text;
  // The JSON must agree with the text: what the text calls none is null here, not a number read
  // from another vendor's layout.
  const nlohmann::ordered_json json = ReportJson(report);
  EXPECT_TRUE(json["subsystem_id"].is_null());
  // An ASSERT, because the lines below index the second image and need it to exist.
  ASSERT_EQ(json["images"].size(), 2u);
  EXPECT_EQ(json["images"][1]["offset"], 0x93 * 512);
  EXPECT_EQ(json["images"][1]["length"], 0x40 * 512);
  EXPECT_EQ(json["images"][1]["code_type"], "EFI");
  EXPECT_EQ(json["images"][1]["vendor_id"], "8086");
  EXPECT_EQ(json["images"][1]["last"], true);
  EXPECT_EQ(json["images"][0]["last"], false);
}

// A file that is no image is named by its first bytes, as the flash names it.
TEST(FileKinds, AreNamedAsTheFlashNamesThem) {
  // Each file is just four bytes long, so the kind has to be told from the leading signature, with
  // no further header to read.
  for (const auto& [bytes, said] : std::vector<std::pair<Bytes, std::string>>{
           {{'P', 'K', 3, 4}, "file kind: a zip archive; unpack it first"},
           {{0x1F, 0x8B, 8, 0}, "file kind: a gzip file; unpack it first"},
           {{'M', 'Z', 0x90, 0}, "file kind: a DOS or Windows program"},
           {{0x7F, 'E', 'L', 'F'}, "file kind: a Linux program"}}) {
    const std::string text = ReportText(InspectImage("x.bin", bytes, false, nullptr));
    EXPECT_NE(text.find(said), std::string::npos) << text;
  }
}

// The list covers an empty text, IDs that are not hexadecimal or have too many digits, keys
// without a value, an unknown key, and 002A, a chip that is listed but not supported. Each must
// fail and also leave a message for the user.
TEST(CardSpecs, AreRefusedWithAReason) {
  for (const char* text :
       {"", "zz", "12345", "0110,subsys", "0110,subsys=xyz", "0110,bus=1", "002A", "0400",
        "0110,eeprom=", "0110,eeprom=NOSUCH", "0110,eeprom=12:34"}) {
    CardSpec card;
    std::string error;
    EXPECT_FALSE(ParseCardSpec(text, card, error)) << text;
    EXPECT_FALSE(error.empty()) << text;
  }
}

// ---- the same version and ~CRC32 as the flash of a backup prints ----

std::string After(const std::string& output, const std::string& label) {
  // Returns the rest of the line after the first occurrence of the label, or an empty string if
  // the label is absent. The callers use that empty result to tell that a line was not printed.
  const std::size_t at = output.find(label);
  if (at == std::string::npos) return {};
  const std::size_t start = at + label.size();
  // On a last line without a newline, find gives npos. The count is then still huge after the
  // subtraction, and substr cuts it down to the end of the text.
  return output.substr(start, output.find('\n', start) - start);
}

// The part on the simulated card and the image it holds before the backup is made.
struct BackupCase {
  const char* name;
  const char* part;
  sim::ImageSpec image;
};

// The units are 512 bytes each, so 0x80 gives 65536 bytes and 0x60 gives 49152.
sim::ImageSpec Image(std::uint8_t units, std::uint8_t major, std::uint32_t version) {
  sim::ImageSpec fields;
  fields.lengthUnits = units;
  // The BMP structure is replaced by a default one first, so that the major number and version
  // below are written into a structure that exists.
  fields.bmp = sim::BmpSpec{};
  fields.bmp->major = major;
  fields.bmp->biosVersion = version;
  return fields;
}

class BackupThenFlash : public ProgramRun, public ::testing::WithParamInterface<BackupCase> {};

// Backs up a simulated card to a file, flashes that file back, and compares what the flash printed
// with a report on the same file. The expected values come from the program's own output, so the
// two tools are held to each other and not to constants.
TEST_P(BackupThenFlash, InfoShowsWhatTheFlashReports) {
  const BackupCase& c = GetParam();
  sim::AdapterSpec card;
  card.eeprom = c.part;
  card.rom = sim::BuildImage(c.image);
  AddAdapter(card);
  const std::string backup = TempPath("backup.rom");
  // The backup must succeed before the flash, which reads the file it wrote. Both are ASSERTs, as
  // nothing after them has meaning without that file.
  ASSERT_EQ(Run({"-b", backup}), 0) << output;
  ASSERT_EQ(Run({"-f", backup}), 0) << output;
  const std::string version = After(output, "ROM BIOS version is : ");
  const std::string crc = After(output, "ROM BIOS ~CRC32  is : ");
  ASSERT_FALSE(crc.empty()) << output;

  const nlohmann::ordered_json info =
      ReportJson(InspectImage(backup, ReadFileBytes(backup), false, nullptr));
  // The flash prints the CRC with a trailing h, as in 4D6FD5C6h, while the JSON has the digits
  // alone. The ASSERT above rules out an empty string, which has no last character to drop.
  EXPECT_EQ(info["crc32"], crc.substr(0, crc.size() - 1));  // without the h
  // No version line is accepted only if the flash says outright that the version is unavailable,
  // and the JSON must then be null. Otherwise a changed label would pass unnoticed.
  if (version.empty()) {
    EXPECT_NE(output.find("ROM BIOS version is unavailable"), std::string::npos);
    EXPECT_TRUE(info["bios_version"].is_null());
  } else {
    EXPECT_EQ(info["bios_version"], version);
  }
  EXPECT_TRUE(info["flashable"]);
}

// The images run from 32768 bytes (40h units) to 130560 (FFh units), and the parts and BMP major
// numbers vary with them, so the comparison does not rest on one size or one form of version.
INSTANTIATE_TEST_SUITE_P(
    Info, BackupThenFlash,
    ::testing::Values(BackupCase{"ByteMode64K", "39SF010", Image(0x80, 5, 0x03050010)},
                      BackupCase{"PageMode32K", "29EE010", Image(0x40, 5, 0x03220042)},
                      BackupCase{"FourByteVersion", "W29EE512", Image(0x80, 4, 0x02100301)},
                      BackupCase{"VersionZero", "39VF512", Image(0x60, 0, 0)},
                      BackupCase{"Largest", "39SF010", Image(0xFF, 5, 0x03050010)}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

namespace {

// ---- the text report, line by line ----

struct TextCase {
  // A file and the complete report expected for it, so an added, dropped or reordered line fails
  // the case.
  const char* name;
  Bytes bytes;
  const char* text;
};

// The block is placed at 9000h with a length of 4, which the report shows as 512 bytes: the length
// counts units of 128 bytes.
Bytes WithHeaderBlock() {
  sim::ImageSpec fields;
  fields.headerBlock = sim::DisplayBlock{0x9000, 4};
  return sim::BuildImage(fields);
}

Bytes DeclaringNoSize() {
  Bytes image = Sample();
  // The pointer at 18h is little-endian, low byte first. In the baseline it is 0080h, the place
  // the report gives for the PCI data structure.
  const std::uint32_t pci = image[0x18] | (image[0x19] << 8);
  // The length there was 80h units, so clearing its low byte makes it 0. That also takes 80h from
  // the byte sum, which turns from 00h to 80h, the value this case expects. Byte 02h is untouched,
  // so the sum still covers 65536 bytes.
  image[pci + 0x10] = 0;  // the PCI data structure's length
  return image;
}

// The image with one byte of its code changed, its checksum left as it was.
Bytes WithWrongChecksum(Bytes image) {
  // The byte lies inside the ROM and not in any padding, so the sum becomes 01h and the CRC
  // changes as well.
  image[0x1000] = static_cast<std::uint8_t>(image[0x1000] + 1);
  return image;
}

// The sample and its padded copy share one CRC, since the CRC covers the ROM and not the filler. A
// wrong sum is listed among the reasons once something else already refuses the image. The CRCs
// are fixed text, so a change to the bytes the image builder writes means new values here.
const TextCase TextCases[] = {
    {"Sample", Sample(),
     "new.rom: 65536 bytes\n"
     "  ROM signature 55h AAh: present\n"
     "  PCI data structure: at 0080h, code type 0 (x86)\n"
     "  display configuration block: none\n"
     "  image 1: at 000000h, 65536 bytes, code type 0 (x86), class C49F7Ah, vendor 10DEh, device "
     "0110h, the last\n"
     "  images: 1, the walk ending at the last-image flag\n"
     "  ROM size: 65536 bytes; the file is as long\n"
     "  vendor 10DEh, device 0110h: GeForce2 MX, supported by tx_prom\n"
     "  subsystem vendor 10DEh, subsystem 0000h\n"
     "  BMP structure: at 0200h; BIOS version 03.05.00.10.02\n"
     "  ~CRC32: 4D6FD5C6h (as tx_prom reports it after flashing this file)\n"
     "  checksum: 00h over 65536 bytes (byte 02h x 512)\n"
     "  fits a 64 KB EEPROM part\n"
     "  verdict: tx_prom would flash it onto a card of its chip\n"},
    {"Padded", Resized(Sample(), 66048),
     "new.rom: 66048 bytes\n"
     "  ROM signature 55h AAh: present\n"
     "  PCI data structure: at 0080h, code type 0 (x86)\n"
     "  display configuration block: none\n"
     "  image 1: at 000000h, 65536 bytes, code type 0 (x86), class C49F7Ah, vendor 10DEh, device "
     "0110h, the last\n"
     "  images: 1, the walk ending at the last-image flag\n"
     "  ROM size: 65536 bytes; the file is longer\n"
     "  vendor 10DEh, device 0110h: GeForce2 MX, supported by tx_prom\n"
     "  subsystem vendor 10DEh, subsystem 0000h\n"
     "  BMP structure: at 0200h; BIOS version 03.05.00.10.02\n"
     "  ~CRC32: 4D6FD5C6h (as tx_prom reports it after flashing this file)\n"
     "  checksum: 00h over 65536 bytes (byte 02h x 512)\n"
     "  fits a 64 KB EEPROM part\n"
     "  verdict: tx_prom would not flash it:\n"
     "    new.rom is 66048 bytes, but the ROM inside it is 65536 bytes\n"
     "    To flash just the ROM, keep its first 65536 bytes: head -c 65536 new.rom > "
     "new-rom-only.rom\n"},
    // A padded dump whose ROM would not start either: both are said, as cutting
    // it would mend only its length.
    {"PaddedWithAWrongChecksum", WithWrongChecksum(Resized(Sample(), 66048)),
     "new.rom: 66048 bytes\n"
     "  ROM signature 55h AAh: present\n"
     "  PCI data structure: at 0080h, code type 0 (x86)\n"
     "  display configuration block: none\n"
     "  image 1: at 000000h, 65536 bytes, code type 0 (x86), class C49F7Ah, vendor 10DEh, device "
     "0110h, the last\n"
     "  images: 1, the walk ending at the last-image flag\n"
     "  ROM size: 65536 bytes; the file is longer\n"
     "  vendor 10DEh, device 0110h: GeForce2 MX, supported by tx_prom\n"
     "  subsystem vendor 10DEh, subsystem 0000h\n"
     "  BMP structure: at 0200h; BIOS version 03.05.00.10.02\n"
     "  ~CRC32: 4212152Ch (as tx_prom reports it after flashing this file)\n"
     "  checksum: 01h over 65536 bytes (byte 02h x 512); not 00h, so a system BIOS would not "
     "start the card\n"
     "  fits a 64 KB EEPROM part\n"
     "  verdict: tx_prom would not flash it:\n"
     "    new.rom is 66048 bytes, but the ROM inside it is 65536 bytes\n"
     "    the 8-bit checksum of new.rom over its first 65536 bytes (byte 02h x 512) is 01h, not "
     "00h, so a system BIOS would not start the card\n"
     "    To flash just the ROM, keep its first 65536 bytes: head -c 65536 new.rom > "
     "new-rom-only.rom\n"},
    // No BMP, version or ~CRC32 of bytes the file does not hold.
    {"CutShort", Resized(Sample(), 40000),
     "new.rom: 40000 bytes\n"
     "  ROM signature 55h AAh: present\n"
     "  PCI data structure: at 0080h, code type 0 (x86)\n"
     "  display configuration block: none\n"
     "  image 1: at 000000h, 65536 bytes, code type 0 (x86), class C49F7Ah, vendor 10DEh, device "
     "0110h, the last\n"
     "  images: 1, the walk ending at the last-image flag\n"
     "  ROM size: 65536 bytes; the file is shorter\n"
     "  vendor 10DEh, device 0110h: GeForce2 MX, supported by tx_prom\n"
     "  subsystem vendor 10DEh, subsystem 0000h\n"
     "  checksum: none (the file ends before the 65536 bytes byte 02h declares)\n"
     "  fits a 64 KB EEPROM part\n"
     "  verdict: tx_prom would not flash it:\n"
     "    new.rom is 40000 bytes, but the ROM inside it declares 65536 bytes: the file is cut "
     "short\n"
     "    Download or copy the image again.\n"},
    // No ROM size line, no part it fits.
    {"DeclaresNoSize", DeclaringNoSize(),
     "new.rom: 65536 bytes\n"
     "  ROM signature 55h AAh: present\n"
     "  PCI data structure: at 0080h, code type 0 (x86)\n"
     "  display configuration block: none\n"
     "  image 1: at 000000h, 0 bytes, code type 0 (x86), class C49F7Ah, vendor 10DEh, device "
     "0110h, the last\n"
     "  images: 1, the walk ending at the last-image flag\n"
     "  vendor 10DEh, device 0110h: GeForce2 MX, supported by tx_prom\n"
     "  subsystem vendor 10DEh, subsystem 0000h\n"
     "  checksum: 80h over 65536 bytes (byte 02h x 512); not 00h, so a system BIOS would not "
     "start the card\n"
     "  verdict: tx_prom would not flash it:\n"
     "    new.rom declares a ROM size of 0 in its PCI data structure\n"
     "    the 8-bit checksum of new.rom over its first 65536 bytes (byte 02h x 512) is 80h, not "
     "00h, so a system BIOS would not start the card\n"
     "    Use the video BIOS image itself, unpacked and undamaged.\n"},
    // Only what the file's bytes say.
    {"Empty",
     {},
     "new.rom: 0 bytes\n  empty\n  verdict: tx_prom would not flash it:\n"
     "    new.rom is empty, so it is no video BIOS image\n"
     "    Use the video BIOS image itself, unpacked and undamaged.\n"},
    {"OneByte",
     {0x55},
     "new.rom: 1 byte\n  ROM signature 55h AAh: missing (the one byte is 55h)\n"
     "  verdict: tx_prom would not flash it:\n"
     "    new.rom is 1 byte (55h), so it is no video BIOS image\n"
     "    Use the video BIOS image itself, unpacked and undamaged.\n"},
    // No display block, header or sum read past the end.
    {"SignatureAlone",
     {0x55, 0xAA},
     "new.rom: 2 bytes\n  ROM signature 55h AAh: present\n  PCI data structure: missing\n"
     "  display configuration block: none\n  checksum: none (the file ends before byte 02h)\n"
     "  verdict: tx_prom would not flash it:\n"
     "    new.rom is 2 bytes, too short to hold the header that points at its PCI data "
     "structure\n"
     "    Use the video BIOS image itself, unpacked and undamaged.\n"},
    {"HeaderBlock", WithHeaderBlock(),
     "new.rom: 65536 bytes\n"
     "  ROM signature 55h AAh: present\n"
     "  PCI data structure: at 0080h, code type 0 (x86)\n"
     "  display configuration block: at 9000h, 512 bytes\n"
     "  image 1: at 000000h, 65536 bytes, code type 0 (x86), class C49F7Ah, vendor 10DEh, device "
     "0110h, the last\n"
     "  images: 1, the walk ending at the last-image flag\n"
     "  ROM size: 65536 bytes; the file is as long\n"
     "  vendor 10DEh, device 0110h: GeForce2 MX, supported by tx_prom\n"
     "  subsystem vendor 10DEh, subsystem 0000h\n"
     "  BMP structure: at 0200h; BIOS version 03.05.00.10.02\n"
     "  ~CRC32: 9E3C72AFh (as tx_prom reports it after flashing this file)\n"
     "  checksum: 00h over 65536 bytes (byte 02h x 512)\n"
     "  fits a 64 KB EEPROM part\n"
     "  verdict: tx_prom would flash it onto a card of its chip\n"},
};

class TextReport : public ::testing::TestWithParam<TextCase> {};

// The file name is the same for all cases because the expected texts quote it, also in the name
// suggested for the trimmed copy.
TEST_P(TextReport, SaysEachFactAndTheVerdict) {
  EXPECT_EQ(ReportText(InspectImage("new.rom", GetParam().bytes, false, nullptr)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Info, TextReport, ::testing::ValuesIn(TextCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The word at 36h names a display block only with bit 7 of 34h set.
TEST(ImageFacts, ADisplayBlockPointerWithoutItsFlagIsNone) {
  // 7Fh sets every bit of the byte except bit 7, so a test for a nonzero byte would wrongly pass
  // here. The pointer itself stays valid at 9000h, leaving the flag as the only reason to find no
  // block.
  for (const int otherBits : {0x00, 0x01, 0x7F}) {
    Bytes image = WithHeaderBlock();
    image[0x34] = static_cast<std::uint8_t>(otherBits);
    EXPECT_FALSE(InspectImage("x.rom", image, false, nullptr).facts.displayBlock.has_value())
        << otherBits;
  }
}

// A display block that starts in the file's last byte: its length byte lies
// past the end, where the flash reads FFh, so the ROM it declares is longer
// than the file and a flash would refuse it.
TEST(ImageFacts, ADisplayBlockAtTheLastByteMakesTheRomLonger) {
  Bytes image = Sample();
  // Sets the flag and keeps the other bits, so the pointer written next is taken as a display
  // block.
  image[0x34] |= 0x80;
  // FFFFh is 65535, the offset of the last byte of the 65536. With FFh read as the length, the
  // block would end at 65535 + 255 x 128 = 98175, and rounded up that is the 98304 bytes expected
  // below.
  image[0x36] = 0xFF;
  image[0x37] = 0xFF;
  const ImageReport report = InspectImage("new.rom", image, false, nullptr);
  EXPECT_FALSE(report.facts.displayBlock.has_value()) << "its length byte is not in the file";
  // Guards the read of the first problem; an image accepted by mistake would otherwise index an
  // empty list.
  ASSERT_FALSE(report.problems.empty());
  EXPECT_EQ(report.problems[0],
            "new.rom is 65536 bytes, but the ROM inside it declares 98304 bytes: the file is cut "
            "short");
}

}  // namespace
