// The report after a flash: BIOS version, ~CRC32 and subsystem IDs of the
// ROM now in the EEPROM.
#pragma once

#include <cstdint>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"

bool ReportRomVersionAndCrc(const Aperture& aperture, const Feedback& feedback,
                            const EepromPart& part);
