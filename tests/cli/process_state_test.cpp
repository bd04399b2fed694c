// Many runs share one test process, so every process-wide variable must go
// back to its program-start value; one left over would make a later run
// behave as if an earlier one had happened.
#include <gtest/gtest.h>

#include <algorithm>

#include "adapter/aperture.h"
#include "adapter/chip_table.h"
#include "adapter/detection.h"
#include "eeprom/programming.h"
#include "cli/command_line.h"
#include "host/feedback.h"
#include "host/console_output.h"
#include "cli/driver.h"
#include "cli/process_state.h"
#include "operations/loaded_image.h"

namespace {

// Gives the variables values that differ from their start values, so a reset that forgets one is
// caught. A new process-wide variable needs a line here and one in the test below.
void DirtyEveryVariable() {
  // Static, because the run options keep pointers to it after this function has returned.
  static char name[] = "BIOS.ROM";
  TheRunOptions = RunOptions{RequestFlash | RequestReboot, name, name, name, name, name};
  SilenceLevel = 4;
  LedsEnabled = false;
  ForceConfirmation = true;
  ChipDetectOverride = true;
  EepromDetectOverride = true;
  LedPhase = 3;
  SavedKeyboardFlags = 0x7F;
  TheAdapterInfo = AdapterInfo{22, 0x1234};
  foundCount.fill(2);
  FoundDeviceList.fill(FoundDevice{22, 0x0100});
  RegisterAperture = 0xE0000000;
  progressCounter = 7;
  // Fills just the part that LoadedImageLength covers, as a short image would.
  std::fill(LoadedImage.begin(), LoadedImage.begin() + 100, std::uint8_t{0xAB});
  LoadedImageLength = 100;
  LoadedImageCut = true;
  std::string full;
  // A limit of 0 leaves no room, so the next write fails and sets the console's failure flag.
  CaptureConsoleOutput(&full, 0);
  ConsoleWrite("lost");  // a write that fails, as onto a full disk
  // The capture must end before the local string goes away; the failure flag is left for the reset
  // to clear.
  CaptureConsoleOutput(nullptr);
}

TEST(ProcessState, ResetPutsEveryVariableBackToItsStartValue) {
  DirtyEveryVariable();
  ResetProcessState();

  EXPECT_EQ(TheRunOptions.Requests, 0u);
  EXPECT_EQ(TheRunOptions.FlashFile, nullptr);
  EXPECT_EQ(TheRunOptions.BackupFile, nullptr);
  EXPECT_EQ(TheRunOptions.CompareFile, nullptr);
  EXPECT_EQ(TheRunOptions.SilenceText, nullptr);
  EXPECT_EQ(TheRunOptions.OverrideText, nullptr);
  EXPECT_EQ(SilenceLevel, 0);
  EXPECT_TRUE(LedsEnabled);
  EXPECT_FALSE(ForceConfirmation);
  EXPECT_FALSE(ChipDetectOverride);
  EXPECT_FALSE(EepromDetectOverride);
  EXPECT_EQ(LedPhase, 0);
  EXPECT_EQ(SavedKeyboardFlags, 0);
  EXPECT_EQ(TheAdapterInfo.chipIndex, 0);
  EXPECT_EQ(TheAdapterInfo.subsystemId, 0);
  EXPECT_TRUE(std::all_of(foundCount.begin(), foundCount.end(),
                          [](std::uint16_t count) { return count == 0; }));
  EXPECT_TRUE(std::all_of(FoundDeviceList.begin(), FoundDeviceList.end(), [](const FoundDevice& d) {
    return d.chipIndex == 0 && d.location == 0;
  }));
  EXPECT_EQ(RegisterAperture, 0u);
  EXPECT_EQ(progressCounter, 0);
  // Looks through the whole buffer and not just the 100 bytes that were filled.
  EXPECT_TRUE(std::all_of(LoadedImage.begin(), LoadedImage.end(),
                          [](std::uint8_t byte) { return byte == 0; }));
  EXPECT_EQ(LoadedImageLength, 0u);
  EXPECT_FALSE(LoadedImageCut);
  // Shows that the reset also clears the failure left by the write that had no room.
  EXPECT_FALSE(ConsoleOutputFailed());
}

}  // namespace
