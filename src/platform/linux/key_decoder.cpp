#include "platform/linux/key_decoder.h"

namespace {

constexpr std::uint8_t Escape = 0x1B;

// PC scan codes of the keys that arrive as escape sequences.
constexpr std::uint8_t ScanF1 = 0x3B, ScanF2 = 0x3C, ScanF3 = 0x3D, ScanF4 = 0x3E, ScanF5 = 0x3F,
                       ScanF6 = 0x40, ScanF7 = 0x41, ScanF8 = 0x42, ScanF9 = 0x43, ScanF10 = 0x44,
                       ScanF11 = 0x85, ScanF12 = 0x86;
constexpr std::uint8_t ScanHome = 0x47, ScanUp = 0x48, ScanPageUp = 0x49, ScanLeft = 0x4B,
                       ScanRight = 0x4D, ScanEnd = 0x4F, ScanDown = 0x50, ScanPageDown = 0x51,
                       ScanInsert = 0x52, ScanDelete = 0x53;
// Ctrl-@ sends NUL; the PC console gives it as 0, 03h.
constexpr std::uint8_t ScanNul = 0x03;

// A longer sequence is no key of ours; it is dropped once it ends.
constexpr std::size_t LongestSequence = 16;

struct FinalKey {
  char final;
  std::uint8_t scan;
};
// ESC [ X and ESC O X (xterm and its kin; keypad in either mode).
constexpr FinalKey FinalKeys[] = {
    {'A', ScanUp},  {'B', ScanDown}, {'C', ScanRight}, {'D', ScanLeft}, {'H', ScanHome},
    {'F', ScanEnd}, {'P', ScanF1},   {'Q', ScanF2},    {'R', ScanF3},   {'S', ScanF4},
};

struct NumberedKey {
  unsigned number;
  std::uint8_t scan;
};
// ESC [ n ~ (VT220 style, both the xterm and the Linux console numbering).
constexpr NumberedKey NumberedKeys[] = {
    {1, ScanHome},     {2, ScanInsert}, {3, ScanDelete}, {4, ScanEnd},  {5, ScanPageUp},
    {6, ScanPageDown}, {7, ScanHome},   {8, ScanEnd},    {11, ScanF1},  {12, ScanF2},
    {13, ScanF3},      {14, ScanF4},    {15, ScanF5},    {17, ScanF6},  {18, ScanF7},
    {19, ScanF8},      {20, ScanF9},    {21, ScanF10},   {23, ScanF11}, {24, ScanF12},
};

// ESC [ [ X: the Linux console's F1 to F5.
constexpr std::uint8_t ConsoleFunctionKeys[] = {ScanF1, ScanF2, ScanF3, ScanF4, ScanF5};

DecodedKey Codes(std::size_t consumed, std::uint8_t first) {
  DecodedKey key;
  key.consumed = consumed;
  key.count = 1;
  key.codes[0] = first;
  return key;
}

DecodedKey Extended(std::size_t consumed, std::uint8_t scan) {
  DecodedKey key = Codes(consumed, 0);
  key.count = 2;
  key.codes[1] = scan;
  return key;
}

DecodedKey Dropped(std::size_t consumed) {
  DecodedKey key;
  key.consumed = consumed;
  return key;
}

DecodedKey ByFinal(std::size_t consumed, char final) {
  for (const FinalKey& entry : FinalKeys) {
    if (entry.final == final) return Extended(consumed, entry.scan);
  }
  return Dropped(consumed);
}

DecodedKey ByNumber(std::size_t consumed, unsigned number) {
  for (const NumberedKey& entry : NumberedKeys) {
    if (entry.number == number) return Extended(consumed, entry.scan);
  }
  return Dropped(consumed);
}

}  // namespace

DecodedKey DecodeKey(const std::uint8_t* bytes, std::size_t length, bool moreMayCome) {
  if (bytes[0] == 0) return Extended(1, ScanNul);
  if (bytes[0] != Escape) return Codes(1, bytes[0]);

  const DecodedKey escapeAlone = Codes(1, Escape);
  const DecodedKey needMore{};
  if (length < 2) return moreMayCome ? needMore : escapeAlone;
  const std::uint8_t introducer = bytes[1];
  if (introducer != '[' && introducer != 'O') return escapeAlone;

  // ESC [ [ X
  if (introducer == '[' && length >= 3 && bytes[2] == '[') {
    if (length < 4) return moreMayCome ? needMore : escapeAlone;
    const unsigned index = static_cast<unsigned>(bytes[3] - 'A');
    if (bytes[3] >= 'A' && index < sizeof ConsoleFunctionKeys) {
      return Extended(4, ConsoleFunctionKeys[index]);
    }
    return Dropped(4);
  }

  // Parameters (digits, ';') up to a final byte; the first number picks a
  // VT220 key, the rest are modifiers that a PC key does not show.
  unsigned number = 0;
  bool inFirstNumber = true;
  for (std::size_t i = 2; i < length; ++i) {
    const std::uint8_t c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (inFirstNumber && number < 1000) number = number * 10 + (c - '0');
    } else if (c == ';') {
      inFirstNumber = false;
    } else if (c >= 0x40 && c <= 0x7E) {
      if (c == '~' && introducer == '[') return ByNumber(i + 1, number);
      return ByFinal(i + 1, static_cast<char>(c));
    } else if (c < 0x20 || c > 0x3F) {
      // Not a sequence after all: ESC was a key of its own.
      return escapeAlone;
    }
    if (i + 1 >= LongestSequence) return Dropped(i + 1);
  }
  return moreMayCome ? needMore : escapeAlone;
}
