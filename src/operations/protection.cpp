// The -w and -r handlers: software data protection on and off.
#include "operations/protection.h"

#include "adapter/detection.h"
#include "eeprom/erase_protect.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"
#include "operations/part_identification.h"
#include "operations/shared_messages.h"

namespace {

// What sets the two operations apart: their words, whether the first line is
// progress (the removal says it under every silence level), and the call.
struct ProtectionStep {
  const char* startLine;
  bool startIsProgress;
  const char* unsupportedMessage;
  const char* accessFailureMessage;
  bool (*change)(Aperture& aperture, const EepromPart& part);
  const char* failureLine;
};

// -w and -r, side by side.
constexpr ProtectionStep WriteProtect{
    .startLine = "Write Protecting EEPROM.\n",
    .startIsProgress = true,
    .unsupportedMessage = "Error: Cannot write protect unsupported EEPROM",
    .accessFailureMessage = AccessingEepromFailed,
    .change = WriteProtectRom,
    .failureLine = "Error: Protecting EEPROM\n"};
constexpr ProtectionStep RemoveProtect{
    .startLine = "Removing EEPROM Write Protect.\n",
    .startIsProgress = false,
    .unsupportedMessage = "Error: Cannot unwrite protect unsupported EEPROM",
    .accessFailureMessage = AccessingEepromFailedNoStop,
    .change = RemoveWriteProtect,
    .failureLine = "Error: Unprotecting EEPROM\n"};

Stop RunProtectionStep(RunState& run, const ProtectionStep& step) {
  PrintChipInfo(run.adapterInfo.chipIndex);
  if (step.startIsProgress)
    run.feedback.PrintProgress("%s", step.startLine);
  else
    ConsoleWrite(step.startLine);
  const EepromPart* part = nullptr;
  if (Stop stop =
          IdentifyForOperation(run, step.unsupportedMessage, step.accessFailureMessage, part)) {
    return stop;
  }
  if (!step.change(run.aperture, *part)) {
    EepromFailureBeeps(run.feedback);
    ConsoleWrite(step.failureLine);
    return ExitEepromFailed;
  }
  return GoOn;
}

}  // namespace

Stop RunWriteProtect(RunState& run) { return RunProtectionStep(run, WriteProtect); }

Stop RunRemoveProtect(RunState& run) { return RunProtectionStep(run, RemoveProtect); }
