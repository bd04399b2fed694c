// --cards: the display adapters of this PC, what tx_prom would call each
// one, and the options of tx_prom-sim that rehearse it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/linux/display_functions.h"

// The list as text; says so when there is no display adapter. lockdown is
// the kernel's lockdown mode, empty when unknown: any but "none" is said
// first, as it keeps tx_prom from every card.
std::string CardListText(const std::vector<DisplayFunction>& cards, const std::string& lockdown);

// The same as JSON, for programs (the rescue stick's start): an object with
// the lockdown mode (null when unknown) and "cards", an object a card with
// every key present, null where the PC does not tell.
nlohmann::ordered_json CardListJson(const std::vector<DisplayFunction>& cards,
                                    const std::string& lockdown);
