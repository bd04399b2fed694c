/*
 * Opens and closes the files of the operations and turns a failure into console lines, beeps and a
 * Stop. Reading pairs OpenOperationFile with CloseReadFile; saving pairs BeginSavingPart with
 * CloseSavedFile. Where a failure is reported, errno is copied first, because the output and beeps
 * that follow may change it.
 */
#include "operations/operation_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "adapter/detection.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"
#include "operations/part_identification.h"
#include "operations/shared_messages.h"
#include "text/shell_quote.h"

namespace {

bool ReportOpened(const Feedback& feedback, bool opened, const char* name) {
  if (!opened) {
    const int error = errno;
    ConsolePrintf("Cannot open file: %s.\n", name);
    ReportFileError("open", name, error);
    return false;
  }
  feedback.PrintProgress("Opened %s successfully.\n", name);
  feedback.PrintProgress("Checking for supported EEPROM...\n");
  return true;
}

}  // namespace

bool OpenOperationFile(const Feedback& feedback, OpenFile& file, const char* name) {
  file.stream = std::fopen(name, "rb");
  return ReportOpened(feedback, file.stream != nullptr, name);
}

// Unlike the read side, a failure here beeps before its lines. A refused name and a device each
// get their own explanation and return early; what is left is reported with the system's reason.
bool OpenBackupFile(const Feedback& feedback, ReplacingFile& file, const char* name,
                    const std::string& inOwnFolder) {
  if (file.Open(name)) return ReportOpened(feedback, true, name);
  const int error = errno;
  SurroundingsFailureBeeps(feedback);
  ConsolePrintf("Cannot open file: %s.\n", name);
  if (!file.Refusal().empty()) {
    ConsoleErrorPrintf("%s; nothing was written. Save to a folder of your own instead, as: %s",
                       file.Refusal().c_str(), inOwnFolder.c_str());
    return false;
  }
  const std::string shown = ShownName(name);
  if (file.RefusedDevice()) {
    ConsoleErrorPrintf(
        "%s is a device (a disk, a partition or another device file), which tx_prom does not "
        "write over; nothing was written to it. Name a file to save to.",
        shown.c_str());
    return false;
  }
  ReportFileError("open", name, error);
  // This advice adds to the system's reason just printed and does not replace it.
  if (error == EROFS) {
    ConsoleErrorPrintf(
        "the file system that holds %s is read-only: remount it read-write (for the "
        "root file system: mount -o remount,rw /), or save to a USB stick.",
        shown.c_str());
  }
  return false;
}

Stop BeginSavingPart(RunState& run, const char* option, const char* name, ReplacingFile& file,
                     const EepromPart*& part) {
  PrintChipInfo(run.adapterInfo.chipIndex);
  // A run that fails leaves an existing file as it was.
  const std::string base = std::string(name).substr(std::string(name).rfind('/') + 1);
  // For /tmp/my.rom the base is my.rom; a name without a slash stays whole, since npos + 1 wraps
  // to 0. The ~/ stands outside the quoting because a shell does not expand a quoted tilde.
  // Nothing is put between option and path, so option must bring its own separator, as --dump=
  // does.
  const std::string inOwnFolder = run.adviceCommand + " " + option + "~/" + ShellQuoted(base);
  // Opening comes first, so a name that cannot be saved to ends the run before the part is
  // identified.
  if (!OpenBackupFile(run.feedback, file, name, inOwnFolder)) return ExitFileNotOpened;
  return IdentifyForOperation(run, nullptr, AccessingEepromFailed, part);
}

Stop CloseSavedFile(RunState& run, ReplacingFile& file, const char* name) {
  if (file.Close()) {
    if (!file.OldBytesAt().empty()) {
      ConsoleErrorPrintf("%s held other bytes; they are kept in %s", ShownName(name).c_str(),
                         ShownName(file.OldBytesAt()).c_str());
    }
    // A file that may not last is no failure: the name is noted in the run and the operation goes
    // on.
    if (WarnIfFileMayNotLast(name, file.Storage())) run.fileLostAtRestart = name;
    return GoOn;
  }
  const int error = errno;
  SurroundingsFailureBeeps(run.feedback);
  ConsoleWrite("ERROR: Closing image file.\n");
  // Kept old bytes change the message, so that the user learns where they are even though the new
  // file did not get into place.
  if (file.OldBytesAt().empty()) {
    ReportFileError("write", name, error);
  } else {
    ConsoleErrorPrintf("cannot put the new %s in place (%s); its old bytes are kept in %s",
                       ShownName(name).c_str(), std::strerror(error),
                       ShownName(file.OldBytesAt()).c_str());
  }
  return ExitFileNotClosed;
}

Stop CloseReadFile(const Feedback& feedback, OpenFile& file, const char* name) {
  // Close clears the stream whatever its result, so the destructor does not close it a second
  // time.
  if (file.Close()) return GoOn;
  const int error = errno;
  SurroundingsFailureBeeps(feedback);
  ConsolePrintf("ERROR: Closing file %s.\n", name);
  ReportFileError("close", name, error);
  return ExitFileNotClosed;
}

void ReportFileError(const char* action, const char* name, int error) {
  ConsoleErrorPrintf("cannot %s %s: %s", action, ShownName(name).c_str(), std::strerror(error));
}
