// One row of the EEPROM part table: what the program knows of a part.
#pragma once

#include <cstdint>

enum EepromPartKind : std::uint8_t {
  PartUnknown = 0,     // no part identified; every EEPROM operation refuses it
  PartOverridden = 1,  // the user overrode EEPROM detection
  PartSupported = 2,
  PartTableEnd = 3,
};

struct EepromPart {
  EepromPartKind kind;
  std::uint8_t makerId;
  std::uint8_t deviceId;
  std::uint16_t writeUnit;       // 1 byte mode, 128 page mode, 0 cannot program
  std::uint16_t sectorSizeKb;    // as listed for the part; nothing reads it
  std::uint8_t eraseBeforeWrite; // 1: erase the whole chip before programming
  const char* makerName;
  const char* voltage;
  const char* partName;
  const char* organisation;
  std::uint32_t capacity;        // bytes the part holds, from its data sheet; 0 unknown
};
