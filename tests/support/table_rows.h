// The rows of the program's tables as tests name them: by their fields,
// never by a position or a count, so that a row added to a table changes
// no test that is not about it.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "adapter/chip_table.h"
#include "eeprom/part_table.h"

// The row of the part with that name; -1 when none has it.
constexpr int PartIndex(std::string_view partName) {
  for (std::size_t row = 0; row < EepromPartTable.size(); ++row) {
    const char* name = EepromPartTable[row].partName;
    if (name != nullptr && partName == name) return static_cast<int>(row);
  }
  return -1;
}

inline const EepromPart& PartRow(std::string_view partName) {
  for (const EepromPart& row : EepromPartTable) {
    if (row.partName != nullptr && partName == row.partName) return row;
  }
  ADD_FAILURE() << "no part table row named " << partName;
  return EepromPartTable[UnknownPartRow];
}

// The row of the NV chip with that device ID; -1 when the table has none.
// (Indices, not FindChip's pointer: a pointer compared in a constant
// expression is refused under the sanitizers' build.)
constexpr std::int16_t ChipRow(std::uint16_t deviceId) {
  for (std::size_t row = OverriddenChipIndex + 1; row < SupportedChipTable.size(); ++row) {
    const ChipEntry& chip = SupportedChipTable[row];
    if (chip.vendorId == 0x10DE && chip.deviceId == deviceId) return static_cast<std::int16_t>(row);
  }
  return -1;
}

// The first row with that name; -1 when none has it.
constexpr std::int16_t ChipRowNamed(std::string_view name) {
  for (std::size_t row = 0; row < SupportedChipTable.size(); ++row) {
    if (SupportedChipTable[row].name == name) return static_cast<std::int16_t>(row);
  }
  return -1;
}

// Every row of the part table that `keep` takes, in table order: the
// parameters of a test over the table.
template <typename Keep>
std::vector<const EepromPart*> PartRowsWhere(Keep keep) {
  std::vector<const EepromPart*> rows;
  for (const EepromPart& row : EepromPartTable) {
    if (keep(row)) rows.push_back(&row);
  }
  return rows;
}

// A parameter's name for GoogleTest: the part's name (its maker's for the
// rows without one), letters and digits only.
inline std::string PartParamName(const ::testing::TestParamInfo<const EepromPart*>& info) {
  const EepromPart& row = *info.param;
  std::string name;
  for (const char* c = row.partName != nullptr ? row.partName : row.makerName; *c != '\0'; ++c) {
    name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
  }
  return name;
}
