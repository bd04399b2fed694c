// The texts that describe a simulated PC, decoded: numbers in hex, decimal
// or as C writes them, and the keys of the adapter dialogue. The bench's
// options and the part model (the JEDEC codes of a part) both read them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Each strict: the whole text or nothing, the value no more than maximum.
bool ParseHexNumber(std::string_view text, std::uint32_t maximum, std::uint32_t& value);
bool ParseCNumber(std::string_view text, std::uint32_t maximum, std::uint32_t& value);
bool ParseDecimalNumber(std::string_view text, std::uint32_t maximum, std::uint32_t& value);
// \e is ESC, \xHH any code, \\ a backslash; false with the reason in error.
bool DecodeKeys(std::string_view text, std::vector<std::uint8_t>& keys, std::string& error);

}  // namespace sim
