/*
 * Opens an operation's image file and reports the outcome, leaving the stream in the caller's
 * OpenFile.
 */
#include "frontend/operation_file.h"

#include <cstdio>
#include <cstring>

#include "frontend/console.h"
#include "frontend/console_output.h"
#include "frontend/failure_beeps.h"

bool OpenOperationFile(OpenFile& file, const char* name, const char* mode) {
  file.stream = std::fopen(name, mode);
  if (file.stream == nullptr) {
    // Only a mode with 'w' in it beeps: "wb" does, "rb" fails with the message alone.
    if (std::strchr(mode, 'w') != nullptr) SurroundingsFailureBeeps();
    ConsolePrintf("Cannot open file: %s.\n", name);
    return false;
  }
  PrintProgress("Opened %s successfully.\n", name);
  PrintProgress("Checking for supported EEPROM...\n");
  return true;
}
