// -b FILE and -k FILE: the ROM saved to a file, and compared with one.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunBackup(RunState& run);
Stop RunCompare(RunState& run);
