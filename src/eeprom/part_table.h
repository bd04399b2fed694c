// The EEPROM parts the program knows, one row a line. Rows 0 and 1 are
// never matched by identification.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "eeprom/eeprom_part.h"

inline constexpr int UnknownPartRow = 0;
inline constexpr int OverriddenPartRow = 1;

// The short names the rows are written with, kept out of everyone's way.
namespace part_rows {

// Whether a flash erases the whole chip before it programs the part.
enum class BeforeWrite : bool { NoErase = false, Erase = true };
inline constexpr BeforeWrite NoErase = BeforeWrite::NoErase;
inline constexpr BeforeWrite Erase = BeforeWrite::Erase;

inline constexpr WriteMode Bytes = WriteMode::Bytes;
inline constexpr WriteMode Pages = WriteMode::Pages;

// A supported part, its fields in the order of the table's columns; the
// bytes a cycle follow from the mode.
constexpr EepromPart Part(std::uint8_t makerId, std::uint8_t deviceId, WriteMode writeMode,
                          std::uint16_t sectorSizeKb, BeforeWrite beforeWrite,
                          const char* makerName, const char* voltage, const char* partName,
                          const char* organisation, std::uint32_t capacity) {
  return {.kind = PartSupported,
          .makerId = makerId,
          .deviceId = deviceId,
          .writeMode = writeMode,
          .writeUnit = static_cast<std::uint16_t>(writeMode == Pages ? PageSize : 1),
          .sectorSizeKb = sectorSizeKb,
          .eraseBeforeWrite = beforeWrite == Erase,
          .makerName = makerName,
          .voltage = voltage,
          .partName = partName,
          .organisation = organisation,
          .capacity = capacity};
}

// The voltage is printed as stored and then "V". The AMD rows store "2.7v",
// so their line reads "2.7vV": that is the line users of this utility have
// always seen and compare with, so the doubled V stays on purpose.
// clang-format off
inline constexpr auto Rows = std::to_array<EepromPart>({
    {.kind = PartUnknown, .makerName = "Unknown"},
    {.kind = PartOverridden, .makerName = "Overridden"},
    //   JEDEC codes mode   kb  before   maker    volts          part             org     capacity
    Part(0xBF, 0x5D, Pages, 0,  NoErase, "SST",   "5.0",         "29EE512",       "64Kx8",  0x10000),
    Part(0xBF, 0x3D, Pages, 0,  NoErase, "SST",   "2.9,2.7",     "29LE/VE512",    "64Kx8",  0x10000),
    Part(0xBF, 0x07, Pages, 0,  NoErase, "SST",   "5.0",         "29EE010",       "128Kx8", 0x20000),
    Part(0xBF, 0x08, Pages, 0,  NoErase, "SST",   "2.9,2.7",     "29LE/VE010",    "128Kx8", 0x20000),
    Part(0xBF, 0xD4, Bytes, 4,  Erase,   "SST",   "2.7-3.6",     "39VF512",       "64Kx8",  0x10000),
    Part(0xBF, 0xD5, Bytes, 4,  Erase,   "SST",   "2.7-3.6",     "39VF010",       "128Kx8", 0x20000),
    Part(0xBF, 0xB5, Bytes, 4,  Erase,   "SST",   "5.0",         "39SF010",       "128Kx8", 0x20000),
    Part(0x1F, 0x5D, Pages, 0,  NoErase, "Atmel", "5.0",         "29C512",        "64Kx8",  0x10000),
    Part(0x1F, 0xD5, Pages, 0,  NoErase, "Atmel", "5.0",         "29C010A",       "128Kx8", 0x20000),
    Part(0x1F, 0x3D, Pages, 0,  NoErase, "Atmel", "3.0",         "29LV512",       "64Kx8",  0x10000),
    Part(0x1F, 0x35, Pages, 0,  NoErase, "Atmel", "3.0",         "29LV/BV010A",   "128Kx8", 0x20000),
    Part(0x1F, 0x03, Bytes, 0,  Erase,   "Atmel", "5.0,3.0,2.7", "49F512",        "64Kx8",  0x10000),
    Part(0x1F, 0x05, Bytes, 0,  Erase,   "Atmel", "5.0",         "49F001",        "128Kx8", 0x20000),
    Part(0x1F, 0x04, Bytes, 0,  Erase,   "Atmel", "5.0",         "49F001T",       "128Kx8", 0x20000),
    Part(0x1F, 0x87, Bytes, 0,  Erase,   "Atmel", "5.0",         "49F010",        "128Kx8", 0x20000),
    Part(0x1F, 0x17, Bytes, 0,  Erase,   "Atmel", "2.7-3.6",     "49(H)BV/LV010", "128Kx8", 0x20000),
    Part(0x01, 0x6E, Bytes, 16, Erase,   "AMD",   "2.7v",        "29LV010",       "128Kx8", 0x20000),
    Part(0x01, 0xED, Bytes, 16, Erase,   "AMD",   "2.7v",        "29LV001T",      "128Kx8", 0x20000),
    Part(0x01, 0x6D, Bytes, 16, Erase,   "AMD",   "2.7v",        "29LV001B",      "128Kx8", 0x20000),
    Part(0xC2, 0x18, Bytes, 0,  Erase,   "MX",    "5.0",         "29F001T",       "128Kx8", 0x20000),
    Part(0xC2, 0x19, Bytes, 0,  Erase,   "MX",    "5.0",         "29F001B",       "128Kx8", 0x20000),
    Part(0x20, 0x27, Bytes, 0,  Erase,   "ST",    "2.7-3.6",     "M29W512B",      "64Kx8",  0x10000),
    Part(0xDA, 0xC8, Pages, 0,  Erase,   "WBond", "5.0",         "W29EE512",      "64Kx8",  0x10000),
});
// clang-format on

}  // namespace part_rows

inline constexpr const auto& EepromPartTable = part_rows::Rows;

inline constexpr int EepromPartRows = static_cast<int>(EepromPartTable.size());

// Part names as users type them: the same letters in any case.
constexpr bool PartNamesEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The supported row of that name, in any case; nullptr for none.
constexpr const EepromPart* FindPartNamed(std::string_view name) {
  for (const EepromPart& row : EepromPartTable) {
    if (row.kind == PartSupported && row.partName != nullptr &&
        PartNamesEqual(name, row.partName)) {
      return &row;
    }
  }
  return nullptr;
}
