// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "adapter/aperture.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
std::uintptr_t RegisterAperture = 0;
std::uint32_t ReadRegister(std::uint32_t) { NotBuiltYet("ReadRegister"); }
void WriteRegister(std::uint32_t, std::uint32_t) { NotBuiltYet("WriteRegister"); }
std::uint8_t ReadPromByte(std::uint32_t) { NotBuiltYet("ReadPromByte"); }
void WritePromByte(std::uint32_t, std::uint8_t) { NotBuiltYet("WritePromByte"); }
bool EnablePromPins() { NotBuiltYet("EnablePromPins"); }
bool DisablePromPins() { NotBuiltYet("DisablePromPins"); }
std::int32_t ReadPromWindow(const EepromPart&, std::uint8_t*, std::int32_t, std::int32_t) { NotBuiltYet("ReadPromWindow"); }
void ResetApertureState() {}
