// PLACEHOLDER: replaced by the module's real implementation.
#include <cstdio>
#include <cstdlib>
#include "romimage/rom_transfer.h"
// The message goes to stderr before abort ends the process, and abort runs no destructors, so an
// OpenFile held by a caller is not closed by its own.
[[noreturn]] static void NotBuiltYet(const char* what) { std::fprintf(stderr, "not built yet: %s\n", what); std::abort(); }
bool ReadRomToFile(const EepromPart&, std::FILE*) { NotBuiltYet("ReadRomToFile"); }
bool CompareRomWithFile(const EepromPart&, std::FILE*, std::int32_t&) { NotBuiltYet("CompareRomWithFile"); }
bool CheckFileMatchesAdapter(const EepromPart&, std::FILE*, std::int16_t, std::uint16_t) { NotBuiltYet("CheckFileMatchesAdapter"); }
