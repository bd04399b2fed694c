// The report after a flash: BIOS version, ~CRC32 and subsystem IDs of the
// ROM now in the EEPROM.
#pragma once

#include <cstdint>

#include "eeprom/eeprom_part.h"

// The reflected CRC-32 register (polynomial EDB88320h) after the bytes,
// started at FFFFFFFFh and not inverted.
std::uint32_t RomCrc(const std::uint8_t* bytes, std::uint32_t count);

bool ReportRomVersionAndCrc(const EepromPart& part);
