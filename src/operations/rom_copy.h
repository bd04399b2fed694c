// The start that backup, compare and the version report share: the ROM size
// of the image in the EEPROM, a buffer of exactly that size, and the copy
// through the PROM window. Each caller names its own messages.
#pragma once

#include <cstdint>
#include <vector>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"

// Checks the image in the EEPROM through the PROM window (pins already on)
// and computes its ROM size; false with size 0 after printing why.
bool ValidateRomImage(const Aperture& aperture, std::uint32_t& romSize);

struct RomCopyMessages {
  const char* sizeFailed;  // after the size check's own message
  const char* sizeLine;    // progress, with the ROM size
  const char* noMemory;
  const char* shortCopy;
  bool showCopyCounts;  // follow shortCopy with the counts copied and wanted
};

// With pins switched on by the caller: true with rom holding the ROM-size
// bytes; false after the caller's message for the failed step. The caller's
// guard switches the pins off.
bool CopyRomFromEeprom(const Aperture& aperture, const Feedback& feedback, const PromPins& pins,
                       const EepromPart& part, const RomCopyMessages& messages,
                       std::vector<std::uint8_t>& rom);
