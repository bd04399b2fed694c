// The program's entry: banner, parse, detection once, then the pending
// operations one at a time in a fixed order. The first failure ends the run.
#include "cli/driver.h"

#include <cstdint>
#include <string>

#include "adapter/detection.h"
#include "cli/command_line.h"
#include "host/console_output.h"
#include "host/host.h"
#include "operations/failure_beeps.h"
#include "operations/operation_table.h"
#include "operations/run_state.h"
#include "romimage/image_check.h"
#include "text/shell_quote.h"

namespace {

const Operation* FirstPending(const RunOptions& options) {
  for (const Operation& operation : OperationTable) {
    if ((options.Requests & operation.bit) != 0) {
      return &operation;
    }
  }
  return nullptr;
}

int RunOperationLoop(RunState& run) {
  RunOptions& options = run.options;
  // A run whose output cannot be written stops before its next step: the
  // user could not follow it.
  while (const Operation* operation = FirstPending(options)) {
    if (ConsoleOutputFailed()) return ExitConsoleFailed;
    if (Stop stop = operation->handler(run)) {
      return *stop;
    }
    options.Requests &= ~operation->bit;
  }
  if ((options.Requests & RequestReboot) != 0) {
    // Whatever was printed must reach the screen before the PC restarts.
    ConsoleFlush();
    if (ConsoleOutputFailed()) return ExitConsoleFailed;
    // A backup that lives in memory would go with the restart.
    if (run.fileLostAtRestart != nullptr) {
      ConsoleErrorPrintf(
          "not restarting the PC: %s would be lost with it; copy it to a USB stick or a disk, "
          "then restart.",
          run.fileLostAtRestart);
      return ExitSuccess;
    }
    RebootMachine();
  }
  return ExitSuccess;
}

int RunStartAndOperations(int argc, char** argv, RunState& run) {
  run.feedback.PrintBanner();
  if (Stop stop = ParseCommandLine(argc, argv, run)) {
    return *stop;
  }
  run.feedback.PrintFlickerWarning();
  const bool changesPart = (run.options.Requests & PartChangingBits) != 0;
  if (!DetectAdapter(run.ChipDetectOverride, changesPart, run.aperture, run.adapterInfo,
                     run.options.chosenLocation)) {
    SurroundingsFailureBeeps(run.feedback);
    return ExitNoAdapter;
  }
  return RunOperationLoop(run);
}

}  // namespace

int RunOperations(int argc, char** argv) {
  RunState run;
  run.adviceCommand = CommandForAdvice(argc > 0 ? argv[0] : nullptr);
  std::string again = run.adviceCommand;
  for (int i = 1; i < argc; ++i) again += " " + ShellQuoted(argv[i]);
  NoteRunCommand(again);
  const int exitCode = RunStartAndOperations(argc, argv, run);
  ReportRunAftermath();
  // Output that never arrived is a failure of its own, unless the run had
  // already failed for another reason.
  ConsoleFlush();
  if (!ConsoleOutputFailed()) return exitCode;
  ConsoleErrorPrintf("standard output could not be written (%s)", ConsoleOutputFailure());
  return exitCode == ExitSuccess || exitCode == ExitUsageShown ? ExitConsoleFailed : exitCode;
}
