#!/usr/bin/env bash
# The three programs speak with one voice where a first user meets them:
# output that cannot be written is one line with the reason and status 10,
# tx_prom's options given to the bench are pointed after --, a mistyped long
# option of each program is followed by the one meant, the bench's own
# --version, and the bench's restart countdown that a key cancels.
#
#   programs_voice_test.sh TX_PROM_SIM [TX_PROM_INFO]
set -uo pipefail

sim=$1
info=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

expect() {  # expect NAME EXPECTED_STATUS EXPECTED_STDERR_LINE COMMAND...
  local name=$1 status=$2 line=$3
  shift 3
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [[ $got == "$status" ]] && grep -qxF -- "$line" "$work/err"; then
    passed=$((passed + 1))
  else
    echo "FAIL $name: status $got (expected $status); standard error:"
    cat "$work/err"
    failed=$((failed + 1))
  fi
}

full() { "$@" >/dev/full; }

expect sim-help-full 10 "tx_prom-sim: standard output could not be written (No space left on device)" \
  full "$sim" --help
expect utility-help-full 10 "tx_prom: standard output could not be written (No space left on device)" \
  full "$sim" -- --help
if [[ -n $info ]]; then
  expect info-help-full 10 \
    "tx_prom-info: standard output could not be written (No space left on device)" \
    full "$info" --help
fi
expect dump-before-the-dashes 125 \
  "tx_prom-sim: --dump=x.part is an option of tx_prom: put it after --" \
  "$sim" --dump=x.part
expect accept-board-before-the-dashes 125 \
  "tx_prom-sim: --accept-board=1234:5678 is an option of tx_prom: put it after --" \
  "$sim" --accept-board=1234:5678 -f new.rom
expect bench-option-mistyped 125 "tx_prom-sim: did you mean --summary?" "$sim" --sumary -- -c
expect utility-option-mistyped 2 "tx_prom: did you mean --accept-board?" \
  "$sim" -- --acept-board=1234:5678 -k x.rom
if [[ -n $info ]]; then
  expect info-option-mistyped 2 "tx_prom-info: did you mean --json?" "$info" --jsno x.rom
fi
expect restart-cancelled-by-a-key 0 \
  "bench: time_s=0.000 window_reads=0 window_writes=0 beeps=0 pins=off kbflags=20 sdp=on rebooted=no restart_asked=yes" \
  "$sim" --summary --keys=x -- -h
if [[ -n $info ]]; then
  expect info-dash-h-points-at-help 2 "tx_prom-info: -h is no option of tx_prom-info: the usage is tx_prom-info --help" \
    "$info" -h
fi
if "$sim" --version | grep -q '^tx_prom-sim, .*v03\.19$'; then
  passed=$((passed + 1))
else
  echo "FAIL sim-version: $("$sim" --version 2>&1)"
  failed=$((failed + 1))
fi

echo "$passed passed, $failed failed"
((failed == 0))
