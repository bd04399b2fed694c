#!/usr/bin/env bash
# Fuzzes each target for SECONDS with WORKERS processes from its seeds and
# its checked-in corpus, then merges what was found into fuzz/corpus/<target>
# as the smallest set of inputs that keeps the coverage, leaving out the
# seeds (the build writes those). Check the result in when it is worth it.
#   fuzz/minimize_corpus.sh BUILD_DIR SECONDS [WORKERS] [TARGET...]
set -euo pipefail
build=$(cd "$1" && pwd)
seconds=$2
workers=${3:-1}
shift $(($# < 3 ? $# : 3))
here=$(cd "$(dirname "$0")" && pwd)
source "$here/fuzz_targets.sh"
(($#)) && targets=("$@")

for target in "${targets[@]}"; do
  seeds=$build/fuzz/seeds/$target
  corpus=$here/corpus/$target
  work=$(mktemp -d)
  mkdir -p "$corpus" "$work/found" "$work/merged"
  echo "-- $target: ${seconds}s of fuzzing"
  (cd "$work" && "$build/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
     -jobs="$workers" -workers="$workers" -timeout=30 "$work/found" "$seeds" "$corpus" >/dev/null 2>&1) || {
    echo "$target: a finding while fuzzing; see $work" >&2
    exit 1
  }
  "$build/fuzz_$target" -merge=1 -max_len="${corpus_max_len[$target]:-${max_len[$target]}}" \
    "$work/merged" "$seeds" "$corpus" "$work/found" >/dev/null 2>&1
  # The seeds are written at build time: keep only what they do not hold.
  for seed in "$seeds"/*; do
    rm -f "$work/merged/$(sha1sum <"$seed" | cut -d' ' -f1)"
  done
  rm -f "$corpus"/*
  cp "$work/merged"/* "$corpus"/ 2>/dev/null || true
  echo "   $(ls "$corpus" | wc -l) inputs, $(cat "$corpus"/* 2>/dev/null | wc -c) bytes"
  rm -rf "$work"
done
