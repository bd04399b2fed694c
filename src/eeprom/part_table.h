// The EEPROM parts the program knows. Rows 0 and 1 are never matched by
// identification; the terminator is the only bound of a scan.
#pragma once

#include <array>

#include "eeprom/eeprom_part.h"

inline constexpr int EepromPartRows = 26;
inline constexpr int UnknownPartRow = 0;
inline constexpr int OverriddenPartRow = 1;

inline constexpr std::array<EepromPart, EepromPartRows> EepromPartTable{{
    {PartUnknown, 0x00, 0x00, 0, 0, 0, "Unknown", nullptr, nullptr, nullptr, 0},
    {PartOverridden, 0x00, 0x00, 0, 0, 0, "Overridden", nullptr, nullptr, nullptr, 0},
    {PartSupported, 0xBF, 0x5D, 128, 0, 0, "SST", "5.0", "29EE512", "64Kx8", 0x10000},
    {PartSupported, 0xBF, 0x3D, 128, 0, 0, "SST", "2.9,2.7", "29LE/VE512", "64Kx8", 0x10000},
    {PartSupported, 0xBF, 0x07, 128, 0, 0, "SST", "5.0", "29EE010", "128Kx8", 0x20000},
    {PartSupported, 0xBF, 0x08, 128, 0, 0, "SST", "2.9,2.7", "29LE/VE010", "128Kx8", 0x20000},
    {PartSupported, 0xBF, 0xD4, 1, 4, 1, "SST", "2.7-3.6", "39VF512", "64Kx8", 0x10000},
    {PartSupported, 0xBF, 0xD5, 1, 4, 1, "SST", "2.7-3.6", "39VF010", "128Kx8", 0x20000},
    {PartSupported, 0xBF, 0xB5, 1, 4, 1, "SST", "5.0", "39SF010", "128Kx8", 0x20000},
    {PartSupported, 0x1F, 0x5D, 128, 0, 0, "Atmel", "5.0", "29C512", "64Kx8", 0x10000},
    {PartSupported, 0x1F, 0xD5, 128, 0, 0, "Atmel", "5.0", "29C010A", "128Kx8", 0x20000},
    {PartSupported, 0x1F, 0x3D, 128, 0, 0, "Atmel", "3.0", "29LV512", "64Kx8", 0x10000},
    {PartSupported, 0x1F, 0x35, 128, 0, 0, "Atmel", "3.0", "29LV/BV010A", "128Kx8", 0x20000},
    {PartSupported, 0x1F, 0x03, 1, 0, 1, "Atmel", "5.0,3.0,2.7", "49F512", "64Kx8", 0x10000},
    {PartSupported, 0x1F, 0x05, 1, 0, 1, "Atmel", "5.0", "49F001", "128Kx8", 0x20000},
    {PartSupported, 0x1F, 0x04, 1, 0, 1, "Atmel", "5.0", "49F001T", "128Kx8", 0x20000},
    {PartSupported, 0x1F, 0x87, 1, 0, 1, "Atmel", "5.0", "49F010", "128Kx8", 0x20000},
    {PartSupported, 0x1F, 0x17, 1, 0, 1, "Atmel", "2.7-3.6", "49(H)BV/LV010", "128Kx8", 0x20000},
    {PartSupported, 0x01, 0x6E, 1, 16, 1, "AMD", "2.7v", "29LV010", "128Kx8", 0x20000},
    {PartSupported, 0x01, 0xED, 1, 16, 1, "AMD", "2.7v", "29LV001T", "128Kx8", 0x20000},
    {PartSupported, 0x01, 0x6D, 1, 16, 1, "AMD", "2.7v", "29LV001B", "128Kx8", 0x20000},
    {PartSupported, 0xC2, 0x18, 1, 0, 1, "MX", "5.0", "29F001T", "128Kx8", 0x20000},
    {PartSupported, 0xC2, 0x19, 1, 0, 1, "MX", "5.0", "29F001B", "128Kx8", 0x20000},
    {PartSupported, 0x20, 0x27, 1, 0, 1, "ST", "2.7-3.6", "M29W512B", "64Kx8", 0x10000},
    {PartSupported, 0xDA, 0xC8, 128, 0, 1, "WBond", "5.0", "W29EE512", "64Kx8", 0x10000},
    {PartTableEnd, 0x00, 0x00, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0},
}};
