// The bench's options, one row each: the name after --, whether it takes a
// value (--name=VALUE) and whether it may be given more than once; and which
// values name a file, for the shell's completion.
#pragma once

#include <array>
#include <string_view>

enum class OptionId {
  Adapter,
  Eeprom,
  Rom,
  Save,
  Keys,
  KbFlags,
  Fault,
  Summary,
  Trace,
  Help,
  Version
};

struct OptionRow {
  std::string_view name;
  OptionId id;
  bool takesValue;
  bool repeatable;
  bool valueIsFile;
};

constexpr auto OptionTable = std::to_array<OptionRow>({
    {"adapter", OptionId::Adapter, true, true, false},
    {"eeprom", OptionId::Eeprom, true, false, false},
    {"rom", OptionId::Rom, true, false, true},
    {"save", OptionId::Save, true, false, true},
    {"keys", OptionId::Keys, true, false, false},
    {"kbflags", OptionId::KbFlags, true, false, false},
    {"fault", OptionId::Fault, true, true, false},
    {"summary", OptionId::Summary, false, false, false},
    {"trace", OptionId::Trace, true, false, true},
    {"help", OptionId::Help, false, false, false},
    {"version", OptionId::Version, false, false, false},
});
