// What each silence level (-s) lets through, written once for every test
// that runs a step at each level.
#pragma once

#include <cstdint>
#include <string>

struct SilenceLevel {
  std::uint8_t level;
  bool messages;       // progress messages
  bool errorBeeps;     // error beeps and the completion beep
  bool progressBeeps;  // the erase's beeps
};

inline constexpr SilenceLevel SilenceLevels[] = {
    {0, true, true, true},  {1, false, false, false}, {2, false, true, false},
    {3, false, true, true}, {4, true, true, false},   {5, true, false, false},
};

// Names a level's case "Level3".
inline std::string LevelName(const SilenceLevel& level) {
  return "Level" + std::to_string(level.level);
}
