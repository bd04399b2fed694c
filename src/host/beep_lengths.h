// How long each of the program's beeps sounds, and the pause between the
// beeps of a failure, in milliseconds.
#pragma once

#include <cstdint>

namespace beep_lengths {

inline constexpr std::uint32_t EraseStartBeepMs = 60;
inline constexpr std::uint32_t EraseDotBeepMs = 5;     // after each second of the erase
inline constexpr std::uint32_t CompletionBeepMs = 10;  // after a flash that worked
inline constexpr std::uint32_t FailureToneMs = 10;
inline constexpr std::uint32_t FailurePauseMs = 300;

}  // namespace beep_lengths
