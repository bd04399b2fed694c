// The stick names a card by its PCI location (RESCUE.TXT's adapter=); tx_prom
// asks for a number of its own list. This finds the number in the list that
// tx_prom printed for a run that was declined at its choice.
#pragma once

#include <optional>
#include <string_view>

#include "rescue/rescue_settings.h"

// The list entries are lines "<N> NAME Bus=BBh AGP, Device=DDh, Function=FFh"
// (or PCI in place of AGP). The entry's number at `location`, or nothing
// when no entry is there.
std::optional<unsigned> AdapterNumberAt(std::string_view listing, const CardLocation& location);
