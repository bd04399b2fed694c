// Opening the image file of a backup, compare or flash, as each of them
// begins: the failure reason, or the progress lines that say it is open.
#pragma once

#include "operations/replacing_file.h"
#include "operations/loaded_image.h"

// The file of a compare or flash, to read; a failure sounds no beep.
bool OpenOperationFile(OpenFile& file, const char* name);

// The backup's file, written whole or not at all; a failure is one of the
// surroundings (beeps 3).
bool OpenBackupFile(ReplacingFile& file, const char* name);
