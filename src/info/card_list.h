// --cards: the display adapters of this PC, what tx_prom would call each
// one, and the options of tx_prom-sim that rehearse it.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/display_functions.h"

// The list as text; says so when there is no display adapter.
std::string CardListText(const std::vector<DisplayFunction>& cards);
