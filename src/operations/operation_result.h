// How an operation handler (and the command-line parse) tells the driver
// what comes next: no value means done / go on, a value stops the run with
// that exit code.
#pragma once

#include <optional>

using Stop = std::optional<int>;
inline constexpr Stop GoOn = std::nullopt;

// The process exit codes.
enum ExitCode : int {
  ExitSuccess = 0,
  ExitProgrammingFailed = 1,
  ExitCommandLine = 2,
  ExitFileNotOpened = 3,
  ExitNoAdapter = 4,
  ExitNoSupportedEeprom = 5,
  ExitEepromFailed = 6,
  ExitFileNotClosed = 7,
  ExitMiscompare = 8,
  ExitWrongAdapter = 9,    // the image is for another chip or board, or cannot be loaded
  ExitImageRefused = 9,    // the same status: an image the flash refuses before it erases
  ExitConsoleFailed = 10,  // standard output could not be written
  ExitUsageShown = -1,
};
