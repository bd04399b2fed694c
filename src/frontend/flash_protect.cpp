// The handlers that change the EEPROM: write protection on and off, and the
// flash with its confirmation and the LED bracket around erase and program.
#include "frontend/flash_protect.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "adapter/detection.h"
#include "eeprom/erase_protect.h"
#include "eeprom/programming.h"
#include "frontend/command_line.h"
#include "frontend/console.h"
#include "frontend/console_output.h"
#include "frontend/driver.h"
#include "frontend/failure_beeps.h"
#include "frontend/operation_file.h"
#include "platform/host.h"
#include "romimage/image_file.h"
#include "romimage/rom_report.h"
#include "romimage/rom_transfer.h"

namespace {
// ConfirmWrite keeps the last byte for the terminator, so a reply holds at most 79 characters.
constexpr std::size_t ReplyBufferSize = 80;
constexpr std::uint32_t CompletionToneMs = 10;
}  // namespace

// Identifies the part first and protects it only then. The failure beeps here belong to
// WriteProtectRom alone; a stop from the identification is passed on without adding any.
Stop RunWriteProtect() {
  PrintChipInfo(TheAdapterInfo.chipIndex);
  PrintProgress("Write Protecting EEPROM.\n");
  const EepromPart* part = nullptr;
  // A Stop that tests true goes straight back to the caller, so part is dereferenced only after
  // the identification has let the run continue.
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

// Takes the same steps as RunWriteProtect, with RemoveWriteProtect as the last one.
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

  // Zeroed, so that if nothing is stored the reply is an empty string, which counts as a refusal.
  char reply[ReplyBufferSize] = {};
  ReadLine(reply, sizeof reply);
  reply[sizeof reply - 1] = '\0';  // never read past the buffer, whatever came back
  ConsoleWrite("\n");
  // The whole reply must match: "yes", "Y" or "YES " with a trailing space all decline.
  return std::strcmp(reply, "YES") == 0;
}

// Runs every check that can refuse the flash (file, override, part, board, confirmation) before
// the erase. After that point a failure return no longer means that the part was left untouched.
Stop RunFlash() {
  const char* name = TheRunOptions.FlashFile;
  PrintChipInfo(TheAdapterInfo.chipIndex);
  OpenFile file;
  if (!OpenOperationFile(file, name, "rb")) return ExitFileNotOpened;

  // Writing a part the program could not identify would be a guess.
  if (EepromDetectOverride) {
    ConsoleWrite("Error: EEPROM override not allowed for write operations.\n");
    return ExitCommandLine;
  }
  const EepromPart* part = nullptr;
  // No text is given for an unsupported part here, unlike in the two protection handlers.
  if (Stop stop = IdentifyForOperation(nullptr, "Error: accessing EEPROM\n", part)) {
    return stop;
  }
  // Before anything is written: a file for another board never reaches the part.
  if (!CheckFileMatchesAdapter(*part, file.stream, TheAdapterInfo.chipIndex,
                               TheAdapterInfo.subsystemId)) {
    return ExitWrongAdapter;
  }
  if (ForceConfirmation && !ConfirmWrite()) {
    return ExitSuccess;  // declined: nothing more runs
  }

  // Saves the keyboard flags before the erase. Each way out of the erase and programming steps
  // must pass LedRestore, so a new return added between them needs it too.
  LedProgress(LedSave);
  if (!SoftwareEraseRom(*part)) {
    LedProgress(LedRestore);
    EepromFailureBeeps();
    ConsoleWrite("\nEEPROM erase Failed.\n");
    return ExitEepromFailed;
  }
  PrintProgress("Writing Flash with file %s.\n", name);
  if (!ProgramRomFromFile(*part, file.stream)) {
    LedProgress(LedRestore);
    EepromFailureBeeps();
    ConsoleWrite("\nFlash Update Failed.\n");
    return ExitProgrammingFailed;
  }
  PrintProgress("\nFlash Update Successful.\n");
  LedProgress(LedRestore);

  PrintProgress("Comparing entire ROM.\n");
  // Programming was handed this same stream, so the compare has to be put back at the first byte
  // of the file.
  std::rewind(file.stream);
  // Two results come back: false means the compare itself failed, while true with an offset other
  // than -1 means the bytes differ. Offset 0 is a real miscompare at the first byte, hence the
  // test against -1.
  std::int32_t miscompareOffset = -1;
  if (!CompareRomWithFile(*part, file.stream, miscompareOffset)) {
    EepromFailureBeeps();
    ConsoleWrite("ERROR: Comparing EEPROM with file.\n");
    return ExitEepromFailed;
  }
  if (miscompareOffset != -1) {
    ConsolePrintf("Error: Miscompare at offset %d\n", static_cast<int>(miscompareOffset));
    EepromFailureBeeps();
    return ExitMiscompare;
  }
  PrintProgress("Compared EEPROM with %s successfully, no miscompares.\n", name);
  PrintProgress("Getting ROM version and ~CRC32.\n");
  if (!ReportRomVersionAndCrc(*part)) {
    EepromFailureBeeps();
    return ExitEepromFailed;
  }
  // Closed explicitly so that a failed close is reported with its own exit code; the completion
  // beep sounds only after it.
  if (!file.Close()) {
    SurroundingsFailureBeeps();
    ConsolePrintf("ERROR: Closing file %s.\n", name);
    return ExitFileNotClosed;
  }
  CompletionBeep(CompletionToneMs);
  return GoOn;
}
