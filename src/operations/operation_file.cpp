#include "operations/operation_file.h"

#include <cstdio>

#include "host/console_output.h"
#include "operations/failure_beeps.h"

namespace {

bool ReportOpened(const Feedback& feedback, bool opened, const char* name) {
  if (!opened) {
    ConsolePrintf("Cannot open file: %s.\n", name);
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

bool OpenBackupFile(const Feedback& feedback, ReplacingFile& file, const char* name) {
  const bool opened = file.Open(name);
  if (!opened) SurroundingsFailureBeeps(feedback);
  return ReportOpened(feedback, opened, name);
}
