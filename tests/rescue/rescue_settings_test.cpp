// RESCUE.TXT as owners write it on any PC, and what the stick refuses.
#include "rescue/rescue_settings.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

// The text as Notepad saves "Unicode": UTF-16 with its byte-order mark.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : text) {
    // The braces build a string of exactly two characters, zero byte included; a literal with a
    // zero byte in it would end there when read as a C string. The letter a becomes 00 61 in
    // big-endian order and 61 00 in little-endian.
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

// UTF-16 (little-endian, with its mark) of any units, letters beyond ASCII too.
std::string Utf16Units(std::initializer_list<char16_t> units) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : units) {
    // The low byte goes first, as the mark FF FE announces: the unit 20AC is stored as AC 20.
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The two flags tell whether a setting is expected at all. Where one is false, the value beside it
// is only a filler and is not compared.
struct Understood {
  const char* name;
  std::string text;
  bool hasBoard;
  AcceptedBoard board;
  bool hasAdapter;
  CardLocation adapter;
};

// Each row has to parse as a whole. Rows without any setting count as understood too, so an empty
// file is no error, and hex digits of either case give the same number: abcd and ABCD both mean
// 0xABCD.
const Understood UnderstoodCases[] = {
    {"Empty", "", false, {}, false, {}},
    {"OnlyBlankLines", "\n  \r\n\t\n", false, {}, false, {}},
    {"BoardWithLf", "accept-board=1234:abcd\n", true, {0x1234, 0xABCD}, false, {}},
    {"BoardWithCrLf", "accept-board=1234:ABCD\r\n", true, {0x1234, 0xABCD}, false, {}},
    {"BoardWithoutLineEnd", "accept-board=0000:FFFF", true, {0x0000, 0xFFFF}, false, {}},
    {"KeysInAnyCase",
     "ACCEPT-Board=1234:5678\r\nAdapter=02:1f.7\r\n",
     true,
     {0x1234, 0x5678},
     true,
     {0x02, 0x1F, 7}},
    {"BlanksAroundLines",
     "  adapter=01:00.0 \t\r\n\t accept-board=1111:2222  ",
     true,
     {0x1111, 0x2222},
     true,
     {0x01, 0x00, 0}},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "adapter=0A:00.1\r\n",
     false,
     {},
     true,
     {0x0A, 0x00, 1}},
    {"HexBusInEitherCase", "adapter=Fe:1A.3", false, {}, true, {0xFE, 0x1A, 3}},
    {"BlanksAroundTheEqualsAndInTheValue",
     "accept-board = 1234 : 0000\r\nadapter =\t01:00.0\r\n",
     true,
     {0x1234, 0x0000},
     true,
     {0x01, 0x00, 0}},
    {"Utf16LittleEndianWithItsMark",
     Utf16("accept-board=1234:0000\r\n", false),
     true,
     {0x1234, 0x0000},
     false,
     {}},
    {"Utf16BigEndianWithItsMark",
     Utf16("adapter=01:00.0\r\n", true),
     false,
     {},
     true,
     {0x01, 0x00, 0}},
};

class RescueSettingsUnderstood : public testing::TestWithParam<Understood> {};

TEST_P(RescueSettingsUnderstood, GivesTheSettings) {
  const Understood& c = GetParam();
  const RescueSettingsResult result = ParseRescueSettings(c.text);
  // A refused text ends the test here and prints the parser's reason, since the settings would
  // tell nothing more.
  ASSERT_TRUE(result.understood) << result.reason;
  // This has to be an ASSERT: the block below dereferences the optional, which is undefined when
  // it is empty. The adapter is guarded the same way.
  ASSERT_EQ(result.settings.acceptBoard.has_value(), c.hasBoard);
  if (c.hasBoard) {
    EXPECT_EQ(result.settings.acceptBoard->image, c.board.image);
    EXPECT_EQ(result.settings.acceptBoard->card, c.board.card);
  }
  ASSERT_EQ(result.settings.adapter.has_value(), c.hasAdapter);
  if (c.hasAdapter) {
    EXPECT_EQ(result.settings.adapter->bus, c.adapter.bus);
    EXPECT_EQ(result.settings.adapter->device, c.adapter.device);
    EXPECT_EQ(result.settings.adapter->function, c.adapter.function);
  }
}

// GoogleTest builds the test's name from the row's name, so row names must be unique within the
// table and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(Lines, RescueSettingsUnderstood, testing::ValuesIn(UnderstoodCases),
                         [](const auto& row) { return std::string(row.param.name); });

// Lines are counted from 1, and the expected line is the text as the parser gives it back, without
// its line end and, for UTF-16 input, turned into UTF-8.
struct Refused {
  const char* name;
  std::string text;
  unsigned lineNumber;
  const char* line;  // nullptr: not compared
};

const Refused RefusedCases[] = {
    {"UnknownKey", "adapter=01:00.0\r\nflash=yes\r\n", 2, "flash=yes"},
    {"BoardTwice", "accept-board=1234:5678\naccept-board=1234:5678\n", 2, "accept-board=1234:5678"},
    {"AdapterTwice", "adapter=01:00.0\n\nadapter=02:00.0\n", 3, "adapter=02:00.0"},
    {"BoardWithPrefix", "accept-board=0x1234:5678\n", 1, "accept-board=0x1234:5678"},
    {"BoardTooLong", "accept-board=12345:0000", 1, "accept-board=12345:0000"},
    {"BoardNotHex", "accept-board=GHIJ:0000", 1, "accept-board=GHIJ:0000"},
    {"BoardEmpty", "accept-board=", 1, "accept-board="},
    {"BlankInsideTheKey", "accept board=1234:0000", 1, "accept board=1234:0000"},
    {"AdapterWithDomain", "adapter=0000:01:00.0", 1, "adapter=0000:01:00.0"},
    {"DeviceBeyond1F", "adapter=01:20.0", 1, "adapter=01:20.0"},
    {"FunctionBeyond7", "adapter=01:00.8", 1, "adapter=01:00.8"},
    {"ListNumberInPlaceOfLocation", "adapter=1", 1, "adapter=1"},
    {"ByteOrderMarkNotAtTheStart",
     "\n\xEF\xBB\xBF"
     "adapter=01:00.0",
     2,
     "\xEF\xBB\xBF"
     "adapter=01:00.0"},
    {"Utf16OfAnotherWord", Utf16("ad", false), 1, "ad"},
    // The line is named as the screen shows it: letters of two and three
    // bytes in UTF-8 (é, €).
    {"Utf16BeyondAscii", Utf16Units({u'\u00E9', u'\u20AC', u'=', u'1'}), 1,
     "\xC3\xA9\xE2\x82\xAC=1"},
};

class RescueSettingsRefused : public testing::TestWithParam<Refused> {};

TEST_P(RescueSettingsRefused, NamesTheLine) {
  const Refused& c = GetParam();
  const RescueSettingsResult result = ParseRescueSettings(c.text);
  EXPECT_FALSE(result.understood);
  EXPECT_EQ(result.lineNumber, c.lineNumber);
  // A std::string must not be compared with a null pointer, so a row that names no line skips this
  // check.
  if (c.line != nullptr) {
    EXPECT_EQ(result.line, c.line);
  }
  // Only the presence of a reason is checked, which leaves its wording free for every row of the
  // table.
  EXPECT_FALSE(result.reason.empty());
}

INSTANTIATE_TEST_SUITE_P(Lines, RescueSettingsRefused, testing::ValuesIn(RefusedCases),
                         [](const auto& row) { return std::string(row.param.name); });

// UTF-16 saved without its mark is told for what it is, with what to do.
TEST(RescueSettings, Utf16WithoutItsMarkSaysHowToSaveIt) {
  // Cutting off the first two bytes removes just the mark; the text then starts with the letter a
  // and a zero byte.
  const RescueSettingsResult result =
      ParseRescueSettings(Utf16("adapter=01:00.0", false).substr(2));
  EXPECT_FALSE(result.understood);
  EXPECT_EQ(result.lineNumber, 0u);
  EXPECT_EQ(result.reason,
            "it is saved as Unicode (UTF-16) without a byte-order mark: save it as ANSI or UTF-8");
}

}  // namespace
