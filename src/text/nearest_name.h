// For a mistyped option: the name of a table nearest to what was typed.
#pragma once

#include <span>
#include <string_view>

// The candidate that `typed` becomes in the fewest edits (a letter inserted,
// deleted or changed, or two neighbours swapped), at most two, ignoring
// case; the first of the table on a tie; empty when none is that near,
// and when `typed` is a name of the table as it stands.
std::string_view NearestName(std::string_view typed, std::span<const std::string_view> candidates);
