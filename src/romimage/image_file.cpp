// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "romimage/image_file.h"
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
std::array<std::uint8_t, LoadedImageCapacity> LoadedImage{};
std::uint32_t LoadedImageLength = 0;
bool ReadFileIntoBuffer(std::FILE*) { NotBuiltYet("ReadFileIntoBuffer"); }
void ResetLoadedImage() {}
