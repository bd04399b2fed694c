// The flash operation handler, and the "YES" confirmation.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunFlash(RunState& run);

// True only when the user typed exactly "YES". fromTerminal: standard input
// is taken (the image came through it), so the reply comes from the terminal.
bool ConfirmWrite(bool fromTerminal = false);
