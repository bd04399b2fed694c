// --dump=FILE: every cell of the identified part, whatever it holds, written
// whole or not at all, before any other operation. A card whose EEPROM is
// blank or damaged can be saved so, where -b needs a valid image.
#pragma once

#include "operations/operation_result.h"
#include "operations/run_state.h"

Stop RunDump(RunState& run);
