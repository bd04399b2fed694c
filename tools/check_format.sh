#!/bin/sh
# Fails when a C++ file of the project is not as clang-format (.clang-format)
# writes it; prints what it would change.
set -eu
cd "$(dirname "$0")/.."
find src tests perf fuzz tools -name '*.cpp' -o -name '*.h' | grep -v '^fuzz/corpus/\|^fuzz/regressions/' |
  xargs clang-format --dry-run --Werror
echo "format: every C++ file is as clang-format writes it"
