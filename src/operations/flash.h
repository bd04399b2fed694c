// The flash: -f FILE, or a bare file name, which asks for "YES" first.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunFlash(RunState& run);
