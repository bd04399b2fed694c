// Whole runs for the faults that only show across a run: a file judged by
// another file's bytes, and a backup that never reached its file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/device_nodes.h"
#include "support/rom_fixture.h"

namespace rom_test {
namespace {

std::string EndOf(const std::string& text, std::size_t count) {
  return text.size() > count ? text.substr(text.size() - count) : text;
}

// A compare of a good image loads it into the buffer; a flash of a short
// file in the same run must not pass on the bytes the first file left.
TEST_F(RomBench, ShortFileAfterCompareIsNotFlashed) {
  sim::AdapterSpec fields;
  fields.rom = sim::BuildSampleImage(CardDeviceId, sim::NvVendorId, 0x0000);
  AddAdapter(fields);
  const std::vector<std::uint8_t> before = sim::EepromContents(Card());
  const std::string good = TempPath("good.rom");
  const std::string shortFile = TempPath("short.rom");
  WriteFileBytes(good, *fields.rom);
  WriteFileBytes(shortFile, Resized(*fields.rom, 0x40));

  EXPECT_EQ(Run({"-k", good, "-f", shortFile}), 9);
  const std::string refusal =
      "WARNING: ROMfile PCI Vendor, Device ID (0000h,0000h), doesn't match\n"
      "            chip PCI Vendor, Device ID (10DEh,0110h)\n"
      "The binary wasn't written for this graphics chip. The program will abort.\n";
  EXPECT_EQ(EndOf(output, refusal.size()), refusal);
  EXPECT_EQ(sim::EepromContents(Card()), before);
  EXPECT_FALSE(PinsOn());
}

TEST_F(RomBench, BackupOntoAFullDiskFails) {
  const std::string full = TestDeviceNode(TempPath("full"), "/dev/full");
  if (full.empty()) GTEST_SKIP() << "no /dev/full";
  AddAdapter();

  EXPECT_NE(Run({"-b", full}), 0);
  EXPECT_NE(output.find("Error: file write error.\n"), std::string::npos);
  EXPECT_EQ(output.find("Successfully created"), std::string::npos);
  EXPECT_FALSE(PinsOn());
}

}  // namespace
}  // namespace rom_test
