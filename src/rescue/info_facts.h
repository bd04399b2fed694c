// What the stick takes from tx_prom-info's JSON, never from its sentences:
// the supported cards of `--cards --json` and the facts of one image of
// `--json FILE`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rescue/rescue_settings.h"

struct SupportedCard {
  CardLocation location;
  std::uint16_t deviceId = 0;
  std::uint16_t subsystemId = 0;
};

struct ImageFacts {
  bool supported = false;  // an image for a chip that tx_prom supports
  std::optional<std::uint16_t> deviceId;
  std::optional<std::uint16_t> subsystemId;
  std::string problem;  // tx_prom-info's first reason against it, if any
};

// The cards of --cards --json that tx_prom supports, in its order. False,
// with the reason, for text that is not that document.
bool ReadSupportedCards(std::string_view json, std::vector<SupportedCard>& cards,
                        std::string& problem);

// The first image of --json FILE. False, with the reason, for text that is
// not that document.
bool ReadImageFacts(std::string_view json, ImageFacts& facts, std::string& problem);
