/*
 * Checks which name NearestName picks from a short list of options for a mistyped word, and that
 * it answers with an empty name when nothing fits.
 */
#include "text/nearest_name.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 5> Names = {"help", "version", "dump", "accept-board",
                                                   "pci"};

struct NearCase {
  // Becomes the end of the test's name, so gtest needs it unique in the table and made of letters,
  // digits or underscores.
  const char* label;
  std::string_view typed;
  std::string_view nearest;  // empty: none is near enough
};

class NearestNameTable : public testing::TestWithParam<NearCase> {};

TEST_P(NearestNameTable, NamesTheOptionMeantOrNone) {
  EXPECT_EQ(NearestName(GetParam().typed, Names), GetParam().nearest);
}

// dmp-x is three edits from dump (add u, drop - and x), while acceptboard_ is two from
// accept-board.
INSTANTIATE_TEST_SUITE_P(
    Table, NearestNameTable,
    testing::Values(NearCase{"OneLetterLeftOut", "acept-board", "accept-board"},
                    NearCase{"TwoLettersSwapped", "dupm", "dump"},
                    NearCase{"AnotherCase", "VERSION", "version"},
                    NearCase{"TwoEdits", "acceptboard_", "accept-board"},
                    NearCase{"ThreeEditsIsTooFar", "dmp-x", ""},
                    // Two letters swap only where they are the same two.
                    NearCase{"NoLetterAlike", "xyz", ""}, NearCase{"NothingTyped", "", ""},
                    NearCase{"ANameAsItStandsIsNoMistake", "pci", ""},
                    NearCase{"NearerWins", "hel", "help"}),
    [](const testing::TestParamInfo<NearCase>& row) { return row.param.label; });

// One added letter turns car into either name, so the distance decides nothing and the entry that
// stands first in the array is expected.
TEST(NearestName, TheFirstOfATieIsNamed) {
  constexpr std::array<std::string_view, 2> tied = {"card", "cart"};
  EXPECT_EQ(NearestName("car", tied), "card");
}

}  // namespace
