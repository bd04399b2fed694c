// Backup, comparison and the check that an image file belongs to the adapter.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eeprom/eeprom_part.h"

// Writes exactly the ROM-size bytes from EEPROM offset 0 to file.
bool ReadRomToFile(const EepromPart& part, std::FILE* file);

// miscompareOffset: -1 when equal, else the first differing offset (or the
// ROM size for a longer file, the file size for a shorter one).
bool CompareRomWithFile(const EepromPart& part, std::FILE* file,
                        std::int32_t& miscompareOffset);

// Loads file into LoadedImage and matches its vendor, device and subsystem
// IDs with the adapter's.
bool CheckFileMatchesAdapter(const EepromPart& part, std::FILE* file,
                             std::int16_t chipIndex, std::uint16_t subsystemId);
