// Backup, comparison, the check that an image file belongs to the adapter,
// and programming the loaded image.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"
#include "operations/loaded_image.h"
#include "romimage/image_identity.h"

// Writes exactly the ROM-size bytes from EEPROM offset 0 to file, which is
// named `name` in the reason of a failed write.
bool ReadRomToFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                   std::FILE* file, const char* name);

// Compares the ROM with the file's bytes as loaded. miscompareOffset: -1
// when equal, else the first differing offset (or the ROM size for a longer
// file, the file size for a shorter one).
bool CompareRomWithFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                        const std::uint8_t* fileBytes, std::uint32_t fileLength,
                        std::int32_t& miscompareOffset);

// The line of a compare that found a difference at that offset.
std::string MiscompareLine(std::int32_t miscompareOffset);

// Loads the file of a compare or flash into image, from its start, whatever
// an earlier operation loaded; false (after the reader's message) when it
// cannot, or when no part was identified.
bool LoadImageForOperation(const EepromPart& part, std::FILE* file, LoadedImage& image);

// Loads file into image (LoadImageForOperation) and matches the vendor,
// device and subsystem IDs in its first 64 KB with the adapter's; the
// subsystem IDs need not match where accepted names them exactly.
bool CheckFileMatchesAdapter(const Feedback& feedback, const EepromPart& part, std::FILE* file,
                             LoadedImage& image, std::int16_t chipIndex, std::uint16_t subsystemId,
                             const std::optional<AcceptedBoard>& accepted);

// Programs the image of file (image, when already loaded) from 0.
bool ProgramRomFromFile(Aperture& aperture, Feedback& feedback, const EepromPart& part,
                        std::FILE* file, LoadedImage& image);
