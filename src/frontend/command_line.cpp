// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "frontend/command_line.h"
// Writes the given name to standard error and ends the process through abort. Because it is marked
// noreturn, the functions below that promise a value can end with this call and need no return
// statement.
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
RunOptions TheRunOptions;
std::uint8_t SilenceLevel = 0;
bool LedsEnabled = true;
bool ForceConfirmation = false;
bool ChipDetectOverride = false;
bool EepromDetectOverride = false;
Stop ParseCommandLine(int, char**) { NotBuiltYet("ParseCommandLine"); }
const char* TakeOptionValue(char**, int&, int) { NotBuiltYet("TakeOptionValue"); }
bool ConvertNumber(const char*, std::int32_t&) { NotBuiltYet("ConvertNumber"); }
void PrintUsage() { NotBuiltYet("PrintUsage"); }
void ResetCommandLineState() {}
