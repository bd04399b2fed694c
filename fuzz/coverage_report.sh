#!/usr/bin/env bash
# Builds the command-line target with clang's source coverage, runs its
# seeds and checked-in corpus once each, and says whether they reach what a
# fuzzer of the whole program must: byte and page programming, and every
# --fault kind taking effect on the bench. Exit status 1 when one is missed.
#   fuzz/coverage_report.sh [BUILD_DIR]     (default: build/fuzz-coverage)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/fuzz-coverage}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTXPROM_TESTS=OFF -DTXPROM_FUZZ=ON -DTXPROM_MAP_SOURCE_PATHS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -fprofile-instr-generate -fcoverage-mapping" >/dev/null
cmake --build "$build" --target fuzz_command_line txprom_fuzz_seeds txprom_lists >/dev/null
inputs=$(find "$build/fuzz/seeds/command_line" "$repo/fuzz/corpus/command_line" -type f | wc -l)
(cd "$work" && find "$build/fuzz/seeds/command_line" "$repo/fuzz/corpus/command_line" -type f -print0 |
   LLVM_PROFILE_FILE="$work/run-%p.profraw" xargs -0 -r "$build/fuzz_command_line" >/dev/null 2>&1)
llvm-profdata merge -sparse -o "$work/all.profdata" "$work"/run-*.profraw
llvm-cov show "$build/fuzz_command_line" -instr-profile="$work/all.profdata" -show-branches=count \
  "$repo/src" >"$work/show.txt"

# label | source file | the text of the line | what must be non-zero there:
# "line" its count, "true" the count of its first condition being true.
checks=(
  "ProgramByte runs|src/eeprom/programming.cpp|aperture.WritePromByte(offset, value);|line"
  "ProgramPage runs|src/eeprom/programming.cpp|const std::uint32_t lastAddress = offset + PageSize - 1;|line"
  "pins-stuck-off|src/platform/sim/register_space.cpp|if (machine.faults.pinsStuckOff) value|true"
  "pins-stuck-on|src/platform/sim/register_space.cpp|if (machine.faults.pinsStuckOn \&\& (value \& 1) != 0) value|true"
  "map-fails|src/platform/sim/host_sim.cpp|if (machine.faults.mapFails|true"
  "config-read-fails|src/platform/sim/host_sim.cpp|if (machine.faults.configReadFails \&\&|true"
  "stuck-byte|src/platform/sim/eeprom_model.cpp|if (!FaultHits(chip, faults.stuckBytes, address))|false"
  "page-timeout|src/platform/sim/eeprom_model.cpp|StartCycle(chip, startNs, never ? Forever|true"
  "page-flaky|src/platform/sim/eeprom_model.cpp|if (Contains(chip.pagesWrittenOnce, page)) return false;|false"
  "page-miscompare|src/platform/sim/eeprom_model.cpp|if (FaultHits(chip, bus.faults.pageMiscompares, address))|true"
  "ignore-commands|src/platform/sim/eeprom_model.cpp|if (bus.faults.ignoreCommands) return;|true"
  "sdp-on|src/platform/sim/eeprom_model.cpp|if (faults.sdpOn \&\& !chip.emptySocket|true"
)

missed=0
# Every fault kind of the bench's table needs its line above.
for kind in $("$build/txprom_lists" fault-kinds); do
  printf '%s\n' "${checks[@]}" | grep -q "^$kind|" ||
    { echo "  $kind: the fault kind has no line to check here"; missed=1; }
done
echo "coverage of $inputs command-line inputs (seeds and corpus):"
for check in "${checks[@]}"; do
  IFS='|' read -r label file text kind <<<"$check"
  line=$(grep -nF -- "$(printf '%b' "${text//\\/}")" "$repo/$file" | head -1 | cut -d: -f1 || true)
  [[ -n $line ]] || { echo "  $label: the line is no longer in $file"; missed=1; continue; }
  # The file's block of the report, then that line and the branch lines after it.
  block=$(awk -v f="$repo/$file:" 'index($0, f) == 1 {on = 1; next} /^\/.*:$/ {on = 0} on' "$work/show.txt")
  count=$(printf '%s\n' "$block" | awk -F'|' -v n="$line" '$1 + 0 == n {gsub(/ /, "", $2); print $2; exit}')
  if [[ $kind == line ]]; then
    reached=$count
  else
    branch=$(printf '%s\n' "$block" | grep -m1 "Branch ($line:" || true)
    if [[ $kind == true ]]; then
      reached=$(sed -n 's/.*\[True: \([^,]*\),.*/\1/p' <<<"$branch")
    else
      reached=$(sed -n 's/.*False: \([^]]*\)\].*/\1/p' <<<"$branch")
    fi
  fi
  reached=${reached:-0}
  [[ $reached == 0 ]] && missed=1
  printf '  %-18s %s:%s  %s\n' "$label" "$file" "$line" "$reached"
done
exit $missed
