#!/usr/bin/env bash
# Runs every fuzz target of a fuzz-preset build for SECONDS each, with
# WORKERS processes (default 1), from its seeds, its checked-in corpus and
# its regression inputs, in a throw-away working corpus. Prints each
# target's executions per second per worker beside its goal. Fails on the
# first finding; the input that caused it is kept under BUILD/fuzz-artifacts
# for a new file in fuzz/regressions/<target>/ once the fault is mended.
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS [WORKERS]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
workers=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
source "$here/fuzz_targets.sh"

status=0
for target in "${targets[@]}"; do
  work=$(mktemp -d)
  log=$artifacts/$target.log
  echo "-- fuzz_$target for ${seconds}s, $workers worker(s)"
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -max_len="${max_len[$target]}"
           -print_final_stats=1 -artifact_prefix="$artifacts/$target-")
  if ((workers > 1)); then options+=(-jobs="$workers" -workers="$workers"); fi
  if ! (cd "$work" && "$build/fuzz_$target" "${options[@]}" "$work" "$build/fuzz/seeds/$target" \
          "$here/corpus/$target" "$here/regressions/$target" >"$log" 2>&1); then
    echo "fuzz_$target: finding (log: $log)"
    grep -hE "fuzz finding|ERROR: |SUMMARY: |runtime error" "$log" "$work"/fuzz-*.log 2>/dev/null | head -5 ||
      true
    status=1
  fi
  # One process, or one log a worker: the executions of all of them.
  logs=("$log")
  for worker_log in "$work"/fuzz-*.log; do
    if [[ -f $worker_log ]]; then logs+=("$worker_log"); fi
  done
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "${logs[@]}" | awk '{n += $1} END {print n + 0}')
  rate=$((executions / seconds / workers))
  verdict="goal ${speed_goal[$target]}"
  if ((rate < speed_goal[$target])); then verdict="$verdict: below it"; fi
  echo "   $executions executions, $rate per second per worker ($verdict)"
  rm -rf "$work"
done
exit $status
