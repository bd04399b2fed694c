// The EEPROM parts the program knows. Rows 0 and 1 are never matched by
// identification.
#pragma once

#include <array>

#include "eeprom/eeprom_part.h"

inline constexpr int UnknownPartRow = 0;
inline constexpr int OverriddenPartRow = 1;

inline constexpr auto EepromPartTable = std::to_array<EepromPart>({
    {.kind = PartUnknown, .makerName = "Unknown"},
    {.kind = PartOverridden, .makerName = "Overridden"},
    {.kind = PartSupported, .makerId = 0xBF, .deviceId = 0x5D, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "SST", .voltage = "5.0", .partName = "29EE512", .organisation = "64Kx8", .capacity = 0x10000},
    {.kind = PartSupported, .makerId = 0xBF, .deviceId = 0x3D, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "SST", .voltage = "2.9,2.7", .partName = "29LE/VE512", .organisation = "64Kx8", .capacity = 0x10000},
    {.kind = PartSupported, .makerId = 0xBF, .deviceId = 0x07, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "SST", .voltage = "5.0", .partName = "29EE010", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0xBF, .deviceId = 0x08, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "SST", .voltage = "2.9,2.7", .partName = "29LE/VE010", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0xBF, .deviceId = 0xD4, .writeUnit = 1, .sectorSizeKb = 4, .eraseBeforeWrite = true, .makerName = "SST", .voltage = "2.7-3.6", .partName = "39VF512", .organisation = "64Kx8", .capacity = 0x10000},
    {.kind = PartSupported, .makerId = 0xBF, .deviceId = 0xD5, .writeUnit = 1, .sectorSizeKb = 4, .eraseBeforeWrite = true, .makerName = "SST", .voltage = "2.7-3.6", .partName = "39VF010", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0xBF, .deviceId = 0xB5, .writeUnit = 1, .sectorSizeKb = 4, .eraseBeforeWrite = true, .makerName = "SST", .voltage = "5.0", .partName = "39SF010", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x5D, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "Atmel", .voltage = "5.0", .partName = "29C512", .organisation = "64Kx8", .capacity = 0x10000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0xD5, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "Atmel", .voltage = "5.0", .partName = "29C010A", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x3D, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "Atmel", .voltage = "3.0", .partName = "29LV512", .organisation = "64Kx8", .capacity = 0x10000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x35, .writeUnit = 128, .eraseBeforeWrite = false, .makerName = "Atmel", .voltage = "3.0", .partName = "29LV/BV010A", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x03, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "Atmel", .voltage = "5.0,3.0,2.7", .partName = "49F512", .organisation = "64Kx8", .capacity = 0x10000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x05, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "Atmel", .voltage = "5.0", .partName = "49F001", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x04, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "Atmel", .voltage = "5.0", .partName = "49F001T", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x87, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "Atmel", .voltage = "5.0", .partName = "49F010", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x1F, .deviceId = 0x17, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "Atmel", .voltage = "2.7-3.6", .partName = "49(H)BV/LV010", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x01, .deviceId = 0x6E, .writeUnit = 1, .sectorSizeKb = 16, .eraseBeforeWrite = true, .makerName = "AMD", .voltage = "2.7v", .partName = "29LV010", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x01, .deviceId = 0xED, .writeUnit = 1, .sectorSizeKb = 16, .eraseBeforeWrite = true, .makerName = "AMD", .voltage = "2.7v", .partName = "29LV001T", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x01, .deviceId = 0x6D, .writeUnit = 1, .sectorSizeKb = 16, .eraseBeforeWrite = true, .makerName = "AMD", .voltage = "2.7v", .partName = "29LV001B", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0xC2, .deviceId = 0x18, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "MX", .voltage = "5.0", .partName = "29F001T", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0xC2, .deviceId = 0x19, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "MX", .voltage = "5.0", .partName = "29F001B", .organisation = "128Kx8", .capacity = 0x20000},
    {.kind = PartSupported, .makerId = 0x20, .deviceId = 0x27, .writeUnit = 1, .eraseBeforeWrite = true, .makerName = "ST", .voltage = "2.7-3.6", .partName = "M29W512B", .organisation = "64Kx8", .capacity = 0x10000},
    {.kind = PartSupported, .makerId = 0xDA, .deviceId = 0xC8, .writeUnit = 128, .eraseBeforeWrite = true, .makerName = "WBond", .voltage = "5.0", .partName = "W29EE512", .organisation = "64Kx8", .capacity = 0x10000},
});

inline constexpr int EepromPartRows = static_cast<int>(EepromPartTable.size());
