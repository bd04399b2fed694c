// The tones an owner hears: each outcome by its pitches and lengths, the
// status by its digits.
#include "rescue/tone_patterns.h"

#include <gtest/gtest.h>

#include <algorithm>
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
  for (const int untouched : {2, 3, 4, 5, 9, 20, 24, 29}) {
    EXPECT_EQ(OutcomeOfStatus(untouched), Outcome::Untouched) << untouched;
  }
  for (const int changed : {1, 6, 7, 8, 10, 19, 30, 125, 135, 255}) {
    EXPECT_EQ(OutcomeOfStatus(changed), Outcome::Changed) << changed;
  }
}

TEST(RescueTones, WhatEachStatusSaysOnTheLastLine) {
  const std::pair<int, const char*> cases[] = {
      {0, "the flash went through"},
      {4, "no supported card was found, or several and adapter= named none"},
      {9, "the image does not belong to this card (see --accept-board in tx_prom(1))"},
      {10, "tx_prom's output could not be written"},
      {11, "tx_prom ended with status 11"},
      {137, "tx_prom was ended by signal 9"},
      {255, "tx_prom showed its usage"},
  };
  for (const auto& [status, meaning] : cases) EXPECT_EQ(StatusMeaning(status), meaning) << status;
}

struct Digits {
  int status;
  const char* tones;
};

const Digits DigitCases[] = {
    {0, "880x2400"},
    {1, "880x200"},
    {4, "880x200 -200 880x200 -200 880x200 -200 880x200"},
    {10, "880x200 -600 660x2400"},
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

TEST(RescueTones, NotSavedAndUnjudged) {
  const std::string lowBeeps = "-600 330x600 -200 330x600 -200 330x600 -2000";
  const std::string highBeeps = "-600 1320x200 -200 1320x200 -200 1320x200 -2000";
  EXPECT_EQ(Shown(ResultRound(0, true, false)), "523x200 659x200 784x200 " + lowBeeps);
  EXPECT_EQ(Shown(ResultRound(0, true, false)), Shown(OutcomeRound(Outcome::NotSaved, 0)));
  EXPECT_EQ(Shown(ResultRound(1, true, false)),
            Shown(OutcomeRound(Outcome::Changed, 1)) + " " + lowBeeps);
  EXPECT_EQ(Shown(ResultRound(9, false, true)),
            Shown(OutcomeRound(Outcome::Untouched, 9)) + " " + highBeeps);
  EXPECT_EQ(Shown(ResultRound(0, false, false)), Shown(OutcomeRound(Outcome::Success, 0)));
}

// What a recording keeps: the runs of one pitch, their silences dropped,
// beeps of one pitch in a row merged into one run.
struct Run {
  unsigned hz;
  unsigned ms;
};

std::vector<Run> Heard(const std::vector<Tone>& tones) {
  std::vector<Run> runs;
  for (const Tone& tone : tones) {
    if (tone.hz == 0) continue;
    if (!runs.empty() && runs.back().hz == tone.hz) {
      runs.back().ms += tone.ms;
    } else {
      runs.push_back({tone.hz, tone.ms});
    }
  }
  return runs;
}

// Told apart by pitch (more than 4 %) or by length (150 ms, less than one
// short beep) in some run, or by the number of runs.
bool ToldApart(const std::vector<Run>& a, const std::vector<Run>& b) {
  if (a.size() != b.size()) return true;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned low = std::min(a[i].hz, b[i].hz);
    const unsigned high = std::max(a[i].hz, b[i].hz);
    if (high * 100 > low * 104) return true;
    if (std::max(a[i].ms, b[i].ms) - std::min(a[i].ms, b[i].ms) >= 150) return true;
  }
  return false;
}

// Every pattern the stick sounds, old and new, is told from every other by
// pitch or length alone: each status with and without the "not saved" and
// "could not judge" tones, the cancel and the countdown's tick.
TEST(RescueTones, EveryPatternIsToldFromEveryOtherWithoutItsSilences) {
  std::vector<std::pair<std::string, std::vector<Tone>>> patterns{
      {"cancelled", OutcomeRound(Outcome::Cancelled, 0)}, {"countdown", {CountdownTick}}};
  for (int status = 0; status <= 255; ++status) {
    for (const bool notSaved : {false, true}) {
      for (const bool unjudged : {false, true}) {
        patterns.emplace_back("status " + std::to_string(status) + (notSaved ? ", not saved" : "") +
                                  (unjudged ? ", unjudged" : ""),
                              ResultRound(status, notSaved, unjudged));
      }
    }
  }
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    for (std::size_t j = i + 1; j < patterns.size(); ++j) {
      EXPECT_TRUE(ToldApart(Heard(patterns[i].second), Heard(patterns[j].second)))
          << patterns[i].first << " and " << patterns[j].first << " sound alike";
    }
  }
}

TEST(RescueTones, SuccessRepeatsEveryFourSeconds) {
  // Three tones of 200 ms and the closing pause of 3400 ms make 4000.
  unsigned total = 0;
  for (const Tone& tone : OutcomeRound(Outcome::Success, 0)) total += tone.ms;
  EXPECT_EQ(total, 4000u);
}

}  // namespace
