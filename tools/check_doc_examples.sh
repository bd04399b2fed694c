#!/usr/bin/env bash
# Runs every example of README.md, docs/INSTALL.release and the three manual
# pages that needs no real card, as a reader would type it, and checks the
# exit status the document gives beside it. An example is marked:
#   in README.md and INSTALL.release, by "status N" ending the comment of
#   its line ("# status 0", or "# what it does; status 0");
#   in a manual page, by a comment line  .\" status N  just before it.
# Examples run through tx_prom-sim and tx_prom-info only: tx_prom-info
# --cards reads a fake PCI tree bound over /sys in a mount namespace of its
# own, never this PC's; tx_prom itself never runs. Each document's examples
# run in order, in one shell and one scratch folder of their own, which
# holds the files the examples name (a backup of a GeForce2 MX with
# subsystem 1234, under each name) and the programs where the documents
# find them (build/default/, ./). "PART" in an example stands for the
# card's part: it runs as 39SF010. Every other example is listed as not
# run, with the reason; an example of tx_prom-sim or tx_prom-info without a
# mark fails the check.
#
#   tools/check_doc_examples.sh BUILD_DIR
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: $0 BUILD_DIR}
case $build in /*) ;; *) build=$PWD/$build ;; esac
sim=$build/tx_prom-sim
info=$build/tx_prom-info
[[ -x $sim && -x $info ]] || {
  echo "no tx_prom-sim and tx_prom-info in $build" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
notrun=0

# The fake PCI tree of tx_prom-info --cards: one GeForce2 MX on bus 1.
fake=$work/fake-sys
card=$fake/bus/pci/devices/0000:01:00.0
mkdir -p "$card"
{
  printf '\xde\x10\x10\x01\x06\x00\x10\x00\x00\x00\x00\x03\x00\x00\x00\x00'
  printf '\x00\x00\x00\xe0'
  head -c 24 /dev/zero
  printf '\xde\x10\x34\x12'
  head -c 4 /dev/zero
  printf '\x60'
  head -c 43 /dev/zero
  printf '\x02\x00'
  head -c 158 /dev/zero
} >"$card/config"
printf '0x00000000e0000000 0x00000000e0ffffff 0x0000000000040200\n' >"$card/resource"
printf '0\n' >"$card/boot_vga"

# Whether --cards can see the fake tree here (root, mount namespaces).
cards_in_namespace() {
  unshare -m sh -c 'mount --make-rprivate / && mount --bind "$1" /sys' sh "$fake" 2>/dev/null
}

# The scratch folder of one document: the programs and the example files.
prepare() {
  local dir=$1
  mkdir -p "$dir/build/default" "$dir/bin"
  # tx_prom-info --cards, as typed, reads the fake tree in a namespace.
  cat >"$dir/bin/tx_prom-info" <<EOF
#!/usr/bin/env bash
if [[ " \$* " == *" --cards "* ]]; then
  exec unshare -m sh -c 'mount --make-rprivate / && mount --bind "\$1" /sys && shift && exec "\$@"' \\
    sh "$fake" "$info" "\$@"
fi
exec "$info" "\$@"
EOF
  chmod +x "$dir/bin/tx_prom-info"
  ln -s "$sim" "$dir/bin/tx_prom-sim"
  # Where the documents find the programs: on PATH, in build/default/, in ./.
  for program in tx_prom-sim tx_prom-info; do
    ln -s "$dir/bin/$program" "$dir/build/default/$program"
    ln -s "$dir/bin/$program" "$dir/$program"
  done
  "$sim" --adapter=0110,subsys=1234 -- -b "$dir/mycard.rom" >/dev/null 2>&1
  for name in backup.rom new.rom card.rom mycard-new.rom old.rom BIOS.ROM; do
    cp "$dir/mycard.rom" "$dir/$name"
  done
}

# Prints each example of a document as: LINE<TAB>STATUS<TAB>COMMAND, with
# STATUS "-" where none is marked. A manual page's examples are those of its
# EXAMPLES section; a text's, those of its code blocks (indented in a plain
# text).
examples_of_roff() {
  awk '
    function unroff(s) {
      sub(/^\.B[IR]? /, "", s)
      gsub(/\\-/, "-", s); gsub(/\\e/, "\\", s); gsub(/\\\(dq/, "\"", s); gsub(/\\c$/, "", s)
      return s
    }
    /^\.SH/ { examples = ($0 ~ /^\.SH EXAMPLES/); next }
    !examples { next }
    /^\.\\" status [0-9]+$/ { status = $3; next }
    /^\.RS/ { inblock = 1; next }
    /^\.RE/ { inblock = 0; status = ""; next }
    inblock && /^\.(nf|fi|PP|br)/ { next }
    inblock {
      line = unroff($0)
      if (line ~ /^\./) next
      if (pending != "") { line = pending " " line; pending = "" }
      if (line ~ /\\$/) { sub(/\\$/, "", line); pending = line; start = start ? start : NR; next }
      print (start ? start : NR) "\t" (status == "" ? "-" : status) "\t" line
      start = 0
      status = ""
    }
  ' "$1"
}

examples_of_text() {
  awk -v markdown="$2" '
    markdown == "yes" && /^ *```/ { inblock = !inblock; next }
    markdown != "yes" { inblock = ($0 ~ /^       [^ ]/) }
    !inblock { next }
    {
      line = $0
      sub(/^ +/, "", line)
      if (pending != "") { line = pending " " line; pending = "" }
      if (line ~ /\\$/) { sub(/\\$/, "", line); pending = line; start = start ? start : NR; next }
      status = "-"
      if (match(line, /(# |; )status [0-9]+$/)) {
        status = substr(line, RSTART + 9)
        line = substr(line, 1, RSTART - 1)
      }
      sub(/ +#.*$/, "", line)
      sub(/ +$/, "", line)
      if (line == "" || line ~ /^#/) next
      print (start ? start : NR) "\t" status "\t" line
      start = 0
    }
  ' "$1"
}

# What a command is: sim (tx_prom-sim or tx_prom-info), card (tx_prom on a
# real PC), or other (building, installing, shell).
kind_of() {
  local command=$1
  if [[ $command =~ (^|[\ /|])tx_prom-(sim|info)([\ ]|$) ]]; then
    echo sim
  elif [[ $command =~ ^(sudo\ )?(\./|build/default/)?tx_prom([\ ]|$) ]]; then
    echo card
  else
    echo other
  fi
}

check_document() {
  local document=$1 style=$2
  local dir=$work/$(basename "$document")
  prepare "$dir"
  local listing=$work/listing
  case $style in
    roff) examples_of_roff "$repo/$document" >"$listing" ;;
    markdown) examples_of_text "$repo/$document" yes >"$listing" ;;
    text) examples_of_text "$repo/$document" no >"$listing" ;;
  esac
  # One shell for the document, so that what an example sets holds for the
  # next; each example's status is written to a file of its own.
  local script=$work/script.sh
  : >"$script"
  local -a lines=() statuses=() commands=()
  local number status command index=0
  while IFS=$'\t' read -r number status command; do
    local kind
    kind=$(kind_of "$command")
    if [[ $command == *--cards* && $namespace == no ]]; then
      echo "not run: $document:$number: $command (no mount namespace here for a fake /sys)"
      notrun=$((notrun + 1))
      continue
    fi
    if [[ $kind == card ]]; then
      echo "not run: $document:$number: $command (needs a real PC and its card)"
      notrun=$((notrun + 1))
      continue
    fi
    if [[ $kind == sim && $status == - ]]; then
      echo "FAIL $document:$number: no status marked: $command"
      failed=$((failed + 1))
      continue
    fi
    if [[ $kind == other && $status == - ]]; then
      # Shell that examples rely on (an assignment, a copy) runs; building
      # and installing do not.
      if [[ $command =~ ^[A-Za-z_]+=|^cp\  ]]; then
        printf '%s\n' "$command" >>"$script"
      else
        echo "not run: $document:$number: $command (builds, installs or reads this PC)"
        notrun=$((notrun + 1))
      fi
      continue
    fi
    command=${command//--eeprom=PART/--eeprom=39SF010}
    command=${command//,eeprom=PART/,eeprom=39SF010}
    index=$((index + 1))
    lines+=("$number")
    statuses+=("$status")
    commands+=("$command")
    printf '( %s ) </dev/null >>%q 2>&1; echo $? >%q\n' "$command" "$work/out.$index" \
      "$work/status.$index" >>"$script"
  done <"$listing"
  (cd "$dir" && PATH="$dir/bin:$PATH" bash "$script")
  local i
  for ((i = 1; i <= index; i++)); do
    local got
    got=$(cat "$work/status.$i" 2>/dev/null || echo none)
    if [[ $got == "${statuses[i - 1]}" ]]; then
      passed=$((passed + 1))
    else
      echo "FAIL $document:${lines[i - 1]}: status $got, the document says ${statuses[i - 1]}: ${commands[i - 1]}"
      sed 's/^/    /' "$work/out.$i" | tail -n 20
      failed=$((failed + 1))
    fi
    rm -f "$work/status.$i" "$work/out.$i"
  done
}

namespace=yes
cards_in_namespace || namespace=no
check_document README.md markdown
check_document docs/INSTALL.release text
check_document docs/tx_prom.1.in roff
check_document docs/tx_prom-sim.1.in roff
check_document docs/tx_prom-info.1.in roff

echo "$notrun examples not run"
echo "$passed passed, $failed failed"
((failed == 0))
