/*
 * Turns the text of the settings file into a RescueSettings, or into a report on the first line
 * that does not fit. ParseRescueSettings cuts the text into lines, matches each against the two
 * keys and hands the value to that key's parser. The first bad line ends the parse, so a caller
 * gets either all the settings or none of them, and must look at understood before using any.
 */
#include "rescue/rescue_settings.h"

#include <cctype>

#include "text/hex_digit.h"

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view AcceptBoardKey = "accept-board=";
constexpr std::string_view AdapterKey = "adapter=";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Only the line is put in lower case, so the key passed in must be lower case already.
// "Adapter=01:00.0" then matches "adapter=".
bool StartsWithKey(std::string_view line, std::string_view key) {
  if (line.size() < key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(line[i])) != key[i]) return false;
  }
  return true;
}

// Demands exactly two digits: "1F" gives 1 * 16 + 15 = 31, while "F" and "01F" are refused.
bool ParseHexByte(std::string_view text, std::uint8_t& value) {
  if (text.size() != 2 || HexDigitValue(text[0]) < 0 || HexDigitValue(text[1]) < 0) return false;
  value = static_cast<std::uint8_t>(HexDigitValue(text[0]) * 16 + HexDigitValue(text[1]));
  return true;
}

// Starts from a fresh result, so settings read from earlier lines are not handed out along with a
// refusal.
RescueSettingsResult NotUnderstood(unsigned number, std::string_view line, std::string reason) {
  RescueSettingsResult result;
  result.lineNumber = number;
  result.line = std::string(line);
  result.reason = std::move(reason);
  return result;
}

}  // namespace

// The fixed length of 7 makes the index accesses below valid. "01:1F.7" is taken; "01:20.0" is
// refused, as PCI has 32 devices on a bus, 00h to 1Fh. The caller's location is written only once
// every part has passed.
bool ParseCardLocation(std::string_view text, CardLocation& location) {
  CardLocation parsed;
  if (text.size() != 7 || text[2] != ':' || text[5] != '.') return false;
  if (!ParseHexByte(text.substr(0, 2), parsed.bus) ||
      !ParseHexByte(text.substr(3, 2), parsed.device) || parsed.device >= 0x20)
    return false;
  if (text[6] < '0' || text[6] > '7') return false;
  parsed.function = static_cast<std::uint8_t>(text[6] - '0');
  location = parsed;
  return true;
}

RescueSettingsResult ParseRescueSettings(std::string_view text) {
  // Left in place, the mark would become part of the first line and keep its key from matching.
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
    text.remove_prefix(ByteOrderMark.size());
  RescueSettingsResult result;
  unsigned number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before empty lines are skipped, so the number agrees with what an editor shows.
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // The untrimmed raw is kept for the report, while matching uses the trimmed line.
    const std::string_view line = Trimmed(raw);
    if (line.empty()) continue;
    if (StartsWithKey(line, AcceptBoardKey)) {
      AcceptedBoard board;
      // Tested before the value is parsed, so a second line is refused even if it repeats the
      // first.
      if (result.settings.acceptBoard)
        return NotUnderstood(number, raw, "accept-board= is given twice");
      if (!ParseAcceptedBoard(line.substr(AcceptBoardKey.size()), board))
        return NotUnderstood(number, raw,
                             "accept-board= takes IMAGE:CARD, two groups of four hex digits");
      result.settings.acceptBoard = board;
    } else if (StartsWithKey(line, AdapterKey)) {
      CardLocation location;
      if (result.settings.adapter) return NotUnderstood(number, raw, "adapter= is given twice");
      // Blanks after the equals sign are not removed: "adapter= 01:00.0" leaves eight characters
      // and is refused.
      if (!ParseCardLocation(line.substr(AdapterKey.size()), location))
        return NotUnderstood(number, raw,
                             "adapter= takes BB:DD.F, as tx_prom-info --cards prints it");
      result.settings.adapter = location;
    } else {
      return NotUnderstood(number, raw, "only accept-board= and adapter= lines are understood");
    }
  }
  // Reached for an empty text too, which is understood and leaves both settings unset.
  result.understood = true;
  return result;
}
