#!/usr/bin/env bash
# Builds and tests both releases, then collects into dist/:
#   tx-prom_<version>_amd64.deb                   the 64-bit programs
#   tx-prom_<version>_i386.deb                    the 32-bit static programs
#   tx-prom-<version>-linux-i686-static.tar.gz    the same, in a folder to copy, with
#                                                 the manual pages, README, INSTALL, COPYING
#   tx-prom-rescue-<version>.img.xz               the rescue stick (USB or disk)
#   tx-prom-rescue-<version>.iso                  the rescue CD
#   tx-prom-rescue-<version>.manifest             what the rescue images hold
#   SHA256SUMS                                    over all of them
# Needs g++-multilib for the 32-bit build, dpkg-dev for the packages and
# the rescue group of scripts/debian-packages.txt for the rescue images.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

version=$(sed -n 's/^project(tx_prom VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }

cmake --workflow --preset default
cmake --workflow --preset i686-static

dist=$repo/dist
rm -rf "$dist"
mkdir -p "$dist"
for build in default i686-static; do
  rm -f build/$build/tx-prom_*.deb
  (cd build/$build && cpack -G DEB >/dev/null)
  cp build/$build/tx-prom_"$version"_*.deb "$dist/"
done

name=tx-prom-$version-linux-i686-static
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/$name"
install -m 0755 -s build/i686-static/tx_prom build/i686-static/tx_prom-sim \
  build/i686-static/tx_prom-info "$folder/$name/"
install -m 0644 build/i686-static/docs/tx_prom.1 build/i686-static/docs/tx_prom-sim.1 \
  build/i686-static/docs/tx_prom-info.1 build/i686-static/docs/tx_prom-rescue.7 COPYING \
  "$folder/$name/"
# The README as the tarball's own: the programs and manual pages it names
# in a build folder stand beside it; what only a build from source makes
# keeps its build folder.
rewrites=()
for file in tx_prom-sim tx_prom-info tx_prom tx_prom.1 tx_prom-sim.1 tx_prom-info.1 tx_prom-rescue.7; do
  rewrites+=(-e "s|build/default/docs/$file\b|./$file|g" -e "s|build/default/$file\b|./$file|g")
done
{
  echo "In this tarball the programs and manual pages stand beside this file: where"
  echo "the text below builds from the source, skip that; ./tx_prom-sim is the"
  echo "bench, man ./tx_prom.1 the manual."
  echo
  sed "${rewrites[@]}" README.md
} >"$folder/$name/README.md"
chmod 0644 "$folder/$name/README.md"
sed "s/@VERSION@/$version/" docs/INSTALL.release >"$folder/$name/INSTALL"
chmod 0644 "$folder/$name/INSTALL"
tar -C "$folder" --owner=0 --group=0 --numeric-owner --sort=name -czf "$dist/$name.tar.gz" "$name"

scripts/rescue-image.sh build/rescue
rescue=build/rescue/tx-prom-rescue-$version
xz -T1 --check=crc64 -9 -c "$rescue.img" >"$dist/tx-prom-rescue-$version.img.xz"
cp "$rescue.iso" "$rescue.manifest" "$dist/"

(cd "$dist" && sha256sum -- *.deb "$name.tar.gz" tx-prom-rescue-* >SHA256SUMS)
echo "release: $(cd "$dist" && ls | tr '\n' ' ')"
