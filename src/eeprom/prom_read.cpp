/*
 * Fills the caller's buffer one byte at a time while the PROM pins are held on.
 */
#include "eeprom/prom_read.h"

std::int32_t ReadPromWindow(const Aperture& aperture, const EepromPart& part, std::uint8_t* buffer,
                            std::int32_t offset, std::int32_t length) {
  if (!PartIdentified(part)) return 0;
  PromPins pins(aperture);
  if (!pins.On()) return 0;
  std::int32_t copied = 0;
  for (; copied < length; ++copied) {
    buffer[copied] = aperture.ReadPromByte(static_cast<std::uint32_t>(offset) +
                                           static_cast<std::uint32_t>(copied));
  }
  // A failed switch-off returns 0 although the buffer has already been filled.
  if (!pins.SwitchOff()) return 0;
  return copied;
}
