// The part table, pinned row by row to the parts the utility has always
// listed: a wrong code, text or programming field fails here, whatever the
// tests that look parts up by name make of it.
#include "eeprom/part_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Checks the part table against a second copy of its data kept here, so an edit to either side
// alone fails. One test covers the two leading rows that describe no real part, the other walks
// the remaining rows by position. Both first compare the table's size with the list's, since the
// indexing that follows relies on it. Adding, removing or moving a part therefore means making the
// same change in the list below.
struct ListedPart {
  std::uint8_t makerId;
  std::uint8_t deviceId;
  // Either 128 or 1 in the rows below; the programming tests take 128 as page mode and expect byte
  // cycles otherwise.
  std::uint16_t writeUnit;
  std::uint16_t sectorSizeKb;
  // Not implied by the write unit: W29EE512 has 128-byte pages and still sets this.
  bool eraseBeforeWrite;
  const char* makerName;
  const char* voltage;
  const char* partName;
  // The capacity check knows only "64Kx8" and takes any other text as 0x20000 bytes, so a part of
  // a third size needs that check extended.
  const char* organisation;
};

// Rows 2 on, after "Unknown" and "Overridden".
constexpr ListedPart ListedParts[] = {
    {0xBF, 0x5D, 128, 0, false, "SST", "5.0", "29EE512", "64Kx8"},
    {0xBF, 0x3D, 128, 0, false, "SST", "2.9,2.7", "29LE/VE512", "64Kx8"},
    {0xBF, 0x07, 128, 0, false, "SST", "5.0", "29EE010", "128Kx8"},
    {0xBF, 0x08, 128, 0, false, "SST", "2.9,2.7", "29LE/VE010", "128Kx8"},
    {0xBF, 0xD4, 1, 4, true, "SST", "2.7-3.6", "39VF512", "64Kx8"},
    {0xBF, 0xD5, 1, 4, true, "SST", "2.7-3.6", "39VF010", "128Kx8"},
    {0xBF, 0xB5, 1, 4, true, "SST", "5.0", "39SF010", "128Kx8"},
    {0x1F, 0x5D, 128, 0, false, "Atmel", "5.0", "29C512", "64Kx8"},
    {0x1F, 0xD5, 128, 0, false, "Atmel", "5.0", "29C010A", "128Kx8"},
    {0x1F, 0x3D, 128, 0, false, "Atmel", "3.0", "29LV512", "64Kx8"},
    {0x1F, 0x35, 128, 0, false, "Atmel", "3.0", "29LV/BV010A", "128Kx8"},
    {0x1F, 0x03, 1, 0, true, "Atmel", "5.0,3.0,2.7", "49F512", "64Kx8"},
    {0x1F, 0x05, 1, 0, true, "Atmel", "5.0", "49F001", "128Kx8"},
    {0x1F, 0x04, 1, 0, true, "Atmel", "5.0", "49F001T", "128Kx8"},
    {0x1F, 0x87, 1, 0, true, "Atmel", "5.0", "49F010", "128Kx8"},
    {0x1F, 0x17, 1, 0, true, "Atmel", "2.7-3.6", "49(H)BV/LV010", "128Kx8"},
    {0x01, 0x6E, 1, 16, true, "AMD", "2.7v", "29LV010", "128Kx8"},
    {0x01, 0xED, 1, 16, true, "AMD", "2.7v", "29LV001T", "128Kx8"},
    {0x01, 0x6D, 1, 16, true, "AMD", "2.7v", "29LV001B", "128Kx8"},
    {0xC2, 0x18, 1, 0, true, "MX", "5.0", "29F001T", "128Kx8"},
    {0xC2, 0x19, 1, 0, true, "MX", "5.0", "29F001B", "128Kx8"},
    {0x20, 0x27, 1, 0, true, "ST", "2.7-3.6", "M29W512B", "64Kx8"},
    {0xDA, 0xC8, 128, 0, true, "WBond", "5.0", "W29EE512", "64Kx8"},
};

// Turns a pointer into a string so that EXPECT_EQ compares characters, not addresses. Null must be
// caught first, because building a std::string from it is undefined.
std::string Text(const char* text) { return text == nullptr ? "(none)" : text; }

TEST(PartTable, BeginsWithTheRowsThatNoPartMatches) {
  // ASSERT rather than EXPECT: a short table has to end the test before rows are indexed. With 23
  // listed parts the size must be 25.
  ASSERT_EQ(EepromPartTable.size(), 2 + std::size(ListedParts));
  EXPECT_EQ(EepromPartTable[0].kind, PartUnknown);
  EXPECT_EQ(Text(EepromPartTable[0].makerName), "Unknown");
  EXPECT_EQ(EepromPartTable[1].kind, PartOverridden);
  EXPECT_EQ(Text(EepromPartTable[1].makerName), "Overridden");
  for (const EepromPart& row : {EepromPartTable[0], EepromPartTable[1]}) {
    // The OR is zero only when all four fields are zero, so one check covers them.
    EXPECT_EQ(row.makerId | row.deviceId | row.writeUnit | row.sectorSizeKb, 0);
    EXPECT_EQ(row.partName, nullptr);
  }
}

TEST(PartTable, HoldsTheListedPartsInTheirOrder) {
  ASSERT_EQ(EepromPartTable.size(), 2 + std::size(ListedParts));
  for (std::size_t i = 0; i < std::size(ListedParts); ++i) {
    // Skips the two leading rows: i = 0 reads row 2, which must be 29EE512.
    const EepromPart& part = EepromPartTable[2 + i];
    const ListedPart& listed = ListedParts[i];
    // The streamed name tells which row failed, as the loop index is not printed.
    EXPECT_EQ(part.kind, PartSupported) << listed.partName;
    EXPECT_EQ(part.makerId, listed.makerId) << listed.partName;
    EXPECT_EQ(part.deviceId, listed.deviceId) << listed.partName;
    EXPECT_EQ(part.writeUnit, listed.writeUnit) << listed.partName;
    EXPECT_EQ(part.sectorSizeKb, listed.sectorSizeKb) << listed.partName;
    EXPECT_EQ(part.eraseBeforeWrite, listed.eraseBeforeWrite) << listed.partName;
    EXPECT_EQ(Text(part.makerName), listed.makerName);
    EXPECT_EQ(Text(part.voltage), listed.voltage) << listed.partName;
    EXPECT_EQ(Text(part.partName), listed.partName);
    EXPECT_EQ(Text(part.organisation), listed.organisation) << listed.partName;
    // The capacity is the organisation's, in bytes.
    EXPECT_EQ(part.capacity, std::string(listed.organisation) == "64Kx8" ? 0x10000u : 0x20000u)
        << listed.partName;
  }
}

}  // namespace
