/*
 * Programs the loaded image into an identified part and accepts nothing less than the full length.
 */
#include "operations/rom_program.h"

#include <cstdint>

#include "eeprom/programming.h"
#include "host/console_output.h"

bool ProgramRomFromFile(Aperture& aperture, Feedback& feedback, const EepromPart& part,
                        const LoadedImage& image) {
  if (!PartIdentified(part)) return false;

  const std::uint32_t programmed =
      ProgramRomImage(aperture, feedback, part, image.bytes.data(), 0, image.LoadedImageLength());
  // With a 65536-byte image, a count of 65535 already fails.
  if (programmed != image.LoadedImageLength()) {
    ConsoleWrite("Error: Programming cycle had an error ... Aborting.\n");
    return false;
  }
  return true;
}
