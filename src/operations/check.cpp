#include "operations/check.h"

#include "eeprom/identify.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"
#include "operations/operation_table.h"
#include "operations/shared_messages.h"

Stop IdentifyForOperation(RunState& run, const char* unsupportedMessage,
                          const char* accessFailureMessage, const EepromPart*& part) {
  switch (IdentifyEeprom(run.aperture, run.feedback, part, run.EepromDetectOverride)) {
    case Identified:
      return GoOn;
    case NotSupported:
      EepromFailureBeeps(run.feedback);
      if (unsupportedMessage != nullptr) {
        ConsoleWrite(unsupportedMessage);
      }
      return ExitNoSupportedEeprom;
    case AccessFailed:
      break;
  }
  EepromFailureBeeps(run.feedback);
  ConsoleWrite(accessFailureMessage);
  return ExitEepromFailed;
}

Stop RunCheck(RunState& run) {
  PrintChipInfo(run.adapterInfo.chipIndex);
  run.feedback.PrintProgress("Checking for EEPROM.\n");
  const EepromPart* part = nullptr;
  return IdentifyForOperation(run, nullptr, AccessingEepromFailed, part);
}
