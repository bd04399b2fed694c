/*
 * Turns the result of the EEPROM identification into the handler's next step: go on with the part,
 * or beep and stop with an exit code.
 */
#include "operations/part_identification.h"

#include "eeprom/identify.h"
#include "host/console_output.h"
#include "operations/failure_beeps.h"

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
  // Unlike unsupportedMessage, this text is passed on without a null test, so callers must supply
  // one.
  ConsoleWrite(accessFailureMessage);
  return ExitEepromFailed;
}
