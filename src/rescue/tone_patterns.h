// The rescue stick's tones: what an owner whose card shows nothing hears.
// Each outcome is told from the others by pitch or length, so that even a
// recording that keeps no silences tells them apart.
#pragma once

#include <cstdint>
#include <vector>

// One step of a pattern: a tone of `hz` for `ms`, or a pause when hz is 0.
struct Tone {
  std::uint16_t hz = 0;
  std::uint16_t ms = 0;
};

inline constexpr Tone CountdownTick{1000, 100};

enum class Outcome {
  Cancelled,  // a key in the countdown: nothing was run
  Success,    // tx_prom ended with 0
  Untouched,  // refused with the part untouched (2, 3, 4, 5, 9, or the stick's own refusal)
  Changed,    // any other status: the part may have changed
};

// The outcome of tx_prom's exit status.
Outcome OutcomeOfStatus(int status);

// One round of the outcome's tones, the pause after it included; `status`
// is sounded after the Untouched and Changed patterns (the stick's own
// refusal sounds as 0). Cancelled is played once, the others round after
// round until a key.
std::vector<Tone> OutcomeRound(Outcome outcome, int status);

// The status as its decimal digits: each digit that many 200 ms beeps, 0
// one 600 ms beep, successive digits alternating 880 Hz and 660 Hz.
std::vector<Tone> StatusDigits(int status);
