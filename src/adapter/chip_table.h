// The graphics chips the program knows, and which of them it works with.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct ChipEntry {
  std::uint16_t vendorId;
  std::uint16_t deviceId;
  bool supported;  // detection scans for it; otherwise listed only
  const char* name;
};

inline constexpr int OverriddenChipIndex = 0;

// Every chip the utility knows, despite the name: the rows whose `supported`
// is false (13 of them) are listed only and never scanned for.
inline constexpr auto SupportedChipTable = std::to_array<ChipEntry>({
    {.vendorId = 0x10DE, .deviceId = 0x0000, .supported = false, .name = "Overridden"},
    {.vendorId = 0x0000, .deviceId = 0x0000, .supported = false, .name = "NV0"},
    {.vendorId = 0x0000, .deviceId = 0x0000, .supported = false, .name = "NV1"},
    {.vendorId = 0x0000, .deviceId = 0x0000, .supported = false, .name = "NV2"},
    {.vendorId = 0x0000, .deviceId = 0x0000, .supported = false, .name = "NV3"},
    {.vendorId = 0x10DE, .deviceId = 0x0020, .supported = true, .name = "TNT"},
    {.vendorId = 0x10DE, .deviceId = 0x0028, .supported = true, .name = "TNT2"},
    {.vendorId = 0x10DE, .deviceId = 0x0029, .supported = true, .name = "TNT2 Ultra"},
    {.vendorId = 0x10DE, .deviceId = 0x002A, .supported = false, .name = "TNT2(Unk)"},
    {.vendorId = 0x10DE, .deviceId = 0x002B, .supported = false, .name = "TNT2(Unk)"},
    {.vendorId = 0x10DE, .deviceId = 0x002C, .supported = true, .name = "Vanta"},
    {.vendorId = 0x10DE, .deviceId = 0x002D, .supported = true, .name = "TNT2 M64"},
    {.vendorId = 0x10DE, .deviceId = 0x002E, .supported = false, .name = "Vanta(unk)"},
    {.vendorId = 0x10DE, .deviceId = 0x002F, .supported = false, .name = "Vanta(unk)"},
    {.vendorId = 0x10DE, .deviceId = 0x00A0, .supported = false, .name = "TNT2 Aladdin"},
    {.vendorId = 0x10DE, .deviceId = 0x00A1, .supported = false, .name = "TNT2 Aladdin"},
    {.vendorId = 0x10DE, .deviceId = 0x00A2, .supported = false, .name = "TNT2 Aladdin"},
    {.vendorId = 0x10DE, .deviceId = 0x00A3, .supported = false, .name = "TNT2 Aladdin"},
    {.vendorId = 0x10DE, .deviceId = 0x0100, .supported = true, .name = "GeForce256 SDR"},
    {.vendorId = 0x10DE, .deviceId = 0x0101, .supported = true, .name = "GeForce DDR"},
    {.vendorId = 0x10DE, .deviceId = 0x0102, .supported = true, .name = "NV10 (102h)"},
    {.vendorId = 0x10DE, .deviceId = 0x0103, .supported = true, .name = "Quadro"},
    {.vendorId = 0x10DE, .deviceId = 0x0110, .supported = true, .name = "GeForce2 MX"},
    {.vendorId = 0x10DE, .deviceId = 0x0111, .supported = true, .name = "NV11 (111h)"},
    {.vendorId = 0x10DE, .deviceId = 0x0112, .supported = true, .name = "NV11 (112h)"},
    {.vendorId = 0x10DE, .deviceId = 0x0113, .supported = true, .name = "Quadro2 MXR"},
    {.vendorId = 0x10DE, .deviceId = 0x0150, .supported = true, .name = "GeForce2 GTS"},
    {.vendorId = 0x10DE, .deviceId = 0x0151, .supported = true, .name = "NV15 (151h)"},
    {.vendorId = 0x10DE, .deviceId = 0x0152, .supported = true, .name = "GeForce2 Ultra"},
    {.vendorId = 0x10DE, .deviceId = 0x0153, .supported = true, .name = "Quadro2"},
    {.vendorId = 0x10DE, .deviceId = 0x0200, .supported = true, .name = "NV20"},
    {.vendorId = 0x10DE, .deviceId = 0x0201, .supported = true, .name = "NV20 (201h)"},
    {.vendorId = 0x10DE, .deviceId = 0x0202, .supported = true, .name = "NV20 (202h)"},
    {.vendorId = 0x10DE, .deviceId = 0x0203, .supported = true, .name = "NV20 (203h)"},
});

inline constexpr int ChipTableRows = static_cast<int>(SupportedChipTable.size());

// The row of a chip by its IDs, as an image or a PCI function gives them;
// nullptr when the table does not know it. The "Overridden" row and the
// rows without IDs stand for no chip.
constexpr const ChipEntry* FindChip(std::uint16_t vendorId, std::uint16_t deviceId) {
  for (std::size_t row = OverriddenChipIndex + 1; row < SupportedChipTable.size(); ++row) {
    const ChipEntry& chip = SupportedChipTable[row];
    if (chip.vendorId != 0 && chip.vendorId == vendorId && chip.deviceId == deviceId) return &chip;
  }
  return nullptr;
}
