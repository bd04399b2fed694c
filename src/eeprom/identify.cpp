// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "eeprom/identify.h"
#include "eeprom/jedec_commands.h"
#include "eeprom/refresh_wait.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
IdentifyOutcome IdentifyEeprom(const EepromPart*&, bool) { NotBuiltYet("IdentifyEeprom"); }
void SendJedecCommand(std::uint8_t) { NotBuiltYet("SendJedecCommand"); }
bool WaitRefreshToggles(std::uint32_t) { NotBuiltYet("WaitRefreshToggles"); }
