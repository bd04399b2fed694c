// Console feedback under the silence level: progress messages, beeps and the
// light that runs across the keyboard's lock LEDs, and the progress dots.
#include "host/feedback.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <vector>

#include "host/console_output.h"
#include "host/host.h"
#include "host/version.h"

namespace {

constexpr std::uint32_t BeepHertz = 4000;
constexpr std::size_t ProgressBufferSize = 84;  // 83 characters and the terminator
constexpr std::int16_t LedCycleLength = 4;

// What each silence level lets through, indexed by SilenceLevel.
struct SilenceRule {
  bool progressMessages;
  bool errorBeeps;  // also the completion beep
  bool progressBeeps;
};
constexpr auto SilenceTable = std::to_array<SilenceRule>({
    {true, true, true},     // 0: nothing silenced
    {false, false, false},  // 1: no progress messages, no beeps
    {false, true, false},   // 2: no progress messages, no progress beeps
    {false, true, true},    // 3: no progress messages
    {true, true, false},    // 4: no progress beeps
    {true, false, false},   // 5: no beeps
});

// A level outside the table cannot come from the command line; treat it as
// fully silent rather than reading past the table.
SilenceRule RuleFor(std::uint8_t level) {
  if (level >= SilenceTable.size()) {
    return {false, false, false};
  }
  return SilenceTable[level];
}

// The lock bit each LED phase lights: Num, Caps, Scroll, Caps.
constexpr std::array<std::uint8_t, LedCycleLength> LedPhaseBits{0x20, 0x40, 0x10, 0x40};
constexpr std::uint8_t LockBitsMask = 0x8F;  // keeps Insert and the held keys

void Beep(std::uint32_t toneMs) {
  SpeakerOn(BeepHertz);
  DelayMs(toneMs);
  SpeakerOff();
}

}  // namespace

void Feedback::PrintProgress(const char* format, ...) const {
  if (!RuleFor(SilenceLevel).progressMessages) {
    return;
  }
  std::array<char, ProgressBufferSize> buffer{};
  std::va_list values;
  va_start(values, format);
  std::va_list again;
  va_copy(again, values);
  int length = std::vsnprintf(buffer.data(), buffer.size(), format, values);
  va_end(values);
  if (length < 0) {
    va_end(again);
    return;
  }
  // A long message (a long file name) is printed whole: format it again into
  // a buffer of the size it needs.
  if (static_cast<std::size_t>(length) >= buffer.size()) {
    std::vector<char> large(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, again);
    va_end(again);
    ConsoleWrite(std::string_view(large.data(), static_cast<std::size_t>(length)));
    return;
  }
  va_end(again);
  // Written as text, never as a format: a '%' in a file name stays a '%'.
  ConsoleWrite(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

void Feedback::ErrorBeeps(std::uint16_t count, std::uint32_t toneMs, std::uint32_t pauseMs) const {
  if (!RuleFor(SilenceLevel).errorBeeps) {
    return;
  }
  // The pause follows every beep, the last one too.
  while (count != 0) {
    Beep(toneMs);
    DelayMs(pauseMs);
    --count;
  }
}

void Feedback::CompletionBeep(std::uint32_t toneMs) const {
  if (RuleFor(SilenceLevel).errorBeeps) {
    Beep(toneMs);
  }
}

void Feedback::ProgressBeep(std::uint32_t toneMs) const {
  if (RuleFor(SilenceLevel).progressBeeps) {
    Beep(toneMs);
  }
}

void Feedback::LedProgress(int step) {
  if (!LedsEnabled) {
    return;
  }
  switch (step) {
    case LedSave:
      KeyAvailable();
      SavedKeyboardFlags = ReadKeyboardFlags();
      return;
    case LedAdvance: {
      std::uint8_t flags = ReadKeyboardFlags() & LockBitsMask;
      flags |= LedPhaseBits[static_cast<std::size_t>(LedPhase)];
      WriteKeyboardFlags(flags);
      break;
    }
    case LedRestore:
      WriteKeyboardFlags(SavedKeyboardFlags);
      break;
    default:
      return;
  }
  // Asking the keyboard service for a key makes the BIOS send the new lock
  // states to the keyboard, so the LEDs follow the byte.
  KeyAvailable();
  LedPhase = static_cast<std::int16_t>((LedPhase + 1) % LedCycleLength);
}

void Feedback::PrintBanner() const { PrintProgress("\n%s\n", UtilityTitle); }

void Feedback::PrintFlickerWarning() const {
  PrintProgress("The attached monitor may flicker\n");
  PrintProgress("as the PROM pins are enabled and disabled!\n");
  PrintProgress("\n");
}

void Feedback::ProgressTick(std::int32_t interval) {
  progressCounter %= interval;
  if (progressCounter == 0) {
    PrintProgress(".");
    ConsoleFlush();
    LedProgress(LedAdvance);
  }
  ++progressCounter;
}
