// The graphics chips the program knows, and which of them it works with.
#pragma once

#include <array>
#include <cstdint>

struct ChipEntry {
  std::uint16_t vendorId;
  std::uint16_t deviceId;
  std::uint8_t supported;  // 1: detection scans for it; 0: listed only
  const char* name;
};

inline constexpr int ChipTableRows = 34;
inline constexpr int OverriddenChipIndex = 0;

inline constexpr std::array<ChipEntry, ChipTableRows> SupportedChipTable{{
    {0x10DE, 0x0000, 0, "Overridden"},
    {0x0000, 0x0000, 0, "NV0"},
    {0x0000, 0x0000, 0, "NV1"},
    {0x0000, 0x0000, 0, "NV2"},
    {0x0000, 0x0000, 0, "NV3"},
    {0x10DE, 0x0020, 1, "TNT"},
    {0x10DE, 0x0028, 1, "TNT2"},
    {0x10DE, 0x0029, 1, "TNT2 Ultra"},
    {0x10DE, 0x002A, 0, "TNT2(Unk)"},
    {0x10DE, 0x002B, 0, "TNT2(Unk)"},
    {0x10DE, 0x002C, 1, "Vanta"},
    {0x10DE, 0x002D, 1, "TNT2 M64"},
    {0x10DE, 0x002E, 0, "Vanta(unk)"},
    {0x10DE, 0x002F, 0, "Vanta(unk)"},
    {0x10DE, 0x00A0, 0, "TNT2 Aladdin"},
    {0x10DE, 0x00A1, 0, "TNT2 Aladdin"},
    {0x10DE, 0x00A2, 0, "TNT2 Aladdin"},
    {0x10DE, 0x00A3, 0, "TNT2 Aladdin"},
    {0x10DE, 0x0100, 1, "GeForce256 SDR"},
    {0x10DE, 0x0101, 1, "GeForce DDR"},
    {0x10DE, 0x0102, 1, "NV10 (102h)"},
    {0x10DE, 0x0103, 1, "Quadro"},
    {0x10DE, 0x0110, 1, "GeForce2 MX"},
    {0x10DE, 0x0111, 1, "NV11 (111h)"},
    {0x10DE, 0x0112, 1, "NV11 (112h)"},
    {0x10DE, 0x0113, 1, "Quadro2 MXR"},
    {0x10DE, 0x0150, 1, "GeForce2 GTS"},
    {0x10DE, 0x0151, 1, "NV15 (151h)"},
    {0x10DE, 0x0152, 1, "GeForce2 Ultra"},
    {0x10DE, 0x0153, 1, "Quadro2"},
    {0x10DE, 0x0200, 1, "NV20"},
    {0x10DE, 0x0201, 1, "NV20 (201h)"},
    {0x10DE, 0x0202, 1, "NV20 (202h)"},
    {0x10DE, 0x0203, 1, "NV20 (203h)"},
}};

// The one mutable column of the table: adapters of each row found so far in
// this run, which is also the instance index of the next search for it.
extern std::array<std::uint16_t, ChipTableRows> foundCount;
