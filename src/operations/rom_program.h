// The flash's programming: the loaded image into the part from offset 0.
#pragma once

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"
#include "operations/loaded_image.h"

// Programs the loaded image from 0; false after the programming's own
// message and "Error: Programming cycle had an error ... Aborting." when
// not every byte was programmed and confirmed.
bool ProgramRomFromFile(Aperture& aperture, Feedback& feedback, const EepromPart& part,
                        const LoadedImage& image);
