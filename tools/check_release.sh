#!/usr/bin/env bash
# Checks the release in dist/ as a user of the PC with the card would meet
# it: the checksums hold, the i386 package is of that architecture, and the
# tarball's programs are 32-bit and static and, unpacked in an empty folder
# and run with an empty environment (no PATH, no HOME), rehearse a backup,
# a compare and a flash on the simulated PC.
#
#   tools/check_release.sh [DIST_DIR]    (default: dist, as scripts/release.sh leaves it)
set -euo pipefail

dist=$(cd "${1:-dist}" && pwd)
fail() { echo "check_release: $*" >&2; exit 1; }

(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match"
i386=("$dist"/tx-prom_*_i386.deb)
[[ -f ${i386[0]} ]] || fail "no i386 package in $dist"
dpkg-deb --info "${i386[0]}" | grep -q 'Architecture: i386' || fail "${i386[0]} is not for i386"
tarballs=("$dist"/tx-prom-*-linux-i686-static.tar.gz)
[[ -f ${tarballs[0]} ]] || fail "no tarball in $dist"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The check the README and INSTALL give works with the tarball alone.
mkdir "$work/download"
cp "${tarballs[0]}" "$dist/SHA256SUMS" "$work/download/"
tarball=$(basename "${tarballs[0]}")
(cd "$work/download" && grep " $tarball\$" SHA256SUMS | sha256sum -c >/dev/null) \
  || fail "the README's checksum command fails beside the tarball alone"
tar -C "$work" -xzf "${tarballs[0]}"
folder=("$work"/tx-prom-*-linux-i686-static)
[[ -d ${folder[0]} ]] || fail "the tarball holds no tx-prom-*-linux-i686-static folder"
cd "${folder[0]}"
for file in tx_prom tx_prom-sim tx_prom-info tx_prom.1 tx_prom-sim.1 tx_prom-info.1 \
  tx_prom-rescue.7 README.md INSTALL COPYING; do
  [[ -f $file ]] || fail "the tarball lacks $file"
done
# Every ./NAME its README and INSTALL point at is in the tarball, and a file
# the tarball holds is pointed at beside them, not in a build folder.
for path in $(grep -ohE '\./[A-Za-z0-9_.*-]+' README.md INSTALL | sort -u); do
  # shellcheck disable=SC2086  # the README's own patterns (./tx-prom_*.deb)
  matches=($path)
  [[ -e ${matches[0]} ]] || fail "the tarball's README or INSTALL names $path, which the tarball has not"
done
for file in *; do
  ! grep -qE "build/default/(docs/)?$file([^A-Za-z0-9_.-]|\$)" README.md INSTALL ||
    fail "the tarball's README or INSTALL points at build/default/ for $file, which stands beside it"
done
for program in tx_prom tx_prom-sim tx_prom-info; do
  description=$(file -b "$program")
  [[ $description == *"ELF 32-bit"* && $description == *"statically linked"* ]] ||
    fail "$program is not a 32-bit static program: $description"
done

# rehearse STATUS ARGUMENTS...: one run of the bench in an empty environment.
rehearse() {
  local expected=$1 status=0
  shift
  env -i ./tx_prom-sim "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  if [[ $status != "$expected" ]]; then
    cat "$work/out" "$work/err" >&2
    fail "tx_prom-sim $* ended with $status, not $expected"
  fi
}
rehearse 0 -- -c
rehearse 0 -- -b backup.rom
rehearse 0 -- -k backup.rom
rehearse 0 --rom=backup.rom --save=card.part -- -f backup.rom
grep -q 'ROM BIOS ~CRC32' "$work/out" || fail "the rehearsed flash reported no ~CRC32"
cmp -n "$(wc -c <backup.rom)" backup.rom card.part || fail "the rehearsed part does not hold the backup"
# The info tool on the rehearsal's backup: the version and ~CRC32 the flash reported.
env -i ./tx_prom-info backup.rom >"$work/info" || fail "tx_prom-info found backup.rom unflashable"
crc=$(sed -n 's/^ROM BIOS ~CRC32  is : \([0-9A-F]*\)h$/\1/p' "$work/out")
grep -q "~CRC32: ${crc}h" "$work/info" || fail "tx_prom-info does not show the ~CRC32 $crc"
# The rescue images: the stick unpacks to the image its manifest names.
manifest=("$dist"/tx-prom-rescue-*.manifest)
[[ -f ${manifest[0]} ]] || fail "no rescue manifest in $dist"
for suffix in img.xz iso; do
  [[ -f ${manifest[0]%.manifest}.$suffix ]] || fail "no ${manifest[0]%.manifest}.$suffix"
done
stick=$(basename "${manifest[0]%.manifest}.img")
stick_sum=$(xz -dc "${manifest[0]%.manifest}.img.xz" | sha256sum | cut -d' ' -f1)
grep -q "^  $stick [0-9]* $stick_sum\$" "${manifest[0]}" ||
  fail "the unpacked $stick is not the image the manifest names"
echo "-- release checked: $(cd "$dist" && ls | tr '\n' ' ')"
