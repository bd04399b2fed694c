// tx_prom-sim as a child process: what only a process shows. Exit statuses
// as the shell sees them, standard input answering the confirmation, files
// left on disk, and the bench's own lines kept on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/sim/image_builder.h"
#include "support/bench_process.h"
#include "support/device_nodes.h"
#include "support/expected_output.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<std::uint8_t>;

// The banner line without its line ends.
const std::string BannerLine = expected::Banner.substr(1, expected::Banner.size() - 2);
constexpr std::size_t PartCapacity = 0x20000;  // the default SST 39SF010

// An image for the default card that differs from its sample image: another
// BIOS version and half the size, so that what lies past it in the part shows.
Bytes NewImage(std::uint16_t deviceId = 0x0110) {
  sim::ImageSpec fields;
  fields.deviceId = deviceId;
  fields.lengthUnits = 0x40;  // 32 KB
  fields.bmp->biosVersion = 0x03050099;
  return sim::BuildImage(fields);
}

int CountLines(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The report's checksum line (not the progress line that announces it).
std::string CrcLine(const std::string& out) {
  std::size_t at = out.find("ROM BIOS ~CRC32");
  if (at == std::string::npos) return {};
  return out.substr(at, out.find('\n', at) - at);
}

std::string HexCrc(std::uint32_t crc) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

TEST(BenchProgram, NoArgumentsShowsTheUsageAndExits255) {
  BenchRun run = RunBench({});
  EXPECT_EQ(run.status, 255);
  EXPECT_NE(run.out.find(BannerLine), std::string::npos);
  EXPECT_NE(run.out.find("Example of use: tx_prom BIOS.ROM"), std::string::npos);
  EXPECT_EQ(run.err, "");
}

struct RefusedLine {
  const char* name;
  Args arguments;
  const char* why;  // the start of the line that names the word refused
};

// The utility's own refusal, reached through the bench: the -- ends the
// bench options, so --rom=x is an argument of the utility.
const RefusedLine RefusedLines[] = {
    {"UnknownLetter", {"-x"}, "-x is not an option"},
    {"LongOptionAfterDoubleDash", {"--", "--bogus=x"}, "--bogus=x is not an option"},
    {"LongOptionAfterAUtilityArgument",
     {"--summary", "-c", "--bogus=x"},
     "--bogus=x is not an option"},
};

class UtilityRefuses : public ::testing::TestWithParam<RefusedLine> {};

TEST_P(UtilityRefuses, WithItsOwnMessageAndStatus2) {
  BenchRun run = RunBench(GetParam().arguments);
  EXPECT_EQ(run.status, 2);
  std::size_t error = run.out.find("Error: processing cmdline.\n");
  ASSERT_NE(error, std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Example of use: tx_prom BIOS.ROM", error), std::string::npos);
  // The word refused, then only --summary's one line.
  const std::string why = std::string("tx_prom: ") + GetParam().why +
                          " of tx_prom; tx_prom --help lists the long options.\n";
  EXPECT_EQ(run.err.rfind(why, 0), 0u) << run.err;
  const std::string rest = run.err.substr(std::min(why.size(), run.err.size()));
  if (rest.empty()) return;
  EXPECT_EQ(rest.rfind("bench: ", 0), 0u) << run.err;
  EXPECT_EQ(CountLines(rest), 1);
}

INSTANTIATE_TEST_SUITE_P(Bench, UtilityRefuses, ::testing::ValuesIn(RefusedLines),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BenchProgram, CheckRunsOnTheDefaultCard) {
  BenchRun run = RunBench({"-c"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Chip name=GeForce2 MX, VendorID=10DEh, DeviceID=0110h"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("39SF010"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST(BenchProgram, HelpGoesToStandardOutputAndExits0) {
  BenchRun run = RunBench({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--adapter=DEV", "--eeprom=PART", "--rom=FILE", "--save=FILE", "--keys=TEXT",
        "--kbflags=HH", "--fault=NAME", "--summary", "--trace=FILE", "--help"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(run.out.find(BannerLine), std::string::npos) << "the utility must not run";
  EXPECT_EQ(run.err, "");
}

// Every way the bench itself can fail: one line on standard error, 125,
// and (but for the key) the utility never starts.
struct BenchFailure {
  const char* name;
  std::function<Args(const ScratchDirectory&)> arguments;
  const char* reasonPart;
  bool utilityRan;
};

const BenchFailure BenchFailures[] = {
    {"UnknownOption",
     [](const ScratchDirectory&) {
       return Args{"--bogus", "-c"};
     },
     "--bogus", false},
    {"MalformedValue",
     [](const ScratchDirectory&) {
       return Args{"--kbflags=2G", "-c"};
     },
     "2G", false},
    {"OutOfRangeValue",
     [](const ScratchDirectory&) {
       return Args{"--adapter=0110,device=32", "-c"};
     },
     "32", false},
    {"MissingRomFile",
     [](const ScratchDirectory& d) {
       return Args{"--rom=" + d.Path("missing.rom"), "-c"};
     },
     "missing.rom", false},
    {"RomFileIsADirectory",
     [](const ScratchDirectory& d) {
       return Args{"--rom=" + d.Path(""), "-c"};
     },
     "--rom", false},
    {"RomFileOfAnAdapterMissing",
     [](const ScratchDirectory& d) {
       return Args{"--adapter=0110", "--adapter=0150,rom=" + d.Path("gone.rom"), "-c"};
     },
     "gone.rom", false},
    {"RomLargerThanTheDefaultPart",
     [](const ScratchDirectory& d) {
       WriteFileBytes(d.Path("big.rom"), Bytes(PartCapacity + 1, 0x11));
       return Args{"--rom=" + d.Path("big.rom"), "-c"};
     },
     "", false},
    {"RomLargerThanA64KPart",
     [](const ScratchDirectory& d) {
       WriteFileBytes(d.Path("big.rom"), Bytes(0x10001, 0x11));
       return Args{"--eeprom=39VF512", "--rom=" + d.Path("big.rom"), "-c"};
     },
     "", false},
    {"TraceFileCannotBeCreated",
     [](const ScratchDirectory& d) {
       return Args{"--trace=" + d.Path("no/such/dir/t"), "-c"};
     },
     "--trace", false},
    {"NoKeyForTheAdapterChoice",
     [](const ScratchDirectory&) {
       return Args{"--adapter=0110", "--adapter=0150", "-c"};
     },
     "cut short", true},
    {"KeysRunOutAfterAnInvalidChoice",
     [](const ScratchDirectory&) {
       return Args{"--adapter=0110", "--adapter=0150", "--keys=7", "-c"};
     },
     "cut short", true},
    {"RomFromAnEndlessDevice",
     [](const ScratchDirectory&) {
       return Args{"--rom=/dev/zero", "-c"};
     },
     "larger than its 131072-byte EEPROM part", false},
    {"SaveFileCannotBeWritten",
     [](const ScratchDirectory& d) {
       return Args{"--save=" + d.Path("no/such/dir/s"), "-c"};
     },
     "--save", true},
    {"ABenchOptionAfterTheSeparator",
     [](const ScratchDirectory&) {
       return Args{"--", "-c", "--eeprom=29EE010"};
     },
     "tx_prom-sim: --eeprom=29EE010 is a bench option: put it before --\n", false},
    // /dev/zero, as a node of the test's own, stands for a disk, which no
    // test may write
    {"SaveFileIsADevice",
     [](const ScratchDirectory& d) {
       return Args{"--save=" + TestDeviceNode(d.Path("zero"), "/dev/zero"), "-c"};
     },
     "it is a device (a disk, a partition or another device file), which the bench does not "
     "write over",
     true},
};

class BenchFails : public ::testing::TestWithParam<BenchFailure> {};

TEST_P(BenchFails, WithOneLineOnStandardErrorAndStatus125) {
  ScratchDirectory scratch;
  BenchRun run = RunBench(GetParam().arguments(scratch));
  EXPECT_EQ(run.status, 125) << run.out << run.err;
  EXPECT_EQ(CountLines(run.err), 1) << run.err;
  EXPECT_EQ(run.err.back(), '\n');
  EXPECT_NE(run.err.find(GetParam().reasonPart), std::string::npos) << run.err;
  if (GetParam().utilityRan) {
    EXPECT_NE(run.out.find(BannerLine), std::string::npos);
  } else {
    EXPECT_EQ(run.out, "") << "nothing of the bench goes to standard output";
  }
}

INSTANTIATE_TEST_SUITE_P(Bench, BenchFails, ::testing::ValuesIn(BenchFailures),
                         [](const auto& test) { return std::string(test.param.name); });

// The bench's --save follows the rules of tx_prom's own backups: a link
// another user made in a folder open to all is not followed, and its target
// is left alone.
TEST(BenchProgram, ASaveThroughAnotherUsersLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  ScratchDirectory scratch;
  const std::string folder = scratch.Path("shared");
  std::filesystem::create_directory(folder);
  ::chmod(folder.c_str(), 01777);
  WriteFileBytes(scratch.Path("roots.file"), Bytes(4, 0x72));
  const std::string link = folder + "/card.part";
  ASSERT_EQ(::symlink(scratch.Path("roots.file").c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), 54321, 54321), 0);
  const BenchRun run = RunBench({"--save=" + link, "-c"});
  EXPECT_EQ(run.status, 125) << run.out << run.err;
  EXPECT_EQ(run.err, "tx_prom-sim: cannot create --save file '" + link + "': " + link +
                         " is a symbolic link of uid 54321 in " + folder +
                         ", a folder other users may write, and tx_prom follows no such link (its "
                         "owner could point it at any file or device root may write); nothing "
                         "was written: save to a folder of your own\n");
  EXPECT_EQ(ReadFileBytes(scratch.Path("roots.file")), Bytes(4, 0x72));
}

// The value of an option of tx_prom's is tx_prom's, whatever it looks like.
TEST(BenchProgram, AFileNamedLikeABenchOptionGoesToTx_prom) {
  ScratchDirectory scratch;
  for (const char* option : {"-f", "-b", "-k", "/f"}) {
    const BenchRun run = RunBench({"--", option, "--rom=x.rom"}, "", scratch.root.string());
    EXPECT_NE(run.status, 125) << option << run.err;
    EXPECT_EQ(run.err.find("is a bench option"), std::string::npos) << option << run.err;
  }
}

// With several adapters, a line says which one the first adapter's options
// reach; save= saves another adapter's part, so a rescued second card can
// be carried from run to run.
TEST(BenchProgram, SeveralAdaptersSayWhichTakesTheFirstAdaptersOptions) {
  ScratchDirectory scratch;
  const BenchRun run = RunBench(
      {"--adapter=0110", "--adapter=0150,eeprom=W29EE512,save=" + scratch.Path("second.bin"),
       "--save=" + scratch.Path("first.bin"), "--keys=1", "-c"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tx_prom-sim: --save applies to the first adapter, 0110 on bus 1, device 0, function "
            "0; another adapter takes rom=, eeprom= and save= in its own --adapter\n");
  EXPECT_EQ(ReadFileBytes(scratch.Path("first.bin")).size(), PartCapacity);
  EXPECT_EQ(ReadFileBytes(scratch.Path("second.bin")).size(), 0x10000u) << "the W29EE512's part";
}

// The "YES" confirmation of a bare file name, read from standard input.
struct Reply {
  const char* name;
  const char* input;
  bool flashed;
};

const Reply Replies[] = {
    {"Yes", "YES\n", true},          {"YesAtTheEndOfInput", "YES", true},
    {"LowerCase", "yes\n", false},   {"BlankBefore", " YES\n", false},
    {"EmptyLine", "\nYES\n", false}, {"EndOfInput", "", false},
};

class Confirmation : public ::testing::TestWithParam<Reply> {};

TEST_P(Confirmation, ComesFromStandardInput) {
  ScratchDirectory scratch;
  Bytes image = NewImage();
  WriteFileBytes(scratch.Path("new.rom"), image);
  BenchRun before = RunBench({"--save=" + scratch.Path("before.bin"), "-c"});
  ASSERT_EQ(before.status, 0) << before.out;

  BenchRun run = RunBench({"--save=after.bin", "new.rom"}, GetParam().input, scratch.root.string());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("Type \"YES\" to confirm (all caps):  "), std::string::npos) << run.out;
  Bytes after = ReadFileBytes(scratch.Path("after.bin"));
  ASSERT_EQ(after.size(), PartCapacity);
  if (GetParam().flashed) {
    EXPECT_TRUE(std::equal(image.begin(), image.end(), after.begin()));
    EXPECT_NE(CrcLine(run.out).find(HexCrc(Crc32(image))), std::string::npos) << run.out;
  } else {
    EXPECT_EQ(after, ReadFileBytes(scratch.Path("before.bin")));
    EXPECT_EQ(CrcLine(run.out), "");
  }
  // The prompt comes after a line that names the file, its version and
  // ~CRC32, and the card.
  const std::string named =
      "tx_prom: about to write new.rom (BIOS version 03.05.00.99.02, ~CRC32 " +
      HexCrc(Crc32(image)) +
      "h) to the GeForce2 MX (device 0110h, subsystem ID 0000h) at bus 01h, "
      "device 00h, function 0\n";
  EXPECT_EQ(run.err,
            named + (GetParam().flashed ? ""
                                        : "tx_prom: not confirmed (type YES in capitals to flash); "
                                          "nothing was written\n"));
}

// The image through standard input leaves no input for the reply: with no
// terminal to ask, an image whose checksum is wrong is not flashed.
TEST(BenchProgram, AWrongChecksumThroughStandardInputIsDeclined) {
  ScratchDirectory scratch;
  Bytes image = NewImage();
  image[image.size() - 0x100] = static_cast<std::uint8_t>(image[image.size() - 0x100] + 1);
  BenchRun run = RunBench({"--save=" + scratch.Path("after.bin"), "-f", "/dev/stdin"},
                          std::string(image.begin(), image.end()));
  EXPECT_EQ(run.status, 9) << run.out << run.err;
  EXPECT_NE(run.err.find("tx_prom: /dev/stdin was not flashed"), std::string::npos) << run.err;
  const Bytes after = ReadFileBytes(scratch.Path("after.bin"));
  EXPECT_FALSE(std::equal(image.begin(), image.end(), after.begin())) << "the image was written";
}

INSTANTIATE_TEST_SUITE_P(Bench, Confirmation, ::testing::ValuesIn(Replies),
                         [](const auto& test) { return std::string(test.param.name); });

// --save holds the flashed file and then the rest of the part: erased on a
// part that is erased before writing, the old contents on one that is not.
struct PartCase {
  const char* name;
  const char* eeprom;
  std::size_t capacity;
  bool erasedBeforeWrite;
};

const PartCase PartCases[] = {
    {"SstFlash", "BF:B5", 0x20000, true},
    {"AtmelPageEeprom", "29C010A", 0x20000, false},
    {"SstPageEeprom64K", "29EE512", 0x10000, false},
};

class SavedPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(SavedPart, IsTheFlashedFileThenTheRestOfThePart) {
  const PartCase& part = GetParam();
  ScratchDirectory scratch;
  // The old contents: a valid image for the card, then filler to the end
  // of the part, so that every byte past the new image is known.
  Bytes old = sim::BuildImage(sim::ImageSpec{});
  while (old.size() < part.capacity)
    old.push_back(sim::FillerByte(static_cast<std::uint32_t>(old.size())));
  WriteFileBytes(scratch.Path("old.rom"), old);
  Bytes image = NewImage();
  WriteFileBytes(scratch.Path("new.rom"), image);

  BenchRun run =
      RunBench({"--eeprom=" + std::string(part.eeprom), "--rom=" + scratch.Path("old.rom"),
                "--save=" + scratch.Path("saved.bin"), "-f", scratch.Path("new.rom")});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  Bytes expected = image;
  for (std::size_t at = image.size(); at < part.capacity; ++at) {
    expected.push_back(part.erasedBeforeWrite ? 0xFF : old[at]);
  }
  Bytes saved = ReadFileBytes(scratch.Path("saved.bin"));
  ASSERT_EQ(saved.size(), part.capacity);
  EXPECT_TRUE(saved == expected);
}

INSTANTIATE_TEST_SUITE_P(Bench, SavedPart, ::testing::ValuesIn(PartCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BenchProgram, RomFileShorterThanThePartIsFollowedByErasedBytes) {
  ScratchDirectory scratch;
  Bytes image = NewImage();
  WriteFileBytes(scratch.Path("part.rom"), image);
  BenchRun run =
      RunBench({"--rom=" + scratch.Path("part.rom"), "--save=" + scratch.Path("saved.bin"), "-c"});
  ASSERT_EQ(run.status, 0) << run.out;
  Bytes expected = image;
  expected.resize(PartCapacity, 0xFF);
  EXPECT_TRUE(ReadFileBytes(scratch.Path("saved.bin")) == expected);
}

TEST(BenchProgram, FlashRehearsedTwiceOnTheSamePartIsStable) {
  ScratchDirectory scratch;
  std::string part = scratch.Path("part.bin");
  std::string image = scratch.Path("new.rom");
  WriteFileBytes(image, NewImage());
  ASSERT_EQ(RunBench({"--save=" + part, "-c"}).status, 0);

  Args flash{"--rom=" + part, "--save=" + part, "-f", image};
  BenchRun first = RunBench(flash);
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  Bytes afterFirst = ReadFileBytes(part);
  BenchRun second = RunBench(flash);
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_TRUE(ReadFileBytes(part) == afterFirst);
  EXPECT_NE(CrcLine(first.out), "");
  EXPECT_EQ(CrcLine(first.out), CrcLine(second.out));
  EXPECT_NE(CrcLine(first.out).find(HexCrc(Crc32(NewImage()))), std::string::npos) << first.out;
}

TEST(BenchProgram, SaveAddressesTheFirstAdapterGivenWhereverItSits) {
  // The first adapter given sits on bus 2 behind a GeForce2 MX on bus 1;
  // detection lists the MX first, so key 1 chooses the GTS, whose part is
  // flashed and saved. The MX keeps its own part untouched.
  ScratchDirectory scratch;
  Bytes image = NewImage(0x0150);
  WriteFileBytes(scratch.Path("gts.rom"), image);
  BenchRun run =
      RunBench({"--adapter=0150,bus=2,eeprom=29C010A", "--adapter=0110,bus=1", "--keys=1",
                "--save=" + scratch.Path("saved.bin"), "-f", scratch.Path("gts.rom")});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("29C010A"), std::string::npos) << run.out;
  Bytes saved = ReadFileBytes(scratch.Path("saved.bin"));
  ASSERT_EQ(saved.size(), 0x20000u);
  EXPECT_TRUE(std::equal(image.begin(), image.end(), saved.begin()));
}

// --summary after each operation: every key, in order, and the pins off.
struct SummaryCase {
  const char* name;
  std::function<Args(const ScratchDirectory&)> arguments;
  int status;
  std::vector<std::string> expected;  // key=value pairs the line holds
};

const SummaryCase SummaryCases[] = {
    {"Check",
     [](const ScratchDirectory&) { return Args{"-c"}; },
     0,
     {"beeps=0", "kbflags=20", "rebooted=no"}},
    {"KeyboardFlagsAsGiven",
     [](const ScratchDirectory&) {
       return Args{"--kbflags=7f", "-c"};
     },
     0,
     {"kbflags=7F"}},
    {"Backup",
     [](const ScratchDirectory& d) {
       return Args{"-b", d.Path("b.rom")};
     },
     0,
     {"beeps=0"}},
    {"BackupCannotCreate",
     [](const ScratchDirectory& d) {
       return Args{"-b", d.Path("no/dir/b.rom")};
     },
     3,
     {"beeps=3"}},
    {"CompareWithItsOwnBackup",
     [](const ScratchDirectory& d) {
       return Args{"-b", d.Path("b.rom"), "-k", d.Path("b.rom")};
     },
     0,
     {"beeps=0"}},
    {"FlashWithoutProgressBeeps",
     [](const ScratchDirectory& d) {
       WriteFileBytes(d.Path("new.rom"), NewImage());
       return Args{"-s2", "-f", d.Path("new.rom")};
     },
     0,
     {"beeps=1"}},
    {"FlashSilenced",
     [](const ScratchDirectory& d) {
       WriteFileBytes(d.Path("new.rom"), NewImage());
       return Args{"-s1", "-f", d.Path("new.rom")};
     },
     0,
     {"beeps=0"}},
    {"WriteProtectPageEeprom",
     [](const ScratchDirectory&) {
       return Args{"--eeprom=29C010A", "-w"};
     },
     0,
     {"sdp=on"}},
    {"RemoveProtectPageEeprom",
     [](const ScratchDirectory&) {
       return Args{"--eeprom=29C010A", "--fault=sdp-on", "-r"};
     },
     0,
     {"sdp=off"}},
    {"Reboot",
     [](const ScratchDirectory&) { return Args{"-h"}; },
     0,
     {"rebooted=yes", "restart_asked=yes"}},
    {"RebootCancelled",
     [](const ScratchDirectory&) {
       return Args{"--keys=x", "-h"};
     },
     0,
     {"rebooted=no", "restart_asked=yes"}},
    {"UnsupportedPart",
     [](const ScratchDirectory&) {
       return Args{"--eeprom=12:34", "-c"};
     },
     5,
     {"beeps=2"}},
    {"PinsStuckOff",
     [](const ScratchDirectory&) {
       return Args{"--fault=pins-stuck-off", "-c"};
     },
     6,
     {}},
};

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, IsOneLineOnStandardErrorWithThePinsOff) {
  const SummaryCase& c = GetParam();
  ScratchDirectory scratch;
  Args arguments{"--summary"};
  for (const std::string& argument : c.arguments(scratch)) arguments.push_back(argument);
  BenchRun run = RunBench(arguments);
  EXPECT_EQ(run.status, c.status) << run.out;
  static const std::regex line(
      "bench: time_s=[0-9]+\\.[0-9]{3} window_reads=[0-9]+ window_writes=[0-9]+ beeps=[0-9]+ "
      "pins=(on|off) kbflags=[0-9A-F]{2} sdp=(on|off) rebooted=(yes|no) restart_asked=(yes|no)\n");
  // The summary is the last line; a reason the run gave may stand before it.
  const std::size_t start = run.err.rfind('\n', run.err.size() >= 2 ? run.err.size() - 2 : 0);
  const std::string last = start == std::string::npos ? run.err : run.err.substr(start + 1);
  EXPECT_TRUE(std::regex_match(last, line)) << run.err;
  EXPECT_NE(run.err.find(" pins=off "), std::string::npos) << run.err;
  for (const std::string& pair : c.expected) {
    EXPECT_NE(run.err.find(" " + pair), std::string::npos) << pair << " in " << run.err;
  }
  EXPECT_EQ(run.out.find("bench: "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bench, Summary, ::testing::ValuesIn(SummaryCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BenchProgram, SummaryCountsWindowAccessesAndVirtualTime) {
  // A flash of 32 KB byte by byte writes each byte behind its three-byte
  // prefix, and the erase before it waits about 13 s of virtual time.
  ScratchDirectory scratch;
  WriteFileBytes(scratch.Path("new.rom"), NewImage());
  BenchRun run = RunBench({"--summary", "-f", scratch.Path("new.rom")});
  ASSERT_EQ(run.status, 0) << run.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.err, m,
                                std::regex("time_s=([0-9]+\\.[0-9]+) window_reads=([0-9]+) "
                                           "window_writes=([0-9]+)")))
      << run.err;
  EXPECT_GT(std::stod(m[1]), 10.0);
  EXPECT_GE(std::stoull(m[2]), 0x8000u);
  EXPECT_GE(std::stoull(m[3]), 4u * 0x8000u);
}

TEST(BenchProgram, TraceGoesToItsFileAndNotToStandardOutput) {
  ScratchDirectory scratch;
  BenchRun plain = RunBench({"-c"});
  BenchRun traced = RunBench({"--trace=" + scratch.Path("trace.txt"), "-c"});
  EXPECT_EQ(traced.status, 0);
  EXPECT_EQ(traced.out, plain.out);
  EXPECT_EQ(traced.err, "");
  std::string trace;
  for (std::uint8_t byte : ReadFileBytes(scratch.Path("trace.txt")))
    trace.push_back(static_cast<char>(byte));
  // -c reads the software ID: at least the three unlock writes and the
  // two code reads, each on a line of its own.
  EXPECT_GE(CountLines(trace), 5) << trace;
  EXPECT_NE(trace.find("5555"), std::string::npos) << trace;
}

// --keys answer the adapter choice, escapes decoded on the way.
struct KeysCase {
  const char* name;
  const char* keys;
  int status;
  const char* shown;
};

const KeysCase KeysCases[] = {
    {"Digit", "--keys=1", 0, "Selected <1> : GeForce2 GTS"},
    {"HexEscape", "--keys=\\x30", 0, "Selected <0> : GeForce2 MX"},
    {"InvalidThenValid", "--keys=9\\x31", 0, " {9} is not valid"},
    {"Escape", "--keys=\\e", 4, " Quitting"},
    {"ExtendedKeyThenEscape", "--keys=\\x00\\e", 4, " Quitting"},
};

class Keys : public ::testing::TestWithParam<KeysCase> {};

TEST_P(Keys, AnswerTheAdapterChoice) {
  BenchRun run = RunBench({"--adapter=0110", "--adapter=0150", GetParam().keys, "-c"});
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_NE(run.out.find(GetParam().shown), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Bench, Keys, ::testing::ValuesIn(KeysCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Faults given on the command line reach the simulated PC.
struct FaultCase {
  const char* name;
  Args arguments;
  int status;
};

const FaultCase FaultCases[] = {
    {"MappingFails", {"--fault=map-fails", "-c"}, 4},
    {"PartIgnoresCommands", {"--fault=ignore-commands", "-c"}, 5},
    {"PinsDoNotSwitch", {"--fault=pins-stuck-off", "-c"}, 6},
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, ReachTheSimulatedPc) {
  BenchRun run = RunBench(GetParam().arguments);
  EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Bench, Faults, ::testing::ValuesIn(FaultCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- what only a process shows of the card-safety rules ----

// Standard output that cannot be written: the run says so on standard error
// and ends with 10; a flash stopped before its erase leaves the part as it was.
TEST(BenchProgram, OutputThatCannotBeWrittenEndsWith10) {
  ScratchDirectory scratch;
  WriteFileBytes(scratch.Path("new.rom"), NewImage());
  ChildSetup full;
  full.stdoutFull = true;
  BenchRun check = RunBench({"-c"}, "", "", full);
  EXPECT_EQ(check.status, 10) << check.err;
  EXPECT_EQ(check.err, "tx_prom: standard output could not be written (No space left on device)\n");

  BenchRun flash =
      RunBench({"--save=" + scratch.Path("part"), "-f", scratch.Path("new.rom")}, "", "", full);
  EXPECT_EQ(flash.status, 10) << flash.err;
  const Bytes part = ReadFileBytes(scratch.Path("part"));
  const Bytes sample = sim::BuildSampleImage(0x0110, 0x10DE, 0x0000);
  ASSERT_GE(part.size(), sample.size());
  EXPECT_TRUE(std::equal(sample.begin(), sample.end(), part.begin())) << "the part was written";
}

// A closed descriptor 1 is /dev/null for the run: console text never lands
// in a file the bench opens, such as the trace.
TEST(BenchProgram, ClosedStandardOutputNeverReachesTheTrace) {
  ScratchDirectory scratch;
  ChildSetup closed;
  closed.stdoutClosed = true;
  BenchRun run = RunBench({"--trace=" + scratch.Path("trace"), "--", "-c"}, "", "", closed);
  EXPECT_EQ(run.status, 0) << run.err;
  const Bytes trace = ReadFileBytes(scratch.Path("trace"));
  const std::string text(trace.begin(), trace.end());
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find(BannerLine), std::string::npos) << text;
  EXPECT_EQ(text.find("Chip name="), std::string::npos) << text;
}

// The reply is judged by its whole line: a NUL byte after YES declines.
TEST(BenchProgram, ReplyWithANulByteDeclines) {
  ScratchDirectory scratch;
  WriteFileBytes(scratch.Path("new.rom"), NewImage());
  BenchRun run = RunBench({"--save=" + scratch.Path("part"), "new.rom"},
                          std::string("YES\0junk\n", 9), scratch.root.string());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("Writing Flash"), std::string::npos) << run.out;
}

// A save cut short (here by the file size limit) leaves the part file the
// user keeps their simulated card in as it was; so does a backup.
TEST(BenchProgram, SaveAndBackupCutShortKeepTheirOldFiles) {
  ScratchDirectory scratch;
  const Bytes old(0x20000, 0x5A);
  WriteFileBytes(scratch.Path("card.part"), old);
  WriteFileBytes(scratch.Path("card.rom"), Bytes(0x8000, 0x33));
  ChildSetup limited;
  limited.fileSizeLimit = 0x8000;
  BenchRun save = RunBench({"--save=" + scratch.Path("card.part"), "-c"}, "", "", limited);
  EXPECT_EQ(save.status, 125) << save.err;
  EXPECT_NE(save.err.find("cannot write --save file"), std::string::npos) << save.err;
  EXPECT_EQ(ReadFileBytes(scratch.Path("card.part")), old);

  BenchRun backup = RunBench({"-b", scratch.Path("card.rom")}, "", "", limited);
  EXPECT_EQ(backup.status, 6) << backup.out;
  EXPECT_NE(backup.out.find("Error: file write error.\n"), std::string::npos) << backup.out;
  EXPECT_EQ(ReadFileBytes(scratch.Path("card.rom")), Bytes(0x8000, 0x33));
  for (const auto& entry : std::filesystem::directory_iterator(scratch.root)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "left behind: " << entry.path();
  }
}

// Help and version of the utility go after the bench's own options.
TEST(BenchProgram, UtilityHelpAndVersionEndWith0) {
  BenchRun help = RunBench({"--", "--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find(BannerLine), std::string::npos);
  EXPECT_NE(help.out.find(" -h            Reboot the PC after other tasks completed.\n"),
            std::string::npos);
  EXPECT_NE(help.out.find(" --version     Show the program's name and version.\n"),
            std::string::npos);
  EXPECT_TRUE(
      help.out.size() > 38 &&
      help.out.compare(help.out.size() - 38, 38, "See man tx_prom for the whole manual.\n") == 0)
      << help.out;

  BenchRun version = RunBench({"--", "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, expected::Banner);

  BenchRun hello = RunBench({"--summary", "--", "-hello"});
  EXPECT_EQ(hello.status, 2);
  EXPECT_NE(hello.out.find("Error: processing cmdline.\n"), std::string::npos);
  EXPECT_NE(hello.err.find("rebooted=no"), std::string::npos) << hello.err;
}

}  // namespace
