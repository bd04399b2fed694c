// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "frontend/backup_compare.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
Stop RunBackup() { NotBuiltYet("RunBackup"); }
Stop RunCompare() { NotBuiltYet("RunCompare"); }
