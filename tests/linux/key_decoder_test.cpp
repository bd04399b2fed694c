/*
 * Decodes terminal byte sequences with DecodeKey and checks the PC console codes it returns and
 * how many input bytes it takes. The table tests pass false as the last argument, so the bytes
 * given are the whole input. The last test passes true first, where an unfinished sequence must
 * consume nothing, and then false on the same bytes, where the ESC becomes a key of its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/key_decoder.h"

namespace {

struct KeyCase {
  // Also the test's name, so it must be unique in the table and hold only letters, digits and
  // underscores.
  const char* what;
  // A std::string, since the nul row is one zero byte, at which a C string would end.
  std::string bytes;
  // Empty for a sequence that is consumed but gives no key.
  std::vector<std::uint8_t> codes;  // of the first key
  // Less than the length of the bytes when another key follows: "x2" gives 1 of 2.
  std::size_t consumed;
};

class KeySequences : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeySequences, GiveThePcConsoleCodes) {
  const KeyCase& c = GetParam();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
  const DecodedKey key = DecodeKey(bytes, c.bytes.size(), false);
  EXPECT_EQ(key.consumed, c.consumed);
  // Comparing whole vectors checks the count as well as the codes.
  EXPECT_EQ(std::vector<std::uint8_t>(key.codes, key.codes + key.count), c.codes);
}

// Modifiers are swallowed: ESC [ 1 ; 5 A takes 6 bytes and gives the plain up codes. The ESC and
// the "1" are separate literals in one row because a hex escape would take the digit in.
INSTANTIATE_TEST_SUITE_P(
    Table, KeySequences,
    ::testing::Values(
        KeyCase{"digit", "1", {'1'}, 1}, KeyCase{"letter", "x2", {'x'}, 1},
        KeyCase{"high", "\xC8", {0xC8}, 1}, KeyCase{"control", "\x01", {0x01}, 1},
        KeyCase{"nul", std::string(1, '\0'), {0x00, 0x03}, 1}, KeyCase{"escape", "\x1B", {27}, 1},
        KeyCase{"escape_then_digit",
                "\x1B"
                "1",
                {27},
                1},
        KeyCase{"escape_escape", "\x1B\x1B", {27}, 1}, KeyCase{"unfinished", "\x1B[", {27}, 1},
        KeyCase{"unfinished_number", "\x1B[1", {27}, 1}, KeyCase{"up", "\x1B[A", {0, 0x48}, 3},
        KeyCase{"down", "\x1B[B", {0, 0x50}, 3}, KeyCase{"right", "\x1B[C", {0, 0x4D}, 3},
        KeyCase{"left", "\x1B[D", {0, 0x4B}, 3}, KeyCase{"up_application", "\x1BOA", {0, 0x48}, 3},
        KeyCase{"home_xterm", "\x1B[H", {0, 0x47}, 3}, KeyCase{"end_xterm", "\x1B[F", {0, 0x4F}, 3},
        KeyCase{"home_ss3", "\x1BOH", {0, 0x47}, 3}, KeyCase{"end_ss3", "\x1BOF", {0, 0x4F}, 3},
        KeyCase{"home_vt", "\x1B[1~", {0, 0x47}, 4}, KeyCase{"insert", "\x1B[2~", {0, 0x52}, 4},
        KeyCase{"delete", "\x1B[3~", {0, 0x53}, 4}, KeyCase{"end_vt", "\x1B[4~", {0, 0x4F}, 4},
        KeyCase{"page_up", "\x1B[5~", {0, 0x49}, 4}, KeyCase{"page_down", "\x1B[6~", {0, 0x51}, 4},
        KeyCase{"home_rxvt", "\x1B[7~", {0, 0x47}, 4}, KeyCase{"end_rxvt", "\x1B[8~", {0, 0x4F}, 4},
        KeyCase{"f1_xterm", "\x1BOP", {0, 0x3B}, 3}, KeyCase{"f2_xterm", "\x1BOQ", {0, 0x3C}, 3},
        KeyCase{"f3_xterm", "\x1BOR", {0, 0x3D}, 3}, KeyCase{"f4_xterm", "\x1BOS", {0, 0x3E}, 3},
        KeyCase{"f1_console", "\x1B[[A", {0, 0x3B}, 4},
        KeyCase{"f5_console", "\x1B[[E", {0, 0x3F}, 4}, KeyCase{"f1_vt", "\x1B[11~", {0, 0x3B}, 5},
        KeyCase{"f5", "\x1B[15~", {0, 0x3F}, 5}, KeyCase{"f6", "\x1B[17~", {0, 0x40}, 5},
        KeyCase{"f7", "\x1B[18~", {0, 0x41}, 5}, KeyCase{"f8", "\x1B[19~", {0, 0x42}, 5},
        KeyCase{"f9", "\x1B[20~", {0, 0x43}, 5}, KeyCase{"f10", "\x1B[21~", {0, 0x44}, 5},
        KeyCase{"f11", "\x1B[23~", {0, 0x85}, 5}, KeyCase{"f12", "\x1B[24~", {0, 0x86}, 5},
        KeyCase{"ctrl_up", "\x1B[1;5A", {0, 0x48}, 6},
        KeyCase{"shift_f5", "\x1B[15;2~", {0, 0x3F}, 7},
        KeyCase{"shift_f1_ss3", "\x1BO2P", {0, 0x3B}, 4},
        KeyCase{"sequence_then_key", "\x1B[A1", {0, 0x48}, 3},
        // Sequences no PC key sends are dropped whole, never taken for ESC.
        KeyCase{"keypad_five", "\x1B[E", {}, 3}, KeyCase{"unknown_number", "\x1B[99~", {}, 5},
        KeyCase{"focus_in", "\x1B[I", {}, 3}, KeyCase{"console_unknown", "\x1B[[Z", {}, 4},
        KeyCase{"alt_letter", "\x1Bx", {27}, 1}),
    [](const ::testing::TestParamInfo<KeyCase>& test) { return std::string(test.param.what); });

TEST(KeySequencesInFlight, WaitForTheRestWhileMoreMayCome) {
  // The messages leave out the leading ESC; for ESC alone, substr(1) is a valid empty string.
  for (const std::string bytes : {"\x1B", "\x1B[", "\x1BO", "\x1B[1", "\x1B[1;", "\x1B[["}) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    EXPECT_EQ(DecodeKey(data, bytes.size(), true).consumed, 0u) << bytes.substr(1);
    const DecodedKey ended = DecodeKey(data, bytes.size(), false);
    // Only the ESC is taken, so the bytes after it stay for the next call.
    EXPECT_EQ(ended.consumed, 1u) << bytes.substr(1);
    EXPECT_EQ(ended.count, 1);
    EXPECT_EQ(ended.codes[0], 27);
  }
}

}  // namespace
