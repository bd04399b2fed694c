// Opening the image file of a backup, compare or flash, as each of them
// begins: the failure reason, or the progress lines that say it is open.
#pragma once

#include "host/feedback.h"
#include "operations/loaded_image.h"
#include "operations/replacing_file.h"

// The file of a compare or flash, to read; a failure sounds no beep.
bool OpenOperationFile(const Feedback& feedback, OpenFile& file, const char* name);

// The backup's file, written whole or not at all; a failure is one of the
// surroundings (beeps 3).
bool OpenBackupFile(const Feedback& feedback, ReplacingFile& file, const char* name);
