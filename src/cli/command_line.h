// The command line: the operations asked for, their file names, and the
// settings of the run.
#pragma once

#include <cstdint>

#include "operations/operation_result.h"
#include "operations/run_state.h"

// Fills run's options and settings from arguments 1 to argc - 1. Stops
// with 2 (malformed) or -1 (usage shown) after printing its own messages.
Stop ParseCommandLine(int argc, char** argv, RunState& run);

// The value text of -b, -f, -k, -o or -s at argv[index]: the rest of the
// argument, else the next argument without its leading blanks and tabs (index
// then moves onto it), else "".
const char* TakeOptionValue(char** argv, int& index, int argc);

// Reads text as a signed decimal long the way strtol does with base 10,
// saturating at the 32-bit range. False when anything is left over; an empty
// text converts to 0.
bool ConvertNumber(const char* text, std::int32_t& value);

void PrintUsage();

// The usage, then the long options and where the whole manual is.
void PrintLongHelp();
