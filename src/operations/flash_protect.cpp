// The handlers that change the EEPROM: write protection on and off, and the
// flash with its confirmation and the LED bracket around erase and program.
#include "operations/flash_protect.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "adapter/detection.h"
#include "eeprom/card_change.h"
#include "eeprom/erase_protect.h"
#include "eeprom/programming.h"
#include "cli/command_line.h"
#include "host/feedback.h"
#include "host/console_output.h"
#include "cli/driver.h"
#include "operations/failure_beeps.h"
#include "operations/operation_file.h"
#include "host/host.h"
#include "romimage/image_check.h"
#include "operations/loaded_image.h"
#include "operations/rom_report.h"
#include "operations/rom_transfer.h"

namespace {
constexpr std::size_t ReplyBufferSize = 80;
constexpr std::uint32_t CompletionToneMs = 10;
}  // namespace

Stop RunWriteProtect() {
  PrintChipInfo(TheAdapterInfo.chipIndex);
  PrintProgress("Write Protecting EEPROM.\n");
  const EepromPart* part = nullptr;
  if (Stop stop = IdentifyForOperation("Error: Cannot write protect unsupported EEPROM",
                                       "Error: accessing EEPROM.\n", part)) {
    return stop;
  }
  if (!WriteProtectRom(*part)) {
    EepromFailureBeeps();
    ConsoleWrite("Error: Protecting EEPROM\n");
    return ExitEepromFailed;
  }
  return GoOn;
}

Stop RunRemoveProtect() {
  PrintChipInfo(TheAdapterInfo.chipIndex);
  ConsoleWrite("Removing EEPROM Write Protect.\n");
  const EepromPart* part = nullptr;
  if (Stop stop = IdentifyForOperation("Error: Cannot unwrite protect unsupported EEPROM",
                                       "Error: accessing EEPROM\n", part)) {
    return stop;
  }
  if (!RemoveWriteProtect(*part)) {
    EepromFailureBeeps();
    ConsoleWrite("Error: Unprotecting EEPROM\n");
    return ExitEepromFailed;
  }
  return GoOn;
}

bool ConfirmWrite() {
  ConsoleWrite("CONFIRM: You are about to write a new ROM image to the display adapter.\n");
  ConsoleWrite("Are you sure you want to do this?\n");
  ConsoleWrite("Type \"YES\" to confirm (all caps):  ");
  ConsoleFlush();  // the prompt must show before the program waits

  char reply[ReplyBufferSize] = {};
  // The count, not the terminator, says where the reply ends: "YES" with a
  // NUL byte and more after it is not "YES".
  const std::size_t length = ReadLine(reply, sizeof reply);
  ConsoleWrite("\n");
  return length == 3 && std::memcmp(reply, "YES", 3) == 0;
}

namespace {

// The flash goes on only with an image that can be written back whole: one
// a backup would accept, exactly as long as the ROM it declares, and no
// larger than the part. Nothing has been written to the part yet.
bool ImageFitsForFlash(const EepromPart& part, const char* name) {
  const ImageCheck check =
      CheckImageForFlash(LoadedImage.data(), LoadedImageLength, LoadedImageCut, part.capacity);
  if (check.problem == ImageProblem::None) return true;
  ConsoleErrorPrintf("%s; nothing was written to the card. %s",
                     DescribeImageProblem(check, name).c_str(),
                     AdviseOnImageProblem(check, name).c_str());
  return false;
}

void WarnOnImageChecksum(const char* name) {
  const std::uint8_t sum = ImageChecksum(LoadedImage.data(), LoadedImageLength);
  if (sum == 0) return;
  ConsoleErrorPrintf("warning: the 8-bit checksum of %s over its %u bytes is %02Xh, not 00h; "
                     "a system BIOS will not start a card whose ROM checksum is wrong.",
                     name, static_cast<unsigned>(LoadedImageLength), static_cast<unsigned>(sum));
}

// After a failure that may have left the part without a whole image: the
// card may not start from it, but the PC still runs, so this is the moment
// to flash a good image.
void AdviseAfterFailedFlash(const char* name) {
  if (!CardWasChanged()) return;
  const char* good = TheRunOptions.BackupFile != nullptr ? TheRunOptions.BackupFile : name;
  ConsoleErrorPrintf("the card may not start with what its EEPROM holds now; do not restart or "
                     "switch off the PC, and flash a good image now: tx_prom -f %s",
                     ShellQuoted(good).c_str());
}

// Standard output failed before the card change could begin: the run stops
// with the part untouched.
bool StoppedBeforeCardChange() { return ConsoleOutputFailed() && !CardWasChanged(); }

}  // namespace

Stop RunFlash() {
  const char* name = TheRunOptions.FlashFile;
  PrintChipInfo(TheAdapterInfo.chipIndex);
  OpenFile file;
  if (!OpenOperationFile(file, name)) return ExitFileNotOpened;

  // Writing a part the program could not identify would be a guess.
  if (EepromDetectOverride) {
    ConsoleWrite("Error: EEPROM override not allowed for write operations.\n");
    return ExitCommandLine;
  }
  const EepromPart* part = nullptr;
  if (Stop stop = IdentifyForOperation(nullptr, "Error: accessing EEPROM\n", part)) {
    return stop;
  }
  // Before anything is written: a file for another board never reaches the
  // part, nor one that could not be written back whole.
  if (!CheckFileMatchesAdapter(*part, file.stream, TheAdapterInfo.chipIndex,
                               TheAdapterInfo.subsystemId)) {
    return ExitWrongAdapter;
  }
  if (!ImageFitsForFlash(*part, name)) return ExitWrongAdapter;
  WarnOnImageChecksum(name);
  if (ForceConfirmation && !ConfirmWrite()) {
    return ExitSuccess;  // declined: nothing more runs
  }

  LedProgress(LedSave);
  if (!SoftwareEraseRom(*part)) {
    LedProgress(LedRestore);
    if (StoppedBeforeCardChange()) return ExitConsoleFailed;
    EndCardChange();
    EepromFailureBeeps();
    ConsoleWrite("\nEEPROM erase Failed.\n");
    AdviseAfterFailedFlash(name);
    return ExitEepromFailed;
  }
  // Parts that need no erase change from their first programming write on.
  if (!BeginCardChange()) {
    LedProgress(LedRestore);
    return ExitConsoleFailed;
  }
  PrintProgress("Writing Flash with file %s.\n", name);
  const bool programmed = ProgramRomFromFile(*part, file.stream);
  const int heldSignal = EndCardChange();
  if (!programmed) {
    LedProgress(LedRestore);
    EepromFailureBeeps();
    ConsoleWrite("\nFlash Update Failed.\n");
    AdviseAfterFailedFlash(name);
    return ExitProgrammingFailed;
  }
  PrintProgress("\nFlash Update Successful.\n");
  LedProgress(LedRestore);
  // A signal that came while the part was changing ends the run now, with
  // the new image whole in the part.
  if (heldSignal != 0) {
    ConsoleErrorPrintf("stopped by signal %d after programming: the EEPROM holds the new image "
                       "whole, not yet compared; check it with: tx_prom -k %s",
                       heldSignal, ShellQuoted(name).c_str());
    return 128 + heldSignal;
  }

  // The file's bytes as they were read, which a pipe could not give again.
  PrintProgress("Comparing entire ROM.\n");
  std::int32_t miscompareOffset = -1;
  if (!CompareRomWithFile(*part, LoadedImage.data(), LoadedImageLength, miscompareOffset)) {
    EepromFailureBeeps();
    ConsoleWrite("ERROR: Comparing EEPROM with file.\n");
    AdviseAfterFailedFlash(name);
    return ExitEepromFailed;
  }
  if (miscompareOffset != -1) {
    ConsolePrintf("Error: Miscompare at offset %d\n", static_cast<int>(miscompareOffset));
    EepromFailureBeeps();
    AdviseAfterFailedFlash(name);
    return ExitMiscompare;
  }
  PrintProgress("Compared EEPROM with %s successfully, no miscompares.\n", name);
  PrintProgress("Getting ROM version and ~CRC32.\n");
  if (!ReportRomVersionAndCrc(*part)) {
    EepromFailureBeeps();
    return ExitEepromFailed;
  }
  if (!file.Close()) {
    SurroundingsFailureBeeps();
    ConsolePrintf("ERROR: Closing file %s.\n", name);
    return ExitFileNotClosed;
  }
  CompletionBeep(CompletionToneMs);
  return GoOn;
}
