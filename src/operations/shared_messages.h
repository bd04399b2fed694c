// The sentences that more than one operation prints, byte for byte: one
// spelling each. Two that differ by as much as a full stop are two entries:
// the backup's, the compare's, the check's and the write protection's
// "Error: accessing EEPROM." and the protection removal's and the flash's,
// without it.
#pragma once

inline constexpr const char* AccessingEepromFailed = "Error: accessing EEPROM.\n";
inline constexpr const char* AccessingEepromFailedNoStop = "Error: accessing EEPROM\n";
inline constexpr const char* ComparingWithFileFailed = "ERROR: Comparing EEPROM with file.\n";
inline constexpr const char* ReadingToFileFailed = "ERROR: Reading EEPROM to file.\n";
inline constexpr const char* FileWriteFailed = "Error: file write error.\n";
