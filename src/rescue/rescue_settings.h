// RESCUE.TXT: the two settings an owner may put beside RESCUE.ROM on the
// rescue stick, written on any PC (Notepad included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "romimage/image_identity.h"

// A card's PCI location as tx_prom-info --cards prints it: BB:DD.F in hex.
struct CardLocation {
  std::uint8_t bus = 0;
  std::uint8_t device = 0;
  std::uint8_t function = 0;
};

struct RescueSettings {
  std::optional<AcceptedBoard> acceptBoard;  // accept-board=IMAGE:CARD
  std::optional<CardLocation> adapter;       // adapter=BB:DD.F
};

struct RescueSettingsResult {
  bool understood = false;
  RescueSettings settings;
  // When not understood: the line's number from 1 (0 when the file cannot
  // be read as text at all), and the line as written (its line end and a
  // leading byte-order mark taken off).
  unsigned lineNumber = 0;
  std::string line;
  std::string reason;
};

// The lines accept-board=IMAGE:CARD and adapter=BB:DD.F, each at most once,
// keys and hex digits in any case; a line ends in LF, CR LF or nothing;
// blanks around a line, around the = and within a value, empty lines and a
// leading UTF-8 byte-order mark are ignored. The file may be UTF-8 (ANSI
// is its ASCII part) or, with its byte-order mark, UTF-16 in either byte
// order, as Notepad saves "Unicode". Anything else is not understood.
RescueSettingsResult ParseRescueSettings(std::string_view bytes);

// The file's bytes as UTF-8 text, or why they cannot be read as text.
bool DecodeSettingsText(std::string_view bytes, std::string& text, std::string& problem);

// "BB:DD.F": two hex digits, two hex digits of a device below 20h, one
// function digit 0 to 7. False for anything else.
bool ParseCardLocation(std::string_view text, CardLocation& location);
