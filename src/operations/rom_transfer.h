// Backup, comparison and the check that an image file belongs to the adapter.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eeprom/eeprom_part.h"

// Writes exactly the ROM-size bytes from EEPROM offset 0 to file.
bool ReadRomToFile(const EepromPart& part, std::FILE* file);

// Compares the ROM with the file's bytes as loaded. miscompareOffset: -1
// when equal, else the first differing offset (or the ROM size for a longer
// file, the file size for a shorter one).
bool CompareRomWithFile(const EepromPart& part, const std::uint8_t* fileBytes,
                        std::uint32_t fileLength, std::int32_t& miscompareOffset);

// Loads file into LoadedImage and matches the vendor, device and subsystem
// IDs in its first 64 KB with the adapter's.
bool CheckFileMatchesAdapter(const EepromPart& part, std::FILE* file,
                             std::int16_t chipIndex, std::uint16_t subsystemId);
