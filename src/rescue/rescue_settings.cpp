#include "rescue/rescue_settings.h"

#include <cctype>

#include "text/hex_digit.h"

namespace {

constexpr std::string_view Utf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LittleMark = "\xFF\xFE";
constexpr std::string_view Utf16BigMark = "\xFE\xFF";
constexpr std::string_view AcceptBoardKey = "accept-board";
constexpr std::string_view AdapterKey = "adapter";

void AppendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// UTF-16 units after the mark, as UTF-8: the settings are ASCII, so what a
// surrogate pair stands for matters only as a line not understood.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string text;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    AppendUtf8(text, bigEndian ? (first << 8 | second) : (second << 8 | first));
  }
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsKey(std::string_view text, std::string_view key) {
  if (text.size() != key.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != key[i]) return false;
  }
  return true;
}

// A value as written, blanks anywhere in it taken out ("1234 : 0000").
std::string WithoutBlanks(std::string_view text) {
  std::string value;
  for (char c : text) {
    if (!IsBlank(c)) value += c;
  }
  return value;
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

bool DecodeSettingsText(std::string_view bytes, std::string& text, std::string& problem) {
  if (bytes.substr(0, Utf16LittleMark.size()) == Utf16LittleMark ||
      bytes.substr(0, Utf16BigMark.size()) == Utf16BigMark) {
    text = FromUtf16(bytes.substr(2), bytes[0] == '\xFE');
    return true;
  }
  if (bytes.substr(0, Utf8Mark.size()) == Utf8Mark) bytes.remove_prefix(Utf8Mark.size());
  // Text with NUL bytes and no mark is UTF-16 that an editor saved bare.
  if (bytes.find('\0') != std::string_view::npos) {
    problem = "it is saved as Unicode (UTF-16) without a byte-order mark: save it as ANSI or UTF-8";
    return false;
  }
  text = std::string(bytes);
  return true;
}

RescueSettingsResult ParseRescueSettings(std::string_view bytes) {
  std::string decoded;
  std::string problem;
  if (!DecodeSettingsText(bytes, decoded, problem)) return NotUnderstood(0, "", problem);
  std::string_view text = decoded;
  RescueSettingsResult result;
  unsigned number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    const std::string_view line = Trimmed(raw);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? std::string() : WithoutBlanks(line.substr(equals + 1));
    if (equals != std::string_view::npos && IsKey(key, AcceptBoardKey)) {
      AcceptedBoard board;
      if (result.settings.acceptBoard)
        return NotUnderstood(number, raw, "accept-board= is given twice");
      if (!ParseAcceptedBoard(value, board))
        return NotUnderstood(number, raw,
                             "accept-board= takes IMAGE:CARD, two groups of four hex digits");
      result.settings.acceptBoard = board;
    } else if (equals != std::string_view::npos && IsKey(key, AdapterKey)) {
      CardLocation location;
      if (result.settings.adapter) return NotUnderstood(number, raw, "adapter= is given twice");
      if (!ParseCardLocation(value, location))
        return NotUnderstood(number, raw,
                             "adapter= takes BB:DD.F, as tx_prom-info --cards prints it");
      result.settings.adapter = location;
    } else {
      return NotUnderstood(number, raw, "only accept-board= and adapter= lines are understood");
    }
  }
  result.understood = true;
  return result;
}
