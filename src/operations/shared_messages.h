// The sentences that more than one operation prints, byte for byte: one
// spelling each. A sentence that differs by as much as a full stop (the
// protection removal's and the flash's "Error: accessing EEPROM") stays with
// its operation.
#pragma once

inline constexpr const char* AccessingEepromFailed = "Error: accessing EEPROM.\n";
inline constexpr const char* ComparingWithFileFailed = "ERROR: Comparing EEPROM with file.\n";
inline constexpr const char* ReadingToFileFailed = "ERROR: Reading EEPROM to file.\n";
inline constexpr const char* FileWriteFailed = "Error: file write error.\n";
