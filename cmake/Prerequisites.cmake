# What a preset's compiler must be able to do, tried at configure time, so
# that a missing package is named there and not by the first compile error.
include(CheckCXXSourceCompiles)
include(CMakePushCheckState)

# Tries to build `source` with the flags; on failure stops with `message`.
function(txprom_require_toolchain result source compile_flags link_options message)
  cmake_push_check_state(RESET)
  set(CMAKE_REQUIRED_FLAGS "${compile_flags}")
  set(CMAKE_REQUIRED_LINK_OPTIONS ${link_options})
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${source}" ${result})
  cmake_pop_check_state()
  if(NOT ${result})
    # Tried again at the next configure, once the package is there.
    unset(${result} CACHE)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

# A plain 32-bit compile passes with gcc-multilib alone; the C++ headers and
# a static link are what g++-multilib brings.
if(TXPROM_I686_STATIC)
  txprom_require_toolchain(TXPROM_I686_TOOLCHAIN
    "#include <string>\nint main() { std::string s(\"i686\"); return s.size() == 4 ? 0 : 1; }"
    "-m32 -march=i686" "-m32;-static"
    "The i686-static preset builds 32-bit static programs, which this compiler cannot: install Debian's g++-multilib (scripts/setup.sh i686), then configure again.")
endif()

if(TXPROM_FUZZ)
  txprom_require_toolchain(TXPROM_FUZZER_RUNTIME
    "#include <cstddef>\n#include <cstdint>\nextern \"C\" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }"
    "-fsanitize=fuzzer" "-fsanitize=fuzzer"
    "The fuzz preset needs clang and its fuzzer runtime, which this compiler lacks: install Debian's clang and libclang-rt-dev (scripts/setup.sh checks), then configure again.")
endif()
