#include "rescue/tone_patterns.h"

#include <iterator>
#include <string>

namespace {

constexpr std::uint16_t BeepGapMs = 200;    // between the beeps of one group
constexpr std::uint16_t GroupGapMs = 600;   // between groups and digits
constexpr std::uint16_t RoundGapMs = 2000;  // before a round is repeated
constexpr std::uint16_t SuccessRoundMs = 4000;
constexpr std::uint16_t ShortBeepMs = 200;
constexpr std::uint16_t LongBeepMs = 600;
constexpr std::uint16_t ZeroBeepMs = 2400;  // merged, nine short beeps make 1800
constexpr std::uint16_t DigitHz[] = {880, 660};

constexpr Tone CancelledTones[] = {{300, 200}, {0, BeepGapMs}, {300, 200}};
constexpr Tone SuccessChord[] = {{523, 200}, {659, 200}, {784, 200}};
constexpr Tone NotSavedTone{330, LongBeepMs};
constexpr Tone UnjudgedTone{1320, ShortBeepMs};

void Append(std::vector<Tone>& tones, const std::vector<Tone>& more) {
  tones.insert(tones.end(), more.begin(), more.end());
}

// Gaps go between the tones and not after the last, so the caller chooses the pause that follows.
// A count of 3 gives five steps: tone, gap, tone, gap, tone.
void Repeat(std::vector<Tone>& tones, Tone tone, int count) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) tones.push_back({0, BeepGapMs});
    tones.push_back(tone);
  }
}

std::vector<Tone> NotSavedTones() {
  std::vector<Tone> tones{{0, GroupGapMs}};
  Repeat(tones, NotSavedTone, 3);
  tones.push_back({0, RoundGapMs});
  return tones;
}

}  // namespace

std::string StatusMeaning(int status) {
  static constexpr const char* Meanings[] = {
      "the flash went through",
      "programming the EEPROM failed",
      "tx_prom refused its command line",
      "the image could not be opened",
      "no supported card was found, or several and adapter= named none",
      "the card's EEPROM part is not one tx_prom supports",
      "the EEPROM could not be reached, or an operation on it failed",
      "an image file could not be closed",
      "the EEPROM differs from the image",
      "the image does not belong to this card (see --accept-board in tx_prom(1))",
      "tx_prom's output could not be written",
  };
  if (status >= 0 && status < static_cast<int>(std::size(Meanings))) return Meanings[status];
  if (status == 255) return "tx_prom showed its usage";
  if (status > 128 && status < 255)
    return "tx_prom was ended by signal " + std::to_string(status - 128);
  return "tx_prom ended with status " + std::to_string(status);
}

Outcome OutcomeOfStatus(int status) {
  if (status >= FirstStickStatus && status <= LastStickStatus) return Outcome::Untouched;
  switch (status) {
    case 0:
      return Outcome::Success;
    case 2:
    case 3:
    case 4:
    case 5:
    case 9:
      return Outcome::Untouched;
    default:
      return Outcome::Changed;
  }
}

std::vector<Tone> StatusDigits(int status) {
  std::vector<Tone> tones;
  const std::string digits = std::to_string(status < 0 ? -status : status);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0) tones.push_back({0, GroupGapMs});
    const std::uint16_t hz = DigitHz[i % 2];
    const int digit = digits[i] - '0';
    if (digit == 0) {
      tones.push_back({hz, ZeroBeepMs});
    } else {
      Repeat(tones, {hz, ShortBeepMs}, digit);
    }
  }
  return tones;
}

std::vector<Tone> UnjudgedTones() {
  std::vector<Tone> tones{{0, GroupGapMs}};
  Repeat(tones, UnjudgedTone, 3);
  tones.push_back({0, RoundGapMs});
  return tones;
}

std::vector<Tone> OutcomeRound(Outcome outcome, int status) {
  std::vector<Tone> tones;
  switch (outcome) {
    case Outcome::Cancelled:
      tones.assign(std::begin(CancelledTones), std::end(CancelledTones));
      return tones;
    case Outcome::Success:
      tones.assign(std::begin(SuccessChord), std::end(SuccessChord));
      tones.push_back({0, SuccessRoundMs - 3 * 200});
      return tones;
    case Outcome::NotSaved:
      tones.assign(std::begin(SuccessChord), std::end(SuccessChord));
      Append(tones, NotSavedTones());
      return tones;
    case Outcome::Untouched:
      Repeat(tones, {440, LongBeepMs}, 2);
      break;
    case Outcome::Changed:
      Repeat(tones, {220, LongBeepMs}, 3);
      break;
  }
  tones.push_back({0, GroupGapMs});
  const std::vector<Tone> digits = StatusDigits(status);
  tones.insert(tones.end(), digits.begin(), digits.end());
  tones.push_back({0, RoundGapMs});
  return tones;
}

std::vector<Tone> ResultRound(int status, bool notSaved, bool unjudged) {
  const Outcome outcome = OutcomeOfStatus(status);
  std::vector<Tone> tones;
  if (notSaved && outcome == Outcome::Success) {
    tones = OutcomeRound(Outcome::NotSaved, status);
  } else {
    tones = OutcomeRound(outcome, status);
    if (notSaved) Append(tones, NotSavedTones());
  }
  if (unjudged) Append(tones, UnjudgedTones());
  return tones;
}
