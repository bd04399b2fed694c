// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "adapter/pci_config.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
bool ReadConfigDword(PciLocation, std::uint16_t, std::uint32_t&) { NotBuiltYet("ReadConfigDword"); }
bool IsAgpDevice(PciLocation) { NotBuiltYet("IsAgpDevice"); }
