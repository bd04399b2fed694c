// How the BIOS keyboard flag byte maps onto the console's lock LEDs.
#pragma once

#include <cstdint>

// Bits of the flag byte that the LED indicator rewrites.
inline constexpr std::uint8_t FlagScrollLock = 0x10;
inline constexpr std::uint8_t FlagNumLock = 0x20;
inline constexpr std::uint8_t FlagCapsLock = 0x40;
inline constexpr std::uint8_t FlagLockBits = FlagScrollLock | FlagNumLock | FlagCapsLock;

// The flag byte a PC starts with when nothing better is known: Num Lock on.
inline constexpr std::uint8_t DefaultKeyboardFlags = FlagNumLock;

// What KDSETLED takes to give the LEDs back to the keyboard's lock states.
inline constexpr unsigned LedsFollowKeyboard = 0xFF;

// The console's LED bits (scroll 1, num 2, caps 4) for a flag byte, and back.
unsigned LedBitsForFlags(std::uint8_t flags);
std::uint8_t FlagsForLedBits(unsigned leds);

// What to tell the console when the flag byte becomes `flags`: the byte the
// run started with hands the LEDs back to the keyboard, any other lights
// them as its lock bits say.
unsigned LedRequestForFlags(std::uint8_t flags, std::uint8_t startFlags);
