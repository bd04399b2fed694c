#!/usr/bin/env bash
# The rescue stick's start script and its documents agree: the script is
# sound shell, every kernel command-line word it reads is in
# tx_prom-rescue(7) and every word the page names is read, and each label
# of the boot menu sets a mode the script knows.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
fail() { echo "rescue stick: $*"; failed=1; }

for script in rescue/init rescue/shutdown; do
  sh -n "$repo/$script" || fail "$script is not sound shell"
done

read_words=$(grep -o 'txrescue\.[a-z]*' "$repo/rescue/init" | sort -u)
page_words=$(grep -o 'txrescue\.[a-z]*' "$repo/docs/tx_prom-rescue.7.in" | sort -u)
[[ $read_words == "$page_words" ]] ||
  fail "the words of rescue/init ($(echo $read_words)) are not those of tx_prom-rescue(7) ($(echo $page_words))"

for mode in $(sed -n 's/.*txrescue\.mode=\([a-z]*\).*/\1/p' "$repo/rescue/boot.cfg" | sort -u); do
  grep -q "^LABEL $mode\$" "$repo/rescue/boot.cfg" || fail "boot.cfg sets mode $mode under another label"
  case $mode in
    rescue) ;;
    *) grep -q "\"\$mode\" = $mode" "$repo/rescue/init" || fail "rescue/init does not know mode $mode" ;;
  esac
  grep -q "^\.B $mode\$" "$repo/docs/tx_prom-rescue.7.in" || fail "tx_prom-rescue(7) has no label $mode"
done
exit $failed
