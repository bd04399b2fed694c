// --dump=FILE: every cell of the part, whatever it holds, before any
// other operation.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunDump(RunState& run);
