#!/usr/bin/env bash
# scripts/setup.sh against a fake apt-get, dpkg-query and sudo: what it asks
# apt-get for when packages are missing or left only their configuration,
# that it asks for nothing when all are there, and its status without
# apt-get. Nothing is installed.
set -uo pipefail

script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/setup.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

# The tools the script needs, and nothing else of the system's.
mkdir -p "$work/tools"
for tool in awk grep tr dirname env cat; do ln -s "$(command -v "$tool")" "$work/tools/$tool"; done
mkdir -p "$work/status"
# dpkg-query -W -f='${db:Status-Abbrev}' PACKAGE: the status file of the
# package, or an unknown package.
cat >"$work/tools/dpkg-query" <<'FAKE'
#!/bin/sh
for last; do :; done
if [ -f "$FAKE_STATUS/$last" ]; then cat "$FAKE_STATUS/$last"; else echo "no packages found matching $last" >&2; exit 1; fi
FAKE
mkdir -p "$work/apt"
printf '#!/bin/sh\necho "apt-get $*" >>"$FAKE_LOG"\n' >"$work/apt/apt-get"
printf '#!/bin/sh\necho "sudo" >>"$FAKE_LOG"\nexec "$@"\n' >"$work/apt/sudo"
chmod +x "$work/tools/dpkg-query" "$work/apt/apt-get" "$work/apt/sudo"

# status PACKAGE... : each package "ii " (installed) unless given as NAME=XX.
statuses() {
  rm -f "$work/status/"*
  for entry; do
    name=${entry%%=*}
    state="ii "
    [[ $entry == *=* ]] && state="${entry#*=} "
    printf '%s' "$state" >"$work/status/$name"
  done
}

run() {  # run NAME EXPECTED_STATUS PATH_DIRS ARGUMENTS...
  local name=$1 expected=$2 dirs=$3
  shift 3
  : >"$work/log"
  out=$(FAKE_STATUS=$work/status FAKE_LOG=$work/log PATH=$dirs CI=${ci-1} \
        "$BASH" "$script" "$@" 2>&1)
  status=$?
  log=$(grep -v '^sudo$' "$work/log" | grep -v '^apt-get update' || true)
  if [[ $status != "$expected" ]]; then
    echo "FAIL $name: status $status, expected $expected"; echo "$out"; failures=$((failures + 1))
    return 1
  fi
  return 0
}

check() {  # check NAME CONDITION-TEXT ACTUAL EXPECTED
  if [[ $3 == "$4" ]]; then
    passed=$((passed + 1))
  else
    echo "FAIL $1: $2"; echo "  got:      $3"; echo "  expected: $4"; failures=$((failures + 1))
  fi
}

all="$work/tools:$work/apt"

# Two packages missing, one left only its configuration ("rc"): those three.
statuses cmake g++ libgtest-dev googletest ninja-build=rc busybox-static python3
if run missing 0 "$all" default; then
  check missing "asks for the missing ones" "$log" \
    "apt-get install --no-remove --no-install-recommends -y ninja-build nlohmann-json3-dev"
  check missing "says what it installed" "$(tail -n 1 <<<"$out")" \
    "setup: installed ninja-build nlohmann-json3-dev"
  check missing "prints the command" "$(grep -c 'setup: .*apt-get install --no-remove' <<<"$out")" 1
fi

# Everything there: nothing asked.
statuses cmake ninja-build g++ libgtest-dev googletest nlohmann-json3-dev busybox-static python3 \
  seabios ipxe-qemu
if run complete 0 "$all" default roms; then
  check complete "asks apt-get for nothing" "$log" ""
  check complete "says so in one line" "$out" "setup: nothing was missing (default roms)"
fi

# Several groups: each package once.
statuses
if run groups 0 "$all" checks perf; then
  check groups "each package once" "$log" \
    "apt-get install --no-remove --no-install-recommends -y clang libclang-rt-dev llvm clang-format valgrind libbenchmark-dev"
fi

# Outside CI, apt-get asks for the usual confirmation.
statuses
if ci= run confirmation 0 "$all" i686; then
  check confirmation "no -y" "$log" "apt-get install --no-remove --no-install-recommends g++-multilib"
fi

# No apt-get: the names, and a status that is not 0.
statuses
if run no-apt-get 1 "$work/tools" i686; then
  check no-apt-get "names the packages" "$out" \
    "setup: no apt-get on this system; install these packages with its own package manager: g++-multilib"
fi

# An unknown group.
if run unknown-group 2 "$all" nosuch; then passed=$((passed + 1)); fi

echo "$passed passed, $failures failed"
((failures == 0))
