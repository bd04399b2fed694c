// The compare: the ROM read out of the part against an image's bytes.
#pragma once

#include <cstdint>
#include <string>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"

// Compares the ROM with the file's bytes as loaded. miscompareOffset: -1
// when equal, else the first differing offset (or the ROM size for a longer
// file, the file size for a shorter one).
bool CompareRomWithFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                        const std::uint8_t* fileBytes, std::uint32_t fileLength,
                        std::int32_t& miscompareOffset);

// The line of a compare that found a difference at that offset.
std::string MiscompareLine(std::int32_t miscompareOffset);
