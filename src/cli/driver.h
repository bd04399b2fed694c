// The program's entry: banner, parse, detection, then the requested
// operations one at a time in a fixed order; owns the exit codes.
#pragma once

#include "adapter/detection.h"
#include "eeprom/eeprom_part.h"
#include "operations/operation_result.h"

// The adapter detection chose, for the whole run.
extern AdapterInfo TheAdapterInfo;

int RunOperations(int argc, char** argv);

// The identification step every EEPROM operation begins with. unsupported
// may be nullptr (no message). On GoOn, part is the identified row.
Stop IdentifyForOperation(const char* unsupportedMessage,
                          const char* accessFailureMessage,
                          const EepromPart*& part);

Stop RunCheck();

void ResetDriverState();
