// -w and -r: the part's software write protection, set and removed.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunWriteProtect(RunState& run);
Stop RunRemoveProtect(RunState& run);
