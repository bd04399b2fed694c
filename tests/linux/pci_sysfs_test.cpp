/*
 * Tests the sysfs side of PCI access at two levels. Function names and BAR0 resource lines are
 * first parsed as plain text from tables. Listing, device search and configuration reads and
 * writes then run against a fake sysfs tree, which the fixture fills anew for each test, so a test
 * may damage its files freely. The calls under test take no path, so the FakeSysfs object has to
 * be alive while they run. Many output arguments start with a marker value, which shows whether a
 * refused call wrote to them.
 */
#include <gtest/gtest.h>

#include <string_view>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_sysfs.h"
#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/pci_sysfs.h"

namespace {

// Packs the bus from bit 8 up, the device into bits 3 to 7 and the function into bits 0 to 2, so
// Location(0, 0x1F, 3) is 0xF8 | 3 = 0x00FB. Nothing is masked: a device of 32 would spill into
// the bus and give the same value as bus 1, device 0.
constexpr PciLocation Location(unsigned bus, unsigned device, unsigned function) {
  return static_cast<PciLocation>((bus << 8) | (device << 3) | function);
}

struct NameCase {
  const char* name;
  bool accepted;
  // Compared only for accepted names; the 0 in refused rows is a filler.
  PciLocation location;
};

class FunctionNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FunctionNames, AreParsedForDomainZeroOnly) {
  const NameCase& c = GetParam();
  // No accepted row of the table has this location, so finding it afterwards means that the parser
  // left its output alone.
  PciLocation location = 0xABCD;
  EXPECT_EQ(ParsePciFunctionName(c.name, location), c.accepted) << c.name;
  if (c.accepted) {
    EXPECT_EQ(location, c.location) << c.name;
  } else {
    EXPECT_EQ(location, 0xABCD) << "written although refused: " << c.name;
  }
}

// The digits are hexadecimal in either case: "0000:0A:02.1" gives 0x0A00 | 0x10 | 1 = 0x0A11. The
// row with ff, 1f and 7 holds the largest value of each field and packs to 0xFFFF; the refused
// rows for device 32, function 8 and bus 256 are each one step past a limit.
INSTANTIATE_TEST_SUITE_P(Table, FunctionNames,
                         ::testing::Values(NameCase{"0000:00:00.0", true, Location(0, 0, 0)},
                                           NameCase{"0000:01:00.0", true, Location(1, 0, 0)},
                                           NameCase{"0000:00:1f.3", true, Location(0, 0x1F, 3)},
                                           NameCase{"0000:ff:1f.7", true, Location(0xFF, 0x1F, 7)},
                                           NameCase{"0000:0A:02.1", true, Location(0x0A, 2, 1)},
                                           NameCase{"0001:01:00.0", false, 0},   // another domain
                                           NameCase{"10000:00:00.0", false, 0},  // a VMD domain
                                           NameCase{"0000:00:20.0", false, 0},   // device 32
                                           NameCase{"0000:00:00.8", false, 0},   // function 8
                                           NameCase{"0000:100:00.0", false, 0},  // bus 256
                                           NameCase{"0000:00:00", false, 0},
                                           NameCase{"0000:00:00.0x", false, 0},
                                           NameCase{"pci0000:00", false, 0},
                                           NameCase{"", false, 0}));

// A name is its whole length: a NUL byte in it, at its end included, makes
// no function's name (the fuzzer found one accepted up to the NUL).
TEST(FunctionNames, ANulByteAnywhereIsRefused) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the literal's full length, where a const char* would end at the first NUL.
  // The third name has the 12 characters of a valid one, with the NUL in place of the function
  // digit, so a check of the length alone would not refuse it.
  for (std::string_view name :
       {"0000:01:00.0\0junk"sv, "0000:01:00.0\0"sv, "0000:01:00.\0"sv, "0000:01\0:00.0"sv}) {
    PciLocation location = 0xABCD;
    EXPECT_FALSE(ParsePciFunctionName(name, location)) << name.size();
    EXPECT_EQ(location, 0xABCD);
  }
}

struct ResourceCase {
  const char* name;
  const char* text;
  bool accepted;
  PciResource resource;
};

class ResourceLines : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceLines, GiveBar0FromTheFirstThreeNumbers) {
  const ResourceCase& c = GetParam();
  PciResource resource;
  // A marker that must survive a refused line; an accepted line replaces it, even with 0 in the
  // "Unassigned" row.
  resource.start = 7;
  EXPECT_EQ(ParseBar0Resource(c.text, resource), c.accepted);
  EXPECT_EQ(resource.start, c.accepted ? c.resource.start : 7u);
  if (c.accepted) {
    EXPECT_EQ(resource.end, c.resource.end);
    EXPECT_EQ(resource.flags, c.resource.flags);
  }
}

// The end address is inclusive: E0000000h to E0FFFFFFh is 0x1000000 bytes. A line of three zeros
// is well formed and therefore accepted, so a caller has to recognise an unassigned BAR0 by its
// values and not by the result. The row names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ResourceLines,
    ::testing::Values(
        ResourceCase{"Kernel",
                     "0x00000000e0000000 0x00000000e0ffffff 0x0000000000040200\n0x0 0x0 0x0\n",
                     true,
                     {0xE0000000, 0xE0FFFFFF, 0x40200}},
        ResourceCase{"Unassigned",
                     "0x0000000000000000 0x0000000000000000 0x0000000000000000\n",
                     true,
                     {0, 0, 0}},
        ResourceCase{"TwoNumbers", "0x1 0x2\n", false, {}},
        ResourceCase{"Words", "start end flags\n", false, {}},
        ResourceCase{"Empty", "", false, {}}),
    [](const auto& test) { return std::string(test.param.name); });

// A tree whose directories are made out of order, with functions of another
// domain in front of the bus order.
class PciTree : public ::testing::Test {
 protected:
  void SetUp() override {
    Add("0000:02:00.0", 0x10DE, 0x0110);
    Add("0001:00:00.0", 0x10DE, 0x0110);
    Add("0000:00:1e.0", 0x8086, 0x244E);
    Add("0000:01:00.0", 0x10DE, 0x0110);
    Add("0000:00:02.1", 0x10DE, 0x0110);
    Add("0000:00:02.0", 0x8086, 0x1234);
    Add("0000:10:00.0", 0x10DE, 0x0150);
    Add("10000:00:00.0", 0x10DE, 0x0110);
  }
  // Sets only the name and the IDs; the other fields keep the defaults of FakeFunctionSpec.
  void Add(const std::string& name, std::uint16_t vendor, std::uint16_t device) {
    FakeFunctionSpec fields;
    fields.name = name;
    fields.vendorId = vendor;
    fields.deviceId = device;
    tree.Add(fields);
  }
  FakeSysfs tree;
};

TEST_F(PciTree, ListsDomainZeroInBusDeviceFunctionOrder) {
  std::vector<PciLocation> locations;
  for (const SysfsFunction& function : ListPciFunctions()) locations.push_back(function.location);
  // The order is that of the packed values: 0x0010, 0x0011, 0x00F0, 0x0100, 0x0200, 0x1000. Bus
  // "10" is hexadecimal, hence 16 and last.
  EXPECT_EQ(locations,
            (std::vector<PciLocation>{Location(0, 2, 0), Location(0, 2, 1), Location(0, 0x1E, 0),
                                      Location(1, 0, 0), Location(2, 0, 0), Location(0x10, 0, 0)}));
}

TEST_F(PciTree, FindDeviceCountsMatchesInThatOrder) {
  struct Case {
    std::uint16_t vendor, device, index;
    bool found;
    PciLocation location;
  };
  // The index counts from 0 among the functions with the same IDs. The tree holds five functions
  // 10DE:0110, but two lie in other domains, so index 3 already fails. FFFF:FFFF is what an absent
  // function reads as, and it must not match an empty slot.
  const Case cases[] = {
      {0x10DE, 0x0110, 0, true, Location(0, 2, 1)},
      {0x10DE, 0x0110, 1, true, Location(1, 0, 0)},
      {0x10DE, 0x0110, 2, true, Location(2, 0, 0)},
      {0x10DE, 0x0110, 3, false, 0},  // the other domains' functions are not there
      {0x10DE, 0x0150, 0, true, Location(0x10, 0, 0)},
      {0x10DE, 0x0150, 1, false, 0},
      {0x8086, 0x244E, 0, true, Location(0, 0x1E, 0)},
      {0x10DE, 0x0020, 0, false, 0},
      {0xFFFF, 0xFFFF, 0, false, 0},
  };
  for (const Case& c : cases) {
    PciLocation location = 0xBEEF;
    EXPECT_EQ(PciFindDevice(c.vendor, c.device, c.index, location), c.found)
        << std::hex << c.vendor << ":" << c.device << " #" << c.index;
    EXPECT_EQ(location, c.found ? c.location : 0xBEEF)
        << std::hex << c.vendor << ":" << c.device << " #" << c.index;
  }
}

TEST_F(PciTree, ReadsConfigurationWordsLittleEndian) {
  FakeFunctionSpec fields;
  fields.name = "0000:03:00.0";
  fields.deviceId = 0x0152;
  fields.command = 0x0007;
  fields.bar0 = 0xE4000000;
  fields.subsystemVendorId = 0x1043;
  fields.subsystemId = 0x4005;
  tree.Add(fields);

  // Words are put together from the lower byte up. BAR0 E4000000h is stored as 00 00 00 E4, so
  // offset 10h gives 0000h and 12h gives E400h. Offset 01h is not rounded to an even one: it joins
  // the vendor's high byte 10h with the device's low byte 52h into 5210h.
  const struct {
    std::uint16_t offset, value;
  } cases[] = {{0x00, 0x10DE}, {0x02, 0x0152}, {0x04, 0x0007}, {0x10, 0x0000},
               {0x12, 0xE400}, {0x2C, 0x1043}, {0x2E, 0x4005}, {0x01, 0x5210}};
  for (const auto& c : cases) {
    std::uint16_t value = 0;
    EXPECT_TRUE(PciReadConfigWord(Location(3, 0, 0), c.offset, value)) << c.offset;
    EXPECT_EQ(value, c.value) << "offset " << c.offset;
  }
}

TEST_F(PciTree, WritesTheWordAndNothingElse) {
  const std::vector<std::uint8_t> before = tree.Config("0000:01:00.0");
  EXPECT_TRUE(PciWriteConfigWord(Location(1, 0, 0), 0x04, 0x0106));

  std::vector<std::uint8_t> expected = before;
  // 0x0106 goes out with its low byte first, 06h at offset 4 and 01h at offset 5.
  expected[4] = 0x06;
  expected[5] = 0x01;
  EXPECT_EQ(tree.Config("0000:01:00.0"), expected);
  // A second adapter with the same IDs must still be as it was built. The fixture gave it the
  // default IDs, so a spec with only the name describes it fully.
  EXPECT_EQ(tree.Config("0000:02:00.0"), BuildConfigSpace({"0000:02:00.0"}));

  std::uint16_t value = 0;
  ASSERT_TRUE(PciReadConfigWord(Location(1, 0, 0), 0x04, value));
  EXPECT_EQ(value, 0x0106);
}

TEST_F(PciTree, AnAbsentFunctionReadsAllOnesAndTakesNoWrite) {
  std::uint16_t value = 0;
  // An absent function is not an error: the read succeeds with all ones, as on a PCI bus where no
  // device answers.
  EXPECT_TRUE(PciReadConfigWord(Location(5, 0, 0), 0x00, value));
  EXPECT_EQ(value, 0xFFFF);
  // The same bus and device in domain 1 is not domain 0's function.
  value = 0;
  EXPECT_TRUE(PciReadConfigWord(Location(0, 0, 0), 0x00, value));
  EXPECT_EQ(value, 0xFFFF);

  // The write also reports success, but must not create a directory or file for the function.
  EXPECT_TRUE(PciWriteConfigWord(Location(5, 0, 0), 0x04, 0x0002));
  EXPECT_FALSE(std::filesystem::exists(tree.FunctionPath("0000:05:00.0")));
}

TEST_F(PciTree, AnUnreadableConfigurationSaysWhy) {
  const std::filesystem::path config = tree.FunctionPath("0000:01:00.0") / "config";
  // A directory in place of the file makes both accesses fail even for root, whom file permissions
  // would not stop.
  std::filesystem::remove(config);
  std::filesystem::create_directory(config);

  std::string output;
  CaptureConsoleOutput(&output);
  std::uint16_t value = 0x1234;
  const bool read = PciReadConfigWord(Location(1, 0, 0), 0x2E, value);
  const bool written = PciWriteConfigWord(Location(1, 0, 0), 0x04, 0x0002);
  CaptureConsoleOutput(nullptr);

  EXPECT_FALSE(read);
  // Unlike an absent function, one that exists but cannot be read returns false and leaves the
  // value alone.
  EXPECT_EQ(value, 0x1234);
  EXPECT_FALSE(written);
  EXPECT_EQ(output, "Cannot read " + config.native() + " at offset 2Eh: Is a directory\n" +
                        "Cannot write " + config.native() + " at offset 04h: Is a directory\n");

  // The scan passes over it.
  PciLocation location = 0;
  // Index 1 normally belongs to bus 1. With that function unreadable, the count goes on to bus 2
  // instead of ending the search.
  ASSERT_TRUE(PciFindDevice(0x10DE, 0x0110, 1, location));
  EXPECT_EQ(location, Location(2, 0, 0));
}

TEST_F(PciTree, AReadPastTheEndOfTheFileFails) {
  // With 64 bytes left, the word at 3Eh takes the last two, 62 and 63, and is still whole; the one
  // at 40h begins exactly at the end.
  std::filesystem::resize_file(tree.FunctionPath("0000:01:00.0") / "config", 64);
  std::string output;
  CaptureConsoleOutput(&output);
  std::uint16_t value = 0;
  EXPECT_TRUE(PciReadConfigWord(Location(1, 0, 0), 0x3E, value));
  EXPECT_FALSE(PciReadConfigWord(Location(1, 0, 0), 0x40, value));
  CaptureConsoleOutput(nullptr);
  // Reading at the end of a file is no system error, so the message has a text of its own where a
  // system reason would stand.
  EXPECT_EQ(output, "Cannot read " + (tree.FunctionPath("0000:01:00.0") / "config").native() +
                        " at offset 40h: beyond its end\n");
}

TEST(PciWithoutTree, NoDevicesDirectoryMeansNoDevices) {
  FakeSysfs tree;
  // Without the directory each slot counts as empty: the search finds nothing, and a read succeeds
  // with all ones.
  std::filesystem::remove_all(tree.Root() / "bus");
  PciLocation location = 0;
  EXPECT_FALSE(PciFindDevice(0x10DE, 0x0110, 0, location));
  std::uint16_t value = 0;
  EXPECT_TRUE(PciReadConfigWord(Location(1, 0, 0), 0, value));
  EXPECT_EQ(value, 0xFFFF);
}

}  // namespace
