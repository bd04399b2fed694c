// The JEDEC-style command sequences, written once: AAh to 5555h, 55h to
// 2AAAh, then the command byte to 5555h, as single-byte writes through the
// PROM window. The PROM pins must be on.
#pragma once

#include <cstdint>

#include "adapter/aperture.h"

inline constexpr std::uint32_t UnlockAddress1 = 0x5555;
inline constexpr std::uint32_t UnlockAddress2 = 0x2AAA;
inline constexpr std::uint8_t UnlockByte1 = 0xAA;
inline constexpr std::uint8_t UnlockByte2 = 0x55;

inline constexpr std::uint8_t CommandSoftwareIdEntry = 0x90;
inline constexpr std::uint8_t CommandSoftwareIdExit = 0xF0;
inline constexpr std::uint8_t CommandProgram = 0xA0;  // also protection on
inline constexpr std::uint8_t CommandEraseSetup = 0x80;
inline constexpr std::uint8_t CommandChipErase = 0x10;   // after the erase setup
inline constexpr std::uint8_t CommandProtectOff = 0x20;  // after the erase setup

// AAh@5555h, 55h@2AAAh, command@5555h.
void SendJedecCommand(Aperture& aperture, std::uint8_t command);
