// Console feedback: progress messages under the silence level, the 4000 Hz
// beeps, the progress dots and the light running across the keyboard's lock
// LEDs, and the two fixed texts printed at start. One run's settings and
// counters; the command line sets the settings.
#pragma once

#include <cstdint>

enum LedStep : int { LedSave = 0, LedAdvance = 1, LedRestore = 2 };

struct Feedback {
  // Settings.
  std::uint8_t SilenceLevel = 0;  // 0 to 5, as -s gives it
  bool LedsEnabled = true;        // false with -l

  // Counters of the run.
  std::int16_t LedPhase = 0;
  std::uint8_t SavedKeyboardFlags = 0;
  std::int32_t progressCounter = 0;  // paces the progress dots of programming

  // Prints the formatted message unless SilenceLevel is 1, 2 or 3. The text
  // is printed as it is, so a '%' in a file name stays a '%'.
  void PrintProgress(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // count beeps of toneMs, each followed by a pause of pauseMs, unless
  // SilenceLevel is 1 or 5.
  void ErrorBeeps(std::uint16_t count, std::uint32_t toneMs, std::uint32_t pauseMs) const;
  // One beep unless SilenceLevel is 1 or 5.
  void CompletionBeep(std::uint32_t toneMs) const;
  // One beep only at SilenceLevel 0 or 3.
  void ProgressBeep(std::uint32_t toneMs) const;

  // Saves, advances or restores the lock LEDs while LedsEnabled.
  void LedProgress(int step);

  // A dot and an LED step every interval units.
  void ProgressTick(std::int32_t interval);

  void PrintBanner() const;
  void PrintFlickerWarning() const;
};
