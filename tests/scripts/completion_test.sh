#!/usr/bin/env bash
# The bash completions as a shell at a prompt would use them: the candidates
# for a few partial words, and every option offered is one the program's
# --help describes (both come from the same option tables).
#
#   completion_test.sh COMPLETION_DIR TX_PROM_SIM [TX_PROM_INFO]
set -uo pipefail

dir=$(realpath "$1")
sim=$(realpath "$2")
info=${3:+$(realpath "$3")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && touch mycard.rom mycard-new.rom card.part
passed=0
failed=0

# candidates PROGRAM WORD...: the replies for the last word, the words split
# as bash splits them (= a word of its own).
candidates() {
  local program=$1
  shift
  (
    # shellcheck disable=SC1090
    . "$dir/$program"
    COMP_WORDS=("$program" "$@")
    COMP_CWORD=$#
    COMP_LINE="$program $*"
    COMP_POINT=${#COMP_LINE}
    local function
    function=$(complete -p "$program" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
    "$function"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  )
}

expect() {  # expect NAME 'EXPECTED REPLIES' PROGRAM WORD...
  local name=$1 wanted=$2
  shift 2
  local got
  got=$(candidates "$@")
  if [[ ${got% } == "$wanted" ]]; then
    passed=$((passed + 1))
  else
    echo "FAIL $name: '${got% }', expected '$wanted'"
    failed=$((failed + 1))
  fi
}

expect utility-long-option '--dump=' tx_prom --du
expect utility-accept-board '--accept-board=' tx_prom --acc
expect utility-letters-with-a-file 'mycard-new.rom mycard.rom' tx_prom -b my
expect utility-bare-name-is-a-file 'card.part' tx_prom ca
expect utility-dump-value 'mycard-new.rom mycard.rom' tx_prom --dump = my
expect utility-dump-value-empty 'card.part mycard-new.rom mycard.rom' tx_prom --dump =
expect utility-level-takes-no-file '' tx_prom -s my
expect bench-options '--save= --summary' tx_prom-sim --s
expect bench-rom-value 'card.part' tx_prom-sim --rom = ca
expect bench-then-utility '--pci=' tx_prom-sim --rom = card.part -- --p
expect bench-utility-after-a-bare-word 'mycard-new.rom mycard.rom' tx_prom-sim -f my
expect bench-level-after-the-dashes '' tx_prom-sim -- -s my
expect info-options '--card= --cards' tx_prom-info --car
expect info-files 'mycard-new.rom mycard.rom' tx_prom-info --json my
expect info-after-dashes '' tx_prom-info -- --j

# every option offered, in the --help of its program
offered_in_help() {  # offered_in_help NAME HELP_TEXT PROGRAM WORD...
  local name=$1 help=$2 option offered
  shift 2
  offered=$(candidates "$@")
  if [[ -z $offered ]]; then
    echo "FAIL $name: no option offered"
    failed=$((failed + 1))
    return
  fi
  for option in $offered; do
    [[ $option == -- ]] && continue
    if ! grep -qF -- "${option%=}" <<<"$help"; then
      echo "FAIL $name: $option is offered but not in --help"
      failed=$((failed + 1))
      return
    fi
  done
  passed=$((passed + 1))
}
offered_in_help utility-options "$("$sim" -- --help)" tx_prom -
offered_in_help bench-options "$("$sim" --help)" tx_prom-sim -
if [[ -n $info ]]; then
  offered_in_help info-options "$("$info" --help)" tx_prom-info -
fi

echo "$passed passed, $failed failed"
((failed == 0))
