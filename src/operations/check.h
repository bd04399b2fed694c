// -c: the check for a supported EEPROM, which is the identification alone.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunCheck(RunState& run);
