// --accept-board=IMAGE:CARD, the one way past the identity check: an image
// for board IMAGE onto a card of the same chip that reports CARD, and only
// those two IDs. Whole runs against the bench.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "operations/operations_fixture.h"

namespace {

using namespace operations_test;
using Bytes = std::vector<std::uint8_t>;

// Runs the whole program against a simulated card with image files whose board and chip IDs a test
// picks, and checks exit status, both output streams and the EEPROM cells. The fixture's SetUp
// keeps the starting cells in before, and Image() keeps in image the bytes it wrote to the ROM
// file, so a test tells a flash from a refusal by which of the two the part holds. Image() has to
// run before PartHolds(image). Two parameterized suites reuse the fixture: one for images refused
// with status 9, one for command lines refused with 2.
constexpr std::uint16_t CardBoard = 0x0000;   // what the default card reports
constexpr std::uint16_t ImageBoard = 0x1234;  // the board the image was made for

// The IDs are spelled out here and in Accepted, so a change to CardBoard or ImageBoard has to be
// made in these strings as well.
const std::string Refused =
    "WARNING: ROMfile PCI Subsystem ID (1234h), doesn't match\n"
    "            chip PCI Subsystem ID (0000h)\n"
    "The binary wasn't written for this graphics adapter. The program will abort.\n";
const std::string Hint =
    "tx_prom: if this image is meant for this card (a damaged EEPROM, or a board of the same "
    "chip), see --accept-board in tx_prom(1); a board's memory and outputs may differ and the "
    "card may not start\n";
const std::string Accepted =
    "tx_prom: --accept-board: flashing an image for board 1234 onto a card that reports 0000\n";

class AcceptBoard : public ProgramRun {
 protected:
  void SetUp() override {
    ProgramRun::SetUp();
    AddAdapter();
    before = sim::EepromContents(machine.adapters[0]);
  }
  // The image file for that board (and chip), and the dump file's name.
  std::string Image(std::uint16_t subsystemId = ImageBoard, std::uint16_t deviceId = 0x0110) {
    image = NewImage(deviceId, subsystemId);
    WriteFileBytes(TempPath("board.rom"), image);
    return TempPath("board.rom");
  }
  std::string Dump() const { return "--dump=" + TempPath("before.part"); }
  bool PartHolds(const Bytes& bytes) const {
    const Bytes& cells = sim::EepromContents(machine.adapters[0]);
    // Looks at the first bytes.size() cells only: the rest of a larger part is ignored, and the
    // part must be at least as long as bytes.
    return std::equal(bytes.begin(), bytes.end(), cells.begin());
  }
  Bytes before;
  Bytes image;
};

TEST_F(AcceptBoard, FlashesTheNamedBoardsImageOntoTheCardThatReportsTheOther) {
  const std::string file = Image();
  EXPECT_EQ(Run({Dump(), "--accept-board=1234:0000", "-f", file}), 0) << output << errors;
  EXPECT_NE(output.find("ROM file and chip PCI Vendor, Device IDs match.\n"), std::string::npos);
  // This text occurs in both the mismatch warning and the line for matching IDs, so its absence
  // shows that neither was printed.
  EXPECT_EQ(output.find("PCI Subsystem ID"), std::string::npos) << output;
  EXPECT_EQ(output.find("Subsystem IDs match"), std::string::npos) << output;
  EXPECT_EQ(errors, Accepted);
  EXPECT_TRUE(PartHolds(image));
  EXPECT_EQ(ReadFileBytes(TempPath("before.part")), before) << "the dump of the part as it was";
}

// The line comes before the prompt that a bare file name asks.
TEST_F(AcceptBoard, WithABareNameTheLineComesBeforeTheYesPrompt) {
  const std::string bare = std::filesystem::relative(Image()).string();
  machine.lines = {"YES"};
  EXPECT_EQ(Run({Dump(), "--accept-board=1234:0000", bare}), 0) << output << errors;
  EXPECT_EQ(errors.find(Accepted), 0u) << errors;
  EXPECT_NE(errors.find("tx_prom: about to write"), std::string::npos) << errors;
  EXPECT_NE(output.find("Type \"YES\" to confirm"), std::string::npos) << output;
  EXPECT_TRUE(PartHolds(image));
}

TEST_F(AcceptBoard, AlsoLetsTheCompareJudgeTheImage) {
  const std::string file = Image();
  // 8 is the miscompare status; a refusal by the identity check would be 9. The image differs from
  // the card at least in its board ID, so getting as far as the compare must end in a miscompare.
  EXPECT_EQ(Run({"--accept-board=1234:0000", "-k", file}), 8) << output << errors;
  EXPECT_EQ(errors, Accepted);
  EXPECT_NE(output.find("Error: Miscompare at offset"), std::string::npos) << output;
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before);
}

// Other IDs than the named ones, or another chip: refused as without it.
struct RefusedCase {
  const char* name;
  const char* value;
  std::uint16_t imageBoard;
  std::uint16_t deviceId;
  const char* says;     // on standard output
  const char* errorIs;  // on standard error
};

// The first two cases get one half of the pair wrong: 5678 is not the image's 1234, and 1111 is
// not the card's 0000. The third names the right pair, but its image is for chip 0x0150, and the
// option does not lift the chip check.
const RefusedCase RefusedCases[] = {
    {"AnotherImage", "5678:0000", ImageBoard, 0x0110, "doesn't match\n",
     "tx_prom: --accept-board=5678:0000 does not name this image (1234) and card (0000); nothing "
     "was written\n"},
    {"AnotherCard", "1234:1111", ImageBoard, 0x0110, "doesn't match\n",
     "tx_prom: --accept-board=1234:1111 does not name this image (1234) and card (0000); nothing "
     "was written\n"},
    {"AnotherChip", "1234:0000", ImageBoard, 0x0150,
     "The binary wasn't written for this graphics chip. The program will abort.\n", ""},
};

class AcceptBoardRefuses : public AcceptBoard, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(AcceptBoardRefuses, OtherIdsThanTheNamedOnes) {
  const RefusedCase& c = GetParam();
  const std::string file = Image(c.imageBoard, c.deviceId);
  EXPECT_EQ(Run({Dump(), std::string("--accept-board=") + c.value, "-f", file}), 9)
      << output << errors;
  EXPECT_NE(output.find(c.says), std::string::npos) << output;
  // The board warning is expected just where the image's chip ID equals the card's 0x0110; for
  // 0x0150 the test looks for the chip refusal in c.says instead.
  if (c.deviceId == 0x0110) {
    EXPECT_NE(output.find(Refused), std::string::npos) << output;
  }
  EXPECT_EQ(errors, c.errorIs);
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before);
}

INSTANTIATE_TEST_SUITE_P(Ids, AcceptBoardRefuses, ::testing::ValuesIn(RefusedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// IDs that already match: the run is the one without the option.
TEST_F(AcceptBoard, IdsThatAlreadyMatchRunAsWithoutIt) {
  const std::string file = Image(CardBoard);
  // The image carries 0000 like the card, so the pair 1234:0000 does not describe it; status 0
  // shows that the option is not held against an image whose IDs agree.
  EXPECT_EQ(Run({Dump(), "--accept-board=1234:0000", "-f", file}), 0) << output << errors;
  const std::string with = output;
  EXPECT_EQ(errors, "");
  EXPECT_NE(with.find("ROM file and chip PCI Subsystem IDs match.\n"), std::string::npos);
}

// Without the option, the refusal points at it.
TEST_F(AcceptBoard, ARefusalWithoutItPointsAtIt) {
  const std::string file = Image();
  EXPECT_EQ(Run({"-f", file}), 9) << output << errors;
  EXPECT_NE(output.find(Refused), std::string::npos) << output;
  EXPECT_EQ(errors, Hint);
}

// Refused before the adapter is touched, with the usage and one line.
struct MalformedCase {
  const char* name;
  std::vector<std::string> arguments;  // DUMP and FILE stand for the dump and the image
  const char* line;
};

// The first four values break the form of two groups of four hex digits: 12345 has five, GHIJ are
// not hex, 1234 lacks the card, and the x of 0x12 is no hex digit. The last two values are well
// formed and fail for what is around them: neither -f nor -k, or -f with no --dump.
const MalformedCase MalformedCases[] = {
    {"FiveDigits", {"DUMP", "--accept-board=12345:0000", "-f", "FILE"}, "wants IMAGE:CARD"},
    {"NotHex", {"DUMP", "--accept-board=GHIJ:0000", "-f", "FILE"}, "wants IMAGE:CARD"},
    {"OneGroup", {"DUMP", "--accept-board=1234", "-f", "FILE"}, "wants IMAGE:CARD"},
    {"WithPrefix", {"DUMP", "--accept-board=0x12:0000", "-f", "FILE"}, "wants IMAGE:CARD"},
    {"WithoutFlashOrCompare", {"DUMP", "--accept-board=1234:0000", "-c"}, "goes with -f"},
    {"AFlashWithoutTheDump", {"--accept-board=1234:0000", "-f", "FILE"}, "needs --dump=FILE"},
};

class AcceptBoardMalformed : public AcceptBoard,
                             public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(AcceptBoardMalformed, IsRefusedBeforeTheAdapterIsTouched) {
  // A copy, because GetParam() is const and the placeholder words are replaced in place with paths
  // known only at run time.
  std::vector<std::string> arguments = GetParam().arguments;
  const std::string file = Image();
  for (std::string& argument : arguments) {
    if (argument == "DUMP") argument = Dump();
    if (argument == "FILE") argument = file;
  }
  EXPECT_EQ(Run(arguments), 2) << output << errors;
  EXPECT_NE(output.find("Error: processing cmdline.\n"), std::string::npos) << output;
  EXPECT_NE(output.find("Example of use:"), std::string::npos) << "no usage: " << output;
  EXPECT_EQ(errors.find("tx_prom: --accept-board="), 0u) << errors;
  EXPECT_NE(errors.find(GetParam().line), std::string::npos) << errors;
  // Together with the match at position 0 above, one newline means standard error is that single
  // line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_EQ(machine.counters.configReads, 0u) << "the adapter was touched";
}

INSTANTIATE_TEST_SUITE_P(Values, AcceptBoardMalformed, ::testing::ValuesIn(MalformedCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AcceptBoard, AnEmptyValueIsRefusedToo) {
  EXPECT_EQ(Run({Dump(), "--accept-board=", "-f", Image()}), 2) << output << errors;
  EXPECT_EQ(machine.counters.configReads, 0u);
}

}  // namespace
