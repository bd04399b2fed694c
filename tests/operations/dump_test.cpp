// --dump=FILE: every cell of the part, whatever it holds, first of all the
// operations, and written whole or not at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "operations/operations_fixture.h"
#include "platform/sim/image_builder.h"

namespace operations_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct DumpCase {
  const char* name;
  const char* part;
  bool blank;  // an erased part, else the sample image
  const char* holds;
};

class Dump : public ProgramRun, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(Dump, SavesEveryCellOfThePart) {
  const DumpCase& c = GetParam();
  sim::AdapterSpec card = CardWithPart(c.part);
  if (c.blank) card.rom = Bytes{};
  sim::Adapter& adapter = AddAdapter(card);
  const std::string path = TempPath("dump.rom");
  EXPECT_EQ(Run({"--dump=" + path}), 0) << output << errors;
  const Bytes cells = sim::EepromContents(adapter);
  EXPECT_EQ(ReadFileBytes(path), cells);
  if (c.blank) {
    EXPECT_EQ(cells, Bytes(cells.size(), 0xFF));
  }
  EXPECT_NE(output.find("Saved all " + std::to_string(cells.size()) + " bytes of the " + c.name +
                        " to " + path + "; they hold " + c.holds + ".\n"),
            std::string::npos)
      << output;
  EXPECT_FALSE(sim::PromPinsEnabled(adapter));
  EXPECT_EQ(errors, "");
}

INSTANTIATE_TEST_SUITE_P(
    Parts, Dump,
    ::testing::Values(
        DumpCase{"SST 39SF010", "39SF010", true, "no valid image (no ROM signature 55h AAh)"},
        DumpCase{"SST 39VF512", "39VF512", true, "no valid image (no ROM signature 55h AAh)"},
        DumpCase{"SST 29EE010", "29EE010", false, "a valid image of 65536 bytes"},
        DumpCase{"Atmel 29C512", "29C512", false, "a valid image of 65536 bytes"}),
    [](const auto& test) { return std::string(test.param.part); });

// Cells that hold an image a system BIOS would not start are no valid image.
TEST_F(ProgramRun, DumpOfAnImageWithAWrongChecksumSaysItWouldNotStart) {
  sim::AdapterSpec card = CardWithPart("39SF010");
  sim::ImageSpec fields;
  fields.checksum = false;
  card.rom = sim::BuildImage(fields);
  AddAdapter(card);
  const std::string path = TempPath("dump.rom");
  EXPECT_EQ(Run({"--dump=" + path}), 0) << output << errors;
  EXPECT_NE(output.find("; they hold an image of 65536 bytes that would not start: the 8-bit "
                        "checksum of " +
                        path + " over its first 65536 bytes (byte 02h x 512) is 48h, not 00h.\n"),
            std::string::npos)
      << output;
}

// A display block that starts in the part's last cell: its length byte lies
// past the part, where a read gives FFh, so the image declares more than the
// part holds.
TEST_F(ProgramRun, DumpReadsFFhPastThePartsLastCell) {
  sim::AdapterSpec card = CardWithPart("39VF512");
  Bytes rom = sim::BuildImage(sim::ImageSpec{});
  rom[0x34] |= 0x80;  // a display block, at the word of 36h
  rom[0x36] = 0xFF;
  rom[0x37] = 0xFF;
  card.rom = rom;
  AddAdapter(card);
  EXPECT_EQ(Run({"--dump=" + TempPath("dump.rom")}), 0) << output << errors;
  // FFFFh + 255 x 128 bytes, rounded up to a kilobyte.
  EXPECT_NE(output.find("; they hold no valid image (it declares 98304 bytes, more than the part "
                        "holds).\n"),
            std::string::npos)
      << output;
}

TEST_F(ProgramRun, DumpRunsBeforeTheBackup) {
  AddAdapter();
  EXPECT_EQ(Run({"-b", TempPath("b.rom"), "-c", "--dump=" + TempPath("d.rom")}), 0) << output;
  EXPECT_TRUE(
      InOrder(output, {"Saved all 131072 bytes", "Successfully created", "Checking for EEPROM."}));
}

struct RefusedDumpCase {
  const char* name;
  sim::AdapterSpec card;
  std::vector<std::string> arguments;  // FILE stands for the dump's file
  int status;
  const char* error;  // on standard error, in part; "" for none
};

class RefusedDump : public ProgramRun, public ::testing::WithParamInterface<RefusedDumpCase> {};

// A dump that fails leaves a file that stood there as it was.
TEST_P(RefusedDump, KeepsTheOldFile) {
  const RefusedDumpCase& c = GetParam();
  AddAdapter(c.card);
  const std::string path = TempPath("dump.rom");
  const Bytes old{1, 2, 3};
  WriteFileBytes(path, old);
  machine.faults.pinsStickAtDisable = c.name == std::string("PinsStuckOn") ? 1 : 0;
  machine.faults.pinsStickOn = true;
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    arguments.push_back(argument == "FILE"          ? path
                        : argument == "--dump=FILE" ? "--dump=" + path
                                                    : argument);
  }
  EXPECT_EQ(Run(arguments), c.status) << output << errors;
  EXPECT_EQ(ReadFileBytes(path), old);
  EXPECT_NE(errors.find(c.error), std::string::npos) << errors;
}

// A read of the part that fails is an EEPROM failure, and sounds as one: two
// failure tones, then the line.
TEST_F(ProgramRun, DumpWhoseReadFailsBeepsTwice) {
  AddAdapter();
  // The pins stick off once identification has switched them off.
  machine.faults.pinsStickAtDisable = 1;
  EXPECT_EQ(Run({"--dump=" + TempPath("dump.rom")}), 6) << output;
  EXPECT_EQ(TonesOf(machine, 10), 2);
  EXPECT_NE(output.find("ERROR: Reading EEPROM to file.\n"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, RefusedDump,
    ::testing::Values(RefusedDumpCase{"EmptySocket", CardWithPart("none"), {"--dump=FILE"}, 5, ""},
                      RefusedDumpCase{"OverriddenPart",
                                      CardWithPart("12:34"),
                                      {"--dump=FILE", "-o1"},
                                      5,
                                      "the EEPROM part was not identified"},
                      RefusedDumpCase{"PinsStuckOn", sim::AdapterSpec{}, {"--dump=FILE"}, 6, ""},
                      RefusedDumpCase{"SameFileAsTheFlash",
                                      sim::AdapterSpec{},
                                      {"--dump=FILE", "-f", "FILE"},
                                      2,
                                      "the dump file"},
                      RefusedDumpCase{"SameFileAsTheBackup",
                                      sim::AdapterSpec{},
                                      {"--dump=FILE", "-b", "FILE"},
                                      2,
                                      "the backup would overwrite the dump"},
                      RefusedDumpCase{"NoName", sim::AdapterSpec{}, {"--dump=", "-c"}, 2, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Two relative names of one file, which does not exist yet (the refusal
// comes before anything is written).
TEST_F(ProgramRun, NewRelativeNamesOfOneFileAreOneFile) {
  AddAdapter();
  EXPECT_EQ(Run({"--dump=txprom-new-dump.rom", "-b", "./txprom-new-dump.rom"}), 2);
  EXPECT_NE(errors.find("are the same file"), std::string::npos) << errors;
}

}  // namespace
}  // namespace operations_test
