// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "eeprom/programming.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
std::int32_t progressCounter = 0;
bool ProgramByte(const EepromPart&, std::uint32_t, std::uint8_t) { NotBuiltYet("ProgramByte"); }
bool ProgramPage(const EepromPart&, const std::uint8_t*, std::uint32_t) { NotBuiltYet("ProgramPage"); }
std::int32_t ProgramRomImage(const EepromPart&, const std::uint8_t*, std::uint32_t, std::int32_t) { NotBuiltYet("ProgramRomImage"); }
bool ProgramRomFromFile(const EepromPart&, std::FILE*) { NotBuiltYet("ProgramRomFromFile"); }
void ProgressTick(std::int32_t) { NotBuiltYet("ProgressTick"); }
void ResetProgrammingState() {}
