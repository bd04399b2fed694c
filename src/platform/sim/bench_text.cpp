/*
 * Turns option and part text into numbers and key bytes. The three number parsers differ only in
 * how they pick the base and drop a prefix; one digit loop then does the checking for them. Key
 * decoding uses the hex parser for its \x codes. Outputs are assigned only on success, so a failed
 * call leaves the caller's value as it was.
 */
#include "platform/sim/bench_text.h"

#include "text/hex_digit.h"

namespace sim {
namespace {

// Digits of one base, all of the text, the value no more than maximum.
bool ParseDigits(std::string_view text, std::uint32_t base, std::uint32_t maximum,
                 std::uint32_t& value) {
  if (text.empty()) return false;
  std::uint64_t accumulated = 0;
  for (char c : text) {
    int digit = HexDigitValue(c);
    if (digit < 0 || static_cast<std::uint32_t>(digit) >= base) return false;
    accumulated = accumulated * base + static_cast<std::uint32_t>(digit);
    // Checking after each digit keeps the 64-bit sum from wrapping, however long the text is.
    if (accumulated > maximum) return false;
  }
  value = static_cast<std::uint32_t>(accumulated);
  return true;
}

}  // namespace

bool ParseHexNumber(std::string_view text, std::uint32_t maximum, std::uint32_t& value) {
  // Two-character text keeps its prefix, so a bare "0x" fails at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  return ParseDigits(text, 16, maximum, value);
}

bool ParseCNumber(std::string_view text, std::uint32_t maximum, std::uint32_t& value) {
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseDigits(text.substr(2), 16, maximum, value);
  }
  // "010" gives 8 and "08" fails; a lone "0" falls through to decimal.
  if (text.size() > 1 && text[0] == '0') return ParseDigits(text.substr(1), 8, maximum, value);
  return ParseDigits(text, 10, maximum, value);
}

bool ParseDecimalNumber(std::string_view text, std::uint32_t maximum, std::uint32_t& value) {
  return ParseDigits(text, 10, maximum, value);
}

bool DecodeKeys(std::string_view text, std::vector<std::uint8_t>& keys, std::string& error) {
  std::vector<std::uint8_t> decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      decoded.push_back(static_cast<std::uint8_t>(text[i]));
      continue;
    }
    if (i + 1 == text.size()) {
      error = "--keys ends in a lone backslash";
      return false;
    }
    char escape = text[++i];
    if (escape == '\\') {
      decoded.push_back('\\');
    } else if (escape == 'e') {
      decoded.push_back(0x1B);
    } else if (escape == 'x') {
      std::uint32_t code = 0;
      std::string_view digits = text.substr(i + 1, 2);
      // Near the end of the text substr returns fewer than two characters, hence the size check.
      if (digits.size() != 2 || !ParseHexNumber(digits, 0xFF, code)) {
        error = "--keys: \\x wants two hex digits, not '" + std::string(digits) + "'";
        return false;
      }
      decoded.push_back(static_cast<std::uint8_t>(code));
      i += 2;
    } else {
      error =
          "--keys: unknown escape \\" + std::string(1, escape) + " (\\e, \\xHH and \\\\ are known)";
      return false;
    }
  }
  keys = std::move(decoded);
  return true;
}

}  // namespace sim
