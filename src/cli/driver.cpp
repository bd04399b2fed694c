// The program's entry: banner, parse, detection once, then the pending
// operations one at a time in a fixed order. The first failure ends the run.
#include "cli/driver.h"

#include <array>
#include <cstdint>

#include "adapter/detection.h"
#include "eeprom/identify.h"
#include "operations/backup_compare.h"
#include "cli/command_line.h"
#include "host/feedback.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"
#include "operations/flash_protect.h"
#include "host/host.h"

AdapterInfo TheAdapterInfo;

namespace {

struct Operation {
  std::uint32_t bit;
  Stop (*handler)();
};

// The order in which pending operations run, whatever the command line's
// order. The reboot comes after all of them and is handled by the loop.
constexpr std::array<Operation, 6> OperationTable{{
    {RequestBackup, RunBackup},
    {RequestCompare, RunCompare},
    {RequestCheck, RunCheck},
    {RequestWriteProtect, RunWriteProtect},
    {RequestRemoveProtect, RunRemoveProtect},
    {RequestFlash, RunFlash},
}};

const Operation* FirstPending() {
  for (const Operation& operation : OperationTable) {
    if ((TheRunOptions.Requests & operation.bit) != 0) {
      return &operation;
    }
  }
  return nullptr;
}

int RunOperationLoop() {
  // A run whose output cannot be written stops before its next step: the
  // user could not follow it.
  while (const Operation* operation = FirstPending()) {
    if (ConsoleOutputFailed()) return ExitConsoleFailed;
    if (Stop stop = operation->handler()) {
      return *stop;
    }
    TheRunOptions.Requests &= ~operation->bit;
  }
  if ((TheRunOptions.Requests & RequestReboot) != 0) {
    // Whatever was printed must reach the screen before the PC restarts.
    ConsoleFlush();
    if (ConsoleOutputFailed()) return ExitConsoleFailed;
    RebootMachine();
  }
  return ExitSuccess;
}

int RunStartAndOperations(int argc, char** argv) {
  PrintBanner();
  if (Stop stop = ParseCommandLine(argc, argv)) {
    return *stop;
  }
  PrintFlickerWarning();
  if (!DetectAdapter(ChipDetectOverride, TheAdapterInfo)) {
    SurroundingsFailureBeeps();
    return ExitNoAdapter;
  }
  return RunOperationLoop();
}

}  // namespace

int RunOperations(int argc, char** argv) {
  const int exitCode = RunStartAndOperations(argc, argv);
  // Output that never arrived is a failure of its own, unless the run had
  // already failed for another reason.
  ConsoleFlush();
  if (!ConsoleOutputFailed()) return exitCode;
  ConsoleErrorPrintf("standard output could not be written (%s)", ConsoleOutputFailure());
  return exitCode == ExitSuccess || exitCode == ExitUsageShown ? ExitConsoleFailed : exitCode;
}

Stop IdentifyForOperation(const char* unsupportedMessage,
                          const char* accessFailureMessage,
                          const EepromPart*& part) {
  switch (IdentifyEeprom(part, EepromDetectOverride)) {
    case Identified:
      return GoOn;
    case NotSupported:
      EepromFailureBeeps();
      if (unsupportedMessage != nullptr) {
        ConsoleWrite(unsupportedMessage);
      }
      return ExitNoSupportedEeprom;
    case AccessFailed:
      break;
  }
  EepromFailureBeeps();
  ConsoleWrite(accessFailureMessage);
  return ExitEepromFailed;
}

Stop RunCheck() {
  PrintChipInfo(TheAdapterInfo.chipIndex);
  PrintProgress("Checking for EEPROM.\n");
  const EepromPart* part = nullptr;
  return IdentifyForOperation(nullptr, "Error: accessing EEPROM.\n", part);
}

void ResetDriverState() { TheAdapterInfo = AdapterInfo{}; }
