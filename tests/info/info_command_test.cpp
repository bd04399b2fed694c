// tx_prom-info as a command: its JSON, its exit status, and Debian's own
// option ROMs, which no card that tx_prom supports carries.
#include "info/info_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/image_builder.h"
#include "support/program_run.h"

namespace {

struct InfoRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Calls RunInfo in this process with string streams in place of the standard ones, so a test can
// read the status and both texts from one value. The arguments start at the first real one,
// without a program name.
InfoRun RunInfoWith(const std::vector<std::string>& arguments) {
  std::ostringstream out;
  std::ostringstream err;
  InfoRun run;
  run.status = RunInfo(arguments, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

class InfoCommand : public ::testing::Test {
 protected:
  // Writes the bytes under the test's own directory and returns the path in the very form the
  // tests pass to RunInfo and look for in its output. A second call with the same name in one test
  // would hit the same file.
  std::string File(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = (directory / name).native();
    WriteFileBytes(path, bytes);
    return path;
  }
  // Set up while the fixture is constructed, when GoogleTest already knows the running test, so
  // its name can go into the path. Tests with different names can then run side by side without
  // removing each other's files.
  std::filesystem::path directory =
      std::filesystem::temp_directory_path() /
      ("txprom-info-" +
       std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  // The name of a parameterized test contains a slash, as in SayWhatTheRunFound/OneNot, which
  // makes the path two levels deep. That needs create_directories, which also makes the parent.
  void SetUp() override { std::filesystem::create_directories(directory); }
  void TearDown() override { std::filesystem::remove_all(directory); }
};

// The order counts: the test below compares this list with the keys as they come out, so a new,
// missing or moved key fails it.
const char* const Keys[] = {"file",         "size",         "rom_size",  "vendor_id",
                            "device_id",    "chip",         "supported", "subsystem_vendor_id",
                            "subsystem_id", "bios_version", "crc32",     "checksum_ok",
                            "min_part_kb",  "flashable",    "asks_yes",  "subsystem_judged",
                            "problems",     "images"};

TEST_F(InfoCommand, JsonHasEveryKeyForAnImageACutOneAndAnotherFile) {
  std::vector<std::uint8_t> image = sim::BuildImage(sim::ImageSpec{});
  const std::string good = File("good.rom", image);
  // The header still declares the full 65536 bytes while the file holds only 40000. So rom_size
  // below is still known, but there is no whole ROM to take a CRC over and crc32 is null.
  image.resize(40000);
  const std::string cut = File("cut.rom", image);
  const std::string text = File("notes.txt", {'n', 'o', 't', 'e', 's'});

  const InfoRun run = RunInfoWith({"--json", good, cut, text});
  EXPECT_EQ(run.status, InfoNotFlashable) << run.err;
  // ordered_json keeps the keys in the order of the text; plain nlohmann::json would sort them,
  // and the comparison with Keys would fail.
  const nlohmann::ordered_json array = nlohmann::ordered_json::parse(run.out);
  // An ASSERT, because the indexing further down must not run on a shorter array.
  ASSERT_EQ(array.size(), 3u);
  for (const nlohmann::ordered_json& object : array) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(Keys), std::end(Keys)));
  }
  EXPECT_EQ(array[0]["vendor_id"], "10DE");
  EXPECT_EQ(array[0]["device_id"], "0110");
  EXPECT_EQ(array[0]["chip"], "GeForce2 MX");
  EXPECT_EQ(array[0]["flashable"], true);
  EXPECT_EQ(array[0]["crc32"].get<std::string>().size(), 8u);
  EXPECT_EQ(array[1]["rom_size"], 65536);
  EXPECT_TRUE(array[1]["crc32"].is_null());
  EXPECT_EQ(array[1]["flashable"], false);
  // Values that a file does not have are null, with the key still there, so a reader of the JSON
  // finds the same keys for every file that could be read.
  EXPECT_TRUE(array[2]["rom_size"].is_null());
  EXPECT_TRUE(array[2]["vendor_id"].is_null());
  EXPECT_TRUE(array[2]["checksum_ok"].is_null());
  EXPECT_EQ(array[2]["problems"].size(), 1u);
}

// tx_prom reads 1 MiB of an image: a file of exactly that is not "more".
TEST_F(InfoCommand, AFileOfTheWholeReadIsNotLongerStill) {
  std::vector<std::uint8_t> bytes(0x100000, 0x00);
  const std::string exact = File("exact.bin", bytes);
  const InfoRun exactRun = RunInfoWith({exact});
  // Only the first line is compared; what the report says after it is left open.
  EXPECT_EQ(exactRun.out.substr(0, exactRun.out.find('\n')), exact + ": 1048576 bytes");
  // One byte past the limit, 1048577 in all, is enough to change the wording.
  bytes.push_back(0x00);
  const std::string longer = File("longer.bin", bytes);
  const InfoRun longerRun = RunInfoWith({longer});
  EXPECT_EQ(longerRun.out.substr(0, longerRun.out.find('\n')),
            longer + ": more than 1048576 bytes");
}

// One object per file named, in order; one that cannot be read says why.
TEST_F(InfoCommand, JsonHasAnObjectForAFileThatCannotBeRead) {
  const std::string good = File("good.rom", sim::BuildImage(sim::ImageSpec{}));
  // Only the path is made, never the file. It is named first so that the run must carry on past
  // the failure to describe the good image.
  const std::string missing = (directory / "missing.rom").native();
  const InfoRun run = RunInfoWith({"--json", missing, good});
  EXPECT_EQ(run.status, InfoBadCommandLine);
  const nlohmann::ordered_json array = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(array.size(), 2u);
  // Compares the whole object: a file that cannot be read gets these two keys only, not the full
  // set in Keys.
  EXPECT_EQ(array[0],
            nlohmann::ordered_json({{"file", missing}, {"error", "No such file or directory"}}));
  EXPECT_EQ(array[1]["file"], good);
  EXPECT_EQ(array[1]["flashable"], true);
}

TEST_F(InfoCommand, AFileNameThatIsNotUtf8StillGivesJson) {
  // The bytes FF and FE occur in no valid UTF-8 text, and nlohmann's dump throws on such a string
  // by default. How the name is written in the JSON is not pinned here, only that it parses.
  const std::string name =
      File(std::string("card-\xff\xfe.rom"), sim::BuildImage(sim::ImageSpec{}));
  const InfoRun run = RunInfoWith({"--json", name});
  EXPECT_EQ(run.status, InfoAllFlashable) << run.err;
  const nlohmann::json array = nlohmann::json::parse(run.out);  // throws on invalid JSON
  EXPECT_EQ(array.size(), 1u);
}

struct StatusCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<std::string> arguments;  // GOOD and BAD stand for the two files
  int status;
  const char* error;  // what standard error holds, in part
};

// InfoCommand already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Statuses : public InfoCommand, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(Statuses, SayWhatTheRunFound) {
  const StatusCase& c = GetParam();
  const std::string good = File("good.rom", sim::BuildImage(sim::ImageSpec{}));
  const std::string bad = File("bad.rom", {0x00, 0x01});
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    // The cases are listed before any test has a directory, so the real paths can only be put in
    // here. Only a whole argument is replaced: "--card=0150" passes through as it stands.
    arguments.push_back(argument == "GOOD" ? good : argument == "BAD" ? bad : argument);
  }
  const InfoRun run = RunInfoWith(arguments);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
}

// GOOD is a default image with device ID 0110. So --card=0150 turns that same file into one that
// is not flashable, while 0X0110 and 110 both read as hex 0110 and match.
INSTANTIATE_TEST_SUITE_P(
    Info, Statuses,
    ::testing::Values(
        StatusCase{"AllFlashable", {"GOOD", "GOOD"}, InfoAllFlashable, ""},
        StatusCase{"OneNot", {"GOOD", "BAD"}, InfoNotFlashable, ""},
        StatusCase{"Unreadable",
                   {"GOOD", "/nonexistent/x.rom"},
                   InfoBadCommandLine,
                   "tx_prom-info: cannot open /nonexistent/x.rom: "},
        StatusCase{"NoFile", {"--json"}, InfoBadCommandLine, "no image file given"},
        StatusCase{"UnknownOption",
                   {"--jsn", "GOOD"},
                   InfoBadCommandLine,
                   "tx_prom-info: unknown option '--jsn' (see tx_prom-info --help)\n"
                   "tx_prom-info: did you mean --json?\n"},
        StatusCase{"NothingNearAnUnknownOption",
                   {"--colour=red", "GOOD"},
                   InfoBadCommandLine,
                   "tx_prom-info: unknown option '--colour=red' (see tx_prom-info --help)\n"},
        StatusCase{"BadCard",
                   {"--card=0400", "GOOD"},
                   InfoBadCommandLine,
                   "no chip that tx_prom supports"},
        StatusCase{"CardsWithAFile", {"--cards", "GOOD"}, InfoBadCommandLine, "takes no file"},
        StatusCase{"CardMismatch", {"--card=0150", "GOOD"}, InfoNotFlashable, ""},
        StatusCase{"CardWithUpperCasePrefix", {"--card=0X0110", "GOOD"}, InfoAllFlashable, ""},
        // Hex digits without the leading zero name the same card.
        StatusCase{"CardWithoutLeadingZero", {"--card=110", "GOOD"}, InfoAllFlashable, ""},
        StatusCase{"Help", {"--help"}, InfoAllFlashable, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// Every row of the long options' table, which the completion offers and a
// mistyped option is matched against, is one that the command line takes.
TEST_F(InfoCommand, EveryLongOptionOfTheTableIsTaken) {
  const std::string good = File("good.rom", sim::BuildImage(sim::ImageSpec{}));
  for (const InfoLongOption& option : InfoLongOptions) {
    std::string argument = "--" + std::string(option.name);
    // A value of a plausible shape for each option. A new option that takes a value gets 0000:0000
    // unless it is given its own case here.
    if (option.takesValue) argument += option.name == "card" ? "=0110" : "=0000:0000";
    std::vector<std::string> arguments{argument};
    // Goes in front, giving "--card=0110 --accept-board..." and then the file.
    if (option.name == "accept-board") arguments.insert(arguments.begin(), "--card=0110");
    // --cards refuses a file, as the case CardsWithAFile shows.
    if (option.name != "cards") arguments.push_back(good);
    const InfoRun run = RunInfoWith(arguments);
    // The status is not checked: an option may be turned down for its value and still count as
    // known.
    EXPECT_EQ(run.err.find("unknown option"), std::string::npos) << argument << ": " << run.err;
  }
}

// ---- Debian's option ROMs (packages seabios and ipxe-qemu) ----

struct OptionRom {
  const char* path;
  const char* vendorId;  // nullptr: no PCI data structure
  const char* deviceId;
};

// IDs are written as the JSON gives them, four upper-case hex digits, since they are compared as
// strings.
const OptionRom OptionRoms[] = {
    {"/usr/share/seabios/vgabios-stdvga.bin", "1234", "1111"},
    {"/usr/share/seabios/vgabios-cirrus.bin", "1013", "00B8"},
    {"/usr/share/seabios/vgabios-qxl.bin", "1B36", "0100"},
    {"/usr/share/seabios/vgabios-virtio.bin", "1AF4", "1050"},
    {"/usr/share/seabios/vgabios-vmware.bin", "15AD", "0405"},
    {"/usr/share/seabios/vgabios-ati.bin", "1002", "5159"},
    {"/usr/share/seabios/vgabios.bin", nullptr, nullptr},
    {"/usr/lib/ipxe/qemu/pxe-e1000.rom", "8086", "100E"},
    {"/usr/lib/ipxe/qemu/pxe-rtl8139.rom", "10EC", "8139"},
    {"/usr/lib/ipxe/qemu/pxe-virtio.rom", "1AF4", "1041"},
    {"/usr/lib/ipxe/qemu/efi-e1000.rom", "8086", "100E"},
};

TEST(DebianOptionRoms, AreDescribedAndNeverFlashable) {
  int seen = 0;
  for (const OptionRom& rom : OptionRoms) {
    // Either package may be absent, so the test checks whichever ROMs it finds.
    if (!std::filesystem::exists(rom.path)) continue;
    ++seen;
    const InfoRun run = RunInfoWith({"--json", rom.path});
    EXPECT_EQ(run.status, InfoNotFlashable) << rom.path << run.err;
    const nlohmann::json object = nlohmann::json::parse(run.out).at(0);
    // Taken from the file itself, so another build of the package with a different size still
    // passes.
    EXPECT_EQ(object["size"], std::filesystem::file_size(rom.path)) << rom.path;
    // The branch also keeps a null pointer from being compared as a string.
    if (rom.vendorId == nullptr) {
      EXPECT_TRUE(object["vendor_id"].is_null()) << rom.path;
    } else {
      EXPECT_EQ(object["vendor_id"], rom.vendorId) << rom.path;
      EXPECT_EQ(object["device_id"], rom.deviceId) << rom.path;
    }
    EXPECT_TRUE(object["chip"].is_null()) << rom.path;
    EXPECT_EQ(object["supported"], false) << rom.path;
    EXPECT_EQ(object["flashable"], false) << rom.path;
  }
  // With no ROM found nothing was checked, so the test reports a skip instead of a pass.
  if (seen == 0) GTEST_SKIP() << "neither seabios nor ipxe-qemu is installed";
}

}  // namespace
