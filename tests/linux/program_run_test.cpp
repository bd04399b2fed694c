// Whole runs of the program on the Linux host, in-process, against a fake
// sysfs tree whose register file holds a ROM image in the PROM window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adapter/chip_table.h"
#include "cli/driver.h"
#include "fake_sysfs.h"
#include "host/console_output.h"
#include "host/host.h"
#include "platform/linux/linux_host.h"
#include "platform/sim/image_builder.h"
#include "support/expected_output.h"
#include "support/file_bytes.h"

namespace {

constexpr std::uint32_t Bar0 = 0xE0000000;
constexpr std::uint32_t PmcEnable = 0x200;
constexpr std::uint32_t PinsRegister = 0x1850;
constexpr std::uint32_t PromWindow = 0x300000;
const char* const AdapterName = "0000:01:00.0";

const std::string Banner = expected::Banner + expected::FlickerWarning;
const std::string& NoDeviceList() { return expected::NoDeviceList; }

class LinuxRun : public ::testing::Test {
 protected:
  void SetUp() override { ResetLinuxHost(); }
  void TearDown() override { CaptureConsoleOutput(nullptr); }

  // A GeForce2 MX on bus 1 with PFB enabled, the pins off, and `image` in
  // the PROM window.
  void AddAdapter(const std::vector<std::uint8_t>& image,
                  FakeFunctionSpec::Registers registers = FakeFunctionSpec::Registers::File) {
    FakeFunctionSpec adapter;
    adapter.name = AdapterName;
    adapter.bar0 = Bar0;
    adapter.subsystemVendorId = 0x10DE;
    adapter.subsystemId = 0x0000;
    adapter.registers = registers;
    tree.Add(adapter);
    if (registers != FakeFunctionSpec::Registers::File) return;
    tree.WriteRegister32(AdapterName, PmcEnable, 0x00100000);
    tree.WriteRegister32(AdapterName, PinsRegister, 1);
    tree.WriteRegisters(AdapterName, PromWindow, image);
  }

  void AddBridge() {
    FakeFunctionSpec bridge;
    bridge.name = "0000:00:00.0";
    bridge.vendorId = 0x8086;
    bridge.deviceId = 0x7190;
    bridge.agp = false;
    bridge.bar0 = 0xF8000000;
    bridge.bar0Size = 0x4000000;
    tree.Add(bridge);
  }

  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "tx_prom");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    output.clear();
    CaptureConsoleOutput(&output);
    const int code = RunOperations(static_cast<int>(arguments.size()), argv.data());
    CaptureConsoleOutput(nullptr);
    return code;
  }

  std::filesystem::path Temp(const std::string& name) const { return tree.Root() / name; }

  FakeSysfs tree;
  std::string output;
};

// The regions this process has mapped from the tree, as the kernel lists them.
std::vector<std::string> MappedFilesUnder(const std::filesystem::path& root) {
  std::ifstream maps("/proc/self/maps");
  std::vector<std::string> files;
  std::string line;
  while (std::getline(maps, line)) {
    const std::size_t at = line.find(root.native());
    if (at != std::string::npos) files.push_back(line.substr(at));
  }
  return files;
}

TEST_F(LinuxRun, BackupSavesTheImageFromTheWindow) {
  AddBridge();
  const std::vector<std::uint8_t> image = sim::BuildImage({});
  ASSERT_EQ(image.size(), 0x10000u);
  AddAdapter(image);
  // PFB off at start: the program switches it on through the register file.
  tree.WriteRegister32(AdapterName, PmcEnable, 0x00000101);
  const std::vector<std::uint8_t> bridgeConfig = tree.Config("0000:00:00.0");
  const std::string backup = Temp("backup.rom").native();

  // A file cannot answer the software-ID commands: the codes read are the
  // image's first bytes, which match no part, so the EEPROM detection
  // override lets the backup go on.
  const int code = Run({"-o1", "-b", backup});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(output, Banner +
                        " *** Enabling the NV_PMC_ENABLE_PFB ***.\n"
                        "00000200 NV_PMC_ENABLE -> 00100101\n"
                        "Chip name=GeForce2 MX, VendorID=10DEh, DeviceID=0110h\n"
                        "Opened " +
                        backup +
                        " successfully.\n"
                        "Checking for supported EEPROM...\n"
                        "EEPROM man.ID,devcode (55,AA) : Supported EEPROM not found.\n"
                        "Overriding EEPROM detection.\n"
                        "ROM size = 65536 bytes.\n"
                        "Successfully created " +
                        backup + ".\n");

  // The window took the command bytes like any memory: the last byte written
  // to each unlock address is there instead of the image's.
  std::vector<std::uint8_t> expected = image;
  expected[0x5555] = 0xF0;
  expected[0x2AAA] = 0x55;
  EXPECT_EQ(ReadFileBytes(backup), expected);

  EXPECT_EQ(tree.ReadRegister32(AdapterName, PmcEnable), 0x00100101u);
  EXPECT_EQ(tree.ReadRegister32(AdapterName, PinsRegister), 1u) << "PROM pins left on";
  EXPECT_EQ(tree.Config(AdapterName)[0x04] & 0x02, 0x02) << "memory decoding not switched on";
  EXPECT_EQ(tree.Config("0000:00:00.0"), bridgeConfig);
  EXPECT_EQ(MappedFilesUnder(tree.Root()),
            std::vector<std::string>{(tree.FunctionPath(AdapterName) / "resource0").native()});
}

TEST_F(LinuxRun, WithoutASupportedAdapterNothingIsTouched) {
  AddBridge();
  FakeFunctionSpec listedOnly;  // a chip of the table that is not supported
  listedOnly.name = "0000:01:00.0";
  listedOnly.deviceId = 0x002A;
  listedOnly.bar0 = Bar0;
  tree.Add(listedOnly);
  FakeFunctionSpec otherDomain;  // a supported chip out of reach
  otherDomain.name = "0001:01:00.0";
  otherDomain.bar0 = 0xD0000000;
  tree.Add(otherDomain);

  std::vector<std::vector<std::uint8_t>> before;
  for (const char* name : {"0000:00:00.0", "0000:01:00.0", "0001:01:00.0"}) {
    before.push_back(tree.Config(name));
    before.push_back(tree.ReadRegisters(name, 0, 0x2000));
  }
  const auto entries = [&] {
    std::vector<std::filesystem::path> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root())) {
      paths.push_back(entry.path());
    }
    return paths;
  };
  const std::vector<std::filesystem::path> filesBefore = entries();

  EXPECT_EQ(Run({"-c"}), 4);
  EXPECT_EQ(output, Banner + NoDeviceList());

  std::vector<std::vector<std::uint8_t>> after;
  for (const char* name : {"0000:00:00.0", "0000:01:00.0", "0001:01:00.0"}) {
    after.push_back(tree.Config(name));
    after.push_back(tree.ReadRegisters(name, 0, 0x2000));
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(entries(), filesBefore);
  EXPECT_TRUE(MappedFilesUnder(tree.Root()).empty());
}

struct RefusedCase {
  const char* what;
  FakeFunctionSpec::Registers registers;
  const char* reason;
};

class LinuxRunMappingRefused : public LinuxRun,
                               public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(LinuxRunMappingRefused, EndsAtTheAdapterWithTheSystemsReason) {
  const RefusedCase& c = GetParam();
  AddAdapter({}, c.registers);
  EXPECT_EQ(Run({"-c"}), 4);
  EXPECT_EQ(output, Banner + "Cannot map " +
                        (tree.FunctionPath(AdapterName) / "resource0").native() + ": " + c.reason +
                        "\n"
                        "DPMI mapping physical address failed.\n"
                        "ERROR: Cannot map GeForce2 MX, PCI DeviceID=0x110.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinuxRunMappingRefused,
    ::testing::Values(
        RefusedCase{"directory", FakeFunctionSpec::Registers::Directory, "Is a directory"},
        RefusedCase{"missing", FakeFunctionSpec::Registers::Missing, "No such file or directory"}),
    [](const ::testing::TestParamInfo<RefusedCase>& test) { return std::string(test.param.what); });

}  // namespace

namespace {

// A supported adapter in this machine's own tree, which would make the next
// test flash-free but not adapter-free.
bool MachineHasSupportedAdapter() {
  PciLocation location;
  SetSysfsRoot("/sys");
  for (const ChipEntry& chip : SupportedChipTable) {
    if (chip.supported && PciFindDevice(chip.vendorId, chip.deviceId, 0, location)) return true;
  }
  return false;
}

// Runs a shell command; its standard output and its wait status.
int RunCommand(const std::string& command, std::string& out) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char chunk[512];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
  return ::pclose(pipe);
}

TEST(LinuxProgram, ACheckOnAPcWithoutTheAdapterListsTheChipsAndWritesNothing) {
  if (MachineHasSupportedAdapter()) GTEST_SKIP() << "this PC has a supported adapter";

  std::string directory = (std::filesystem::temp_directory_path() / "txprom-run-XXXXXX").native();
  ASSERT_NE(::mkdtemp(directory.data()), nullptr);
  const std::string command =
      "cd '" + directory + "' && '" TXPROM_LINUX_BINARY "' -c </dev/null 2>stderr.txt";
  std::string out;
  const int status = RunCommand(command, out);

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(out, Banner + NoDeviceList());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    files.push_back(entry.path().filename().native());
  }
  EXPECT_EQ(files, std::vector<std::string>{"stderr.txt"});
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(directory) / "stderr.txt"), 0u);
  std::filesystem::remove_all(directory);
}

// tx_prom itself: help and version end before any hardware is looked at,
// and an argument that only begins with -h never restarts the PC.
TEST(LinuxProgram, HelpVersionAndMalformedRestartTouchNothing) {
  struct Case {
    const char* argument;
    int status;
    const char* expectedPart;
  };
  for (const Case& c :
       {Case{"--help", 0, "See man tx_prom for the whole manual.\n"},
        Case{"-HELP", 0, "Long options:\n"}, Case{"--version", 0, expected::Banner.c_str() + 1},
        Case{"-hello", 2, "Error: processing cmdline.\n"}}) {
    const std::string command =
        std::string("'" TXPROM_LINUX_BINARY "' ") + c.argument + " </dev/null";
    std::string out;
    const int status = RunCommand(command, out);
    ASSERT_TRUE(WIFEXITED(status)) << c.argument;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.argument;
    EXPECT_NE(out.find(c.expectedPart), std::string::npos) << c.argument << "\n" << out;
    EXPECT_EQ(out.find("Restarting"), std::string::npos) << c.argument;
    EXPECT_EQ(out.find("Chip name="), std::string::npos) << c.argument;
  }
}

}  // namespace
