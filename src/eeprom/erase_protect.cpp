// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "eeprom/erase_protect.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
bool SoftwareEraseRom(const EepromPart&) { NotBuiltYet("SoftwareEraseRom"); }
bool WriteProtectRom(const EepromPart&) { NotBuiltYet("WriteProtectRom"); }
bool RemoveWriteProtect(const EepromPart&) { NotBuiltYet("RemoveWriteProtect"); }
