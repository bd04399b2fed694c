// Identifies the EEPROM part on the adapter from its JEDEC software-ID codes.
#pragma once

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"

enum IdentifyOutcome { Identified, NotSupported, AccessFailed };

// part is set on every path: a supported row, the "Overridden" row (no match
// and allowOverride), or row 0.
IdentifyOutcome IdentifyEeprom(Aperture& aperture, const Feedback& feedback,
                               const EepromPart*& part, bool allowOverride);
