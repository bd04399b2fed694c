// A finding: the target stops the fuzzer with the reason on standard error.
// Every target has it; the targets that run no program need nothing else.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {

[[noreturn]] inline void Finding(const char* reason) {
  std::fprintf(stderr, "fuzz finding: %s\n", reason);
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
