#!/usr/bin/env bash
# Checks that leak checking is live with the asan preset's options: a
# sanitized suite that passes proves little if leaks go unseen (a missing
# runtime, ptrace refused), so a small program that leaks must be caught.
#
#   tools/check_leak_detection.sh
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "check_leak_detection: $*" >&2; exit 1; }

asan_options=$(grep -o '"ASAN_OPTIONS": "[^"]*"' "$repo/CMakePresets.json" | cut -d'"' -f4)
case "$asan_options" in
  *detect_leaks=1*) ;;
  *) fail "the asan preset's ASAN_OPTIONS lack detect_leaks=1" ;;
esac
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstdlib>\nint main() { void* p = std::malloc(48); p = nullptr; return p != nullptr; }\n' \
  >"$probe/leak.cpp"
g++ -fsanitize=address,undefined -fno-omit-frame-pointer -g "$probe/leak.cpp" -o "$probe/leak"
if { ASAN_OPTIONS=$asan_options "$probe/leak" 2>"$probe/log"; } 2>/dev/null ||
  ! grep -q "LeakSanitizer: detected memory leaks" "$probe/log"; then
  cat "$probe/log" >&2
  fail "a leaking program passed under ASAN_OPTIONS=$asan_options"
fi
echo "-- leak checking is live under ASAN_OPTIONS=$asan_options"
