/*
 * Checks RomCrc against known CRC-32 values. RomCrc gives the register before the final
 * complement, so the well-known check value CBF43926h of the text 123456789 appears in the table
 * as 340BC6D9h. A table of byte strings covers the values, and a separate test covers the count.
 */
#include "romimage/rom_crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace rom_test {
namespace {

struct CrcCase {
  const char* name;
  std::string bytes;
  std::uint32_t reg;  // the register, before the report's complement
};

// Names the case in failure reports instead of dumping its bytes.
void PrintTo(const CrcCase& c, std::ostream* os) { *os << c.name; }

class RomCrcRegister : public ::testing::TestWithParam<CrcCase> {};

TEST_P(RomCrcRegister, IsTheStandardCrcUninverted) {
  const CrcCase& c = GetParam();
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
  std::uint32_t reg = RomCrc(bytes, static_cast<std::uint32_t>(c.bytes.size()));
  EXPECT_EQ(reg, c.reg);
}

// Empty input leaves the start value FFFFFFFFh. The zero byte needs the counted constructor, since
// a literal would give an empty string.
INSTANTIATE_TEST_SUITE_P(Texts, RomCrcRegister,
                         ::testing::Values(CrcCase{"Nothing", "", 0xFFFFFFFFu},
                                           CrcCase{"Digits", "123456789", 0x340BC6D9u},
                                           CrcCase{"Abc", "abc", 0xCADBBE3Du},
                                           CrcCase{"ZeroByte", std::string(1, '\0'), ~0xD202EF8Du},
                                           CrcCase{"HighBytes", "\xFF\x80\x7F", ~0xBAE01919u}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RomCrcCount, CoversOnlyTheCountGiven) {
  // X and Y lie past the count of 9 and must not change the result.
  const std::uint8_t bytes[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9', 'X', 'Y'};
  EXPECT_EQ(~RomCrc(bytes, 9), 0xCBF43926u);
}

}  // namespace
}  // namespace rom_test
