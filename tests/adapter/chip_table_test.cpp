// The chip table, pinned row by row to the chips the utility has always
// listed: a wrong ID, name or supported flag fails here, whatever the tests
// that look rows up by their fields make of it.
#include "adapter/chip_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

struct ListedChip {
  std::uint16_t vendorId;
  std::uint16_t deviceId;
  bool supported;
  const char* name;
};

// One row a line, so that a changed row changes one line.
// clang-format off
constexpr ListedChip ListedChips[] = {
    {0x10DE, 0x0000, false, "Overridden"},
    {0x0000, 0x0000, false, "NV0"},
    {0x0000, 0x0000, false, "NV1"},
    {0x0000, 0x0000, false, "NV2"},
    {0x0000, 0x0000, false, "NV3"},
    {0x10DE, 0x0020, true, "TNT"},
    {0x10DE, 0x0028, true, "TNT2"},
    {0x10DE, 0x0029, true, "TNT2 Ultra"},
    {0x10DE, 0x002A, false, "TNT2(Unk)"},
    {0x10DE, 0x002B, false, "TNT2(Unk)"},
    {0x10DE, 0x002C, true, "Vanta"},
    {0x10DE, 0x002D, true, "TNT2 M64"},
    {0x10DE, 0x002E, false, "Vanta(unk)"},
    {0x10DE, 0x002F, false, "Vanta(unk)"},
    {0x10DE, 0x00A0, false, "TNT2 Aladdin"},
    {0x10DE, 0x00A1, false, "TNT2 Aladdin"},
    {0x10DE, 0x00A2, false, "TNT2 Aladdin"},
    {0x10DE, 0x00A3, false, "TNT2 Aladdin"},
    {0x10DE, 0x0100, true, "GeForce256 SDR"},
    {0x10DE, 0x0101, true, "GeForce DDR"},
    {0x10DE, 0x0102, true, "NV10 (102h)"},
    {0x10DE, 0x0103, true, "Quadro"},
    {0x10DE, 0x0110, true, "GeForce2 MX"},
    {0x10DE, 0x0111, true, "NV11 (111h)"},
    {0x10DE, 0x0112, true, "NV11 (112h)"},
    {0x10DE, 0x0113, true, "Quadro2 MXR"},
    {0x10DE, 0x0150, true, "GeForce2 GTS"},
    {0x10DE, 0x0151, true, "NV15 (151h)"},
    {0x10DE, 0x0152, true, "GeForce2 Ultra"},
    {0x10DE, 0x0153, true, "Quadro2"},
    {0x10DE, 0x0200, true, "NV20"},
    {0x10DE, 0x0201, true, "NV20 (201h)"},
    {0x10DE, 0x0202, true, "NV20 (202h)"},
    {0x10DE, 0x0203, true, "NV20 (203h)"},
};
// clang-format on

TEST(ChipTable, HoldsTheListedChipsInTheirOrder) {
  ASSERT_EQ(SupportedChipTable.size(), std::size(ListedChips));
  for (std::size_t row = 0; row < std::size(ListedChips); ++row) {
    const ChipEntry& chip = SupportedChipTable[row];
    const ListedChip& listed = ListedChips[row];
    EXPECT_EQ(chip.vendorId, listed.vendorId) << "row " << row;
    EXPECT_EQ(chip.deviceId, listed.deviceId) << "row " << row;
    EXPECT_EQ(chip.supported, listed.supported) << "row " << row;
    EXPECT_EQ(std::string(chip.name), listed.name) << "row " << row;
  }
}

}  // namespace
