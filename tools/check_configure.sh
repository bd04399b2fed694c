#!/usr/bin/env bash
# Configure names what is missing: without the JSON library a warning names
# its package and tx_prom and tx_prom-sim still configure; a compiler that
# cannot build 32-bit programs stops the i686-static build at configure with
# g++-multilib's name; one without clang's fuzzer runtime stops the fuzz
# build with libclang-rt-dev's. The compilers are wrappers that refuse just
# that, so the check does not depend on what the machine has installed.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check_configure: $*" >&2; exit 1; }

# refusing_compiler NAME REAL FLAG: a compiler that fails whenever FLAG is given.
refusing_compiler() {
  cat >"$work/$1" <<WRAPPER
#!/bin/sh
for argument; do
  case \$argument in $3*) echo "$1: $3 is not supported here" >&2; exit 1 ;; esac
done
exec $2 "\$@"
WRAPPER
  chmod +x "$work/$1"
}

configure() {  # configure NAME OPTIONS...: its output in $work/NAME.log, its status returned
  local name=$1
  shift
  cmake -S . -B "$work/$name" -G Ninja -DTXPROM_TESTS=OFF "$@" >"$work/$name.log" 2>&1
}

configure no-json -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON \
  || { cat "$work/no-json.log"; fail "configure without the JSON library failed"; }
grep -q "CMake Warning" "$work/no-json.log" && grep -q "nlohmann-json3-dev" "$work/no-json.log" \
  && grep -q "scripts/setup.sh default" "$work/no-json.log" \
  || { cat "$work/no-json.log"; fail "no warning naming nlohmann-json3-dev"; }
grep -q "tx_prom-sim" "$work/no-json/build.ninja" || fail "tx_prom-sim not configured without JSON"

refusing_compiler no-m32 "$(command -v g++)" -m32
if configure i686 -DCMAKE_CXX_COMPILER="$work/no-m32" -DTXPROM_I686_STATIC=ON; then
  fail "the i686 build configured with a compiler that cannot build 32-bit programs"
fi
grep -q "g++-multilib" "$work/i686.log" || { cat "$work/i686.log"; fail "g++-multilib not named"; }

if command -v clang++ >/dev/null; then
  refusing_compiler no-fuzzer "$(command -v clang++)" -fsanitize=fuzzer
  if configure fuzz -DCMAKE_CXX_COMPILER="$work/no-fuzzer" -DTXPROM_FUZZ=ON; then
    fail "the fuzz build configured without the fuzzer runtime"
  fi
  grep -q "libclang-rt-dev" "$work/fuzz.log" || { cat "$work/fuzz.log"; fail "libclang-rt-dev not named"; }
fi
echo "configure: the JSON library, g++-multilib and the fuzzer runtime are named when missing"
