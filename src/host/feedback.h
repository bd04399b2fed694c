// Console feedback: progress messages under the silence level, the 4000 Hz
// beeps, the light running across the keyboard's lock LEDs, and the two fixed
// texts printed at start.
#pragma once

#include <cstdint>

// Prints the formatted message unless SilenceLevel is 1, 2 or 3. The text is
// printed as it is, so a '%' in a file name stays a '%'.
void PrintProgress(const char* format, ...) __attribute__((format(printf, 1, 2)));

// count beeps of toneMs, each followed by a pause of pauseMs, unless
// SilenceLevel is 1 or 5.
void ErrorBeeps(std::uint16_t count, std::uint32_t toneMs, std::uint32_t pauseMs);
// One beep unless SilenceLevel is 1 or 5.
void CompletionBeep(std::uint32_t toneMs);
// One beep only at SilenceLevel 0 or 3.
void ProgressBeep(std::uint32_t toneMs);

enum LedStep : int { LedSave = 0, LedAdvance = 1, LedRestore = 2 };
// Saves, advances or restores the lock LEDs while LedsEnabled.
void LedProgress(int step);

void PrintBanner();
void PrintFlickerWarning();

// The indicator's state, for the process reset and for tests.
extern std::int16_t LedPhase;
extern std::uint8_t SavedKeyboardFlags;
void ResetConsoleState();
