// Programming an image into the EEPROM, byte by byte or page by page, with
// read-back polling, page retries and progress dots.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eeprom/eeprom_part.h"

// Paces the progress dots; shared by both modes for the whole run.
extern std::int32_t progressCounter;

// The PROM pins must already be on for these two.
bool ProgramByte(const EepromPart& part, std::uint32_t offset, std::uint8_t value);
bool ProgramPage(const EepromPart& part, const std::uint8_t* source, std::uint32_t offset);

// Programs length bytes from source at start onward, pins on before and off
// after; the count programmed and confirmed, 0 on failure.
std::int32_t ProgramRomImage(const EepromPart& part, const std::uint8_t* source,
                             std::uint32_t start, std::int32_t length);

// Programs the image of file (LoadedImage when already loaded) from 0.
bool ProgramRomFromFile(const EepromPart& part, std::FILE* file);

// A dot and an LED step every interval units.
void ProgressTick(std::int32_t interval);

void ResetProgrammingState();
