#!/usr/bin/env bash
# Builds the amd64 guest of the real-kernel scenarios: Debian's amd64
# kernel, and an initramfs with busybox, the default build's tx_prom,
# tx_prom-info and tx_prom-sim with the shared libraries they need, the
# modules of guest_modules.txt and the start script guest-init, as on an
# owner's Linux PC. No step needs root.
#
#   tests/real-kernel/guest-image.sh OUTPUT_FOLDER [BUILD_FOLDER]
#
# The packages are fetched as the rescue stick fetches its own, into
# $TXPROM_GUEST_CACHE (default ~/.cache/tx-prom/guest-packages).
set -euo pipefail
umask 022
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
build=$(cd "${2:-$repo/build/default}" && pwd)
cache=${TXPROM_GUEST_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tx-prom/guest-packages}
say() { echo "guest-image: $*" >&2; }
fail() { say "$*"; exit 1; }

for program in tx_prom tx_prom-info tx_prom-sim; do
  [[ -x $build/$program ]] || fail "$build/$program is missing; build the default preset first"
done
for tool in cpio gzip dpkg-deb modprobe depmod ldd; do
  command -v "$tool" >/dev/null || fail "$tool is missing; install the rescue group: scripts/setup.sh rescue"
done

fetched=$("$repo/scripts/fetch-debian-packages.sh" amd64 "$cache" linux-image-amd64 busybox-static) ||
  fail "the amd64 guest's packages could not be fetched"
mapfile -t debs <<<"$fetched"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/packages"; done
kernel=$(cd "$work/packages/lib/modules" && ls)
[[ $(echo "$kernel" | wc -l) == 1 ]] || fail "the kernel package holds no single module tree"
depmod -b "$work/packages" "$kernel"

root=$work/root
mkdir -p "$root"/{bin,sbin,etc,proc,sys,dev,run,tmp,host,usr/bin,lib/modules}
install -m 0755 "$work/packages/bin/busybox" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
install -m 0755 "$here/guest-init" "$root/init"
for program in tx_prom tx_prom-info tx_prom-sim; do
  install -m 0755 "$build/$program" "$root/usr/bin/$program"
  # The shared libraries, at the paths the dynamic loader looks at.
  for library in $(ldd "$build/$program" | grep -o '/[^ ]*'); do
    install -D -m 0755 "$library" "$root$library"
  done
done

modules=$root/lib/modules/$kernel
for module in $(sed -e 's/#.*//' "$here/guest_modules.txt"); do
  files=$(modprobe -S "$kernel" -d "$work/packages" --show-depends "$module" 2>/dev/null |
    sed -n 's/^insmod \([^ ]*\).*/\1/p') || true
  [[ -n $files ]] || fail "the kernel $kernel has no module $module (guest_modules.txt)"
  for file in $files; do
    relative=${file#"$work/packages/lib/modules/$kernel/"}
    install -D -m 0644 "$file" "$modules/$relative"
  done
done
for index in modules.builtin modules.builtin.modinfo modules.order; do
  cp "$work/packages/lib/modules/$kernel/$index" "$modules/"
done
depmod -b "$root" "$kernel"

(cd "$root" && find . | sort | cpio --quiet -o -H newc -R 0:0) | gzip -1 >"$out/initrd.gz"
cp "$work/packages/boot/vmlinuz-$kernel" "$out/vmlinuz"
{
  echo "kernel: $kernel"
  for deb in "${debs[@]}"; do
    echo "package: $(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)"
  done
} >"$out/guest.manifest"
say "built vmlinuz and initrd.gz in $out (kernel $kernel)"
