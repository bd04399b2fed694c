// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "frontend/console.h"
// Names the called function on standard error, then aborts, so control does not come back to the
// caller. It is static because other source files define the same name.
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
std::int16_t LedPhase = 0;
std::uint8_t SavedKeyboardFlags = 0;
void PrintProgress(const char*, ...) { NotBuiltYet("PrintProgress"); }
void ErrorBeeps(std::uint16_t, std::uint32_t, std::uint32_t) { NotBuiltYet("ErrorBeeps"); }
void CompletionBeep(std::uint32_t) { NotBuiltYet("CompletionBeep"); }
void ProgressBeep(std::uint32_t) { NotBuiltYet("ProgressBeep"); }
void LedProgress(int) { NotBuiltYet("LedProgress"); }
void PrintBanner() { NotBuiltYet("PrintBanner"); }
void PrintFlickerWarning() { NotBuiltYet("PrintFlickerWarning"); }
// ResetProcessState calls this, so the definition must stay for the program to link.
void ResetConsoleState() {}
