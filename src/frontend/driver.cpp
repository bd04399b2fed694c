// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "frontend/driver.h"
// The name is static because other source files define their own NotBuiltYet. It prints the given
// text and aborts, so no function that calls it returns.
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
AdapterInfo TheAdapterInfo;
int RunOperations(int, char**) { NotBuiltYet("RunOperations"); }
Stop IdentifyForOperation(const char*, const char*, const EepromPart*&) { NotBuiltYet("IdentifyForOperation"); }
Stop RunCheck() { NotBuiltYet("RunCheck"); }
void ResetDriverState() {}
