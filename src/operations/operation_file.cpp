#include "operations/operation_file.h"

#include <cstdio>

#include "host/feedback.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"

namespace {

bool ReportOpened(bool opened, const char* name) {
  if (!opened) {
    ConsolePrintf("Cannot open file: %s.\n", name);
    return false;
  }
  PrintProgress("Opened %s successfully.\n", name);
  PrintProgress("Checking for supported EEPROM...\n");
  return true;
}

}  // namespace

bool OpenOperationFile(OpenFile& file, const char* name) {
  file.stream = std::fopen(name, "rb");
  return ReportOpened(file.stream != nullptr, name);
}

bool OpenBackupFile(ReplacingFile& file, const char* name) {
  const bool opened = file.Open(name);
  if (!opened) SurroundingsFailureBeeps();
  return ReportOpened(opened, name);
}
