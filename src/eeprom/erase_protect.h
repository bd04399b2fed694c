// Whole-chip erase before programming, and the part's software data
// protection switched on and off.
#pragma once

#include "adapter/aperture.h"
#include "eeprom/card_change.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"

// True when the part was erased or needs no erase. The card change begins
// with the erase command.
bool SoftwareEraseRom(Aperture& aperture, Feedback& feedback, CardChange& cardChange,
                      const EepromPart& part);
bool WriteProtectRom(Aperture& aperture, const EepromPart& part);
bool RemoveWriteProtect(Aperture& aperture, const EepromPart& part);
