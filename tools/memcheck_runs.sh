#!/usr/bin/env bash
# Whole runs of tx_prom-sim under valgrind's memcheck: the usage, a check, a
# backup, a compare, a flash of a page part and one whose programming fails.
# Each must end with the utility's own status; memcheck's findings (a bad
# access, a definite or indirect leak) give status 99, apart from every
# status the utility can give.
#
#   tools/memcheck_runs.sh [BUILD_DIR]    (default build/default)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
sim=${1:-$repo/build/default}/tx_prom-sim
[[ -x $sim ]] || { echo "memcheck_runs: no $sim; build it first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# memcheck NAME EXPECTED_STATUS BENCH_OPTIONS_AND_ARGUMENTS...
memcheck() {
  local name=$1 expected=$2
  shift 2
  local status=0
  valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
    "$sim" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
  if [[ $status != "$expected" ]]; then
    echo "memcheck $name: status $status, expected $expected" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
  echo "memcheck $name: clean"
}
memcheck usage 255
memcheck check 0 -- -c
memcheck backup 0 -- -b "$work/backup.rom"
memcheck compare 0 -- -k "$work/backup.rom"
memcheck flash-page-part 0 --eeprom=BF:5D -- -f "$work/backup.rom"
memcheck programming-fails 1 --fault=page-miscompare=0x1005 --eeprom=BF:5D -- -f "$work/backup.rom"
