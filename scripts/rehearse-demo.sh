#!/bin/sh
# Builds tx_prom-sim if needed, then rehearses the life of a card on the
# default bench (a GeForce2 MX on AGP with an SST 39SF010): check the part,
# back it up, compare it with the backup, flash the backup back, and report.
# The simulated part is carried from run to run in one file, as a real card
# keeps its EEPROM between runs. Every step shows the program's real output.
#
#   scripts/rehearse-demo.sh            uses build/default (the default preset)
#   TXPROM_BUILD=DIR scripts/rehearse-demo.sh   uses another build directory
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TXPROM_BUILD:-$repo/build/default}
# The rehearsal runs in a folder of its own: a relative build folder is
# taken from where the script was started.
case $build in /*) ;; *) build=$PWD/$build ;; esac
sim=$build/tx_prom-sim

if [ ! -f "$build/build.ninja" ] && [ ! -f "$build/Makefile" ]; then
  if [ -n "${TXPROM_BUILD:-}" ]; then
    cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  else
    (cd "$repo" && cmake --preset default)
  fi
fi
cmake --build "$build" --target tx_prom-sim

work=$build/rehearsal
rm -rf "$work"
mkdir -p "$work"
cd "$work"

step=0
# run EXPECTED-STATUS [INPUT] -- ARGUMENTS...: shows the command, its output
# and its exit status; stops the rehearsal when the status is not the one
# expected.
run() {
  expected=$1
  shift
  input=
  if [ "$1" != "--" ]; then
    input=$1
    shift
  fi
  shift
  step=$((step + 1))
  printf '\n=== Step %d ===\n' "$step"
  if [ -n "$input" ]; then
    printf '$ echo %s | tx_prom-sim %s\n' "$input" "$*"
  else
    printf '$ tx_prom-sim %s\n' "$*"
  fi
  status=0
  if [ -n "$input" ]; then
    printf '%s\n' "$input" | "$sim" "$@" || status=$?
  else
    "$sim" "$@" </dev/null || status=$?
  fi
  printf '\n[exit status %d]\n' "$status"
  if [ "$status" -ne "$expected" ]; then
    printf 'Rehearsal stopped: step %d ended with %d, not %d.\n' "$step" "$status" "$expected" >&2
    exit 1
  fi
}

# The part the card holds, as sudo tx_prom -c names it on the real card.
part="--rom=card.part --eeprom=39SF010 --save=card.part"

echo "Rehearsing in $work: card.part holds the simulated EEPROM between runs."
# The card as it came: the bench's sample image in a fresh part.
run 0 -- --eeprom=39SF010 --save=card.part -c
# shellcheck disable=SC2086  # $part is two options on purpose
run 0 -- $part -b backup.rom
# shellcheck disable=SC2086
run 0 -- $part -k backup.rom
# A bare file name asks for a typed YES before it writes.
# shellcheck disable=SC2086
run 0 YES -- $part --summary backup.rom

printf '\n=== Report ===\n'
size=$(wc -c <backup.rom | tr -d ' ')
if cmp -s -n "$size" backup.rom card.part; then
  printf 'card.part begins with the %s bytes of backup.rom: the flash wrote the backup back.\n' "$size"
else
  printf 'card.part does not begin with backup.rom.\n' >&2
  exit 1
fi
printf 'Files: %s/backup.rom (the backup), %s/card.part (the whole part after the flash).\n' "$work" "$work"
