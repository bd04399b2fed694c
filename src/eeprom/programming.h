// Programming an image into the EEPROM, byte by byte or page by page, with
// read-back polling, page retries and progress dots.
#pragma once

#include <cstdint>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"

// The PROM pins must already be on for these two.
bool ProgramByte(Aperture& aperture, const EepromPart& part, std::uint32_t offset,
                 std::uint8_t value);
bool ProgramPage(Aperture& aperture, const EepromPart& part, const std::uint8_t* source,
                 std::uint32_t offset);

// Programs length bytes from source at start onward, pins on before and off
// after. Returns the count programmed and confirmed: all of length on
// success; after a failed byte or page, the count confirmed before it; 0
// when nothing could start (no part, the pins, no write unit, a length that
// is no whole number of pages) or the pins would not switch off.
std::uint32_t ProgramRomImage(Aperture& aperture, Feedback& feedback, const EepromPart& part,
                              const std::uint8_t* source, std::uint32_t start,
                              std::uint32_t length);
