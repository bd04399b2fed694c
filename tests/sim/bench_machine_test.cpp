// The machine the bench builds from its options, and the summary line it
// reads back from that machine after the run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sim/bench_machine.h"
#include "platform/sim/bench_options.h"
#include "platform/sim/image_builder.h"
#include "support/bench_process.h"
#include "support/program_run.h"

namespace {

// The check is EXPECT because ASSERT needs a function that returns void. A refused list is
// recorded as a failure with the parser's reason, and the test goes on with whatever the options
// held.
BenchOptions Parsed(const std::vector<std::string>& arguments) {
  BenchOptions options;
  std::string error;
  EXPECT_TRUE(ParseBenchOptions(arguments, options, error)) << error;
  return options;
}

// Half a millisecond rounds up, so 499999 ns shows as 0.000 and 500000 ns as 0.001. At 999500000
// ns the rounding has to carry into the seconds and give 1.000.
struct TimeCase {
  std::uint64_t nowNs;
  // The space at the end is part of the match: without it a value printed with a fourth decimal
  // would pass too.
  const char* shown;
};

// Virtual nanoseconds rounded to the millisecond, never in float.
const TimeCase TimeCases[] = {
    {0, "time_s=0.000 "},
    {499999, "time_s=0.000 "},
    {500000, "time_s=0.001 "},
    {999499999, "time_s=0.999 "},
    {999500000, "time_s=1.000 "},
    {13804000000, "time_s=13.804 "},
    {86400000000000, "time_s=86400.000 "},
};

class SummaryTime : public ::testing::TestWithParam<TimeCase> {};

TEST_P(SummaryTime, HasThreeDecimals) {
  sim::Machine machine;
  BenchOptions options = Parsed({});
  std::string error;
  ASSERT_TRUE(BuildBenchMachine(options, machine, error)) << error;
  // Set after the build, so the line shows the case's own time whatever the build did to the
  // clock.
  machine.nowNs = GetParam().nowNs;
  std::string line = BenchSummary(machine, *FirstBenchAdapter(options, machine));
  EXPECT_NE(line.find(GetParam().shown), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(Bench, SummaryTime, ::testing::ValuesIn(TimeCases));

TEST(BenchSummary, ReadsTheMachineAndTheFirstAdapter) {
  sim::Machine machine;
  BenchOptions options = Parsed({"--kbflags=0a"});
  std::string error;
  ASSERT_TRUE(BuildBenchMachine(options, machine, error)) << error;
  const sim::Adapter& first = *FirstBenchAdapter(options, machine);
  // Comparing the whole line fixes the order of the fields and their wording. The sdp word is
  // asked of the adapter itself, so the test does not depend on the state the part starts in.
  EXPECT_EQ(BenchSummary(machine, first),
            "bench: time_s=0.000 window_reads=0 window_writes=0 beeps=0 pins=off kbflags=0A "
            "sdp=" +
                std::string(sim::SdpEnabled(first) ? "on" : "off") +
                " rebooted=no restart_asked=no");

  machine.counters.windowReads = 7;
  machine.counters.windowWrites = 9;
  // These two finished tones and the one still sounding make the three beeps expected below.
  machine.tones.push_back({4000, 0, 10000000});
  machine.tones.push_back({4000, 20000000, 10000000});
  machine.speakerSounding = true;  // a tone still sounding counts as sounded
  machine.rebooted = true;
  machine.restartAsked = true;
  // Differs from the 0A in the options: the summary has to read the machine as it is now, not the
  // options it was built from.
  machine.keyboardFlags = 0xF0;
  std::string line = BenchSummary(machine, first);
  // The spaces around a pair keep it from matching inside a longer value. The last pair has none
  // after it because it ends the line.
  for (const char* pair : {" window_reads=7 ", " window_writes=9 ", " beeps=3 ", " kbflags=F0 ",
                           " rebooted=yes ", " restart_asked=yes"}) {
    EXPECT_NE(line.find(pair), std::string::npos) << pair << " in " << line;
  }
}

TEST(BenchMachine, HoldsWhatTheOptionsDescribe) {
  ScratchDirectory scratch;
  WriteFileBytes(scratch.Path("a.rom"), {0x55, 0xAA, 0x01});
  // The adapter on bus 3 comes before the one on bus 1, so option order and bus order disagree.
  // The keys text holds a backslash and an e, which the parser turns into 1Bh.
  BenchOptions options =
      Parsed({"--adapter=0150,bus=3,eeprom=29C512,pci,subsys=1234", "--adapter=0110,bus=1",
              "--rom=" + scratch.Path("a.rom"), "--keys=1\\e", "--kbflags=7F", "--fault=sdp-on",
              "--fault=stuck-byte=0x10"});
  sim::Machine machine;
  std::string error;
  ASSERT_TRUE(BuildBenchMachine(options, machine, error)) << error;
  ASSERT_EQ(machine.adapters.size(), 2u);
  // With this set, ReadLine takes its replies from standard input and not from machine.lines.
  EXPECT_TRUE(machine.linesFromStdin);
  EXPECT_EQ(machine.keyboardFlags, 0x7F);
  EXPECT_EQ(std::vector<std::uint8_t>(machine.keys.begin(), machine.keys.end()),
            (std::vector<std::uint8_t>{'1', 0x1B}));
  EXPECT_TRUE(machine.faults.sdpOn);
  EXPECT_EQ(machine.faults.stuckBytes, (std::vector<std::uint32_t>{0x10}));

  // The first adapter given, wherever the bus puts it, with --rom's bytes
  // and the rest of its 64 KB part erased.
  const sim::Adapter* first = FirstBenchAdapter(options, machine);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->bus, 3);
  const std::vector<std::uint8_t>& cells = sim::EepromContents(*first);
  ASSERT_EQ(cells.size(), 0x10000u);
  EXPECT_EQ(cells[0], 0x55);
  EXPECT_EQ(cells[1], 0xAA);
  EXPECT_EQ(cells[2], 0x01);
  // Offset 3 is the first cell past the three ROM bytes; an erased cell reads FFh.
  EXPECT_EQ(cells[3], 0xFF);
  EXPECT_EQ(cells.back(), 0xFF);
}

TEST(BenchMachine, RefusesARomLargerThanItsPart) {
  ScratchDirectory scratch;
  // One byte more than the 0x10000 bytes of a 29C512. The other file fills the part to its last
  // byte.
  WriteFileBytes(scratch.Path("big.rom"), std::vector<std::uint8_t>(0x10001, 0));
  WriteFileBytes(scratch.Path("fits.rom"), std::vector<std::uint8_t>(0x10000, 0));
  std::string error;
  sim::Machine fits;
  EXPECT_TRUE(BuildBenchMachine(Parsed({"--eeprom=29C512", "--rom=" + scratch.Path("fits.rom")}),
                                fits, error))
      << error;
  sim::Machine big;
  EXPECT_FALSE(BuildBenchMachine(Parsed({"--eeprom=29C512", "--rom=" + scratch.Path("big.rom")}),
                                 big, error));
  // No --adapter is given, so 0110 is the device ID of the default card: the reason has to say
  // which card the image does not fit.
  EXPECT_NE(error.find("0110"), std::string::npos) << error;
}

TEST(RomFile, IsReadWholeOrRefusedWithItsName) {
  ScratchDirectory scratch;
  std::vector<std::uint8_t> bytes(10000);
  // The pattern runs through all 256 byte values before it repeats, because 7 is odd, so a lost or
  // doubled byte shifts what follows. At i = 37 the product is 259 and the byte stored is 3.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
  WriteFileBytes(scratch.Path("r.rom"), bytes);
  std::vector<std::uint8_t> read;
  std::string error;
  ASSERT_TRUE(ReadRomFile(scratch.Path("r.rom"), 0x10000, read, error)) << error;
  EXPECT_EQ(read, bytes);

  for (const std::string& bad : {scratch.Path("missing.rom"), scratch.Path("")}) {
    EXPECT_FALSE(ReadRomFile(bad, 0x10000, read, error)) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_EQ(read, bytes) << "a refused read leaves the buffer alone";
  }
}

TEST(SaveEeprom, WritesTheWholePartOrSaysWhy) {
  ScratchDirectory scratch;
  sim::Machine machine;
  BenchOptions options = Parsed({});
  std::string error;
  ASSERT_TRUE(BuildBenchMachine(options, machine, error)) << error;
  const sim::Adapter& first = *FirstBenchAdapter(options, machine);
  FileStorage storage = FileStorage::MaybeInMemory;
  ASSERT_TRUE(SaveEeprom(first, scratch.Path("s.bin"), storage, error)) << error;
  EXPECT_TRUE(ReadFileBytes(scratch.Path("s.bin")) == sim::EepromContents(first));
  // The default card has a 39SF010, 128 KB, which is 0x20000 bytes.
  EXPECT_EQ(ReadFileBytes(scratch.Path("s.bin")).size(), 0x20000u);

  EXPECT_FALSE(SaveEeprom(first, scratch.Path("no/dir/s.bin"), storage, error));
  EXPECT_NE(error.find("no/dir/s.bin"), std::string::npos) << error;
}

// In memory: what a live system's /tmp is, and /dev/shm is everywhere.
TEST(SaveEeprom, SaysWhereTheFileIsInMemory) {
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  // The process ID keeps test programs that run at the same time from using one another's file.
  const std::string path = "/dev/shm/txprom-save-" + std::to_string(::getpid()) + ".bin";
  sim::Machine machine;
  BenchOptions options = Parsed({});
  std::string error;
  ASSERT_TRUE(BuildBenchMachine(options, machine, error)) << error;
  // Starts at a value other than the expected one, so InMemory below has to come from SaveEeprom.
  FileStorage storage = FileStorage::Lasting;
  ASSERT_TRUE(SaveEeprom(*FirstBenchAdapter(options, machine), path, storage, error)) << error;
  std::filesystem::remove(path);
  EXPECT_EQ(storage, FileStorage::InMemory);
}

}  // namespace

namespace {

// ---- the card a --rom image was made for ----

struct ImageIdsCase {
  // Becomes part of the test's name and of its file name, so it has to be unique in the list and
  // valid in both.
  const char* name;
  std::vector<std::string> arguments;  // after --rom=FILE
  bool blank;                          // the file declares no IDs
  std::uint16_t vendorId, deviceId, subsystemVendorId, subsystemId;
  bool notice;      // the line that names the IDs taken
  bool partNotice;  // the line that names the default part (no --eeprom)
};

class ImageIds : public ::testing::TestWithParam<ImageIdsCase> {};

// Checks two results of one build: the ID words in configuration space and the exact notice. The
// image's IDs are used when no --adapter is given and the image declares some. A blank image
// leaves the default card with device 0110, subsystem vendor 10DE and subsystem 0.
TEST_P(ImageIds, TheDefaultCardTakesThemFromTheImage) {
  const ImageIdsCase& c = GetParam();
  sim::ImageSpec image;
  image.vendorId = 0x10DE;
  image.deviceId = 0x0150;
  image.subsystemVendorId = 0x107D;
  image.subsystemId = 0x2801;
  // A file of each case's own: CTest runs the cases side by side.
  const std::string path = ::testing::TempDir() + "txprom-image-ids-" + c.name + ".rom";
  WriteFileBytes(path, c.blank ? std::vector<std::uint8_t>(0x8000, 0xFF) : sim::BuildImage(image));
  std::vector<std::string> arguments{"--rom=" + path};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());

  sim::Machine machine;
  BenchOptions options = Parsed(arguments);
  std::string error;
  std::string notice;
  ASSERT_TRUE(BuildBenchMachine(options, machine, error, &notice)) << error;
  const sim::Adapter& card = *FirstBenchAdapter(options, machine);
  // Configuration space is kept as bytes, low byte first: DE 10 at offset 0 gives 0x10DE.
  const auto word = [&card](std::size_t at) {
    return static_cast<std::uint16_t>(card.config[at] | (card.config[at + 1] << 8));
  };
  EXPECT_EQ(word(0x00), c.vendorId);
  EXPECT_EQ(word(0x02), c.deviceId);
  EXPECT_EQ(word(0x2C), c.subsystemVendorId);
  EXPECT_EQ(word(0x2E), c.subsystemId);
  std::string expected;
  if (c.notice) {
    // The IDs can stand here as fixed text because the cases that expect this line use the same
    // image.
    expected = "tx_prom-sim: the simulated adapter takes its IDs from " + path +
               ": vendor 10DE, device 0150, subsystem vendor 107D, subsystem 2801 "
               "(--adapter describes another card)";
  }
  if (c.partNotice) {
    // A line break joins the two notices, with none before the first and none at the end.
    if (!expected.empty()) expected += '\n';
    expected += "tx_prom-sim: the card of " + path +
                " has the bench's default EEPROM part, 39SF010 (BF:B5, 128 KB), which may not be "
                "the card's: give the card's own with --eeprom=PART (sudo tx_prom -c names it)";
  }
  // An exact match also checks for silence: AdapterWithItsPart gives both the IDs and the part, so
  // its notice has to be empty.
  EXPECT_EQ(notice, expected);
  std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Bench, ImageIds,
    ::testing::Values(
        ImageIdsCase{"NoAdapter", {}, false, 0x10DE, 0x0150, 0x107D, 0x2801, true, true},
        ImageIdsCase{"NoAdapterThePartGiven",
                     {"--eeprom=29EE010"},
                     false,
                     0x10DE,
                     0x0150,
                     0x107D,
                     0x2801,
                     true,
                     false},
        ImageIdsCase{
            "AdapterGiven", {"--adapter=0110"}, false, 0x10DE, 0x0110, 0x10DE, 0, false, true},
        ImageIdsCase{"AdapterWithItsPart",
                     {"--adapter=0110,eeprom=W29EE512"},
                     false,
                     0x10DE,
                     0x0110,
                     0x10DE,
                     0,
                     false,
                     false},
        ImageIdsCase{"BlankImage", {}, true, 0x10DE, 0x0110, 0x10DE, 0, false, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
