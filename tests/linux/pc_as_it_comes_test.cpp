// The PC as it comes: a display driver bound to the card, Secure Boot's
// lockdown, a card whose registers have no address or that stops decoding
// them, registers the kernel takes away, a stop that a continue cancels, and
// what the card change takes from the system. Whole runs through the Linux
// host against the simulated card; the kernel's own refusals are injected.
// Each case checks the part and the configuration space, not only the text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "card_run_test.h"
#include "platform/linux/linux_host.h"
#include "simulated_card.h"

namespace {

using namespace card_images;
using namespace card_runs;

// Adds nothing to the base fixture, but gives these cases a suite name of their own. The
// parameterized suites below derive from it to combine the same simulated card with a table of
// values.
class PcAsItComes : public CardRunTest {};

// ---- a bound display driver ----

TEST_F(PcAsItComes, ABoundDriverKeepsEveryOperationOfAFlashFromTheCard) {
  card.tree.BindDriver(Card, "fbdriver");
  // With the card not drawing the console, the advice is a plain unbind command; the next test
  // sets this flag and gets different advice.
  card.tree.SetBootVga(Card, false);
  // Backup and flash are asked for in one run, so that the test can tell a refusal of the whole
  // run from a refusal of the flash alone.
  const CardRunResult run = card.Run({"-b", card.Path("old.rom"), "-f", NewFile()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tx_prom: the kernel driver fbdriver is bound to 0000:01:00.0 and drives the card "
            "while tx_prom would write its EEPROM; nothing was written. Unbind it first: echo "
            "0000:01:00.0 > " +
                DriverFile("fbdriver", "unbind") +
                "\ntx_prom: after the flash, give the card back to fbdriver: echo 0000:01:00.0 "
                "> " +
                DriverFile("fbdriver", "bind") + "\n");
  ExpectUntouched(run);
  // A stream on a file that does not exist is not good, so this shows that the refusal came before
  // the backup created its output.
  EXPECT_FALSE(std::ifstream(card.Path("old.rom")).good()) << "the backup ran";
}

TEST_F(PcAsItComes, TheDriverOfTheBootConsoleIsLeftAloneForTheKernelCommandLine) {
  card.tree.BindDriver(Card, "fbdriver");
  // The only change to the card from the test above. Unbinding here would blank the screen the
  // user is reading, so the expected text offers the kernel command line first and unbinding only
  // from another PC or a serial console.
  card.tree.SetBootVga(Card, true);
  const CardRunResult run = card.Run({"-w"});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tx_prom: the kernel driver fbdriver is bound to 0000:01:00.0, the card that draws "
            "the console, and drives it while tx_prom would write its EEPROM; nothing was "
            "written. Unbinding it would leave this screen blank: start the PC once with "
            "modprobe.blacklist=fbdriver on the kernel command line (GRUB: hold Shift or press "
            "Esc at start for the menu, press e, add it at the end of the line beginning with "
            "linux, then Ctrl-X), then run tx_prom from the text console; or unbind fbdriver from "
            "another PC over ssh or from a serial console (another virtual console of this PC is "
            "drawn on the same card).\n");
  ExpectUntouched(run);
}

// Under sudo a redirection runs as the user: the commands go through tee.
TEST_F(PcAsItComes, AReadOnlyRunWarnsWithCommandsThatCanBeTyped) {
  card.tree.BindDriver(Card, "fbdriver");
  // This variable is what changes the form of the commands: without it the tests above expect
  // "echo ... > file", with it "echo ... | sudo tee file".
  card.environment = {"SUDO_USER=alice"};
  const CardRunResult run = card.Run({"-c"});
  // A check goes on with a bound driver and only warns, where the writing runs above end with 4.
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tx_prom: warning: the kernel driver fbdriver is bound to 0000:01:00.0 and uses the "
            "registers tx_prom switches; to unbind it first: echo 0000:01:00.0 | sudo tee " +
                DriverFile("fbdriver", "unbind") +
                " (and afterwards: echo 0000:01:00.0 | sudo tee " + DriverFile("fbdriver", "bind") +
                ")\n");
}

// Owners bind pci-stub on purpose, to keep every driver off the card.
TEST_F(PcAsItComes, PciStubCountsAsNoDriver) {
  // Bound in the same way as fbdriver, which makes a flash end with 4; here the flash must go
  // through.
  card.tree.BindDriver(Card, "pci-stub");
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Equality, not a search: a driver warning added to the usual text would fail the test.
  EXPECT_EQ(run.err, NoSignsOfLife);
  EXPECT_TRUE(Begins(run.part, NewImage()));
}

// ---- lockdown ----

struct LockdownCase {
  // Becomes the test's name through the generator at the instantiation.
  const char* name;
  const char* file;  // nullptr: no lockdown file
  const char* mode;  // nullptr: the run goes on
};

// The brackets mark the mode in force, and the file names every mode whatever the state. The None
// row holds the words integrity and confidentiality and must still let the run go on, so looking
// for a word without its brackets would refuse it wrongly.
const LockdownCase LockdownCases[] = {
    {"Integrity", "none [integrity] confidentiality\n", "integrity"},
    {"Confidentiality", "none integrity [confidentiality]\n", "confidentiality"},
    {"None", "[none] integrity confidentiality\n", nullptr},
    {"NoFile", nullptr, nullptr},
};

class Lockdown : public PcAsItComes, public ::testing::WithParamInterface<LockdownCase> {};

TEST_P(Lockdown, RefusesBeforeTheFirstWrite) {
  const LockdownCase& c = GetParam();
  // Skipping this call is what makes the NoFile case: the simulated tree then has no lockdown
  // file, and the run must treat that as no lockdown.
  if (c.file != nullptr) card.tree.SetLockdown(c.file);
  // Even a check is refused, because it too needs the card's registers.
  const CardRunResult run = card.Run({"-c"});
  if (c.mode == nullptr) {
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // An allowed run must not warn about lockdown either.
    EXPECT_EQ(run.err, "");
    return;
  }
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err, std::string("tx_prom: the kernel is in lockdown (") + c.mode +
                         "), which Secure Boot or a lockdown= kernel parameter turns on and "
                         "which keeps every program from the card's registers; nothing was "
                         "written. To flash, switch Secure Boot off in the firmware setup, or "
                         "run sudo mokutil --disable-validation (it asks for a restart and a "
                         "confirmation at boot; best undone after the flash), then run this "
                         "again.\n");
  ExpectUntouched(run);
}

INSTANTIATE_TEST_SUITE_P(Modes, Lockdown, ::testing::ValuesIn(LockdownCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Only the beginning of the message, enough to find it and to count how often it appears.
const std::string LikelyLockdown =
    "tx_prom: the kernel refused root (Operation not permitted): kernel lockdown, which Secure "
    "Boot turns on, is the likely cause; to flash, switch Secure Boot off";

TEST_F(PcAsItComes, RootRefusedWithoutALockdownFileNamesLockdownOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root is refused this way";
  // Two separate steps fail with the same error, the configuration write and the mapping of the
  // registers, so the run has two occasions to give the advice and must take only one. Both
  // failures are still reported on standard output.
  const KernelRefusals refusals{.configWrite = EPERM, .registerMapping = EPERM};
  UseKernelRefusals(&refusals);
  const CardRunResult run = card.Run({"-c"});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_NE(run.out.find("config at offset 04h: Operation not permitted\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("resource0: Operation not permitted\nDPMI mapping physical address "
                         "failed.\nERROR: Cannot map GeForce2 MX"),
            std::string::npos)
      << run.out;
  // Position 0 means the error output begins with the advice. The next search starts at 1, past
  // that first copy, so it finds only a repetition.
  EXPECT_EQ(run.err.find(LikelyLockdown), 0u) << run.err;
  EXPECT_EQ(run.err.find(LikelyLockdown, 1), std::string::npos) << "said twice: " << run.err;
  ExpectUntouched(run);
}

TEST_F(PcAsItComes, ARefusalWhereLockdownIsOffKeepsItsOwnReason) {
  // The file states that lockdown is off, so the same EPERM must not be blamed on it. Compare the
  // test above, where no file exists and lockdown can only be the likely cause.
  card.tree.SetLockdown("[none] integrity confidentiality\n");
  const KernelRefusals refusals{.registerMapping = EPERM};
  UseKernelRefusals(&refusals);
  const CardRunResult run = card.Run({"-c"});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_NE(run.out.find("resource0: Operation not permitted\n"), std::string::npos) << run.out;
  // The reason stands on standard output alone; no advice is guessed at.
  EXPECT_EQ(run.err, "");
}

// ---- registers a driver holds ----

TEST_F(PcAsItComes, RegistersHeldByADriverAreNamedWithTheUnbindCommand) {
  card.tree.BindDriver(Card, "fbdriver");
  // EINVAL, unlike EPERM, stands for registers that are already claimed. With a driver bound the
  // advice names that driver; the next test injects the same error without one and gets the
  // iomem=relaxed advice.
  const KernelRefusals refusals{.registerMapping = EINVAL};
  UseKernelRefusals(&refusals);
  const CardRunResult run = card.Run({"-c"});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  // The search text begins with a line end because the warning about the bound driver comes before
  // it on a read-only run. That is also why this is a search and not a comparison of the whole
  // output.
  EXPECT_NE(run.err.find("\ntx_prom: the kernel driver fbdriver holds the card's registers, so "
                         "the kernel refuses to share them; unbind it first: echo 0000:01:00.0 > " +
                         DriverFile("fbdriver", "unbind") + "\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.windowWrites, 0u);
}

TEST_F(PcAsItComes, RegistersRefusedWithoutADriverPointAtIomemRelaxed) {
  const KernelRefusals refusals{.registerMapping = EINVAL};
  UseKernelRefusals(&refusals);
  const CardRunResult run = card.Run({"-c"});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err,
            "tx_prom: the kernel refuses to share the card's registers (strict memory access): "
            "start the PC once with iomem=relaxed on the kernel command line, then run this "
            "again.\n");
}

// The kernel took the registers away mid-flash: the run ends at once and
// touches no register, the command word is handed back.
TEST_F(PcAsItComes, RegistersTakenAwayDuringProgrammingEndTheRunAtOnce) {
  SignalPlan plan;
  plan.happening = Happening::RegistersTakenAway;
  // The identification, the erase and 100 of the 256 pages have gone out by then, so the part
  // holds neither image whole, which is what the message has to say.
  plan.afterWrites = IdentificationWrites + EraseWrites + 100 * PageWrites;
  const CardRunResult run = card.Run({"-f", NewFile()}, plan);
  // No signal killed the process, yet the status is 128 + SIGBUS: the run caught the fault,
  // printed its advice, handed back the command word and exited by itself.
  EXPECT_EQ(run.endedBySignal, 0);
  EXPECT_EQ(run.status, 128 + SIGBUS) << run.out << run.err;
  EXPECT_NE(run.err.find("tx_prom: the kernel took the card's registers away during the run; "
                         "the EEPROM was being written and may now hold neither the old image "
                         "nor the new one whole: do not restart or switch off the PC. Flash a "
                         "good image now: tx_prom -f " +
                         NewFile() + "\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("Flash Update"), std::string::npos) << "the run went on";
  EXPECT_EQ(card.tree.CommandWord(Card), 0x0000) << "memory decoding left on";
}

// The unbind command of the driver that took the card leads the advice,
// then the run's own command again.
TEST_F(PcAsItComes, RegistersTakenAwayFromADriversCardNameTheUnbindCommand) {
  card.tree.BindDriver(Card, "fbdriver");
  SignalPlan plan;
  plan.happening = Happening::RegistersTakenAway;
  plan.afterWrites = 1;  // during the identification of a check
  // A check never writes the EEPROM, so the text differs from the test above: it says that the
  // part holds a whole image and gives the run's own command, -c, rather than a flash.
  const CardRunResult run = card.Run({"-c"}, plan);
  EXPECT_EQ(run.status, 128 + SIGBUS) << run.out << run.err;
  EXPECT_NE(
      run.err.find("the EEPROM was not being written at that moment and holds a whole "
                   "image. The kernel driver fbdriver has taken the card: unbind it first: "
                   "echo 0000:01:00.0 > " +
                   DriverFile("fbdriver", "unbind") + ", then run tx_prom again: tx_prom -c\n"),
      std::string::npos)
      << run.err;
}

// A SIGBUS that is no fault at the registers is not taken for one.
TEST_F(PcAsItComes, AnotherSigbusKeepsItsDefaultAction) {
  // The signal is sent to the process instead of arising from an access to the registers. It must
  // end the process as SIGBUS does by default, so here endedBySignal is set, where a register
  // fault leaves it 0.
  SignalPlan plan{.signal = SIGBUS, .afterWrites = IdentificationWrites};
  const CardRunResult run = card.Run({"-c"}, plan);
  EXPECT_EQ(run.endedBySignal, SIGBUS) << run.out << run.err;
  EXPECT_EQ(run.err.find("took the card's registers away"), std::string::npos) << run.err;
}

// ---- memory decoding ----

struct Bar0Case {
  const char* name;
  std::uint32_t bar0;
  const char* reason;
};

// Two ways for BAR0 to be wrong: no address at all, and an address other than the one the kernel
// assigned. In the second row the register reads D0000000h while the simulated kernel reports
// E0000000h, and mapping by either value alone would miss the disagreement.
const Bar0Case Bar0Cases[] = {
    {"Unassigned", 0x00000000,
     "tx_prom: the card's BAR0 is 0: its registers were given no address, so they cannot be "
     "reached; nothing was written. Start the PC with pci=realloc on the kernel command line (or "
     "set the firmware setup's PnP OS to No), then run this again.\n"},
    {"NotWhereTheKernelPlacedIt", 0xD0000000,
     "tx_prom: the card's BAR0 reads D0000000h, but the kernel placed its registers at "
     "E0000000h; nothing was written. Restart the PC, then run this again before anything else "
     "changes the card's configuration.\n"},
};

class Bar0 : public PcAsItComes, public ::testing::WithParamInterface<Bar0Case> {};

TEST_P(Bar0, IsCheckedBeforeMemoryDecodingIsSwitchedOn) {
  const std::uint32_t bar0 = GetParam().bar0;
  // BAR0 lies at offset 10h with its lowest byte first, so D0000000h is stored as 00 00 00 D0.
  card.tree.WriteConfig(
      Card, 0x10,
      {static_cast<std::uint8_t>(bar0), static_cast<std::uint8_t>(bar0 >> 8),
       static_cast<std::uint8_t>(bar0 >> 16), static_cast<std::uint8_t>(bar0 >> 24)});
  // Taken again because the test itself has just changed the configuration space; an earlier copy
  // would not show the state before the run.
  configBefore = card.tree.Config(Card);
  const CardRunResult run = card.Run({"-f", NewFile()});
  EXPECT_EQ(run.status, 4) << run.out << run.err;
  EXPECT_EQ(run.err, GetParam().reason);
  // The same two lines as when the kernel refuses the mapping, so standard output does not tell
  // the causes apart; the reason on the error output does.
  EXPECT_NE(run.out.find("DPMI mapping physical address failed.\nERROR: Cannot map GeForce2 MX"),
            std::string::npos)
      << run.out;
  ExpectUntouched(run);
}

INSTANTIATE_TEST_SUITE_P(Values, Bar0, ::testing::ValuesIn(Bar0Cases),
                         [](const auto& test) { return std::string(test.param.name); });

struct CommandWordCase {
  const char* name;
  std::uint16_t atStart;
  int signal;  // 0: the run ends by itself
};

// In the PCI command register 0002h is the memory-space bit and 0004h the bus-master bit. From
// 0004h the run has to switch on 0002h to reach the registers, and must end at 0004h again; from
// 0006h the bit was already on and must stay on.
const CommandWordCase CommandWordCases[] = {
    {"DecodingOffAtStart", 0x0000, 0},
    {"BusMasterOnly", 0x0004, 0},
    {"DecodingOnAtStart", 0x0006, 0},
    {"EndedBySignal", 0x0004, SIGTERM},
};

class CommandWord : public PcAsItComes, public ::testing::WithParamInterface<CommandWordCase> {};

// The memory-space bit goes back to what it was; no other bit is written.
TEST_P(CommandWord, IsHandedBackAsItWas) {
  const CommandWordCase& c = GetParam();
  // Only the low byte is taken from the table and the high byte is written as 0, so atStart must
  // not exceed FFh.
  card.tree.WriteConfig(Card, 0x04, {static_cast<std::uint8_t>(c.atStart), 0});
  SignalPlan plan;
  plan.signal = c.signal;
  plan.afterWrites = IdentificationWrites;  // in the pause before the erase
  plan.thenNs = 1'000'000'000;
  const CardRunResult run = card.Run({"-f", NewFile()}, plan);
  // For SIGTERM, which is 15, the expected status is 143. The command word is then checked in the
  // same way, as a run ended by a signal has to hand it back too.
  EXPECT_EQ(run.status, c.signal == 0 ? 0 : 128 + c.signal) << run.out << run.err;
  EXPECT_EQ(card.tree.CommandWord(Card), c.atStart);
}

INSTANTIATE_TEST_SUITE_P(Starts, CommandWord, ::testing::ValuesIn(CommandWordCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Shared by the next two tests, which expect it after different openings: "nothing was written"
// before the erase, "no write reaches the EEPROM now" once the part has been changed.
const std::string DecodingOffAdvice =
    "Another VGA client (a display server on the other card) can make the kernel switch it off: "
    "run tx_prom from a text console with no display server running.\n";

TEST_F(PcAsItComes, DecodingLostBeforeTheEraseWritesNothing) {
  SignalPlan plan;
  plan.happening = Happening::MemoryDecodingLost;
  plan.afterWrites = IdentificationWrites;
  plan.thenNs = 1'000'000'000;  // in the pause before the erase
  const CardRunResult run = card.Run({"-f", NewFile()}, plan);
  // Not the 4 of a run refused at the start: the card was already identified when its decoding
  // went away.
  EXPECT_EQ(run.status, 6) << run.out << run.err;
  EXPECT_EQ(run.err, NoSignsOfLife +
                         "tx_prom: the card's memory decoding is off (the memory-space bit of its "
                         "PCI command register is clear), so no write reaches the EEPROM; nothing "
                         "was written. " +
                         DecodingOffAdvice);
  // The writes counted are the identification commands, which leave the EEPROM's contents alone.
  // One more would mean that an erase command was sent, so this count supports the "nothing was
  // written" in the message.
  EXPECT_EQ(run.windowWrites, IdentificationWrites);
  EXPECT_TRUE(Begins(run.part, OldImage()));
  // Decoding has to be looked at before the erase; otherwise the lost writes would show up as a
  // failed erase, which hides the cause.
  EXPECT_EQ(run.out.find("EEPROM erase Failed"), std::string::npos);
}

TEST_F(PcAsItComes, DecodingLostDuringProgrammingIsNamedAfterTheFailure) {
  SignalPlan plan;
  plan.happening = Happening::MemoryDecodingLost;
  plan.afterWrites = IdentificationWrites + EraseWrites + 100 * PageWrites;
  // The command in the advice has to work when typed as it stands, so it repeats the name the
  // program was started by and, because of SUDO_USER, begins with sudo.
  card.programName = "./tx_prom";
  card.environment = {"SUDO_USER=alice"};
  const CardRunResult run = card.Run({"-f", NewFile()}, plan);
  // The erase and 100 pages are done, so this is a failed flash and not a refusal. The advice is
  // therefore to flash again before any restart.
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("\nFlash Update Failed.\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("tx_prom: the card's memory decoding is off (the memory-space bit of "
                         "its PCI command register is clear), so no write reaches the EEPROM "
                         "now. " +
                         DecodingOffAdvice +
                         "tx_prom: the card may not start with what its EEPROM holds now; do not "
                         "restart or switch off the PC, and flash a good image now: sudo "
                         "./tx_prom -f " +
                         NewFile() + "\n"),
            std::string::npos)
      << run.err;
}

// ---- a held stop, and what the card change holds ----

TEST_F(PcAsItComes, AContinueCancelsAStopHeldDuringTheCardChange) {
  const std::uint64_t programming = IdentificationWrites + EraseWrites;
  // Pages 10 and 50 of 256 both lie well inside the programming, so the stop is being held when
  // the continue arrives. A stop that was kept would take effect once programming ends, and the
  // run would then show as stopped.
  SignalPlan stop{.signal = SIGTSTP, .afterWrites = programming + 10 * PageWrites};
  SignalPlan resume{.signal = SIGCONT, .afterWrites = programming + 50 * PageWrites};
  const CardRunResult run = card.Run({"-f", NewFile()}, {stop, resume});
  EXPECT_FALSE(run.stopped) << "the run stopped itself after the continue";
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Begins(run.part, NewImage()));
}

// A signal that ends the run outranks a stop held beside it: the run ends,
// it does not stop first.
TEST_F(PcAsItComes, AnEndingSignalHeldBesideAStopEndsTheRun) {
  const std::uint64_t programming = IdentificationWrites + EraseWrites;
  SignalPlan stop{.signal = SIGTSTP, .afterWrites = programming + 10 * PageWrites};
  // The same moments as above, with SIGTERM in place of the continue. The stop came first, so
  // acting on the held signals in order of arrival would stop the process instead of ending it.
  SignalPlan end{.signal = SIGTERM, .afterWrites = programming + 50 * PageWrites};
  const CardRunResult run = card.Run({"-f", NewFile()}, {stop, end});
  EXPECT_FALSE(run.stopped);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.out << run.err;
  // Neither signal cuts the programming short: the remaining pages are written before the run
  // ends.
  EXPECT_TRUE(Begins(run.part, NewImage()));
}

// An erase that fails once the card change has begun (the pins do not come
// on) leaves the card change: a signal during the failure beeps ends the run
// at once, and is not held as if the part were being written.
TEST_F(PcAsItComes, AnEraseThatFailsInTheCardChangeLeavesIt) {
  card.faults = [](sim::Faults& faults) { faults.pinsStickAtDisable = 1; };
  // The delay counts from the last identification write. A shorter one could fall in the pause
  // before the erase, where a signal ends the run at once anyway and the test would prove nothing.
  SignalPlan plan{.signal = SIGTERM,
                  .afterWrites = IdentificationWrites,
                  .thenNs = 3'300'000'000};  // past the pauses, in the failure beeps
  const CardRunResult run = card.Run({"-f", NewFile()}, plan);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.out << run.err;
  // The card change began: it flushed what came before it.
  EXPECT_NE(run.out.find("VGA will go *BLANK*"), std::string::npos) << run.out;
  // This word opens the message for a signal held while the part is being written. Its absence
  // shows that the failed erase had left that state before the signal came.
  EXPECT_EQ(run.err.find("Interrupted"), std::string::npos) << run.err;
  EXPECT_TRUE(Begins(run.part, OldImage()));
}

TEST_F(PcAsItComes, TheCardChangeHoldsTheMachineAndRaisesPriorityPerPage) {
  const CardRunResult run = card.Run({"-f", NewFile()});
  // A run that failed would make a different list of calls, so the test stops here rather than
  // report a confusing mismatch.
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  std::string pages;
  for (int page = 0; page < 0x8000 / 128; ++page) pages += "PL";
  // One letter for each call, in order: H, then PL for each of the 256 pages, then R, 514 letters
  // in all. Comparing the whole string also catches a P without its L, or a page handled outside
  // the H and R.
  EXPECT_EQ(run.holdCalls, "H" + pages + "R");
}

// Not on the fixture, because it needs a card with another part; it therefore builds its own and
// writes the new image file itself.
TEST(CardChangeOfAByteModePart, HoldsTheMachineWithoutARealTimePriority) {
  SimulatedCard card("39SF010", OldImage());
  WriteImage(card.Path("new.rom"), NewImage());
  const CardRunResult run = card.Run({"-f", card.Path("new.rom")});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  // The outer pair stays, but there are no pages to put PL pairs around.
  EXPECT_EQ(run.holdCalls, "HR");
  // A read-only run holds nothing.
  EXPECT_EQ(card.Run({"-c"}).holdCalls, "");
}

}  // namespace
