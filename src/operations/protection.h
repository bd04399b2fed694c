// The -w and -r operation handlers: software data protection on and off.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunWriteProtect(RunState& run);
Stop RunRemoveProtect(RunState& run);
