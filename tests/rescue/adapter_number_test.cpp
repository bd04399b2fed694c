// The stick's adapter= line turned into the number of tx_prom's own list.
#include "rescue/adapter_number.h"

#include <gtest/gtest.h>

namespace {

// tx_prom's list as it prints it: in table-row order, not bus order.
constexpr const char* Listing =
    "Found multiple supported devices...\n"
    "<0> GeForce2 MX      Bus=02h AGP, Device=00h, Function=00h\n"
    "<1> GeForce2 GTS     Bus=01h PCI, Device=0ch, Function=00h\n"
    "<2> TNT2             Bus=00h PCI, Device=0dh, Function=01h\n"
    "Select a number, or ESC to quit  Quitting\n";

struct Case {
  CardLocation at;
  int number;  // -1: not in the list
};

TEST(RescueAdapterNumber, FindsTheEntryAtTheLocation) {
  const Case cases[] = {
      {{0x02, 0x00, 0}, 0},  {{0x01, 0x0C, 0}, 1},
      {{0x00, 0x0D, 1}, 2},  {{0x00, 0x0D, 0}, -1},  // the same slot, another function
      {{0x01, 0x00, 0}, -1},
  };
  for (const Case& c : cases) {
    const std::optional<unsigned> number = AdapterNumberAt(Listing, c.at);
    if (c.number < 0) {
      EXPECT_FALSE(number.has_value()) << *number;
    } else {
      ASSERT_TRUE(number.has_value());
      EXPECT_EQ(*number, static_cast<unsigned>(c.number));
    }
  }
}

TEST(RescueAdapterNumber, NoListNoNumber) {
  EXPECT_FALSE(
      AdapterNumberAt("Chip name=GeForce2 MX, VendorID=10DEh, DeviceID=0110h\n", {0x01, 0x00, 0}));
  EXPECT_FALSE(AdapterNumberAt("", {0x00, 0x00, 0}));
}

}  // namespace
