// The adapter's register space (BAR0) as mapped once by detection, the two
// chip registers the program touches, and the PROM window that decodes the
// EEPROM while the chip's PROM pins are enabled.
#pragma once

#include <cstdint>

// Base of the mapped register space; 0 until the adapter is opened.
extern std::uintptr_t RegisterAperture;
inline constexpr std::uint32_t RegisterApertureSize = 0x2000000;

inline constexpr std::uint32_t NV_PMC_ENABLE = 0x200;
inline constexpr std::uint32_t NV_PMC_ENABLE_PFB = 0x100000;
inline constexpr std::uint32_t PromPinsControl = 0x1850;  // 0 enabled, 1 disabled
inline constexpr std::uint32_t PromWindowOffset = 0x300000;

std::uint32_t ReadRegister(std::uint32_t offset);
void WriteRegister(std::uint32_t offset, std::uint32_t value);

// Single-byte accesses to EEPROM address `address` through the window.
std::uint8_t ReadPromByte(std::uint32_t address);
void WritePromByte(std::uint32_t address, std::uint8_t value);
// Every byte written through the window in this run.
std::uint64_t PromWritesSent();

bool EnablePromPins();
bool DisablePromPins();

void ResetApertureState();
