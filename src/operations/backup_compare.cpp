// The -b and -k handlers: the EEPROM and an image file, the EEPROM unchanged.
#include "operations/backup_compare.h"

#include <cstdint>
#include <cstdio>

#include "adapter/detection.h"
#include "cli/command_line.h"
#include "host/feedback.h"
#include "host/console_output.h"
#include "cli/driver.h"
#include "operations/failure_beeps.h"
#include "operations/operation_file.h"
#include "operations/loaded_image.h"
#include "operations/rom_transfer.h"

Stop RunBackup() {
  const char* name = TheRunOptions.BackupFile;
  PrintChipInfo(TheAdapterInfo.chipIndex);
  // A run that fails leaves an existing file as it was.
  ReplacingFile file;
  if (!OpenBackupFile(file, name)) return ExitFileNotOpened;

  const EepromPart* part = nullptr;
  if (Stop stop = IdentifyForOperation(nullptr, "Error: accessing EEPROM.\n", part)) {
    return stop;
  }
  if (!ReadRomToFile(*part, file.stream)) {
    EepromFailureBeeps();
    ConsoleWrite("ERROR: Reading EEPROM to file.\n");
    return ExitEepromFailed;
  }
  // The close is where buffered data reaches the disk, so it is judged.
  if (!file.Close()) {
    SurroundingsFailureBeeps();
    ConsoleWrite("ERROR: Closing image file.\n");
    return ExitFileNotClosed;
  }
  PrintProgress("Successfully created %s.\n", name);
  return GoOn;
}

Stop RunCompare() {
  const char* name = TheRunOptions.CompareFile;
  PrintChipInfo(TheAdapterInfo.chipIndex);
  OpenFile file;
  if (!OpenOperationFile(file, name)) return ExitFileNotOpened;

  const EepromPart* part = nullptr;
  if (Stop stop = IdentifyForOperation(nullptr, "Error: accessing EEPROM.\n", part)) {
    return stop;
  }
  if (!CheckFileMatchesAdapter(*part, file.stream, TheAdapterInfo.chipIndex,
                               TheAdapterInfo.subsystemId)) {
    return ExitWrongAdapter;  // the check has said why
  }
  std::int32_t miscompareOffset = -1;
  if (!CompareRomWithFile(*part, LoadedImage.data(), LoadedImageLength, miscompareOffset)) {
    EepromFailureBeeps();
    ConsoleWrite("ERROR: Comparing EEPROM with file.\n");
    return ExitEepromFailed;
  }
  // The compare closes its file before it judges the offset.
  if (!file.Close()) {
    SurroundingsFailureBeeps();
    ConsolePrintf("ERROR: Closing file %s.\n", name);
    return ExitFileNotClosed;
  }
  if (miscompareOffset != -1) {
    ConsolePrintf("Error: Miscompare at offset %d\n", static_cast<int>(miscompareOffset));
    EepromFailureBeeps();
    return ExitMiscompare;
  }
  PrintProgress("Compared EEPROM with %s ok, no miscompares.\n", name);
  return GoOn;
}
