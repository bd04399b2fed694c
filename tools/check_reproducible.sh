#!/usr/bin/env bash
# Checks that the Debian packages are the same bytes wherever the source
# stands: two clones of HEAD at paths of different lengths, each built (the
# programs and documents, no tests) and packaged for amd64 and for i386
# (the static programs), give identical packages.
#
#   tools/check_reproducible.sh
#
# Needs what the default, i686 and install groups of scripts/debian-packages.txt bring.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
fail() { echo "check_reproducible: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clones=("$work/a" "$work/a-longer/path/to/the/second/clone")
for clone in "${clones[@]}"; do
  mkdir -p "$(dirname "$clone")"
  git clone --quiet "$repo" "$clone"
  for build in default i686-static; do
    options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    [[ $build == i686-static ]] && options=(-DCMAKE_BUILD_TYPE=Release -DTXPROM_I686_STATIC=ON)
    cmake -S "$clone" -B "$clone/build/$build" -G Ninja -DTXPROM_TESTS=OFF "${options[@]}" >/dev/null
    cmake --build "$clone/build/$build" >/dev/null
    (cd "$clone/build/$build" && cpack -G DEB >/dev/null)
  done
done
for build in default i686-static; do
  first=("${clones[0]}/build/$build"/tx-prom_*.deb)
  second=("${clones[1]}/build/$build"/tx-prom_*.deb)
  [[ -f ${first[0]} && -f ${second[0]} ]] || fail "the $build build made no package"
  cmp -s "${first[0]}" "${second[0]}" ||
    fail "$(basename "${first[0]}") differs between clones at two paths"
  echo "-- $(basename "${first[0]}"): the same bytes from both clones"
done
