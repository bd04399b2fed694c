// How long the screen may stay blank in a flash, as the warning says it to
// a user who has no lock LEDs or tone to watch.
#include "eeprom/card_change.h"

#include <gtest/gtest.h>

#include "support/table_rows.h"

namespace {

struct BlankCase {
  const char* part;
  std::uint32_t length;
  std::uint32_t seconds;  // rounded up
};

// A byte part: 3 s of pauses and the 10 s erase, then about 45 us a byte.
// A page part: no erase, about 195 us a 128-byte page.
const BlankCase BlankCases[] = {
    {"39SF010", 0x10000, 17}, {"39SF010", 0xC200, 16}, {"29EE010", 0x10000, 1},
    {"29EE010", 0x20000, 1},  {"29C512", 0x10000, 1},
};

TEST(CardChange, SecondsTheScreenMayStayBlank) {
  for (const BlankCase& c : BlankCases) {
    EXPECT_EQ(CardChangeSeconds(PartRow(c.part), c.length), c.seconds)
        << c.part << ", " << c.length << " bytes";
  }
}

}  // namespace
