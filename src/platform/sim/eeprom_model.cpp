// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "platform/sim/eeprom_model.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
namespace sim {
bool MakeEepromChip(std::string_view, EepromChip&, std::string&) { NotBuiltYet("MakeEepromChip"); }
std::uint8_t EepromRead(EepromChip&, const Faults&, std::uint32_t, std::uint64_t) { NotBuiltYet("EepromRead"); }
void EepromWrite(EepromChip&, const Faults&, std::uint32_t, std::uint8_t, std::uint64_t) { NotBuiltYet("EepromWrite"); }
const PartFacts* FindPartFacts(std::string_view) { NotBuiltYet("FindPartFacts"); }
const PartFacts* FindPartFacts(std::uint8_t, std::uint8_t) { NotBuiltYet("FindPartFacts"); }
}
