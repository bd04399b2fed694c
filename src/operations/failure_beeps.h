// The two error-beep patterns of the operation handlers: 2 beeps for a
// failure at the EEPROM, 3 for a failure of the surroundings (no adapter, a
// file that cannot be created or closed).
#pragma once

#include "host/feedback.h"
#include "host/refresh_timing.h"

inline void EepromFailureBeeps(const Feedback& feedback) {
  feedback.ErrorBeeps(2, refresh_timing::FailureToneMs, refresh_timing::FailurePauseMs);
}
inline void SurroundingsFailureBeeps(const Feedback& feedback) {
  feedback.ErrorBeeps(3, refresh_timing::FailureToneMs, refresh_timing::FailurePauseMs);
}
