// The rescue stick's tones: what an owner whose card shows nothing hears.
// Each outcome is told from the others by pitch or length alone, so that
// even a recording that keeps no silences (which merges beeps of one pitch
// in a row into one) tells them apart.
#pragma once

#include <cstdint>
#include <string>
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
  NotSaved,   // tx_prom ended with 0, but what it left could not be written back
  Untouched,  // refused with the part untouched (2, 3, 4, 5, 9, or the stick's own refusal)
  Changed,    // any other status: the part may have changed
};

// The stick's own refusals, numbered apart from every status of tx_prom
// (0 to 10, 128 and above, 255); each leaves the card untouched.
enum StickStatus : int {
  StickNoRom = 20,
  StickRomUnreadable = 21,
  StickTwoRoms = 22,
  StickMediumNotWritable = 23,
  StickSettingsNotUnderstood = 24,
  StickTwoMedia = 25,
  StickNoCardAtAdapter = 26,
  StickNoRomMedium = 27,
  StickTooLittleRam = 28,
  StickNoMedium = 29,
};
inline constexpr int FirstStickStatus = StickNoRom;
inline constexpr int LastStickStatus = StickNoMedium;

// The outcome of a status: tx_prom's exit status or the stick's own.
Outcome OutcomeOfStatus(int status);

// What tx_prom's exit status says, in a few words for the screen's last
// line ("no supported card was found").
std::string StatusMeaning(int status);

// One round of the outcome's tones, the pause after it included; `status`
// is sounded after the Untouched and Changed patterns. Cancelled is played
// once, the others round after round until a key.
std::vector<Tone> OutcomeRound(Outcome outcome, int status);

// After a rehearsal's round, when it could not judge whether the image fits
// the PC's card: three short high beeps.
std::vector<Tone> UnjudgedTones();

// One round after a run that ended with `status`. notSaved: what the run
// left (the part's old contents, the log) could not be written back, so a
// success sounds as NotSaved and any other outcome has NotSaved's three low
// beeps after it; unjudged: UnjudgedTones() follow.
std::vector<Tone> ResultRound(int status, bool notSaved, bool unjudged);

// The status as its decimal digits: each digit that many 200 ms beeps, 0
// one 2400 ms beep (longer than nine), successive digits alternating 880 Hz
// and 660 Hz.
std::vector<Tone> StatusDigits(int status);
