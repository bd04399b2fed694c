// Opening the image file of a backup, compare or flash, as each of them
// begins: the failure reason, or the progress lines that say it is open.
#pragma once

#include "eeprom/eeprom_part.h"
#include "files/replacing_file.h"
#include "host/feedback.h"
#include "operations/loaded_image.h"
#include "operations/operation_result.h"
#include "operations/run_state.h"

// The file of a compare or flash, to read; a failure sounds no beep.
bool OpenOperationFile(const Feedback& feedback, OpenFile& file, const char* name);

// The backup's file, written whole or not at all; a failure is one of the
// surroundings (beeps 3). A name refused for where it leads (a link or a
// file another user may have made) is said with the command that saves to
// a folder of one's own instead.
bool OpenBackupFile(const Feedback& feedback, ReplacingFile& file, const char* name,
                    const std::string& inOwnFolder);

// The start of an operation that saves the part to a file (-b, --dump=, as
// option): the chip line, the file opened to be written whole or not at
// all, the part identified. GoOn with part set.
Stop BeginSavingPart(RunState& run, const char* option, const char* name, ReplacingFile& file,
                     const EepromPart*& part);

// Its end: the close, where buffered data reaches the disk, is judged. A
// file that may not outlast a restart is said so, and keeps the run from
// restarting the PC.
Stop CloseSavedFile(RunState& run, ReplacingFile& file, const char* name);

// The end of a compare or flash with its file: a close that fails is one of
// the surroundings (beeps 3), with the system's reason.
Stop CloseReadFile(const Feedback& feedback, OpenFile& file, const char* name);

// The system's reason why a named file could not be opened, read or
// written: one line on standard error after the program's own message.
void ReportFileError(const char* action, const char* name, int error);
