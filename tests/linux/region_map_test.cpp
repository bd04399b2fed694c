/*
 * Maps the register file of a fake adapter by physical address and compares what the Mmio calls
 * see with what the file holds. The mapping asked for is larger than the file, so the tests also
 * fix what happens past the file's end, past the mapping and below it. The refusal tests expect a
 * base of 0 and two console lines, the particular reason followed by the program's general
 * message. Each test has its own tree, which must exist before anything is mapped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_sysfs.h"
#include "host/console_output.h"
#include "host/host.h"

namespace {

constexpr std::uint32_t Bar0 = 0xE0000000;
constexpr std::uint32_t ApertureSize = 0x2000000;   // what the program asks for
// Half of ApertureSize, so in a full mapping the offsets from 0x1000000 to 0x1FFFFFF have no
// register file behind them.
constexpr std::uint32_t RegisterSpace = 0x1000000;  // what the chip decodes

class Mapping : public ::testing::Test {
 protected:
  // The bridge comes first in bus order and has a BAR0 of its own, F8000000h to FBFFFFFFh, but no
  // register file. The search for an address must pass it by and go on to the adapter.
  void SetUp() override {
    FakeFunctionSpec bridge;
    bridge.name = "0000:00:00.0";
    bridge.vendorId = 0x8086;
    bridge.deviceId = 0x7190;
    bridge.bar0 = 0xF8000000;
    bridge.bar0Size = 0x4000000;
    bridge.registers = FakeFunctionSpec::Registers::Missing;
    tree.Add(bridge);

    FakeFunctionSpec adapter;
    adapter.name = "0000:01:00.0";
    adapter.bar0 = Bar0;
    tree.Add(adapter);
  }

  // Returns the base of the mapping, or 0 when it was refused. Capture ends before the return, so
  // that later console output does not go to the caller's string.
  std::uintptr_t Map(std::uint32_t address, std::uint32_t size, std::string& output) {
    CaptureConsoleOutput(&output);
    const std::uintptr_t base = MapPhysicalRegion(address, size);
    CaptureConsoleOutput(nullptr);
    return base;
  }

  FakeSysfs tree;
};

TEST_F(Mapping, ReachesTheRegisterFileBothWays) {
  tree.WriteRegister32("0000:01:00.0", 0x200, 0x00100101);
  tree.WriteRegisters("0000:01:00.0", 0x300000, {0x55, 0xAA, 0x80});
  tree.WriteRegisters("0000:01:00.0", RegisterSpace - 1, {0x5A});

  std::string output;
  const std::uintptr_t base = Map(Bar0, ApertureSize, output);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(output, "");

  // Bytes put into the file before the mapping are read through it, up to the last one the chip
  // decodes.
  EXPECT_EQ(MmioRead32(base + 0x200), 0x00100101u);
  EXPECT_EQ(MmioRead8(base + 0x300000), 0x55);
  EXPECT_EQ(MmioRead8(base + 0x300001), 0xAA);
  EXPECT_EQ(MmioRead8(base + 0x300002), 0x80);
  EXPECT_EQ(MmioRead8(base + RegisterSpace - 1), 0x5A);

  // The other direction: writes through the mapping must show up in the file while it is still
  // mapped. The three bytes read back around 0x305555 show that a byte write leaves its neighbours
  // alone, and RegisterSpace - 4 is the last place where a whole 32-bit word fits.
  MmioWrite32(base + 0x1850, 0x00000001);
  MmioWrite8(base + 0x305555, 0xAA);
  MmioWrite32(base + RegisterSpace - 4, 0x11223344);
  EXPECT_EQ(tree.ReadRegister32("0000:01:00.0", 0x1850), 1u);
  EXPECT_EQ(tree.ReadRegisters("0000:01:00.0", 0x305554, 3),
            (std::vector<std::uint8_t>{0x00, 0xAA, 0x00}));
  EXPECT_EQ(tree.ReadRegister32("0000:01:00.0", RegisterSpace - 4), 0x11223344u);
}

TEST_F(Mapping, BeyondTheRegisterSpaceReadsAllOnesAndDropsWrites) {
  std::string output;
  const std::uintptr_t base = Map(Bar0, ApertureSize, output);
  ASSERT_NE(base, 0u);
  const std::vector<std::uint8_t> lastBytes =
      tree.ReadRegisters("0000:01:00.0", RegisterSpace - 4, 4);

  // In order: the first byte past the file, a place further into the unbacked half, the last word
  // of the mapping, the first byte after it, a place well beyond, the word just below the base,
  // and the null address.
  const std::uintptr_t outside[] = {base + RegisterSpace,
                                    base + RegisterSpace + 0x300000,
                                    base + ApertureSize - 4,
                                    base + ApertureSize,
                                    base + ApertureSize + 0x1000,
                                    base - 4,
                                    0};
  for (std::uintptr_t address : outside) {
    // The zeros are written before the reads, so a write that was kept anywhere would read back as
    // 0 and not as all ones.
    MmioWrite8(address, 0x00);
    MmioWrite32(address, 0x00000000);
    EXPECT_EQ(MmioRead8(address), 0xFF) << std::hex << address - base;
    EXPECT_EQ(MmioRead32(address), 0xFFFFFFFFu) << std::hex << address - base;
  }
  // A word that straddles the end is outside as a whole.
  MmioWrite32(base + RegisterSpace - 2, 0);
  EXPECT_EQ(MmioRead32(base + RegisterSpace - 2), 0xFFFFFFFFu);
  EXPECT_EQ(tree.ReadRegisters("0000:01:00.0", RegisterSpace - 4, 4), lastBytes);
  // The dropped writes must not have made the file longer either.
  EXPECT_EQ(std::filesystem::file_size(tree.FunctionPath("0000:01:00.0") / "resource0"),
            RegisterSpace);
}

TEST_F(Mapping, AShortRegisterFileIsMappedAsFarAsItGoes) {
  FakeFunctionSpec small;
  small.name = "0000:02:00.0";
  small.bar0 = 0xD0000000;
  // The file ends at 0x2000, far short of the size asked for. Touching a file mapping in a page
  // wholly past the file's end raises SIGBUS, so the limit for accesses has to follow the file's
  // length: offset 0x1FFF is real, and 0x2000 already reads FFh.
  small.registerFileSize = 0x2000;
  tree.Add(small);
  tree.WriteRegisters("0000:02:00.0", 0x1FFF, {0x42});

  std::string output;
  const std::uintptr_t base = Map(0xD0000000, ApertureSize, output);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(MmioRead8(base + 0x1FFF), 0x42);
  EXPECT_EQ(MmioRead8(base + 0x2000), 0xFF);
}

TEST_F(Mapping, AnAddressInsideBar0IsReachedAtItsOffset) {
  // BAR0 read with its flag bits, or any address within it, maps from there.
  tree.WriteRegisters("0000:01:00.0", 0x1008, {0x77});
  std::string output;
  // File mappings start on page boundaries, which 0x1008 is not. The base returned must still
  // point at that very byte; with pages of 4096 bytes it lies 8 bytes into the page that starts at
  // 0x1000.
  const std::uintptr_t base = Map(Bar0 + 0x1008, 0x100, output);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(MmioRead8(base), 0x77);
}

TEST_F(Mapping, SeveralMappingsKeepTheirOwnBytes) {
  FakeFunctionSpec second;
  second.name = "0000:02:00.0";
  second.bar0 = 0xD0000000;
  tree.Add(second);
  tree.WriteRegisters("0000:01:00.0", 0x10, {0x01});
  tree.WriteRegisters("0000:02:00.0", 0x10, {0x02});

  std::string output;
  // Both mappings stay in use together, so the same offset, 0x10, must lead to a different file
  // depending on the base it is added to.
  const std::uintptr_t first = Map(Bar0, ApertureSize, output);
  const std::uintptr_t other = Map(0xD0000000, ApertureSize, output);
  ASSERT_NE(first, 0u);
  ASSERT_NE(other, 0u);
  EXPECT_EQ(MmioRead8(first + 0x10), 0x01);
  EXPECT_EQ(MmioRead8(other + 0x10), 0x02);
  // The unbacked tail of one span is never the other's register space.
  EXPECT_TRUE(other >= first + ApertureSize || other + ApertureSize <= first);
}

struct RefusalCase {
  const char* what;
  FakeFunctionSpec::Registers registers;
  // Has a meaning only for Registers::File; the directory and missing rows pass 0 as a filler.
  std::uint64_t fileSize;
  std::uint32_t address;
  const char*
      reason;  // after "Cannot map <resource0>: ", or the whole line when it starts with "Cannot"
};

// Not derived from Mapping: each case builds a tree with a single adapter, whose register file
// takes the form the row asks for.
class MappingRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MappingRefused, SaysWhyThenTheProgramsMessage) {
  const RefusalCase& c = GetParam();
  FakeSysfs tree;
  FakeFunctionSpec adapter;
  adapter.name = "0000:01:00.0";
  adapter.bar0 = Bar0;
  adapter.registers = c.registers;
  adapter.registerFileSize = c.fileSize;
  tree.Add(adapter);

  std::string output;
  CaptureConsoleOutput(&output);
  const std::uintptr_t base = MapPhysicalRegion(c.address, ApertureSize);
  CaptureConsoleOutput(nullptr);

  EXPECT_EQ(base, 0u);
  const std::string reason = c.reason;
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // reason begins with "Cannot". Such a reason names no resource0 file, because no function was
  // found for the address.
  const std::string line = reason.rfind("Cannot", 0) == 0
                               ? reason
                               : "Cannot map " +
                                     (tree.FunctionPath("0000:01:00.0") / "resource0").native() +
                                     ": " + reason;
  EXPECT_EQ(output, line + "\nDPMI mapping physical address failed.\n");
}

// The start address alone decides which function is meant. In "below" the 32 MiB from DFFFF000h
// would run across the whole BAR0, yet the request is refused; in "above" E1000000h is the first
// address after the inclusive end E0FFFFFFh. In "empty" the address does belong to the adapter, so
// the message names the file and says that it holds no bytes there.
INSTANTIATE_TEST_SUITE_P(
    Table, MappingRefused,
    ::testing::Values(
        RefusalCase{"directory", FakeFunctionSpec::Registers::Directory, 0, Bar0, "Is a directory"},
        RefusalCase{"missing", FakeFunctionSpec::Registers::Missing, 0, Bar0,
                    "No such file or directory"},
        RefusalCase{"empty", FakeFunctionSpec::Registers::File, 0, Bar0,
                    "it holds no bytes at physical address E0000000h"},
        RefusalCase{"below", FakeFunctionSpec::Registers::File, RegisterSpace, Bar0 - 0x1000,
                    "Cannot map physical address DFFFF000h: no PCI function has it in its BAR0"},
        RefusalCase{"above", FakeFunctionSpec::Registers::File, RegisterSpace, Bar0 + RegisterSpace,
                    "Cannot map physical address E1000000h: no PCI function has it in its BAR0"},
        RefusalCase{"zero", FakeFunctionSpec::Registers::File, RegisterSpace, 0,
                    "Cannot map physical address 00000000h: no PCI function has it in its BAR0"}),
    [](const ::testing::TestParamInfo<RefusalCase>& test) { return std::string(test.param.what); });

TEST(MappingOtherDomains, AFunctionOfAnotherDomainIsNeverMapped) {
  FakeSysfs tree;
  FakeFunctionSpec adapter;
  // Apart from the domain this is the adapter of the other tests, at the same BAR0. The address is
  // refused as if no function had it, so the lookup goes by domain 0 alone.
  adapter.name = "0001:01:00.0";
  adapter.bar0 = Bar0;
  tree.Add(adapter);
  std::string output;
  CaptureConsoleOutput(&output);
  EXPECT_EQ(MapPhysicalRegion(Bar0, ApertureSize), 0u);
  CaptureConsoleOutput(nullptr);
  EXPECT_EQ(output,
            "Cannot map physical address E0000000h: no PCI function has it in its BAR0\n"
            "DPMI mapping physical address failed.\n");
}

}  // namespace
