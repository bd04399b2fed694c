// The -b and -k operation handlers.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunBackup(RunState& run);
Stop RunCompare(RunState& run);
