#!/bin/sh
# Records a fixed set of bench runs, so that a change meant to keep the
# programs' behaviour can be shown to keep it byte for byte: every
# operation, every fault kind, every silence level, the overrides, several
# adapters and parts, the adapter dialogue, the help texts and refusals.
# For each run it keeps standard output, standard error, the exit status,
# the --summary line, and the SHA-256 of the --trace, of the --save'd part
# and of every file the run wrote.
#
#   tools/record_bench_runs.sh record DIR     record into DIR (made anew)
#   tools/record_bench_runs.sh compare DIR    record afresh and compare
#                                             with DIR; status 1 on a change
#
# TXPROM_BUILD names the build folder (default build/default); it must hold
# tx_prom-sim and tx_prom-info. Record before the first change, then compare
# after each step.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${TXPROM_BUILD:-$repo/build/default}
case $build in /*) ;; *) build=$PWD/$build ;; esac
sim=$build/tx_prom-sim
info=$build/tx_prom-info

usage() {
  echo "usage: $0 record DIR | compare DIR" >&2
  exit 2
}
[ $# -eq 2 ] || usage
mode=$1
case $mode in record | compare) ;; *) usage ;; esac
for program in "$sim" "$info"; do
  if [ ! -x "$program" ]; then
    echo "$0: $program is missing: build it first (cmake --build $build)" >&2
    exit 2
  fi
done

if [ "$mode" = record ]; then
  out=$2
  rm -rf "$out"
else
  out=$(mktemp -d "${TMPDIR:-/tmp}/bench-runs.XXXXXX")
  rmdir "$out"
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
fixtures=$out/fixtures
mkdir -p "$fixtures"

# fixture NAME BENCH-ARGUMENTS...: a file made by a bench run, kept beside
# the recordings (its bytes are part of what is compared).
fixture() {
  name=$1
  shift
  (cd "$fixtures" && "$sim" "$@" >/dev/null 2>&1) || true
  [ -f "$fixtures/$name" ] || {
    echo "$0: could not make the fixture $name" >&2
    exit 2
  }
}

# patch FILE OFFSET BYTE: writes one byte (octal escape) at a decimal offset.
patch() {
  printf "$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

fixture good.rom -- -b good.rom
fixture nv20.rom --adapter=0200 -- -b nv20.rom
fixture tnt.rom --adapter=0020,pci,eeprom=29EE010 -- -b tnt.rom
fixture subsys.rom --adapter=0110,subsys=1234,subvendor=5678 -- -b subsys.rom
cp "$fixtures/good.rom" "$fixtures/badsum.rom"
patch "$fixtures/badsum.rom" 300 '\001'
head -c 1000 "$fixtures/good.rom" >"$fixtures/short.rom"
printf 'PK\003\004zipped' >"$fixtures/archive.zip"
printf '\037\213\010gzip' >"$fixtures/image.gz"
printf 'MZ\220\000program' >"$fixtures/setup.exe"
: >"$fixtures/empty.rom"
head -c 200000 /dev/zero | tr '\000' '\377' >"$fixtures/big.rom"
printf 'YES\n' >"$fixtures/yes.txt"
printf 'no\n' >"$fixtures/no.txt"

# bare NAME [<FILE] PROGRAM ARGUMENTS...: one run in a folder of its own that
# holds the fixtures, standard input from FILE (else nothing), with exactly
# the arguments given (the bench's own options, tx_prom-info).
bare() {
  name=$1
  shift
  input=/dev/null
  case ${1:-} in "<"*)
    input=$fixtures/${1#<}
    shift
    ;;
  esac
  program=$1
  shift
  dir=$out/runs/$name
  mkdir -p "$dir/work"
  cp "$fixtures"/* "$dir/work/"
  set +e
  (cd "$dir/work" && "$program" "$@" <"$input" >"$dir/stdout" 2>"$dir/stderr")
  echo $? >"$dir/status"
  set -e
  seal "$dir"
}

# run NAME [<FILE] BENCH-ARGUMENTS...: a run of tx_prom-sim with --summary,
# --trace and --save added before the arguments.
run() {
  name=$1
  shift
  case ${1:-} in
    "<"*)
      input=$1
      shift
      bare "$name" "$input" "$sim" --summary --trace=trace.out --save=part.out "$@"
      ;;
    *) bare "$name" "$sim" --summary --trace=trace.out --save=part.out "$@" ;;
  esac
}

# seal DIR: replaces the run's folder of files by the checksums of those
# that are new or changed (the trace and the part among them).
seal() {
  (
    cd "$1/work"
    for file in *; do
      [ -f "$file" ] || continue
      if [ -f "$fixtures/$file" ] && cmp -s "$file" "$fixtures/$file"; then continue; fi
      sha256sum "$file"
    done
  ) >"$1/files"
  rm -rf "$1/work"
}

# The operations on the default card (a GeForce2 MX with an SST 39SF010).
run check -- -c
run backup -- -b copy.rom
run compare-same -- -k good.rom
run compare-other -- -k nv20.rom
run compare-short -- -k short.rom
run flash -- -f good.rom
run flash-confirm-yes "<yes.txt" -- good.rom
run flash-confirm-no "<no.txt" -- good.rom
run flash-other-ids -- -f nv20.rom
run flash-other-subsystem -- -f subsys.rom
run flash-bad-checksum-yes "<yes.txt" -- -f badsum.rom
run flash-bad-checksum-no "<no.txt" -- -f badsum.rom
run flash-short -- -f short.rom
run flash-big -- -f big.rom
run flash-empty -- -f empty.rom
run flash-zip -- -f archive.zip
run flash-gzip -- -f image.gz
run flash-program -- -f setup.exe
run flash-missing -- -f missing.rom
run compare-zip -- -k archive.zip
run write-protect -- -w
run remove-protect -- -r
run restart -- -h
run restart-cancelled --keys=x -- -h
run flash-restart -- -f good.rom -h
run backup-restart -- -b copy.rom -h
run dump -- --dump=all.part
run dump-alone -- --dump
run everything -- --dump=all.part -c -b copy.rom -k good.rom -w -r -f good.rom
run no-leds -- -l -f good.rom
run backup-folder -- -b .
run backup-trailing-slash -- -b copy/
run backup-empty-name -- -b ""
for level in 0 1 2 3 4 5 6 x; do
  run silence-$level -- -s$level -f good.rom
done
run silence-check -- -s1 -c

# The overrides.
for level in 1 2 3 4 x; do
  run override-$level-known -- -o$level -c
  run override-$level-unknown-chip --adapter=0300 -- -o$level -f good.rom
  run override-$level-unknown-part --eeprom=12:34 -- -o$level -f good.rom
done
run override-empty-socket --eeprom=none -- -o1 -c

# Every part of the table, by its name, through a flash and the protection.
for part in 29EE512 29LE/VE512 29EE010 29LE/VE010 39VF512 39VF010 39SF010 \
  29C512 29C010A 29LV512 29LV/BV010A 49F512 49F001 49F001T 49F010 \
  "49(H)BV/LV010" 29LV010 29LV001T 29LV001B 29F001T 29F001B M29W512B W29EE512; do
  slug=$(printf '%s' "$part" | sed 's/[^A-Za-z0-9]/_/g')
  run part-$slug-flash --eeprom="$part" -- -f good.rom
  run part-$slug-protect --eeprom="$part" -- -w -r -c
done
run part-unknown --eeprom=12:34 -- -c
run part-none --eeprom=none -- -c
run part-codes --eeprom=BF:07 -- -b copy.rom

# Every fault kind.
run fault-pins-stuck-off --fault=pins-stuck-off -- -f good.rom
run fault-pins-stuck-on --fault=pins-stuck-on -- -f good.rom
run fault-map-fails --fault=map-fails -- -c
run fault-config-read-fails --fault=config-read-fails=0x2C -- -f good.rom
run fault-config-read-fails-0 --fault=config-read-fails=0 -- -c
run fault-stuck-byte --fault=stuck-byte=0x100 -- -f good.rom
run fault-page-timeout --eeprom=29EE010 --fault=page-timeout=0x100 -- -f good.rom
run fault-page-flaky --eeprom=29EE010 --fault=page-flaky=0x100 -- -f good.rom
run fault-page-miscompare --eeprom=29EE010 --fault=page-miscompare=0x100 -- -f good.rom
run fault-ignore-commands --fault=ignore-commands -- -f good.rom
run fault-sdp-on --eeprom=29EE010 --fault=sdp-on -- -f good.rom
run fault-sdp-on-remove --eeprom=29EE010 --fault=sdp-on -- -r
run fault-two --fault=stuck-byte=0x10 --fault=pins-stuck-on -- -f good.rom
run fault-bad --fault=no-such-fault -- -c
run fault-bad-value --fault=stuck-byte=zz -- -c

# Adapters and the dialogue.
run adapter-tnt-pci --adapter=0020,pci,eeprom=29EE010,rom=tnt.rom -- -f tnt.rom
run adapter-nv20 --adapter=0200 -- -f nv20.rom
run adapter-unsupported --adapter=002A -- -c
run adapter-pmc --adapter=0110,pmc=00000000 -- -c
run adapter-location --adapter=0150,bus=2,device=3,function=1 -- -c
run adapter-rom-ids --rom=nv20.rom -- -c
run dialogue-second --adapter=0110 --adapter=0150 --keys=1 -- -c
run dialogue-escape --adapter=0110 --adapter=0150 --keys='\e' -- -c
run dialogue-no-keys --adapter=0110 --adapter=0150 -- -c
run dialogue-wrong-then-first --adapter=0110 --adapter=0200 --adapter=0020 '--keys=9\x31' -- -f good.rom
run kbflags --kbflags=00 -- -f good.rom

# Help, versions and refusals.
run usage --
run help -- --help
run help-short -- -?
run version -- --version
run refused-option -- -z
run refused-path -- /tmp/x/good.rom
run refused-long -- --dumpx.rom
run refused-help-value -- --help=x
run two-flashes -- -f good.rom -f nv20.rom
bare bench-help "$sim" --help
bare bench-version "$sim" --version
bare bench-bad-option "$sim" --no-such-option
bare bench-dump-first "$sim" --dump=x.part
bare bench-missing-rom "$sim" --rom=missing.rom -- -c
bare bench-big-rom "$sim" --rom=big.rom --eeprom=39VF512 -- -c
bare bench-bad-adapter "$sim" --adapter=zz -- -c
bare bench-stdin "<good.rom" "$sim" -- good.rom

# tx_prom-info on the same files.
bare info-good "$info" good.rom
bare info-files "$info" good.rom badsum.rom short.rom empty.rom archive.zip missing.rom
bare info-json "$info" --json good.rom missing.rom
bare info-help "$info" --help

runs=$(ls "$out/runs" | wc -l)
if [ "$mode" = record ]; then
  echo "recorded $runs bench runs in $out"
  exit 0
fi
if diff -r "$2" "$out" >"$out.diff"; then
  echo "all $runs bench runs as recorded in $2"
  rm -rf "$out" "$out.diff"
  exit 0
fi
echo "the runs differ from $2: see $out.diff (new runs in $out)" >&2
head -40 "$out.diff" >&2
exit 1
