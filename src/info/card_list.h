// --cards: the display adapters of this PC, what tx_prom would call each
// one, and the options of tx_prom-sim that rehearse it.
#pragma once

#include <string>
#include <vector>

#include "platform/linux/display_functions.h"

// The list as text; says so when there is no display adapter. lockdown is
// the kernel's lockdown mode, empty when unknown: any but "none" is said
// first, as it keeps tx_prom from every card.
std::string CardListText(const std::vector<DisplayFunction>& cards, const std::string& lockdown);
