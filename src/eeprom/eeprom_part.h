// One row of the EEPROM part table: what the program knows of a part.
#pragma once

#include <cstdint>

enum EepromPartKind : std::uint8_t {
  PartUnknown = 0,     // no part identified; every EEPROM operation refuses it
  PartOverridden = 1,  // the user overrode EEPROM detection
  PartSupported = 2,
};

// How a part takes its bytes: one a programming cycle, or a page of
// PageSize; None for the rows that cannot be programmed (no part, the
// override).
enum class WriteMode : std::uint8_t { None, Bytes, Pages };

struct EepromPart {
  EepromPartKind kind = PartUnknown;
  std::uint8_t makerId = 0;
  std::uint8_t deviceId = 0;
  WriteMode writeMode = WriteMode::None;
  std::uint16_t writeUnit = 0;     // bytes a cycle: 1 for Bytes, PageSize for Pages, else 0
  std::uint16_t sectorSizeKb = 0;  // as listed for the part; nothing reads it
  bool eraseBeforeWrite = false;   // erase the whole chip before programming
  const char* makerName = nullptr;
  const char* voltage = nullptr;
  const char* partName = nullptr;
  const char* organisation = nullptr;
  std::uint32_t capacity = 0;  // bytes the part holds, from its data sheet; 0 unknown
};

// A page part takes this many bytes a programming cycle, and holds pages of it.
inline constexpr std::uint32_t PageSize = 128;

// Every routine that touches the part refuses row 0, which stands for "no
// part identified", before any access; the override's row is let through.
constexpr bool PartIdentified(const EepromPart& part) { return part.kind != PartUnknown; }
