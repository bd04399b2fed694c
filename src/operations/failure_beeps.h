// The two error-beep patterns of the operation handlers: 2 beeps for a
// failure at the EEPROM, 3 for a failure of the surroundings (no adapter, a
// file that cannot be created or closed). 10 ms tones, 300 ms pauses.
#pragma once

#include "host/feedback.h"

inline void EepromFailureBeeps() { ErrorBeeps(2, 10, 300); }
inline void SurroundingsFailureBeeps() { ErrorBeeps(3, 10, 300); }
