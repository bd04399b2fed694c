// The operation driver run whole against the bench: start, detection, the
// fixed order of operations, the identification step and the reboot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/feedback.h"
#include "operations/operations_fixture.h"

namespace {

using namespace operations_test;

// The machine stays the same across several Run calls in one test, while output holds the last run
// alone. A test can therefore repeat a run on the same card and still compare the text in full,
// but must clear the adapters itself if it wants a different bench.
class Driver : public ProgramRun {};

TEST_F(Driver, CheckOnTheDefaultBench) {
  AddAdapter();
  EXPECT_EQ(Run({"-c"}), 0);
  // Compared in full, so an additional line anywhere in a plain check would fail.
  EXPECT_EQ(output, Banner + Flicker + ChipLine + "Checking for EEPROM.\n" + PartLine);
  EXPECT_TRUE(machine.tones.empty());
  // The check has to switch the PROM pins on to read the part's ID; this makes sure that they are
  // off again when the run ends.
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
  EXPECT_FALSE(machine.rebooted);
}

// The banner is printed before the parse, so even -s1 shows it; the flicker
// warning and progress lines are then silent.
TEST_F(Driver, BannerShowsAtEverySilenceLevel) {
  AddAdapter();
  EXPECT_EQ(Run({"-s1", "-c"}), 0);
  // At level 1 the flicker warning, the progress line and the part line are gone, but the chip
  // line is still printed.
  EXPECT_EQ(output, Banner + ChipLine);
}

// No adapter is added, so detection finds nothing and the run ends with 4.
TEST_F(Driver, NoAdapterBeepsThreeTimes) {
  EXPECT_EQ(Run({"-c"}), 4);
  EXPECT_EQ(TonesOf(machine, 10), 3);
  // Together with the line above, this rules out tones of any other kind.
  EXPECT_EQ(machine.tones.size(), 3u);
  EXPECT_TRUE(
      InOrder(output, {Banner + Flicker, "Supported device not found. Supported devices are:\n"}));
  EXPECT_EQ(output.find("Chip name="), std::string::npos);
}

// The adapter is there on purpose: an access before the refusal would have something to read and
// would show in the counters, which cover the three runs together.
TEST_F(Driver, CommandLineRefusalTouchesNothing) {
  AddAdapter();
  EXPECT_EQ(Run({"-c", "-x"}), 2);
  EXPECT_EQ(Run({}), -1);
  EXPECT_EQ(Run({"-?", "-c"}), -1);
  EXPECT_EQ(machine.counters.configReads, 0u);
  EXPECT_EQ(machine.counters.windowReads, 0u);
  EXPECT_TRUE(machine.tones.empty());
}

TEST_F(Driver, UsageRunPrintsBannerThenUsage) {
  EXPECT_EQ(Run({}), -1);
  EXPECT_TRUE(InOrder(output, {Banner, expected::UsageHead, "   #=5           No beeps.\n"}));
  EXPECT_TRUE(EndsWith(output, "   #=5           No beeps.\n"));
}

// The numbers are printed one after the other with a blank behind each, and the newline comes when
// the count is over.
const std::string Countdown =
    "Restarting the PC in 10 seconds, as -h asks (tx_prom --help lists the options); press any key "
    "to cancel.\n10 9 8 7 6 5 4 3 2 1 \n";

// The chip line comes from the operations, so a line with nothing but -h goes from the flicker
// warning straight to the countdown. Detection still takes place, as NoRebootWhenDetectionFails
// shows.
TEST_F(Driver, RebootAloneHasNoChipLine) {
  AddAdapter();
  EXPECT_EQ(Run({"-h"}), 0);
  EXPECT_TRUE(machine.rebooted);
  EXPECT_EQ(output, Banner + Flicker + Countdown);
}

// The bench counts down in virtual time, and a key left for it cancels the
// restart as a key on the terminal does.
TEST_F(Driver, AKeyCancelsTheRestartCountdown) {
  AddAdapter();
  // The key is waiting before the run starts, so the countdown finds it at its first number and
  // prints 10 but never 9.
  machine.keys = {'x'};
  const std::uint64_t start = machine.nowNs;
  EXPECT_EQ(Run({"-h"}), 0);
  EXPECT_FALSE(machine.rebooted);
  EXPECT_EQ(output, Banner + Flicker +
                        "Restarting the PC in 10 seconds, as -h asks (tx_prom --help lists the "
                        "options); press any key to cancel.\n10 \n"
                        "Restart cancelled.\n");
  // The countdown takes the key out of the queue, so it cannot answer a later question.
  EXPECT_TRUE(machine.keys.empty());
  EXPECT_LT(machine.nowNs - start, 1'000'000'000u) << "a key typed ahead cancels at once";
}

TEST_F(Driver, TheCountdownTakesTenSecondsOfVirtualTime) {
  AddAdapter();
  const std::uint64_t start = machine.nowNs;
  EXPECT_EQ(Run({"-h"}), 0);
  EXPECT_TRUE(machine.rebooted);
  // Ten seconds in nanoseconds, measured on the bench's own clock, so the test itself does not
  // wait that long.
  EXPECT_GE(machine.nowNs - start, 10'000'000'000u);
}

// Without an adapter the run ends with 4 before it gets to the countdown, so -h alone does not
// restart a PC in which no card was found.
TEST_F(Driver, NoRebootWhenDetectionFails) {
  EXPECT_EQ(Run({"-h"}), 4);
  EXPECT_FALSE(machine.rebooted);
  EXPECT_EQ(machine.tones.size(), 3u);
}

TEST_F(Driver, NoRebootAfterAFailure) {
  // A part with an unknown ID makes the check fail with 5, and that failure cancels the restart
  // although -h comes first on the line.
  AddAdapter(CardWithPart("12:34"));
  EXPECT_EQ(Run({"-h", "-c"}), 5);
  EXPECT_FALSE(machine.rebooted);
}

TEST_F(Driver, RebootComesAfterTheOtherOperations) {
  AddAdapter();
  EXPECT_EQ(Run({"-h", "-c"}), 0);
  EXPECT_TRUE(machine.rebooted);
  // The part line followed directly by the countdown shows that the check was finished before the
  // restart began.
  EXPECT_TRUE(EndsWith(output, PartLine + Countdown));
}

// A live system keeps /tmp and the home folder in memory: the backup that a
// restart would lose keeps the run from restarting.
struct LostFileCase {
  // Used for the test name and also within the file name, which keeps the files of the two rows
  // apart.
  const char* name;
  const char* option;  // the operation that saves the part
};

// The fixture base already comes from Driver, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RestartAfterASave : public Driver, public ::testing::WithParamInterface<LostFileCase> {};

TEST_P(RestartAfterASave, WaitsWhileTheFileIsInMemory) {
  // /dev/shm is where Linux usually mounts a tmpfs; on a system without it there is no known place
  // in memory to save to.
  if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
  AddAdapter();
  // The process ID keeps test processes that run at the same time from sharing a file.
  const std::string file =
      "/dev/shm/txprom-" + std::string(GetParam().name) + "-" + std::to_string(::getpid()) + ".rom";
  const std::string option = GetParam().option;
  // -b takes the file as an argument of its own, while --dump= needs it in the same one, as in
  // "--dump=/dev/shm/x.rom".
  const std::vector<std::string> saving = option == "-b" ? std::vector<std::string>{"-b", file}
                                                         : std::vector<std::string>{option + file};
  std::vector<std::string> arguments = saving;
  arguments.push_back("-h");
  const int status = Run(arguments);
  // Noted before the file is removed, and the removal comes before the expectations, so a failing
  // test leaves nothing behind in memory.
  const bool saved = std::filesystem::exists(file);
  std::filesystem::remove(file);
  // Holding back the restart is not a failure: the save succeeded, so the exit code stays 0.
  EXPECT_EQ(status, 0) << output << errors;
  EXPECT_TRUE(saved);
  EXPECT_FALSE(machine.rebooted);
  // Two messages are expected, one about where the file lies and one about the restart that is
  // held back. Both go to errors and not to output.
  EXPECT_EQ(errors, "tx_prom: " + file +
                        " is in memory (a tmpfs or ramfs file system) and is lost at the next "
                        "restart; copy it to a USB stick or a disk.\ntx_prom: not restarting the "
                        "PC: " +
                        file +
                        " would be lost with it; copy it to a USB stick or a disk, then "
                        "restart.\n");
}

INSTANTIATE_TEST_SUITE_P(Saves, RestartAfterASave,
                         ::testing::Values(LostFileCase{"backup", "-b"},
                                           LostFileCase{"dump", "--dump="}),
                         [](const auto& test) { return std::string(test.param.name); });

// The counterpart of RestartAfterASave. It needs TempPath to lead to a file system that is not in
// memory, since otherwise the warning would appear and the restart would be held back.
TEST_F(Driver, ABackupOnDiskLetsTheRestartGoOn) {
  AddAdapter();
  EXPECT_EQ(Run({"-b", TempPath("kept.rom"), "-h"}), 0);
  EXPECT_TRUE(machine.rebooted);
  EXPECT_EQ(errors, "");
}

// The command-line order does not matter: backup, compare, check,
// write-protect, remove protection, flash.
TEST_F(Driver, OperationsRunInTheFixedOrder) {
  AddAdapter(CardWithPart("29EE010"));
  const std::string backup = TempPath("backup.rom");
  const std::string image = TempPath("same.rom");
  // The compare file: the first 64 KB, the image's own size.
  std::vector<std::uint8_t> same = sim::EepromContents(machine.adapters[0]);
  // Keeps the first 65536 bytes of the part's contents, so the compare finds no difference and the
  // run can go on to the next operation.
  same.resize(65536);
  WriteFileBytes(image, same);

  // The options are given in the reverse of the order in which they must run.
  EXPECT_EQ(Run({"-r", "-w", "-c", "-k", image, "-b", backup}), 0) << output;
  EXPECT_TRUE(InOrder(
      output, {"Successfully created " + backup + ".\n",
               "Compared EEPROM with " + image + " ok, no miscompares.\n", "Checking for EEPROM.\n",
               "Write Protecting EEPROM.\n", "Removing EEPROM Write Protect.\n"}));
  // The first ten characters are enough to recognise the chip line. Five operations were asked for
  // and each prints it once.
  EXPECT_EQ(Occurrences(output, ChipLine.substr(0, 10)), 5);
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

TEST_F(Driver, EachOperationRunsOnce) {
  AddAdapter();
  // Four spellings of the same request set the same bit; in "-cc" the second letter is ignored.
  EXPECT_EQ(Run({"-c", "/C", "-cc", "-c"}), 0);
  EXPECT_EQ(Occurrences(output, "Checking for EEPROM.\n"), 1);
  EXPECT_EQ(Occurrences(output, "Chip name="), 1);
}

TEST_F(Driver, CheckWithAnUnknownPart) {
  AddAdapter(CardWithPart("12:34"));
  EXPECT_EQ(Run({"-c"}), 5);
  EXPECT_EQ(output, Banner + Flicker + ChipLine + "Checking for EEPROM.\n" +
                        "EEPROM man.ID,devcode (12,34) : Supported EEPROM not found.\n");
  EXPECT_EQ(TonesOf(machine, 10), 2);
}

TEST_F(Driver, CheckWithTheEepromOverride) {
  // Levels 1 and 3 are the ones that set the EEPROM override; 2 sets the chip override alone and
  // would leave the check failing with 5.
  for (const char* level : {"-o1", "-o3"}) {
    AddAdapter(CardWithPart("12:34"));
    EXPECT_EQ(Run({level, "-c"}), 0) << level;
    EXPECT_TRUE(EndsWith(output, "Supported EEPROM not found.\nOverriding EEPROM detection.\n"))
        << output;
    EXPECT_TRUE(machine.tones.empty());
    // Without this the second pass would run with two cards on the bench.
    machine.adapters.clear();
  }
}

// -o2 reaches detection: a card whose chip is listed but not supported is
// refused without it and taken as overridden with it.
TEST_F(Driver, ChipOverrideIsPassedToDetection) {
  sim::AdapterSpec unsupported;
  unsupported.deviceId = 0x002A;
  AddAdapter(unsupported);
  EXPECT_EQ(Run({"-c"}), 4);
  EXPECT_EQ(output.find("NV chip detect overridden.\n"), std::string::npos);
  // The exit code is left unchecked, because the test is about what detection prints and not about
  // how the check ends.
  Run({"-o2", "-c"});
  EXPECT_TRUE(InOrder(output, {Flicker, "NV chip detect overridden.\n"})) << output;
  EXPECT_EQ(output.find("Supported device not found."), std::string::npos);
}

// ---- the identification step of every handler ----

struct IdentifyCase {
  const char* name;
  std::vector<std::string> arguments;  // "@" stands for a valid image file
  // Follows directly after "Supported EEPROM not found."; when it is empty the run must end with
  // that message.
  std::string unsupportedTail;         // what the run ends with for an unknown part
  // Has to match to the last character: the messages of -r and -f have no full stop, the others
  // do.
  std::string accessTail;              // what it ends with when the pins fail
};

class IdentifyStep : public Driver, public ::testing::WithParamInterface<IdentifyCase> {
 protected:
  // Works on a copy, since the parameter is shared and constant. The "@" is replaced at run time
  // because the temporary path is not known when the rows are built.
  std::vector<std::string> Arguments() {
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments) {
      if (argument == "@") {
        argument = TempPath("image.rom");
        // Compare and flash read this file, so it must hold a valid image or the run could stop
        // before it identifies the part.
        WriteFileBytes(argument, NewImage());
      }
    }
    return arguments;
  }
};

TEST_P(IdentifyStep, UnsupportedPartStopsWith5) {
  AddAdapter(CardWithPart("12:34"));
  // Taken before the run so that the comparison below can show that the unknown part was not
  // written to.
  const std::vector<std::uint8_t> before = sim::EepromContents(machine.adapters[0]);
  EXPECT_EQ(Run(Arguments()), 5);
  EXPECT_TRUE(EndsWith(output, "Supported EEPROM not found.\n" + GetParam().unsupportedTail))
      << output;
  EXPECT_EQ(machine.tones.size(), 2u);
  EXPECT_EQ(sim::EepromContents(machine.adapters[0]), before);
  EXPECT_FALSE(sim::PromPinsEnabled(machine.adapters[0]));
}

TEST_P(IdentifyStep, PinsThatDoNotSwitchStopWith6) {
  AddAdapter();
  // The part itself is a supported one, so the failure comes from the pins alone and gives 6
  // instead of 5.
  machine.faults.pinsStuckOff = true;
  EXPECT_EQ(Run(Arguments()), 6);
  EXPECT_TRUE(EndsWith(output, GetParam().accessTail)) << output;
  EXPECT_EQ(machine.tones.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, IdentifyStep,
    ::testing::Values(IdentifyCase{"Backup", {"-b", "@"}, "", "Error: accessing EEPROM.\n"},
                      IdentifyCase{"Compare", {"-k", "@"}, "", "Error: accessing EEPROM.\n"},
                      IdentifyCase{"Check", {"-c"}, "", "Error: accessing EEPROM.\n"},
                      IdentifyCase{"WriteProtect",
                                   {"-w"},
                                   "Error: Cannot write protect unsupported EEPROM",
                                   "Error: accessing EEPROM.\n"},
                      IdentifyCase{"RemoveProtect",
                                   {"-r"},
                                   "Error: Cannot unwrite protect unsupported EEPROM",
                                   "Error: accessing EEPROM\n"},
                      IdentifyCase{"Flash", {"-f", "@"}, "", "Error: accessing EEPROM\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// A run in the same process starts again from the program-start state.
TEST_F(Driver, RunsShareNothing) {
  AddAdapter();
  // Changes the silence level, the LEDs and the EEPROM override at once. A silence level left over
  // from here would remove the flicker warning and the progress lines from the output expected of
  // the second run.
  EXPECT_EQ(Run({"-s1", "-l", "-o1", "-c"}), 0);
  EXPECT_EQ(Run({"-c"}), 0);
  EXPECT_EQ(output, Banner + Flicker + ChipLine + "Checking for EEPROM.\n" + PartLine);
}

}  // namespace
