/*
 * Checks dword reads from PCI configuration space and the capability walk that decides whether a
 * card is AGP. Each test writes bytes straight into a simulated card's configuration space, runs
 * ReadConfigDword or IsAgpDevice at the card's location, and compares the result, the printed text
 * and, where the number of reads matters, the count of word reads. The walk is built on dword
 * reads and each of those is two word reads, so a failed half shows up in both functions with the
 * same messages.
 */
#include "adapter/pci_config.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "adapter/adapter_fixture.h"

namespace adapter_test {
namespace {

using PciConfig = AdapterBench;

TEST_F(PciConfig, ReadsADwordAsLowWordThenHighWord) {
  sim::Adapter& card = AddCard(0x0110, 1);
  // Bytes are stored little-endian: 34h, 12h make the low word 1234h and 78h, 56h make the high
  // word 5678h, which gives 56781234h. Swapped halves would give 12345678h.
  card.config[0x2C] = 0x34;
  card.config[0x2D] = 0x12;
  card.config[0x2E] = 0x78;
  card.config[0x2F] = 0x56;
  std::uint32_t value = 0;
  Mark();
  EXPECT_TRUE(ReadConfigDword(DefaultLocation, ConfigSubsystem, value));
  EXPECT_EQ(value, 0x56781234u);
  EXPECT_EQ(ConfigWordReads(), 2u);
  EXPECT_EQ(output, "");
}

struct ReadFailureCase {
  const char* name;
  std::uint16_t failingOffset;
  std::string message;
};

class ConfigReadFailure : public AdapterBench,
                          public ::testing::WithParamInterface<ReadFailureCase> {};

TEST_P(ConfigReadFailure, NamesTheHalfThatFailedAndKeepsTheOldValue) {
  AddCard(0x0110, 1);
  machine.faults.configReadFails = GetParam().failingOffset;
  // A marker value that must survive a failure of either half. When the high word fails, the low
  // word has already been read but must not reach the caller.
  std::uint32_t value = 0xDEADBEEF;
  EXPECT_FALSE(ReadConfigDword(DefaultLocation, ConfigBar0, value));
  EXPECT_EQ(value, 0xDEADBEEFu);
  EXPECT_EQ(output, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Halves, ConfigReadFailure,
    ::testing::Values(ReadFailureCase{"Low", 0x10, "Reading PCI config lsw failed\n"},
                      ReadFailureCase{"High", 0x12, "Reading PCI config msw failed\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// The capability walk, on configuration spaces laid out by each case.

struct CapabilityEntry {
  std::uint8_t at;
  std::uint8_t id;
  std::uint8_t next;
};

struct CapabilityCase {
  const char* name;
  bool listPresent;  // status bit 4
  std::uint8_t pointer;
  std::vector<CapabilityEntry> entries;
  // Offset and value pairs written after the entries. They put a different ID at the unaligned
  // address itself, so a walk that read the byte there would take the wrong ID.
  std::vector<std::pair<std::uint8_t, std::uint8_t>> extraBytes;
  bool agp;
  // Counts one read for the status dword, one for the pointer at 34h and one for each entry
  // visited. AgpAfterTwoOthers visits three entries, so 2 + 3 = 5, and the walk stops at the AGP
  // entry.
  std::uint64_t dwordReads;
};

const std::vector<CapabilityCase> CapabilityCases = {
    // Offset 34h is not read when the status says there is no list.
    {"NoListBit", false, 0x44, {{0x44, 2, 0}}, {}, false, 1},
    {"AgpFirst", true, 0x44, {{0x44, 2, 0}}, {}, true, 3},
    {"AgpAfterTwoOthers",
     true,
     0x60,
     {{0x60, 1, 0x50}, {0x50, 5, 0x44}, {0x44, 2, 0}},
     {},
     true,
     5},
    {"EndsWithoutAgp", true, 0x60, {{0x60, 1, 0x50}, {0x50, 5, 0}}, {}, false, 4},
    // A pointer of 46h reads the dword at 44h: its byte 0 is the ID, not the
    // byte at 46h.
    {"UnalignedPointerUsesContainingDword", true, 0x46, {{0x44, 2, 0}}, {{0x46, 5}}, true, 3},
    {"UnalignedNextPointer", true, 0x60, {{0x60, 1, 0x4B}, {0x48, 2, 0}}, {{0x4B, 1}}, true, 4},
    // Lists that come back on themselves end after 48 entries.
    {"LoopOfTwo", true, 0x60, {{0x60, 1, 0x50}, {0x50, 5, 0x60}}, {}, false, 2 + 48},
    {"SelfLoop", true, 0x40, {{0x40, 9, 0x40}}, {}, false, 2 + 48},
};

class CapabilityWalk : public AdapterBench, public ::testing::WithParamInterface<CapabilityCase> {};

TEST_P(CapabilityWalk, FindsTheAgpEntryWithTheExpectedReads) {
  const CapabilityCase& c = GetParam();
  sim::Adapter& card = AddCard(0x0110, 1);
  // The bench card comes with a capability list of its own. Clearing everything from 40h up leaves
  // only the entries of this case.
  for (std::size_t i = 0x40; i < card.config.size(); ++i) card.config[i] = 0;
  // Offset 06h is the low byte of the status register, and 10h is bit 4, which says that a
  // capability list is present.
  card.config[0x06] = c.listPresent ? 0x10 : 0x00;
  card.config[0x34] = c.pointer;
  for (const CapabilityEntry& entry : c.entries) {
    card.config[entry.at] = entry.id;
    card.config[entry.at + 1] = entry.next;
  }
  for (const auto& [at, value] : c.extraBytes) card.config[at] = value;

  Mark();
  EXPECT_EQ(IsAgpDevice(DefaultLocation), c.agp);
  // The counter counts words and a dword takes two, so a loop cut off after 48 entries gives 2 *
  // (2 + 48) = 100.
  EXPECT_EQ(ConfigWordReads(), 2 * c.dwordReads);
  EXPECT_EQ(output, "");
}

INSTANTIATE_TEST_SUITE_P(Lists, CapabilityWalk, ::testing::ValuesIn(CapabilityCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PciConfig, BenchCardsAreAgpUnlessBuiltAsPci) {
  // Both cards have the same device ID, so the answer has to come from the capability list and not
  // from the chip.
  AddCard(0x0110, 1, true);
  AddCard(0x0110, 2, false);
  EXPECT_TRUE(IsAgpDevice(MakePciLocation(1, 0, 0)));
  EXPECT_FALSE(IsAgpDevice(MakePciLocation(2, 0, 0)));
}

struct WalkFailureCase {
  const char* name;
  std::uint16_t failingOffset;
  std::string message;
};

class CapabilityWalkFailure : public AdapterBench,
                              public ::testing::WithParamInterface<WalkFailureCase> {};

// A failed read shows its message and counts the card as PCI.
TEST_P(CapabilityWalkFailure, CountsAsPci) {
  // The card is built as AGP, so a false result can only come from the failed read.
  AddCard(0x0110, 1, true);
  machine.faults.configReadFails = GetParam().failingOffset;
  EXPECT_FALSE(IsAgpDevice(DefaultLocation));
  EXPECT_EQ(output, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Reads, CapabilityWalkFailure,
    ::testing::Values(WalkFailureCase{"Status", 0x06, "Reading PCI config msw failed\n"},
                      WalkFailureCase{"Pointer", 0x34, "Reading PCI config lsw failed\n"},
                      // The bench's list starts with power management at 60h.
                      WalkFailureCase{"FirstEntry", 0x60, "Reading PCI config lsw failed\n"},
                      WalkFailureCase{"AgpEntry", 0x46, "Reading PCI config msw failed\n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace adapter_test
