#!/usr/bin/env bash
# The rescue stick's start scripts and its documents agree: the scripts are
# sound shell, every kernel command-line word they read is in
# tx_prom-rescue(7) and every word the page names is read, and each label
# of the boot menu runs the CPU check and then its own entry, which sets a
# mode the start knows.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
failed=0
fail() { echo "rescue stick: $*"; failed=1; }

for script in rescue/init rescue/start rescue/common.sh rescue/shutdown; do
  sh -n "$repo/$script" || fail "$script is not sound shell"
done

read_words=$(grep -o 'txrescue\.[a-z-]*' "$repo/rescue/common.sh" | sort -u)
page_words=$(sed 's/\\-/-/g' "$repo/docs/tx_prom-rescue.7.in" | grep -o 'txrescue\.[a-z-]*' | sort -u)
[[ $read_words == "$page_words" ]] ||
  fail "the words of rescue/common.sh ($(echo $read_words)) are not those of tx_prom-rescue(7) ($(echo $page_words))"

for mode in $(sed -n 's/.*txrescue\.mode=\([a-z]*\).*/\1/p' "$repo/rescue/boot.cfg" | sort -u); do
  grep -q "^LABEL linux-$mode\$" "$repo/rescue/boot.cfg" || fail "boot.cfg sets mode $mode under another label"
  grep -A2 "^LABEL $mode\$" "$repo/rescue/boot.cfg" | grep -q "APPEND start.lua $mode\$" ||
    fail "boot.cfg's label $mode does not check the CPU first"
  case $mode in
    rescue) ;;
    *) grep -q "\"\$mode\" = $mode" "$repo/rescue/start" || fail "rescue/start does not know mode $mode" ;;
  esac
  grep -q "^\.B $mode\$" "$repo/docs/tx_prom-rescue.7.in" || fail "tx_prom-rescue(7) has no label $mode"
done
floor=$(sed -n 's/^memory_floor_mb=\([0-9]*\)$/\1/p' "$repo/scripts/rescue-image.sh")
grep -q "It needs $floor MB of RAM" "$repo/README.md" ||
  fail "the README does not give the stick's RAM floor, $floor MB, as scripts/rescue-image.sh sets it"
exit $failed
