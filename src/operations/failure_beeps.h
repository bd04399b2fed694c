// The two error-beep patterns of the operation handlers: 2 beeps for a
// failure at the EEPROM, 3 for a failure of the surroundings (no adapter, a
// file that cannot be created or closed).
#pragma once

#include "host/beep_lengths.h"
#include "host/feedback.h"

inline void EepromFailureBeeps(const Feedback& feedback) {
  feedback.ErrorBeeps(2, beep_lengths::FailureToneMs, beep_lengths::FailurePauseMs);
}
inline void SurroundingsFailureBeeps(const Feedback& feedback) {
  feedback.ErrorBeeps(3, beep_lengths::FailureToneMs, beep_lengths::FailurePauseMs);
}
