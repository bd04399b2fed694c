// Whole-chip erase before programming, and the part's software data
// protection switched on and off.
#pragma once

#include "eeprom/eeprom_part.h"

// True when the part was erased or needs no erase.
bool SoftwareEraseRom(const EepromPart& part);
bool WriteProtectRom(const EepromPart& part);
bool RemoveWriteProtect(const EepromPart& part);
