// The identification that every EEPROM operation begins with (-c is
// nothing more).
#pragma once

#include "eeprom/eeprom_part.h"
#include "operations/operation_result.h"
#include "operations/run_state.h"

// unsupportedMessage may be nullptr (no message). On GoOn, part is the
// identified row.
Stop IdentifyForOperation(RunState& run, const char* unsupportedMessage,
                          const char* accessFailureMessage, const EepromPart*& part);
