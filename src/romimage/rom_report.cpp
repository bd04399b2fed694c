// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "romimage/rom_report.h"
// Being noreturn, it lets the bool functions below end without a return statement: abort stops the
// process before control gets there.
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
std::uint32_t RomCrc(const std::uint8_t*, std::uint32_t) { NotBuiltYet("RomCrc"); }
bool ReportRomVersionAndCrc(const EepromPart&) { NotBuiltYet("ReportRomVersionAndCrc"); }
