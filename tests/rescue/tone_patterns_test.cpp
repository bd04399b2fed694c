// The tones an owner hears: each outcome by its pitches and lengths, the
// status by its digits.
#include "rescue/tone_patterns.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The sounding steps only, as "HZxMS" joined by blanks; pauses as "-MS".
std::string Shown(const std::vector<Tone>& tones) {
  std::string text;
  for (const Tone& tone : tones) {
    if (!text.empty()) text += ' ';
    // A frequency of 0 marks a pause: 0 Hz for 200 ms shows as -200, 880 Hz for 200 ms as 880x200.
    text += tone.hz == 0 ? "-" + std::to_string(tone.ms)
                         : std::to_string(tone.hz) + "x" + std::to_string(tone.ms);
  }
  return text;
}

TEST(RescueTones, OutcomeOfEachStatus) {
  EXPECT_EQ(OutcomeOfStatus(0), Outcome::Success);
  for (const int untouched : {2, 3, 4, 5, 9}) {
    EXPECT_EQ(OutcomeOfStatus(untouched), Outcome::Untouched) << untouched;
  }
  for (const int changed : {1, 6, 7, 8, 10, 125, 135, 255}) {
    EXPECT_EQ(OutcomeOfStatus(changed), Outcome::Changed) << changed;
  }
}

struct Digits {
  int status;
  const char* tones;
};

// The pitch alternates by digit, starting at 880, with pauses of 200 ms inside a digit and 600 ms
// between digits. So 135 is one tone at 880, three at 660 and five at 880. A digit 0 is one long
// tone of 600 ms, which tells it from a 1.
const Digits DigitCases[] = {
    {0, "880x600"},
    {1, "880x200"},
    {4, "880x200 -200 880x200 -200 880x200 -200 880x200"},
    {10, "880x200 -600 660x600"},
    {135,
     "880x200 -600 660x200 -200 660x200 -200 660x200 -600 880x200 -200 880x200 -200 "
     "880x200 -200 880x200 -200 880x200"},
};

TEST(RescueTones, StatusAsItsDigitsAlternatingPitch) {
  for (const Digits& c : DigitCases) EXPECT_EQ(Shown(StatusDigits(c.status)), c.tones) << c.status;
}

// Cancelled ends on a tone, the other rounds on a pause. Untouched and Changed sound the status
// digits after their own tones.
TEST(RescueTones, EachOutcomeRound) {
  EXPECT_EQ(Shown(OutcomeRound(Outcome::Cancelled, 0)), "300x200 -200 300x200");
  EXPECT_EQ(Shown(OutcomeRound(Outcome::Success, 0)), "523x200 659x200 784x200 -3400");
  EXPECT_EQ(Shown(OutcomeRound(Outcome::Untouched, 9)),
            "440x600 -200 440x600 -600 " + Shown(StatusDigits(9)) + " -2000");
  EXPECT_EQ(Shown(OutcomeRound(Outcome::Changed, 1)),
            "220x600 -200 220x600 -200 220x600 -600 880x200 -2000");
}

TEST(RescueTones, SuccessRepeatsEveryFourSeconds) {
  // Three tones of 200 ms and the closing pause of 3400 ms make 4000.
  unsigned total = 0;
  for (const Tone& tone : OutcomeRound(Outcome::Success, 0)) total += tone.ms;
  EXPECT_EQ(total, 4000u);
}

}  // namespace
