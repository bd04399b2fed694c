// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "frontend/flash_protect.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
Stop RunWriteProtect() { NotBuiltYet("RunWriteProtect"); }
Stop RunRemoveProtect() { NotBuiltYet("RunRemoveProtect"); }
Stop RunFlash() { NotBuiltYet("RunFlash"); }
bool ConfirmWrite() { NotBuiltYet("ConfirmWrite"); }
