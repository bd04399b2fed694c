// The backup: the ROM read out of the part into a file.
#pragma once

#include "romimage/image_check.h"

#include <cstdio>

#include "adapter/aperture.h"
#include "eeprom/eeprom_part.h"
#include "host/feedback.h"

// Writes exactly the ROM-size bytes from EEPROM offset 0 to file, which is
// named `name` in the reason of a failed write; `checksum` is theirs.
bool ReadRomToFile(const Aperture& aperture, const Feedback& feedback, const EepromPart& part,
                   std::FILE* file, const char* name, RomChecksum& checksum);

// After a backup whose ROM a system BIOS would not start: one line on
// standard error that says why; the backup stays as it was read.
void WarnIfBackupWouldNotStart(const RomChecksum& checksum, const char* name);
