// Opening the image file of a backup, compare or flash, as each of them
// begins: the failure reason, or the progress lines that say it is open.
#pragma once

#include "romimage/image_file.h"

// mode "wb" creates the backup (a failure is one of the surroundings: beeps
// 3); "rb" opens a file to read (a failure sounds no beep).
bool OpenOperationFile(OpenFile& file, const char* name, const char* mode);
