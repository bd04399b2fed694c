// The report after a flash: BIOS version, ~CRC32 and subsystem IDs of the
// ROM now in the EEPROM.
#pragma once

#include <cstdint>

#include "eeprom/eeprom_part.h"

bool ReportRomVersionAndCrc(const EepromPart& part);
