// tx_prom-vcard as the harness starts it: its command line, its part file
// written through while it runs, the harness's control lines, and the end
// of a start that is not the release's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/sim/image_builder.h"
#include "scripted_proxy.h"
#include "support/file_bytes.h"

namespace vcard_test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string ReadFileText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Runs the built program as a child process, with the test in the emulator's place on the socket.
// A test calls Start once, talks through proxy or Control, then calls Wait to end the child;
// standard error and the log are complete only after that.
class VirtualCardProgram : public ::testing::Test {
 protected:
  VirtualCardProgram() {
    std::string pattern = (std::filesystem::temp_directory_path() / "txprom-vcard-XXXXXX").native();
    folder = ::mkdtemp(pattern.data());
  }
  ~VirtualCardProgram() override {
    // A test that stopped early, say at a failed ASSERT, still has its child; it is ended here
    // before its folder goes. After Wait child is -1 and this is skipped.
    if (child > 0) Wait();
    std::filesystem::remove_all(folder);
  }

  std::string Path(const std::string& name) const { return (folder / name).string(); }

  // Starts the program with these options after --fd; its standard error
  // goes to a file.
  void Start(const std::vector<std::string>& options) {
    std::vector<std::string> arguments{TXPROM_VCARD_BINARY,
                                       "--fd=" + std::to_string(proxy.RemoteEnd())};
    arguments.insert(arguments.end(), options.begin(), options.end());
    child = ::fork();
    if (child == 0) {
      const int err = ::open(Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      ::fcntl(proxy.RemoteEnd(), F_SETFD, 0);  // inherited, as the harness passes it
      // execv wants writable pointers and a null at the end. They point into arguments, which must
      // stay unchanged from here on.
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    // The child holds its own copy. Were this one left open, waiting for a reply would block for
    // good after the child's exit instead of seeing the socket closed.
    proxy.CloseRemoteEnd();
  }

  // The exit status once the emulator's end is closed.
  int Wait() {
    // Closing comes before waitpid because the card serves until the socket ends; the other way
    // round both sides would wait for each other.
    proxy.CloseOwnEnd();
    int status = 0;
    ::waitpid(child, &status, 0);
    child = -1;
    // A child killed by a signal has no exit status; -1 matches neither the 0 nor the 1 the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Stderr() const { return ReadFileText(Path("stderr")); }

  // One line to the control socket and its answer.
  std::string Control(const std::string& line) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("control").c_str());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The child makes its control socket some time after fork, so connecting is tried again every
    // 10 ms, for about two seconds in all. connect returns 0 on success, which ends the loop.
    for (int tries = 0; ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
         ++tries) {
      if (tries == 200) return "no control socket";
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string sent = line + "\n";
    ::send(socket, sent.data(), sent.size(), 0);
    // The answer ends at its newline, which is left out, or where the card closes the connection.
    std::string answer;
    char c = 0;
    while (::recv(socket, &c, 1, 0) == 1 && c != '\n') answer.push_back(c);
    ::close(socket);
    return answer;
  }

  static constexpr std::uint64_t Bar0 = 0xE0000000;
  std::filesystem::path folder;
  ScriptedProxy proxy;
  pid_t child = -1;
};

// The part's bytes are in the file as soon as the part has them: the host
// sees what the guest flashed while the emulator still runs.
TEST_F(VirtualCardProgram, WritesThePartThroughToItsFile) {
  const std::vector<std::uint8_t> image = sim::BuildSampleImage(0x0110, 0x10DE, 0x0000);
  WriteFileBytes(Path("part.bin"), image);
  Start({"--part-file=" + Path("part.bin"), "--adapter=0110,eeprom=39SF010"});
  proxy.Start();
  proxy.ConfigWrite(0x10, Bar0, 4);
  // Bit 1 of the PCI command register turns on memory decoding, which the BAR accesses below need.
  proxy.ConfigWrite(0x04, 0x0002, 2);
  // Until 0 is written here the part's pins are off and the window at 300000h reads FFh.
  proxy.BarWrite(Bar0 + 0x1850, 0, 4);
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300000, 1), image[0]);
  EXPECT_EQ(ReadFileBytes(Path("part.bin")).size(), 0x20000u) << "not padded to the part";
  // The byte-program command of a JEDEC flash: AAh to 5555h, 55h to 2AAAh, A0h to 5555h, all as
  // offsets in the window. The write after these three is the data, here 00h for byte 10h.
  proxy.BarWrite(Bar0 + 0x305555, 0xAA, 1);
  proxy.BarWrite(Bar0 + 0x302AAA, 0x55, 1);
  proxy.BarWrite(Bar0 + 0x305555, 0xA0, 1);
  proxy.BarWrite(Bar0 + 0x300010, 0x00, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the part's 14 us, in real time
  EXPECT_EQ(proxy.BarRead(Bar0 + 0x300010, 1), 0x00u);
  // Read before Wait, while the child still runs, so bytes saved only at exit would fail the
  // checks below.
  const std::vector<std::uint8_t> part = ReadFileBytes(Path("part.bin"));
  ASSERT_EQ(part.size(), 0x20000u);
  EXPECT_EQ(part[0x10], 0x00);
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 0x10, part.begin()));
  EXPECT_EQ(part[0x1FFFF], 0xFF);
  EXPECT_EQ(Wait(), 0) << Stderr();
}

TEST_F(VirtualCardProgram, TakesTheHarnesssControlLines) {
  Start(
      {"--part-file=" + Path("part.bin"), "--control=" + Path("control"), "--log=" + Path("log")});
  proxy.Start();
  proxy.ConfigWrite(0x10, Bar0, 4);
  proxy.ConfigWrite(0x04, 0x0002, 2);
  EXPECT_EQ(proxy.BarRead(Bar0, 4), 0u) << "no chip a driver knows";
  EXPECT_EQ(Control("boot0 011000A1"), "ok");
  EXPECT_EQ(proxy.BarRead(Bar0, 4), 0x011000A1u);
  EXPECT_EQ(Control("mark the pause"), "ok");
  EXPECT_EQ(Control("boot0 nonsense"), "error: boot0 wants HHHHHHHH");
  EXPECT_EQ(Control("probe"), "error: unknown command 'probe' (boot0 HHHHHHHH, mark TEXT)");
  EXPECT_EQ(Wait(), 0) << Stderr();
  // Wait has ended the child, so the log is whole. It prints values without leading zeros:
  // 011000A1 shows as 11000A1.
  const std::string log = ReadFileText(Path("log"));
  EXPECT_TRUE(Contains(log, " mark the pause\n")) << log;
  EXPECT_TRUE(Contains(log, " bar-read 00000000/4 -> 11000A1\n")) << log;
}

// The BAR read is the very first message, with no proxy.Start before it. The card exits without a
// reply, so BarRead falls back to ErrorValue.
TEST_F(VirtualCardProgram, EndsAStartOfAnotherReleaseWithOneLine) {
  Start({"--part-file=" + Path("part.bin")});
  EXPECT_EQ(proxy.BarRead(Bar0, 4), vcard::ErrorValue) << "answered";
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Stderr(),
            "tx_prom-vcard: at its start the proxy sent BAR_READ (message 1) where the proxy of "
            "QEMU 7.2 (Debian's 1:7.2+dfsg-7+deb12u18) sends SET_IRQFD; this card speaks that "
            "release's protocol only\n");
}

TEST_F(VirtualCardProgram, SaysSoWhenTheEmulatorEndsBeforeItsStart) {
  Start({"--part-file=" + Path("part.bin")});
  proxy.SyncSysmem(1);
  EXPECT_EQ(Wait(), 1);
  EXPECT_TRUE(Contains(Stderr(), "the proxy closed the socket before its start was complete"))
      << Stderr();
}

struct CommandLineCase {
  const char* name;
  std::vector<std::string> options;
  const char* said;
};

const CommandLineCase CommandLineCases[] = {
    {"NoPartFile", {}, "tx_prom-vcard: --part-file=FILE is missing\n"},
    {"ABenchKey",
     {"--part-file=PART", "--adapter=0110,bus=2"},
     "tx_prom-vcard: --adapter key bus is the bench's: the guest's firmware places the card, and "
     "--part-file holds its part\n"},
    {"AChipTxPromDoesNotSupport",
     {"--part-file=PART", "--adapter=002A"},
     "tx_prom-vcard: --adapter device 002A is no chip of tx_prom's chip table that it supports\n"},
    {"ABadPart",
     {"--part-file=PART", "--adapter=0110,eeprom=27C512"},
     "tx_prom-vcard: bad value '27C512' for --adapter key eeprom: MM:DD JEDEC codes in hex, a "
     "part name of the part table, or none wanted\n"},
    {"ABadBoot0",
     {"--part-file=PART", "--boot0=NV11"},
     "tx_prom-vcard: --boot0 wants HHHHHHHH (hex), not 'NV11'\n"},
    {"AnUnknownOption",
     {"--part-file=PART", "--trace=x"},
     "tx_prom-vcard: '--trace=x' is no option of tx_prom-vcard (--help lists them)\n"},
};

// VirtualCardProgram already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class VirtualCardCommandLine : public VirtualCardProgram,
                               public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(VirtualCardCommandLine, IsRefusedWithOneLine) {
  std::vector<std::string> options = GetParam().options;
  // The folder's name is known only once the fixture exists, so the table writes PART and the real
  // path goes in here.
  for (std::string& option : options) {
    if (option == "--part-file=PART") option = "--part-file=" + Path("part.bin");
  }
  Start(options);
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Stderr(), GetParam().said);
  EXPECT_FALSE(std::filesystem::exists(Path("part.bin"))) << "the part file was made";
}

INSTANTIATE_TEST_SUITE_P(Options, VirtualCardCommandLine, ::testing::ValuesIn(CommandLineCases),
                         [](const auto& test) { return std::string(test.param.name); });

// 0x10001 bytes is 65537, one more than the 39VF512 holds. The size check at the end shows that
// the refused file was not cut down to fit.
TEST_F(VirtualCardProgram, RefusesAPartFileLargerThanThePart) {
  WriteFileBytes(Path("part.bin"), std::vector<std::uint8_t>(0x10001, 0xFF));
  Start({"--part-file=" + Path("part.bin"), "--adapter=0110,eeprom=39VF512"});
  EXPECT_EQ(Wait(), 1);
  EXPECT_EQ(Stderr(), "tx_prom-vcard: " + Path("part.bin") +
                          " holds 65537 bytes, more than the part's 65536\n");
  EXPECT_EQ(ReadFileBytes(Path("part.bin")).size(), 0x10001u);
}

}  // namespace
}  // namespace vcard_test
