// The bench's trace: one short line per register or window access and per
// command the EEPROM decoded, each led by the virtual time in seconds.
#pragma once

#include <cstdint>
#include <ostream>
#include <string_view>

namespace sim {

// "0.001234 " then text and a line end; nothing when trace is null.
void TraceLine(std::ostream* trace, std::uint64_t nowNs, std::string_view text);

}  // namespace sim
