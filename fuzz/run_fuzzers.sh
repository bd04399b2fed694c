#!/usr/bin/env bash
# Runs every fuzz target of a fuzz-preset build for SECONDS each, from its
# seeds and its regression inputs, in a throw-away working corpus. Fails on
# the first finding; the input that caused it is kept under ARTIFACTS for a
# new file in fuzz/regressions/<target>/ once the fault is mended.
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS [ARTIFACTS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
artifacts=$(mkdir -p "${3:-$build/fuzz-artifacts}" && cd "${3:-$build/fuzz-artifacts}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$artifacts"

# Largest input per target: a command line, a whole 128 KB part, two files.
declare -A max_len=(
  [command_line]=512
  [rom_image]=131072
  [identity_check]=70000
  [bench_options]=1024
)

status=0
for target in command_line rom_image identity_check bench_options; do
  work=$(mktemp -d)
  log=$artifacts/$target.log
  echo "-- fuzz_$target for ${seconds}s"
  if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
      -max_len="${max_len[$target]}" -print_final_stats=1 \
      -artifact_prefix="$artifacts/$target-" \
      "$work" "$build/fuzz/seeds/$target" "$here/regressions/$target" >"$log" 2>&1; then
    echo "fuzz_$target: finding (log: $log)"
    grep -E "fuzz finding|ERROR: |SUMMARY: |runtime error" "$log" | head -5 || true
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$log" | sed "s/^/   /" || true
  rm -rf "$work"
done
exit $status
