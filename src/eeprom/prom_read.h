// A run of bytes read from the part through the PROM window.
#pragma once

#include <cstdint>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"

// Copies window bytes offset .. offset + length - 1 into buffer; the count
// copied, 0 on failure. Switches the pins on before and off after.
std::int32_t ReadPromWindow(const Aperture& aperture, const EepromPart& part, std::uint8_t* buffer,
                            std::int32_t offset, std::int32_t length);
