// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "romimage/rom_layout.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
bool ValidateRomImage(std::uint32_t&) { NotBuiltYet("ValidateRomImage"); }
bool FindBmpStructure(const std::uint8_t*, std::uint32_t, std::uint16_t&) { NotBuiltYet("FindBmpStructure"); }
void ReadImagePciIds(const std::uint8_t*, std::uint32_t, std::uint16_t&, std::uint16_t&) { NotBuiltYet("ReadImagePciIds"); }
std::uint16_t ImageWord(const std::uint8_t*, std::uint32_t, std::uint32_t) { NotBuiltYet("ImageWord"); }
