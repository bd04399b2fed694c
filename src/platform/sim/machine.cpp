// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "platform/sim/machine.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
namespace sim {
void UseMachine(Machine*) { NotBuiltYet("UseMachine"); }
Machine& ActiveMachine() { NotBuiltYet("ActiveMachine"); }
bool AddAdapter(Machine&, const AdapterSpec&, std::string&) { NotBuiltYet("AddAdapter"); }
const std::vector<std::uint8_t>& EepromContents(const Adapter&) { NotBuiltYet("EepromContents"); }
bool PromPinsEnabled(const Adapter&) { NotBuiltYet("PromPinsEnabled"); }
bool SdpEnabled(const Adapter&) { NotBuiltYet("SdpEnabled"); }
}
