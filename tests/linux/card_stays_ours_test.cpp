// The card stays the run's from the claim to the end: driver_override keeps
// drivers off it, a driver or a shutdown that comes anyway is found before
// the card change and named after it, the claim fails closed, and every
// line that ends a run has a way out that works, the console's card
// included. Whole runs through the Linux host against the fake sysfs tree
// and the simulated card; each case checks the part and the configuration
// space, not only the text.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card_run_test.h"
#include "platform/linux/linux_host.h"
#include "simulated_card.h"
#include "support/device_nodes.h"

namespace {

using namespace card_images;
using namespace card_runs;

// Twelve window writes, 6 to identify the part and 6 to start its erase, come before the first
// page. A plan's afterWrites counts from the start of the run, so ProgrammingWrites + 100 *
// PageWrites is 12 + 100 * 131 = 13112, the point where 100 of the new image's 256 pages are
// written.
constexpr std::uint64_t ProgrammingWrites = IdentificationWrites + EraseWrites;
// The memory-space bit of the PCI command register. ADriverAppears compares the whole command word
// with it, so a run that clears the bit fails there, and so does one that leaves another bit set.
constexpr std::uint16_t DecodingOn = 0x0002;

// Finds a message anywhere in the output, so lines before or after it do not matter. Where a test
// must rule out additional lines, it compares run.err as a whole or counts the newlines instead.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Base of the fixtures here that keep one card for a whole test. It is already a ::testing::Test,
// so the parameterized ones add only WithParamInterface; TestWithParam would bring in a second
// Test base. The inherited destructor drops the refusals a test has set.
class CardStaysOurs : public CardRunTest {
 protected:
  // A string and not a path, because the tests paste it into the command a message must show as
  // well as handing it to std::filesystem.
  std::string OverrideFile() const {
    return (card.tree.FunctionPath(Card) / "driver_override").string();
  }
};

// ---- a driver that appears during the run ----

enum class Moment { BeforeTheReply, InThePause, DuringTheErase, DuringProgramming };
// Silent maps to Happening::DriverBinds, after which the run's mapping goes on working. Revoking
// maps to Happening::DriverTakesRegisters, after which the next access through the mapping ends
// the run with SIGBUS.
enum class DriverWay { Silent, Revoking };
enum class Outcome {
  RefusedAtTheCardChange,  // found before the first write: nothing written
  // The flash ends with status 0 and the new image is whole; only standard error tells that the
  // driver was there.
  NamedAfterTheCardChange,
  TakenAwayBeforeTheChange,  // the registers went while the part held its image
  // The part may hold a mixture of both images, so the test checks the advice and not the part.
  TakenAwayDuringTheChange,
};

// One moment and one kind of driver, with the exit status and the outcome they must lead to. A run
// ended by a signal reports 128 plus its number: SIGBUS is 7 on x86 Linux, which gives 135.
struct AppearingCase {
  const char* name;
  Moment moment;
  DriverWay way;
  int status;
  Outcome outcome;
};

// A driver that takes the registers while the prompt waits makes the next
// access fault; one that takes them in the pause is found before the next.
const AppearingCase AppearingCases[] = {
    {"SilentBeforeTheReply", Moment::BeforeTheReply, DriverWay::Silent, 6,
     Outcome::RefusedAtTheCardChange},
    {"SilentInThePause", Moment::InThePause, DriverWay::Silent, 6, Outcome::RefusedAtTheCardChange},
    {"SilentDuringTheErase", Moment::DuringTheErase, DriverWay::Silent, 0,
     Outcome::NamedAfterTheCardChange},
    {"SilentDuringProgramming", Moment::DuringProgramming, DriverWay::Silent, 0,
     Outcome::NamedAfterTheCardChange},
    {"RevokingBeforeTheReply", Moment::BeforeTheReply, DriverWay::Revoking, 128 + SIGBUS,
     Outcome::TakenAwayBeforeTheChange},
    {"RevokingInThePause", Moment::InThePause, DriverWay::Revoking, 6,
     Outcome::RefusedAtTheCardChange},
    {"RevokingDuringTheErase", Moment::DuringTheErase, DriverWay::Revoking, 128 + SIGBUS,
     Outcome::TakenAwayDuringTheChange},
    {"RevokingDuringProgramming", Moment::DuringProgramming, DriverWay::Revoking, 128 + SIGBUS,
     Outcome::TakenAwayDuringTheChange},
};

class ADriverAppears : public CardStaysOurs, public ::testing::WithParamInterface<AppearingCase> {};

// Turns the case into a plan for the simulated card, runs once, and checks first what holds for
// every case: the status, the override during and after the run, and the decoding. The switch on
// the outcome then checks the messages and, where its content is certain, the part.
TEST_P(ADriverAppears, IsFoundBeforeTheCardChangeOrNamedAfterIt) {
  const AppearingCase& c = GetParam();
  SignalPlan plan;
  plan.happening =
      c.way == DriverWay::Silent ? Happening::DriverBinds : Happening::DriverTakesRegisters;
  // The default for the cases that need no prompt: -f with a full path starts the flash without
  // asking for YES.
  std::vector<std::string> arguments{"-f", NewFile()};
  switch (c.moment) {
    case Moment::BeforeTheReply:  // a bare name asks for YES
      // The three settings belong together. The bare name is found only from the card's own
      // folder, and without the YES in the input the run would not get past the prompt.
      arguments = {"new.rom"};
      card.workingDirectory = card.Path("");
      card.input = "YES\n";
      plan.afterWrites = IdentificationWrites;
      break;
    case Moment::InThePause:
      plan.afterWrites = IdentificationWrites;
      // One second after the sixth identification write the run is still in its pause, with no
      // erase command sent.
      plan.thenNs = 1'000'000'000;
      break;
    case Moment::DuringTheErase:
      // After 12 writes the erase has been started and no page has been sent; one millisecond
      // later the part is still at it.
      plan.afterWrites = ProgrammingWrites;
      plan.thenNs = 1'000'000;
      break;
    case Moment::DuringProgramming:
      // 12 + 100 * 131 = 13112 writes: 100 pages are programmed and 156 are still to come, so the
      // old image is gone and the new one is incomplete.
      plan.afterWrites = ProgrammingWrites + 100 * PageWrites;
      break;
  }
  const CardRunResult run = card.Run(arguments, plan);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  // The override was already in place at the first window write, so the claim comes before
  // anything is sent to the part, even the identification.
  EXPECT_EQ(run.overrideAtFirstWrite, "tx_prom\n");
  // The kernel shows an unset driver_override as "(null)". The run must hand it back on every way
  // out, including the ones that end in SIGBUS.
  EXPECT_EQ(card.tree.DriverOverride(Card), "(null)\n") << "driver_override not handed back";
  // Whatever the driver did, it has the card now: its decoding stays on.
  EXPECT_EQ(card.tree.CommandWord(Card), DecodingOn) << "the driver's decoding switched off";
  // Built once because three of the four outcomes must show this same command.
  const std::string unbind = "echo 0000:01:00.0 > " + DriverFile("fbdriver", "unbind");

  switch (c.outcome) {
    case Outcome::RefusedAtTheCardChange:
      EXPECT_TRUE(Contains(run.err,
                           "tx_prom: the kernel driver fbdriver is bound to 0000:01:00.0 "
                           "and drives the card while tx_prom would write its EEPROM; "
                           "nothing was written. Unbind it first: " +
                               unbind + "\n"))
          << run.err;
      // Exactly the six identification writes: none of the erase command's six went out, so the
      // driver was found before the erase began and not partway into it.
      EXPECT_EQ(run.windowWrites, IdentificationWrites);
      EXPECT_TRUE(Begins(run.part, OldImage()));
      // A refusal must not also be reported as a failed erase, which would suggest that the part
      // had been changed.
      EXPECT_EQ(run.out.find("EEPROM erase Failed"), std::string::npos) << run.out;
      break;
    case Outcome::NamedAfterTheCardChange:
      EXPECT_TRUE(Contains(run.out, "\nFlash Update Successful.\n")) << run.out;
      EXPECT_TRUE(Contains(run.err,
                           "tx_prom: the kernel driver fbdriver was bound to "
                           "0000:01:00.0 while the EEPROM was written and may have read "
                           "the PROM window meanwhile; once it is unbound, compare the "
                           "card with the image: tx_prom -k " +
                               NewFile() + "\n"))
          << run.err;
      // The silent driver did not disturb the mapping, so the image has to be complete. The
      // message still asks for a comparison with -k, since the driver may have read the window
      // while it was being written.
      EXPECT_TRUE(Begins(run.part, NewImage()));
      break;
    case Outcome::TakenAwayBeforeTheChange:
      EXPECT_TRUE(Contains(run.err,
                           "the EEPROM was not being written at that moment and holds a "
                           "whole image. The kernel driver fbdriver has taken the card: "
                           "unbind it first: " +
                               unbind + ", then run tx_prom again: tx_prom new.rom\n"))
          << run.err;
      // The registers went while the prompt waited, so the part keeps its image, and the message
      // repeats the command as it was typed, with the bare new.rom.
      EXPECT_TRUE(Begins(run.part, OldImage()));
      break;
    // Here the advice differs from the case above: it warns against a restart and gives a flash
    // command with the full file name, since the part may no longer start the card.
    case Outcome::TakenAwayDuringTheChange:
      EXPECT_TRUE(Contains(run.err,
                           "the EEPROM was being written and may now hold neither the "
                           "old image nor the new one whole: do not restart or switch "
                           "off the PC. The kernel driver fbdriver has taken the card: "
                           "unbind it first: " +
                               unbind + ", then flash a good image: tx_prom -f " + NewFile() +
                               "\n"))
          << run.err;
      break;
  }
}

// The name field becomes the end of the test's name, so each one must be unique in its table and
// hold only letters, digits and underscores, as GoogleTest demands. The other tables here follow
// the same rule.
INSTANTIATE_TEST_SUITE_P(Moments, ADriverAppears, ::testing::ValuesIn(AppearingCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- driver_override ----

struct OverrideCase {
  // What driver_override holds before, during and after one run. The run may change the value only
  // if it found it unset or found its own name there.
  const char* name;
  const char* found;  // what it reads at the start; nullptr: no such file
  // "NEW" stands for the image file, whose path is known only once the fixture has made its card;
  // the test replaces it before the run.
  std::vector<std::string> arguments;
  int signal;              // 0: none
  // Where the file is missing, the recorded value is the text "(no file)".
  const char* during;      // at the first window write
  const char* afterwards;  // nullptr: no such file
};

// The value found decides the result. "(null)" becomes tx_prom and goes back to "(null)"; vfio-pci
// is someone else's and stays throughout; tx_prom found at the start counts as a leftover, so it
// is cleared at the end and not restored.
const OverrideCase OverrideCases[] = {
    {"UnsetIsSetForTheRunAndClearedAfterIt", "(null)\n", {"-c"}, 0, "tx_prom\n", "(null)\n"},
    {"ClearedAfterAFlash", "(null)\n", {"-f", "NEW"}, 0, "tx_prom\n", "(null)\n"},
    {"ClearedAfterASignal", "(null)\n", {"-f", "NEW"}, SIGTERM, "tx_prom\n", "(null)\n"},
    {"AValueTheOwnerSetIsKept", "vfio-pci\n", {"-c"}, 0, "vfio-pci\n", "vfio-pci\n"},
    {"LeftByAKilledRunIsCleared", "tx_prom\n", {"-c"}, 0, "tx_prom\n", "(null)\n"},
    {"AKernelWithoutTheFile", nullptr, {"-c"}, 0, "(no file)", nullptr},
};

class DriverOverride : public CardStaysOurs, public ::testing::WithParamInterface<OverrideCase> {};

// Prepares the file as the case says, runs, and compares the value at the first window write and
// the one after the run. The SIGTERM case shows that the clearing also happens when a signal ends
// the run.
TEST_P(DriverOverride, IsHandedBackAsFound) {
  const OverrideCase& c = GetParam();
  // Removing the file stands for a kernel that offers no driver_override; the run must then do
  // without it.
  if (c.found == nullptr) {
    std::filesystem::remove(OverrideFile());
  } else {
    card.tree.SetDriverOverride(Card, c.found);
  }
  std::vector<std::string> arguments = c.arguments;
  for (std::string& argument : arguments) {
    if (argument == "NEW") argument = NewFile();
  }
  // With signal 0 nothing is sent. Otherwise the signal comes one millisecond after
  // identification, in the pause before the erase, when the override is set and the part is still
  // unchanged.
  SignalPlan plan{.signal = c.signal, .afterWrites = IdentificationWrites, .thenNs = 1'000'000};
  const CardRunResult run = card.Run(arguments, plan);
  // For SIGTERM, number 15, this expects 128 + 15 = 143.
  EXPECT_EQ(run.status, c.signal == 0 ? 0 : 128 + c.signal) << run.out << run.err;
  EXPECT_EQ(run.overrideAtFirstWrite, c.during);
  if (c.afterwards == nullptr) {
    // A run that opened the path in a way that creates files would leave one behind here, and the
    // next run would take it for the kernel's.
    EXPECT_FALSE(std::filesystem::exists(OverrideFile())) << "the file was made";
  } else {
    EXPECT_EQ(card.tree.DriverOverride(Card), c.afterwards);
  }
}

INSTANTIATE_TEST_SUITE_P(Values, DriverOverride, ::testing::ValuesIn(OverrideCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Two conditions at once: a leftover override and a bound driver that makes the run refuse. The
// refusal must say what becomes of the override, and the run must clear it although it never got
// to the card.
TEST_F(CardStaysOurs, ARefusalOfARunThatFoundTheOverrideLeftNamesTheCommandThatClearsIt) {
  card.tree.SetDriverOverride(Card, "tx_prom\n");
  card.tree.BindDriver(Card, "fbdriver");
  // SUDO_USER makes the advice use sudo. The command pipes into tee because a redirection would be
  // opened by the user's own shell, without root's rights.
  card.environment = {"SUDO_USER=alice"};
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err,
                       "this run clears it as it ends, or clear it by hand: echo | sudo "
                       "tee " +
                           OverrideFile() + "\n"))
      << run.err;
  EXPECT_EQ(card.tree.DriverOverride(Card), "(null)\n");
  ExpectUntouched(run);
}

// The run has to take the lock before it sets the override. In the other order, a run turned away
// at the lock would change or clear the value that the run at work depends on.
TEST_F(CardStaysOurs, ARunRefusedAtTheLockLeavesTheOverrideAlone) {
  const std::string lock = card.tree.LocationLock(Card).string();
  // flock works on a descriptor opened for reading. It belongs to this open file, so the run's own
  // open of the same path conflicts with it, and it must stay open until the run has ended.
  const int held = ::open(lock.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const CardRunResult run = card.Run({"-f", NewFile()});
  ::close(held);
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "is working on this adapter")) << run.err;
  EXPECT_EQ(card.tree.DriverOverride(Card), "(null)\n");
  ExpectUntouched(run);
}

// ---- the card that draws the console ----

enum class Console {
  None,
  BootVga,
  Fbcon,
  // The card has a framebuffer, but fbcon is not bound to it, so no text console is drawn there.
  FbconUnbound,
  // fbcon is bound, but the card's graphics folder has lost its fb0 entry, so the consoles must be
  // on some other card.
  FbconNoFramebufferHere,
  FbconOnAnotherCard,  // this card's framebuffer is fb1; the consoles are on fb0
  MapUnreadable,       // the consoles' map cannot be read
  NoVirtualConsoles,   // a framebuffer, and no vtconsole folder: no fbcon
};
// The four ways a run can come to speak about the bound driver: a warning in a run that reads, a
// mapping the kernel refuses, a write that is refused, and registers taken away in the middle of
// the run.
enum class Path { ReadOnlyWarning, MappingRefusal, WriteRefusal, RegistersTakenAway };

struct ConsoleCase {
  const char* name;
  Console console;
  // True when the run must treat the card as the one the owner's screen depends on. It then has to
  // name another way out; when false, it must still give the unbind command.
  bool drawsIt;
};

// A map that cannot be read counts as drawing on the card, since a wrong guess would blank the
// screen. A missing vtconsole folder is different: it shows that no fbcon is there, so unbinding
// is offered.
const ConsoleCase ConsoleCases[] = {
    {"NotTheConsolesCard", Console::None, false},
    {"TheBootDisplay", Console::BootVga, true},
    {"FbconDrawsOnIt", Console::Fbcon, true},
    {"AFramebufferFbconIsNotBoundTo", Console::FbconUnbound, false},
    // fbcon draws elsewhere: this card's graphics folder holds no framebuffer
    {"FbconBoundButNoFramebufferHere", Console::FbconNoFramebufferHere, false},
    {"AFramebufferNoConsoleIsOn", Console::FbconOnAnotherCard, false},
    {"AFramebufferWhereTheMapCannotBeRead", Console::MapUnreadable, true},
    {"AFramebufferWithoutVirtualConsoles", Console::NoVirtualConsoles, false},
};

// The order matches the enum, so the number that SCOPED_TRACE prints on a failure can be looked up
// there.
const Path ConsolePaths[] = {Path::ReadOnlyWarning, Path::MappingRefusal, Path::WriteRefusal,
                             Path::RegistersTakenAway};

class ConsoleCard : public CardStaysOurs, public ::testing::WithParamInterface<ConsoleCase> {};

// Unbinding the driver of the card the consoles are drawn on blanks the
// screen the owner types on: no line says to, on any path.
TEST_P(ConsoleCard, IsNeverToldToUnbindItsDriver) {
  // Starts from a bound driver and then shapes the fake tree step by step until it shows the
  // console state of the case. All four paths run against that same tree.
  const ConsoleCase& c = GetParam();
  card.tree.BindDriver(Card, "fbdriver");
  card.tree.SetBootVga(Card, c.console == Console::BootVga);
  // 63 entries of 0 put each virtual console on fb0, while the card gets fb1 a few lines below.
  // The run has to compare the numbers; finding that a framebuffer exists is not enough.
  if (c.console == Console::FbconOnAnotherCard) card.tree.consoleMap.assign(63, 0);
  if (c.console != Console::None && c.console != Console::BootVga) {
    // The second argument is false only for FbconUnbound, the third is the framebuffer's number: 1
    // when the consoles are on another card's fb0, otherwise 0.
    card.tree.AddFramebuffer(Card, c.console != Console::FbconUnbound,
                             c.console == Console::FbconOnAnotherCard ? 1 : 0);
  }
  // Emptied only after the framebuffer has been added, so that nothing that call does to the map
  // can fill it again.
  if (c.console == Console::MapUnreadable) card.tree.consoleMap.clear();
  if (c.console == Console::NoVirtualConsoles) {
    std::filesystem::remove_all(card.tree.Root() / "class/vtconsole");
  }
  if (c.console == Console::FbconNoFramebufferHere) {
    // Only the framebuffer entry goes; the driver stays bound and fbcon stays bound, which leaves
    // this entry as the single sign of where the consoles are drawn.
    std::filesystem::remove(card.tree.FunctionPath(Card) / "graphics/fb0");
  }
  for (const Path path : ConsolePaths) {
    SCOPED_TRACE(static_cast<int>(path));
    const KernelRefusals refusals{.registerMapping = EINVAL};
    // Set anew on every path, nullptr included, so that the EINVAL meant for MappingRefusal does
    // not carry over into the paths after it.
    UseKernelRefusals(path == Path::MappingRefusal ? &refusals : nullptr);
    SignalPlan plan;
    // The registers go after the first window write, so the run is using its mapping when the
    // fault comes.
    if (path == Path::RegistersTakenAway) {
      plan.happening = Happening::RegistersTakenAway;
      plan.afterWrites = 1;
    }
    const CardRunResult run = card.Run({path == Path::WriteRefusal ? "-w" : "-c"}, plan);
    // Reading beside a bound driver only warns and ends with 0; the fault gives 128 + SIGBUS; the
    // refused mapping and the refused write give 4.
    EXPECT_EQ(run.status, path == Path::ReadOnlyWarning      ? 0
                          : path == Path::RegistersTakenAway ? 128 + SIGBUS
                                                             : 4)
        << run.out << run.err;
    // Checked in both directions: the unbind command must be missing for the console's card and
    // must be present for every other one, so leaving it out everywhere would fail too.
    EXPECT_EQ(Contains(run.err, "/unbind"), !c.drawsIt) << run.err;
    if (!c.drawsIt) continue;
    // With the registers already taken the advice is to unbind from somewhere else, over ssh or a
    // serial line. On the other paths it is to start the PC once without the driver.
    const char* wayOut = path == Path::RegistersTakenAway
                             ? "unbind it from another PC over ssh or from a serial console"
                             : "start the PC once with modprobe.blacklist=fbdriver on the "
                               "kernel command line";
    EXPECT_TRUE(Contains(run.err, wayOut)) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ConsoleCard, ::testing::ValuesIn(ConsoleCases),
                         [](const auto& test) { return std::string(test.param.name); });

// One kind of driver and the word on the kernel command line that keeps it from loading.
struct KernelWordCase {
  const char* name;
  DriverKind kind;
  const char* module;  // "": the driver's own name
  const char* word;
};

// modprobe.blacklist goes by the module's name, so the driver fbdriver in a module fbmod needs
// modprobe.blacklist=fbmod. A built-in driver has no module to block and is switched off with
// video= and the driver's own name.
const KernelWordCase KernelWordCases[] = {
    {"Drm", DriverKind::Drm, "", "nomodeset"},
    {"FramebufferModule", DriverKind::FramebufferModule, "", "modprobe.blacklist=fbdriver"},
    {"FramebufferModuleOfAnotherName", DriverKind::FramebufferModule, "fbmod",
     "modprobe.blacklist=fbmod"},
    {"FramebufferBuiltIn", DriverKind::FramebufferBuiltIn, "", "video=fbdriver:off"},
    {"FramebufferBuiltInWithParameters", DriverKind::FramebufferBuiltInWithParameters, "",
     "video=fbdriver:off"},
};

class KernelWord : public CardStaysOurs, public ::testing::WithParamInterface<KernelWordCase> {};

// nomodeset reaches DRM drivers only; a framebuffer driver is kept off by
// name, as a module or built in.
TEST_P(KernelWord, IsTheOneThatKeepsThatKindOfDriverOff) {
  card.tree.BindDriver(Card, "fbdriver", GetParam().kind, GetParam().module);
  // Being the boot display turns the advice from unbinding into a restart with the kernel word,
  // which is the text under test.
  card.tree.SetBootVga(Card, true);
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, std::string("start the PC once with ") + GetParam().word +
                                    " on the kernel command line (GRUB: hold Shift or press Esc "
                                    "at start for the menu, press e, add it at the end of the line "
                                    "beginning with linux, then Ctrl-X)"))
      << run.err;
  ExpectUntouched(run);
}

INSTANTIATE_TEST_SUITE_P(Drivers, KernelWord, ::testing::ValuesIn(KernelWordCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- what a backup is written to ----

// A loop device over a file of 64 KB of A5h, as root; empty when none can
// be had here.
class LoopDevice {
 public:
  // The file is written even without root, so Bytes() has something to compare in every case; only
  // the device name stays empty then. The temporary stream closes the file at the end of its
  // statement, before losetup takes the device's size from it.
  explicit LoopDevice(const std::string& file) : backing(file) {
    std::ofstream(file, std::ios::binary) << std::string(0x10000, '\xA5');
    if (::geteuid() != 0) return;
    // With --find --show, losetup attaches the file to a free loop device and prints that device's
    // name, which is the only way to learn which one it chose.
    std::FILE* pipe = ::popen(("losetup --find --show " + file + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return;
    char line[256] = "";
    if (std::fgets(line, sizeof line, pipe) != nullptr) device = line;
    // A name read from a losetup that then failed must not be kept, or the destructor would detach
    // a device this object never attached.
    if (::pclose(pipe) != 0) device.clear();
    if (!device.empty() && device.back() == '\n') device.pop_back();
  }
  // Detaches only what the constructor attached. In the test the object is a local, so it goes
  // before the fixture's card and the folder that holds its backing file.
  ~LoopDevice() {
    if (!device.empty()) std::system(("losetup -d " + device).c_str());
  }
  std::string device;
  // Reads the backing file and not the device, so it works without root and shows what a run has
  // done to the disk's content.
  std::string Bytes() const {
    std::ifstream in(backing, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string backing;
};

// What the name given to a backup leads to. The links are separate cases because the decision must
// rest on what the link points to, not on the link.
enum class Target {
  File,
  LinkToFile,
  Fifo,
  DevNull,
  BlockDevice,
  LinkToBlockDevice,
  DevZero,
  Folder
};

struct TargetCase {
  const char* name;
  Target target;
  // 0 when the backup is written, 3 when the file cannot be opened.
  int status;
  const char* line;  // on standard error after "Cannot open file: NAME."; nullptr: none
};

// Starts right after the file's name: the test puts "tx_prom: " and the name in front of it.
const char* const DeviceLine =
    " is a device (a disk, a partition or another device file), which tx_prom does not write "
    "over; nothing was written to it. Name a file to save to.\n";

// The kind of node alone does not decide: /dev/null and /dev/zero are both character devices, yet
// the first is written and the second refused. A fifo takes the backup as a stream, and block
// devices are refused directly and through a link.
const TargetCase TargetCases[] = {
    {"AFile", Target::File, 0, nullptr},
    {"ALinkToAFile", Target::LinkToFile, 0, nullptr},
    {"AFifo", Target::Fifo, 0, nullptr},
    {"DevNull", Target::DevNull, 0, nullptr},
    {"ABlockDevice", Target::BlockDevice, 3, DeviceLine},
    {"ALinkToABlockDevice", Target::LinkToBlockDevice, 3, DeviceLine},
    // stands for /dev/port and /dev/mem, which no test may open
    {"DevZero", Target::DevZero, 3, DeviceLine},
    {"AFolder", Target::Folder, 3, ": Is a directory\n"},
};

class BackupTarget : public CardStaysOurs, public ::testing::WithParamInterface<TargetCase> {};

// Runs both ways of saving, -b and --dump=, against one target. Whatever the target, the disk must
// keep its bytes and the device nodes must stay devices; after that either the refusal's text or
// the saved bytes are checked.
TEST_P(BackupTarget, IsWrittenOnlyWhenItTakesAStream) {
  const TargetCase& c = GetParam();
  LoopDevice loop(card.Path("disk.img"));
  // Each device a node of the test's own: see device_nodes.h.
  const std::string disk =
      loop.device.empty() ? "" : TestDeviceNode(card.Path("disk"), loop.device);
  // Only the two block device cases need root. The others go on without a loop device, with an
  // empty name for the disk.
  const bool needsLoop = c.target == Target::BlockDevice || c.target == Target::LinkToBlockDevice;
  if (needsLoop && disk.empty()) GTEST_SKIP() << "no loop device here (needs root)";
  const std::string null = TestDeviceNode(card.Path("null"), "/dev/null");
  const std::string zero = TestDeviceNode(card.Path("zero"), "/dev/zero");
  const std::string before = loop.Bytes();
  for (const char* operation : {"-b", "--dump="}) {
    SCOPED_TRACE(operation);
    std::string name = card.Path("saved.rom");
    // Removed for each operation, so the check of --dump= cannot pass on the file that -b left
    // behind.
    std::filesystem::remove(name);
    std::string fromFifo;
    int fifoReader = -1;
    switch (c.target) {
      case Target::File:
        break;
      case Target::LinkToFile:
        std::filesystem::remove(card.Path("link.rom"));
        // The link points at saved.rom, which was just removed, so the run has to create the file
        // through a dangling link. The old link is deleted first because creating one over an
        // existing name throws.
        std::filesystem::create_symlink(name, card.Path("link.rom"));
        name = card.Path("link.rom");
        break;
      case Target::Fifo:
        std::filesystem::remove(card.Path("fifo"));
        ASSERT_EQ(::mkfifo(card.Path("fifo").c_str(), 0600), 0);
        name = card.Path("fifo");
        // The read end is open before the run, and the pipe holds a whole
        // part, so the run never waits for a reader and no thread reads
        // beside the fork (a thread in the parent can leave the child a
        // lock it never gets).
        fifoReader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(fifoReader, 0);
        // Asks for 1 MB and accepts 40000h bytes, 256 KB, or more; fcntl returns the size the pipe
        // really got. With a smaller pipe the run could block on a write that nobody reads until
        // it has ended.
        ASSERT_GE(::fcntl(fifoReader, F_SETPIPE_SZ, 1 << 20), 0x40000);
        break;
      case Target::DevNull:
        name = null;
        break;
      case Target::BlockDevice:
        name = disk;
        break;
      case Target::LinkToBlockDevice:
        std::filesystem::remove(card.Path("stick"));
        std::filesystem::create_symlink(disk, card.Path("stick"));
        name = card.Path("stick");
        break;
      case Target::DevZero:
        name = zero;
        break;
      case Target::Folder:
        name = card.Path("folder");
        std::filesystem::create_directories(name);
        break;
    }
    // The two operations take the name differently: -b as an argument of its own, --dump= joined
    // to the option.
    const bool dump = std::string(operation) == "--dump=";
    const CardRunResult run = dump ? card.Run({"--dump=" + name}) : card.Run({operation, name});
    if (fifoReader >= 0) {
      char chunk[4096];
      ssize_t got = 0;
      // The run has ended and closed its end, so the loop drains the pipe and stops at 0. If the
      // run never opened the fifo, the first read gives nothing and the comparison below fails.
      while ((got = ::read(fifoReader, chunk, sizeof chunk)) > 0) {
        fromFifo.append(chunk, static_cast<std::size_t>(got));
      }
      ::close(fifoReader);
    }
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_EQ(loop.Bytes(), before) << "the disk was written";
    // A backup saved under a temporary name and renamed into place would turn the node into an
    // ordinary file. The type check catches that even when the run itself succeeded.
    for (const std::string& node : {disk, null, zero}) {
      struct stat status {};
      EXPECT_TRUE(node.empty() || (::stat(node.c_str(), &status) == 0 &&
                                   (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode))))
          << node << " was replaced";
    }
    if (c.line != nullptr) {
      EXPECT_TRUE(Contains(run.out, "Cannot open file: " + name + ".\n")) << run.out;
      // The folder's line comes from a failed open and begins with "cannot open"; the device's
      // line is a refusal and begins with the name. Comparing all of standard error rules out any
      // further message.
      const std::string expected = c.target == Target::Folder
                                       ? "tx_prom: cannot open " + name + c.line
                                       : "tx_prom: " + name + c.line;
      EXPECT_EQ(run.err, expected);
      // Nothing was saved, so there are no bytes to compare.
      continue;
    }
    // The two operations save different amounts: --dump= the whole part, -b only the image it
    // holds.
    const std::vector<std::uint8_t> expected = dump ? run.part : OldImage();
    const std::string bytes(expected.begin(), expected.end());
    if (c.target == Target::File || c.target == Target::LinkToFile) {
      std::ifstream in(card.Path("saved.rom"), std::ios::binary);
      // Compared inside EXPECT_TRUE, which keeps the binary content out of the report when it
      // fails.
      EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == bytes);
      if (c.target == Target::LinkToFile) {
        // The backup must go through the link to its file and must not put a new file in the
        // link's place.
        EXPECT_TRUE(std::filesystem::is_symlink(card.Path("link.rom")));
      }
    }
    if (c.target == Target::Fifo) {
      EXPECT_TRUE(fromFifo == bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, BackupTarget, ::testing::ValuesIn(TargetCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Under init=/bin/bash the root is mounted read-only: the backup says so.
TEST_F(CardStaysOurs, ABackupOnAReadOnlyFileSystemSaysSo) {
  const std::string folder = card.Path("readonly");
  std::filesystem::create_directories(folder);
  // Makes the folder read-only for the run. This needs a mount namespace; where none can be had
  // the run ends with 127, and the test is skipped.
  card.readOnlyFolder = folder;
  const CardRunResult run = card.Run({"-b", folder + "/card.rom"});
  if (run.status == 127) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(run.status, 3) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Cannot open file: " + folder + "/card.rom.\n")) << run.out;
  // Two lines are expected, in this order: the system's reason for the failed open, then the
  // advice on how to remount or where else to save.
  EXPECT_EQ(run.err, "tx_prom: cannot open " + folder +
                         "/card.rom: Read-only file system\ntx_prom: the file system that holds " +
                         folder +
                         "/card.rom is read-only: remount it read-write (for the root file system: "
                         "mount -o remount,rw /), or save to a USB stick.\n");
}

// ---- a scheduled shutdown ----

TEST_F(CardStaysOurs, AScheduledShutdownKeepsAFlashFromTheCard) {
  // The shutdown is there before the run starts, so the refusal comes with status 4 and no window
  // write at all. The test after this one covers a shutdown that is scheduled later.
  card.tree.ScheduleShutdown();
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err, "tx_prom: a shutdown of the PC is scheduled (" + card.Path("run") +
                         "/systemd/shutdown/scheduled) and would cut the flash off, leaving a "
                         "card that may not start; nothing was written. Cancel it first: "
                         "shutdown -c\n");
  ExpectUntouched(run);
  // A run that writes nothing goes on.
  EXPECT_EQ(card.Run({"-c"}).status, 0);
}

TEST_F(CardStaysOurs, AShutdownScheduledInThePauseStopsTheFlashBeforeTheErase) {
  // Scheduled one second after identification, in the pause. The run must therefore look again
  // right before the erase; a check made only at the start would miss it.
  SignalPlan plan{.afterWrites = IdentificationWrites,
                  .thenNs = 1'000'000'000,
                  .happening = Happening::ShutdownScheduled};
  const CardRunResult run = card.Run({"-f", NewFile()}, plan);
  // 6 and not 4, because the run had already begun to work on the card: the six identification
  // writes are out, and the old image is still whole.
  EXPECT_EQ(run.status, 6) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "Cancel it first: shutdown -c\n")) << run.err;
  EXPECT_EQ(run.windowWrites, IdentificationWrites);
  EXPECT_TRUE(Begins(run.part, OldImage()));
}

// ---- the kernel drops the card ----

// The kernel's remove takes the function away while the run holds it; the
// mapping stays and still reaches the card. Found before the card change
// it writes nothing; found after it, the run says so last. Either way a
// mark under the run directory refuses the location until the PC restarts.
struct DroppedCase {
  const char* name;
  Happening happening;
  std::uint64_t afterWrites;
  // 6 when the run stops before the erase, 0 when the flash is finished although the card was
  // dropped.
  int status;
  bool flashed;  // the run went through with the flash
};

// Each happening is tried at two points: after 6 writes, before the erase, and after 13112 writes,
// with 100 of the 256 pages programmed. By then stopping would leave a broken image, so the run
// has to finish.
const DroppedCase DroppedCases[] = {
    {"RemovedBeforeTheErase", Happening::FunctionRemoved, IdentificationWrites, 6, false},
    {"RescannedBeforeTheErase", Happening::FunctionRescanned, IdentificationWrites, 6, false},
    {"RemovedDuringProgramming", Happening::FunctionRemoved, ProgrammingWrites + 100 * PageWrites,
     0, true},
    {"RescannedDuringProgramming", Happening::FunctionRescanned,
     ProgrammingWrites + 100 * PageWrites, 0, true},
};

class TheKernelDropsTheCard : public CardStaysOurs,
                              public ::testing::WithParamInterface<DroppedCase> {};

// Makes two runs on one card. The first loses the function and must leave a mark; the second must
// be turned away by that mark, whether or not the first one finished its flash.
TEST_P(TheKernelDropsTheCard, BeforeTheChangeNothingIsWrittenAfterItTheRunSaysSoLast) {
  const DroppedCase& c = GetParam();
  SignalPlan plan{.afterWrites = c.afterWrites, .thenNs = 1'000'000, .happening = c.happening};
  const CardRunResult run = card.Run({"-f", NewFile()}, plan);
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  // The mark's name is built from the PCI location, so it applies to any function that later turns
  // up at the same address.
  const std::string mark = card.tree.Root().string() + "/run/tx_prom/0000:01:00.0.dropped";
  EXPECT_TRUE(std::filesystem::exists(mark)) << "no mark left";
  if (c.flashed) {
    EXPECT_TRUE(Begins(run.part, NewImage()));
    EXPECT_TRUE(Contains(run.out, "\nFlash Update Successful.\n")) << run.out;
    const std::string last =
        "tx_prom: the kernel dropped the card at 0000:01:00.0 while its EEPROM was written; "
        "tx_prom finished through the mapping it had, but the kernel may since have given that "
        "address to another device. No run of tx_prom may work on this card before the PC "
        "restarts; after the restart, compare the card with the image: tx_prom -k " +
        NewFile() + "\n";
    // Must stop the test here if the text is too short: the unsigned subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(run.err.size(), last.size()) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - last.size()), last) << "not the last line";
  } else {
    // The mapping still reaches the card, so writes would have gone through. That only six are
    // counted shows that the run checked the function before the erase.
    EXPECT_EQ(run.windowWrites, IdentificationWrites);
    EXPECT_TRUE(Begins(run.part, OldImage()));
    EXPECT_EQ(run.out.find("EEPROM erase Failed"), std::string::npos) << run.out;
    EXPECT_TRUE(Contains(run.err,
                         "tx_prom: the kernel dropped the card at 0000:01:00.0 while tx_prom held "
                         "it (its function was removed, maybe found again by a rescan at another "
                         "address), so nothing may be written through what tx_prom mapped; "
                         "nothing was written. Restart the PC, then run this again.\n"))
        << run.err;
  }

  // The next run, on the function a rescan found, is refused at the mark.
  if (c.happening == Happening::FunctionRemoved) card.tree.RescanFunction(Card);
  // Even -c, which writes nothing to the EEPROM, is refused, because the address may belong to
  // another device by now.
  const CardRunResult next = card.Run({"-c"});
  EXPECT_EQ(next.status, 4) << next.out << next.err;
  // Checked in pieces, because the text between them, such as the process number of the earlier
  // run, is not known to the test.
  EXPECT_TRUE(Contains(next.err, "tx_prom: the kernel dropped the card at 0000:01:00.0 (") &&
              Contains(next.err, ") from under an earlier run of tx_prom, process ") &&
              Contains(next.err,
                       "Restart the PC before tx_prom works on this card again (the "
                       "mark " +
                           mark + " goes with the restart).\n"))
      << next.err;
  EXPECT_EQ(next.windowWrites, 0u);
}

INSTANTIATE_TEST_SUITE_P(Moments, TheKernelDropsTheCard, ::testing::ValuesIn(DroppedCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A rescan makes a new function whose configuration file no lock holds: the
// lock of the location still keeps a second run off while the first holds
// the card.
TEST_F(CardStaysOurs, ASecondRunAfterARescanIsRefusedWhileTheFirstHoldsTheLocation) {
  // The path is taken and locked before the function is removed. The lock goes by location, so it
  // still covers the function that the rescan creates.
  const std::string lock = card.tree.LocationLock(Card).string();
  const int held = ::open(lock.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  card.tree.RemoveFunction(Card);
  card.tree.RescanFunction(Card);
  // Read again because the rescanned function has a configuration of its own; ExpectUntouched must
  // compare with that one and not with the one from before the removal.
  configBefore = card.tree.Config(Card);
  const CardRunResult run = card.Run({"-f", NewFile()});
  ::close(held);
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, ") is working on this adapter (")) << run.err;
  ExpectUntouched(run);
}

// The folder of the locks and marks is root's alone; any other is refused
// before anything is touched, and left as found.
struct LockFolderCase {
  // A state of the lock folder that must be refused, and a part of the line that says why.
  const char* name;
  std::filesystem::perms mode;
  bool link;
  const char* line;
};

// The first mode adds up to 0755, where 0700 is required. The link points to a folder that does
// have 0700, so only the link itself can be the reason for that refusal.
const LockFolderCase LockFolderCases[] = {
    {"OpenToOthers",
     std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
         std::filesystem::perms::others_exec,
     false, "/run/tx_prom, where tx_prom keeps the locks of the cards, is owned by uid "},
    {"ALink", std::filesystem::perms::owner_all, true,
     "/run/tx_prom, where tx_prom keeps the locks of the cards, is not a folder (a link or a "
     "file); nothing was written. Remove it ("},
};

class LockFolder : public CardStaysOurs, public ::testing::WithParamInterface<LockFolderCase> {};

TEST_P(LockFolder, OfAnotherModeOrALinkIsRefused) {
  const LockFolderCase& c = GetParam();
  const std::filesystem::path folder = card.tree.Root() / "run/tx_prom";
  const std::filesystem::path elsewhere = card.tree.Root() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // Set explicitly, because the mode a new folder gets depends on the umask of the process.
  std::filesystem::permissions(elsewhere, c.mode);
  if (c.link) {
    std::filesystem::create_directory_symlink(elsewhere, folder);
  } else {
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, c.mode);
  }
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, c.line)) << run.err;
  // The first newline is also the last character, so exactly one line was written.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  if (!c.link) {
    EXPECT_TRUE(Contains(run.err, " with mode 0755; it must be root's with mode 0700"));
  }
  ExpectUntouched(run);
  // Nothing was created through the link, so the run refused the folder before making any lock in
  // it.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  // The run must not repair the folder itself. For the link case the mode is read from the folder
  // it leads to.
  EXPECT_EQ(std::filesystem::status(c.link ? elsewhere : folder).permissions(), c.mode);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LockFolder, ::testing::ValuesIn(LockFolderCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the claim fails closed ----

struct ClaimFailureCase {
  const char* name;
  // Names the call that fails and the errno it fails with; the calls not named here work as usual.
  KernelRefusals refusals;
  const char* line;  // on standard error; nullptr: the mapping's lines on standard output
};

// Expected only after errors that root could meet too, such as too many open files. Where
// permission is lacking, the line asks for root instead.
const std::string NoHold =
    "so tx_prom cannot hold the card for this run; nothing was written. Run this again once the "
    "system has recovered";

// EACCES, EPERM and EROFS lead to the request for root, the other errors on the configuration file
// or the lock to NoHold. Opening the registers with another error has no line on standard error
// and shows in the mapping's own output.
const ClaimFailureCase ClaimFailureCases[] = {
    {"ConfigEacces", {.configOpen = EACCES}, "(Permission denied); tx_prom must run as root"},
    {"ConfigEperm", {.configOpen = EPERM}, "(Operation not permitted); tx_prom must run as root"},
    {"ConfigErofs", {.configOpen = EROFS}, "(Read-only file system); tx_prom must run as root"},
    {"ConfigEmfile", {.configOpen = EMFILE}, "(Too many open files), "},
    {"ConfigEnfile", {.configOpen = ENFILE}, "(Too many open files in system), "},
    {"ConfigEnomem", {.configOpen = ENOMEM}, "(Cannot allocate memory), "},
    {"ConfigEio", {.configOpen = EIO}, "(Input/output error), "},
    {"LockEnolck", {.locationLock = ENOLCK}, "(No locks available), "},
    {"RegistersEacces", {.registerOpen = EACCES}, "(Permission denied); tx_prom must run as root"},
    {"RegistersEmfile", {.registerOpen = EMFILE}, nullptr},
    {"RegistersEnoent", {.registerOpen = ENOENT}, nullptr},
};

class ClaimFailure : public CardStaysOurs,
                     public ::testing::WithParamInterface<ClaimFailureCase> {};

// Tries a run that reads and one that is to write, and expects the same refusal from both: if the
// claim cannot be made, even reading is not allowed to go on.
TEST_P(ClaimFailure, EndsTheRunWithNothingWritten) {
  const ClaimFailureCase& c = GetParam();
  UseKernelRefusals(&c.refusals);
  for (const char* operation : {"-c", "-w"}) {
    SCOPED_TRACE(operation);
    const CardRunResult run = card.Run({operation});
    EXPECT_EQ(run.status, 4) << run.out << run.err;
    if (c.line == nullptr) {
      // Uses the C library's own text for the errno, so the expected line follows whatever wording
      // the system has.
      EXPECT_TRUE(
          Contains(run.out, "resource0: " + std::string(std::strerror(c.refusals.registerOpen)) +
                                "\nDPMI mapping physical address failed.\nERROR: Cannot "
                                "map GeForce2 MX"))
          << run.out;
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_TRUE(Contains(run.err, c.line)) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      // The fragment's ending tells which advice to expect: "(Too many open files), " has the
      // comma and needs NoHold, while "(Permission denied); tx_prom must run as root" has none.
      if (Contains(c.line, ", ")) {
        EXPECT_TRUE(Contains(run.err, NoHold)) << run.err;
      }
    }
    ExpectUntouched(run);
    // A claim that fails halfway must undo its first half: an override already set would keep
    // drivers off the card after the run.
    EXPECT_EQ(card.tree.DriverOverride(Card), "(null)\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Errors, ClaimFailure, ::testing::ValuesIn(ClaimFailureCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the resource line of BAR0 ----

struct ResourceCase {
  const char* name;
  // The three numbers of a line in the sysfs resource file. The end is the last address and not
  // the one after it, so E0000000h to E0FFFFFFh is 16 MB.
  std::uint64_t start, end, flags;
  int status;
  const char* line;  // nullptr: the run goes on
};

constexpr std::uint64_t Bar0 = 0xE0000000;
constexpr std::uint64_t Bar0End = Bar0 + 0xFFFFFF;
// Must stay above the table, which stores its c_str(): objects of one file are initialized in
// order, and the pointer stays valid because the string is constant and lives as long as the
// program.
const std::string Unassigned =
    "tx_prom: the kernel gave the card's registers no address (its BAR0 is unassigned), so they "
    "cannot be reached; nothing was written. To have it given one, start the PC once with "
    "pci=realloc on the kernel "
    "command line (GRUB: hold Shift or press Esc at start for the menu, press e, add it at the "
    "end of the line beginning with linux, then Ctrl-X), or move a PCI card to another slot, "
    "then run this again.\n";

// An unassigned BAR0 shows either as a line of zeros or as a range that starts at 0 and has
// 20000000h added to its flags. A range with a real address must also match what BAR0 itself
// reads, or the mapping would reach something else.
const ResourceCase ResourceCases[] = {
    {"AllZero", 0, 0, 0, 4, Unassigned.c_str()},
    {"UnsetFromZero", 0, 0xFFFFFF, 0x20040200, 4, Unassigned.c_str()},
    {"AsTheBar", Bar0, Bar0End, 0x40200, 0, nullptr},
    {"Elsewhere", 0xD0000000, 0xD0FFFFFF, 0x40200, 4,
     "tx_prom: the card's BAR0 reads E0000000h, but the kernel placed its registers at "
     "D0000000h; nothing was written. Restart the PC, then run this again before anything else "
     "changes the card's configuration.\n"},
};

class ResourceLine : public CardStaysOurs, public ::testing::WithParamInterface<ResourceCase> {};

// Changes only the kernel's view of BAR0 and leaves the card's register alone, then asks for a
// flash. The line that agrees with the register must let it through to the end; the rest must stop
// it before the card is touched.
TEST_P(ResourceLine, DecidesWhetherTheRegistersCanBeReached) {
  const ResourceCase& c = GetParam();
  card.tree.SetBar0Resource(Card, c.start, c.end, c.flags);
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  if (c.line == nullptr) {
    EXPECT_TRUE(Begins(run.part, NewImage()));
    return;
  }
  EXPECT_EQ(run.err, c.line);
  EXPECT_TRUE(Contains(run.out, "DPMI mapping physical address failed.\nERROR: Cannot map"))
      << run.out;
  ExpectUntouched(run);
}

INSTANTIATE_TEST_SUITE_P(Lines, ResourceLine, ::testing::ValuesIn(ResourceCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- a card that does not answer, on every operation ----

enum class Silence { DecodingOff, AllOnes };

struct SilentCardCase {
  const char* name;
  Silence silence;
  // What the card is placed under: a bridge, the root bus, or an empty string when the case names
  // nothing. The advice for a silent chip depends on it, since only a bridge can be blamed for not
  // passing accesses on.
  const char* upstream;
  const char* line;
};

// The first and last lines are only beginnings of their messages, so whatever follows them is left
// unchecked.
const SilentCardCase SilentCardCases[] = {
    {"DecodingOff", Silence::DecodingOff, "",
     "tx_prom: the card's memory decoding is off (the memory-space bit of its PCI command "
     "register is clear), so its PROM pins cannot be switched on. Another VGA client"},
    {"AllOnesBehindABridge", Silence::AllOnes, "0000:00:01.0",
     "tx_prom: the chip does not answer (its register 0 reads FFFFFFFFh), so its PROM pins cannot "
     "be switched on. The bridge above it (0000:00:01.0) may not pass the accesses on: check that "
     "bridge's memory window and command word (lspci -vv -s 0000:00:01.0), or put the card in a "
     "slot of another bridge or of bus 0.\n"},
    {"AllOnesOnBusZero", Silence::AllOnes, "pci0000:00",
     "tx_prom: the chip does not answer (its register 0 reads FFFFFFFFh), so its PROM pins cannot "
     "be switched on. No bridge stands between it and the processor: the card may be powered "
     "down or not started by the firmware"},
};

struct SilentCardOperation {
  std::vector<std::string> arguments;
  int status;
};

// Reading, saving, comparing and writing all need the PROM pins, so each operation must fail in
// the same way, with status 6. FILE and NEW are replaced by paths in the test.
const SilentCardOperation SilentCardOperations[] = {
    {{"-c"}, 6}, {{"-b", "FILE"}, 6}, {{"-k", "NEW"}, 6}, {{"--dump=FILE"}, 6},
    {{"-w"}, 6}, {{"-r"}, 6},         {{"-f", "NEW"}, 6},
};

// Not built on CardStaysOurs, whose one card is made without an upstream: this test needs a new
// card for each operation, placed where the case says.
class SilentCard : public ::testing::TestWithParam<SilentCardCase> {};

TEST_P(SilentCard, IsNamedWhenThePromPinsCannotBeSwitchedOn) {
  const SilentCardCase& c = GetParam();
  for (const SilentCardOperation& operation : SilentCardOperations) {
    // A new card each time, because the happening takes away the decoding or the answers, and the
    // next operation has to begin with a card that still works.
    SimulatedCard card(Part, OldImage(), c.upstream);
    WriteImage(card.Path("new.rom"), NewImage());
    std::vector<std::string> arguments = operation.arguments;
    for (std::string& argument : arguments) {
      if (argument == "NEW") argument = card.Path("new.rom");
      if (argument == "FILE") argument = card.Path("saved.rom");
      // The joined option is matched as a whole, since the comparison with "FILE" does not see the
      // inside of an argument.
      if (argument == "--dump=FILE") argument = "--dump=" + card.Path("saved.rom");
    }
    SCOPED_TRACE(arguments.front());
    SignalPlan plan;
    plan.happening = c.silence == Silence::DecodingOff ? Happening::MemoryDecodingLost
                                                       : Happening::CardStopsAnswering;
    const CardRunResult run = card.Run(arguments, plan);
    EXPECT_EQ(run.status, operation.status) << run.out << run.err;
    EXPECT_TRUE(Contains(run.out, "Error: Could not enable the PROM pins.\n")) << run.out;
    EXPECT_TRUE(Contains(run.err, c.line)) << run.err;
    // Switching the pins on failed, so nothing may have reached the part, not even under -f.
    EXPECT_TRUE(Begins(run.part, OldImage()));
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, SilentCard, ::testing::ValuesIn(SilentCardCases),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- the PC around the card ----

TEST_F(CardStaysOurs, WithoutSysfsTheRunSaysToMountIt) {
  const std::string unmounted = card.Path("unmounted");
  std::filesystem::create_directories(unmounted);
  // Points the host at an empty folder for this one run. The real root is put back before the
  // checks, so everything after the run works with the card's own tree again.
  SetSysfsRoot(unmounted);
  const CardRunResult run = card.Run({"-c"});
  SetSysfsRoot(card.tree.Root().string());
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(Contains(run.out, "Supported device not found. Supported devices are:\n")) << run.out;
  EXPECT_EQ(run.err, "tx_prom: " + unmounted +
                         "/bus/pci/devices is missing: mount sysfs first (mount -t sysfs sysfs " +
                         unmounted + ")\n");
}

// Before the list of several adapters, which of them a driver holds or the
// console is drawn on; the dialogue's own lines are as before.
TEST_F(CardStaysOurs, TheAdapterDialogueSaysWhichCardsAreInUse) {
  // A second supported adapter makes the run list its choices. It is the one in use, while the
  // first has no driver and no console.
  FakeFunctionSpec second;
  second.name = "0000:02:00.0";
  second.bar0 = 0xD0000000;
  card.tree.Add(second);
  card.tree.BindDriver(second.name, "nouveau", DriverKind::Drm);
  card.tree.SetBootVga(second.name, true);
  const CardRunResult run = card.Run({"-c"});  // the end of input reads as ESC
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  // Compared as a whole: the first adapter is free and must get no line of its own.
  EXPECT_EQ(run.err,
            "tx_prom: the adapter at 0000:02:00.0 (Bus=02h, Device=00h, Function=00h): the "
            "kernel driver nouveau is bound to it and it draws the console\n");
  EXPECT_TRUE(Contains(run.out,
                       "Found multiple supported devices...\n<0> GeForce2 MX      "
                       "Bus=01h AGP, Device=00h, Function=00h\n"))
      << run.out;
}

// Under doas, pkexec or su the advice is typed into the user's own shell:
// each command follows "as root:", without sudo.
TEST_F(CardStaysOurs, AdviceUnderDoasIsForARootShell) {
  card.tree.BindDriver(Card, "fbdriver");
  card.environment = {"DOAS_USER=alice"};
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_TRUE(Contains(run.err, "Unbind it first: as root: echo 0000:01:00.0 > " +
                                    DriverFile("fbdriver", "unbind") + "\n"))
      << run.err;
  // Replaces the environment, so DOAS_USER is gone and PKEXEC_UID alone must lead to the same
  // wording.
  card.environment = {"PKEXEC_UID=1000"};
  card.tree.ScheduleShutdown();
  // The driver goes so that the scheduled shutdown is what this run is refused for.
  card.tree.UnbindDriver(Card);
  EXPECT_TRUE(Contains(card.Run({"-f", NewFile()}).err, "Cancel it first: as root: shutdown -c"));
}

// ---- a held stop in the background ----

// Ctrl-Z in the pause before the erase, then bg, under stty tostop: the
// card change runs in the background to its end, its dots going through,
// and the terminal stops the job only at its first output after it, with
// the new image whole in the part; fg then ends the run.
TEST_F(CardStaysOurs, AFlashPutInTheBackgroundUnderTostopEndsProgrammingThere) {
  // The stop comes one second after identification, in the pause, so the job is already in the
  // background when the erase and the programming begin.
  SignalPlan stop{.signal = SIGTSTP, .afterWrites = IdentificationWrites, .thenNs = 1'000'000'000};
  const CardRunResult run = card.Run({"-f", NewFile()}, stop, StandardOutput::BackgroundTerminal);
  // Ends the test at once where no pseudo-terminal can be had, since none of the checks below
  // would mean anything.
  ASSERT_NE(run.err, "no pseudo-terminal");
  EXPECT_EQ(run.status, 0) << run.terminal;
  EXPECT_TRUE(Begins(run.part, NewImage())) << run.terminal;
  // The record of the stops holds checksums and not contents, so the two known states of the part
  // are reduced to checksums for the comparison.
  const std::uint64_t newPart = PartChecksum(run.part.data(), run.part.size());
  const std::uint64_t oldPart = PartChecksum(run.partAtStart.data(), run.partAtStart.size());
  // Asserted before the entries are used. A third stop would mean that some output during
  // programming had halted the job with the part half written.
  ASSERT_EQ(run.partAtStops.size(), 2u) << "the Ctrl-Z, then the output after programming";
  EXPECT_EQ(run.partAtStops[0], oldPart);
  EXPECT_EQ(run.partAtStops[1], newPart)
      << "programming stalled in the background" << (run.partAtStops[1] == oldPart ? " old" : "")
      << run.terminal;
  EXPECT_TRUE(Contains(run.terminal, "Flash Update Successful.")) << run.terminal;
}

TEST_F(CardStaysOurs, AStopHeldInTheCardChangeSaysSoOnce) {
  // The stops come after 12 + 10 * 131 = 1322 and 1322 + 20 * 131 = 3942 writes. Both are well
  // inside the 256 pages, so both have to be held.
  const std::uint64_t programming = ProgrammingWrites + 10 * PageWrites;
  SignalPlan first{.signal = SIGTSTP, .afterWrites = programming};
  SignalPlan second{.signal = SIGTSTP, .afterWrites = programming + 20 * PageWrites};
  const CardRunResult run = card.Run({"-f", NewFile()}, {first, second});
  // The held stop must still be carried out once programming is over: holding it back must not
  // turn into dropping it.
  EXPECT_TRUE(run.stopped) << "the held stop did not come after programming";
  const std::string said =
      "Stop held: the EEPROM is being written; tx_prom stops once programming has finished.\n";
  EXPECT_TRUE(Contains(run.err, said)) << run.err;
  // Searches again from one character past the first find, so a second copy of the line fails. If
  // there is no first one, npos + 1 wraps to 0 and this check passes; the check above reports that
  // case.
  EXPECT_EQ(run.err.find(said, run.err.find(said) + 1), std::string::npos) << run.err;
  EXPECT_TRUE(Begins(run.part, NewImage()));
}

}  // namespace
