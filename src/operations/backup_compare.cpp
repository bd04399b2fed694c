// The -b and -k handlers: the EEPROM and an image file, the EEPROM unchanged.
#include "operations/backup_compare.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "adapter/detection.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"
#include "operations/image_match.h"
#include "operations/operation_file.h"
#include "operations/part_identification.h"
#include "operations/rom_backup.h"
#include "operations/rom_compare.h"
#include "operations/shared_messages.h"

// A Stop that tests true carries the end of the operation and is handed straight back. The success
// line waits for CloseSavedFile, because buffered bytes may fail to reach the disk as late as the
// close.
Stop RunBackup(RunState& run) {
  const Feedback& feedback = run.feedback;
  const char* name = run.options.BackupFile;
  ReplacingFile file(OldBytes::Kept);
  const EepromPart* part = nullptr;
  if (Stop stop = BeginSavingPart(run, "-b ", name, file, part)) return stop;
  RomChecksum checksum;
  if (!ReadRomToFile(run.aperture, feedback, *part, file.stream, name, checksum)) {
    EepromFailureBeeps(feedback);
    ConsoleWrite(ReadingToFileFailed);
    return ExitEepromFailed;
  }
  if (Stop stop = CloseSavedFile(run, file, name)) return stop;
  feedback.PrintProgress("Successfully created %s.\n", name);
  // Judges the checksum gathered during the read; a warning here does not change the result, and
  // the backup still counts as made.
  WarnIfBackupWouldNotStart(checksum, name);
  return GoOn;
}

// Opens the file before identifying the part, so a wrong file name ends the run without that step.
// The reference image sees what LoadImageForOperation later puts into run.loadedImage.
Stop RunCompare(RunState& run) {
  const Feedback& feedback = run.feedback;
  const LoadedImage& image = run.loadedImage;
  const char* name = run.options.CompareFile;
  PrintChipInfo(run.adapterInfo.chipIndex);
  OpenFile file;
  if (!OpenOperationFile(feedback, file, name)) return ExitFileNotOpened;

  const EepromPart* part = nullptr;
  if (Stop stop = IdentifyForOperation(run, nullptr, AccessingEepromFailed, part)) {
    return stop;
  }
  // The order matters: the adapter check reads the loaded image, so it runs only after a
  // successful load.
  if (!LoadImageForOperation(*part, file.stream, run.loadedImage, name) ||
      !CheckFileMatchesAdapter(feedback, image, run.adapterInfo.chipIndex,
                               run.adapterInfo.subsystemId, run.options.acceptedBoard)) {
    WarnIfNoImage(image, name);
    return ExitWrongAdapter;  // the check has said why
  }
  // -1 stands for no difference, since 0 is a real offset, that of the first byte.
  std::int32_t miscompareOffset = -1;
  // False means the compare itself failed; a difference still returns true and is told through the
  // offset, which leads to ExitMiscompare instead of ExitEepromFailed.
  if (!CompareRomWithFile(run.aperture, feedback, *part, image.bytes.data(),
                          image.LoadedImageLength(), miscompareOffset)) {
    EepromFailureBeeps(feedback);
    ConsoleWrite(ComparingWithFileFailed);
    return ExitEepromFailed;
  }
  // The compare closes its file before it judges the offset.
  if (Stop stop = CloseReadFile(feedback, file, name)) return stop;
  if (miscompareOffset != -1) {
    ConsoleWrite(MiscompareLine(miscompareOffset));
    EepromFailureBeeps(feedback);
    return ExitMiscompare;
  }
  feedback.PrintProgress("Compared EEPROM with %s ok, no miscompares.\n", name);
  return GoOn;
}
