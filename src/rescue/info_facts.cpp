#include "rescue/info_facts.h"

#include <nlohmann/json.hpp>

#include "text/hex_digit.h"

namespace {

using Json = nlohmann::json;

// Four hex digits, as tx_prom-info writes every ID.
std::optional<std::uint16_t> HexId(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  if (text.size() != 4) return std::nullopt;
  unsigned id = 0;
  for (const char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    id = id << 4 | static_cast<unsigned>(digit);
  }
  return static_cast<std::uint16_t>(id);
}

// The member `key` of an object, or null.
Json Field(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? Json() : *found;
}

bool IsTrue(const Json& value) { return value.is_boolean() && value.get<bool>(); }

bool Parsed(std::string_view text, Json& json, std::string& problem) {
  json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    problem = "tx_prom-info's output is no JSON";
    return false;
  }
  return true;
}

}  // namespace

bool ReadSupportedCards(std::string_view text, std::vector<SupportedCard>& cards,
                        std::string& problem) {
  Json json;
  if (!Parsed(text, json, problem)) return false;
  if (!json.is_object() || !json.contains("cards") || !json["cards"].is_array()) {
    problem = "tx_prom-info's output has no list of cards";
    return false;
  }
  cards.clear();
  for (const Json& entry : json["cards"]) {
    if (!entry.is_object() || !IsTrue(Field(entry, "supported"))) continue;
    SupportedCard card;
    const auto device = HexId(Field(entry, "device_id"));
    const auto subsystem = HexId(Field(entry, "subsystem_id"));
    const Json location = Field(entry, "location");
    if (!device || !subsystem || !location.is_string() ||
        !ParseCardLocation(location.get_ref<const std::string&>(), card.location)) {
      problem = "tx_prom-info's output has a supported card without its location or IDs";
      return false;
    }
    card.deviceId = *device;
    card.subsystemId = *subsystem;
    cards.push_back(card);
  }
  return true;
}

bool ReadImageFacts(std::string_view text, ImageFacts& facts, std::string& problem) {
  Json json;
  if (!Parsed(text, json, problem)) return false;
  if (!json.is_array() || json.empty() || !json[0].is_object()) {
    problem = "tx_prom-info's output describes no image";
    return false;
  }
  const Json& image = json[0];
  facts = ImageFacts{};
  facts.supported = IsTrue(Field(image, "supported"));
  facts.deviceId = HexId(Field(image, "device_id"));
  facts.subsystemId = HexId(Field(image, "subsystem_id"));
  const Json problems = Field(image, "problems");
  if (problems.is_array() && !problems.empty() && problems[0].is_string())
    facts.problem = problems[0].get<std::string>();
  return true;
}
