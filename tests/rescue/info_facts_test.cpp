// What the stick takes from tx_prom-info's JSON: the supported cards with
// their locations and IDs, and one image's facts; any other document is
// refused with a reason rather than read as no card or no problem.
#include "rescue/info_facts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds one card object by plain concatenation without escaping, so an argument must hold no
// quote or backslash. Only the location, the two IDs and the supported flag vary; the other keys
// have the same values in every card.
std::string Card(const char* location, const char* device, const char* subsystem, bool supported) {
  return std::string(R"({"location": ")") + location + R"(", "vendor_id": "10DE", "device_id": ")" +
         device + R"(", "subsystem_vendor_id": "10DE", "subsystem_id": ")" + subsystem +
         R"(", "chip": "GeForce2 MX", "supported": )" + (supported ? "true" : "false") +
         R"(, "bus": "AGP", "driver": null, "draws_console": false, "kernel_word": null})";
}

// The separator goes before each card but the first, so an empty vector gives "cards": [], a valid
// document without cards, as opposed to one without the list.
std::string CardList(const std::vector<std::string>& cards) {
  std::string json = R"({"lockdown": "none", "cards": [)";
  for (std::size_t i = 0; i < cards.size(); ++i) json += (i ? ", " : "") + cards[i];
  return json + "]}";
}

// One string for the whole list lets a single comparison check the number of cards, their order
// and their fields. IDs are printed in upper case, so "002d" in the JSON is expected as 002D.
std::string Shown(const std::vector<SupportedCard>& cards) {
  std::string text;
  // A card such as "01:00.0 0110 0000;" takes 18 characters and the terminator, and snprintf cuts
  // off anything beyond the buffer.
  char line[40];
  for (const SupportedCard& card : cards) {
    std::snprintf(line, sizeof line, "%02x:%02x.%u %04X %04X;", card.location.bus,
                  card.location.device, card.location.function, card.deviceId, card.subsystemId);
    text += line;
  }
  return text;
}

TEST(RescueInfoFacts, SupportedCardsInTheirOrderAndNoOthers) {
  const std::string json =
      CardList({Card("00:02.0", "1111", "0001", false), Card("01:00.0", "0110", "0000", true),
                Card("02:0a.3", "002d", "1234", true)});
  std::vector<SupportedCard> cards;
  std::string problem;
  ASSERT_TRUE(ReadSupportedCards(json, cards, problem)) << problem;
  EXPECT_EQ(Shown(cards), "01:00.0 0110 0000;02:0a.3 002D 1234;");

  // The vector still holds the two cards read above, so an empty one here shows that a read
  // replaces the list and does not append to it.
  ASSERT_TRUE(ReadSupportedCards(CardList({}), cards, problem));
  EXPECT_TRUE(cards.empty());
}

struct Refused {
  const char* name;
  std::string json;
  // A fragment looked for anywhere in the problem text, so the wording around it is free to
  // change.
  const char* reason;
};

TEST(RescueInfoFacts, CardListsThatAreNotTheDocumentAreRefused) {
  const Refused cases[] = {
      {"NoJson", "Found 1 display adapter", "no JSON"},
      {"NoCardList", R"({"lockdown": "none"})", "no list of cards"},
      {"AnImageReport", R"([{"file": "a.rom"}])", "no list of cards"},
      {"SupportedWithoutIds", CardList({Card("01:00.0", "01", "0000", true)}), "without"},
      {"SupportedWithAMalformedLocation", CardList({Card("1:0.0", "0110", "0000", true)}),
       "without"},
  };
  for (const Refused& c : cases) {
    std::vector<SupportedCard> cards;
    std::string problem;
    EXPECT_FALSE(ReadSupportedCards(c.json, cards, problem)) << c.name;
    EXPECT_NE(problem.find(c.reason), std::string::npos) << c.name << ": " << problem;
  }
}

TEST(RescueInfoFacts, AnImagesFactsAndItsFirstProblem) {
  ImageFacts facts;
  std::string problem;
  ASSERT_TRUE(ReadImageFacts(
      R"([{"file": "r.rom", "device_id": "0110", "subsystem_id": "1234", "supported": true,
           "problems": []}])",
      facts, problem));
  EXPECT_TRUE(facts.supported);
  EXPECT_EQ(facts.deviceId, 0x0110);
  EXPECT_EQ(facts.subsystemId, 0x1234);
  EXPECT_EQ(facts.problem, "");

  // The same facts object is read into again: the device ID 0110 and the supported flag of the
  // first image must not survive a report that has null and false there.
  ASSERT_TRUE(ReadImageFacts(
      R"([{"file": "z.zip", "device_id": null, "subsystem_id": null, "supported": false,
           "problems": ["z.zip is empty, so it is no video BIOS image", "second"]}])",
      facts, problem));
  EXPECT_FALSE(facts.supported);
  EXPECT_FALSE(facts.deviceId.has_value());
  EXPECT_EQ(facts.problem, "z.zip is empty, so it is no video BIOS image");

  // Empty text, a report of no images, the card list's document and plain text each have to fail
  // and leave a reason.
  for (const char* wrong : {"", "[]", R"({"cards": []})", "not json"}) {
    EXPECT_FALSE(ReadImageFacts(wrong, facts, problem)) << wrong;
    EXPECT_FALSE(problem.empty());
  }
}

}  // namespace
