#!/usr/bin/env bash
# Builds the rescue stick from the i686-static programs and Debian's i386
# packages, with no step that needs root:
#   tx-prom-rescue-VERSION.img       USB stick or hard disk: an MBR, one FAT
#                                    partition labelled TXRESCUE
#   tx-prom-rescue-VERSION.iso       CD, also bootable from a stick
#   tx-prom-rescue-VERSION.manifest  build id, SOURCE_DATE_EPOCH, every .deb,
#                                    host tool and output with its SHA-256
# The same commit, the same fetched .debs and the same host tools give the
# same bytes: SOURCE_DATE_EPOCH defaults to the commit's time.
#
#   scripts/rescue-image.sh [OUTPUT_FOLDER]     (default build/rescue)
#
# The i386 packages of rescue/packages.txt are fetched, never installed,
# with an apt state of this build's own (under build/rescue-cache, or
# $TXPROM_RESCUE_CACHE); the host tools are the `rescue` group of
# scripts/debian-packages.txt.
set -euo pipefail
umask 022
export LC_ALL=C TZ=UTC
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"

out=$(mkdir -p "${1:-build/rescue}" && cd "${1:-build/rescue}" && pwd)
cache=${TXPROM_RESCUE_CACHE:-$repo/build/rescue-cache}
say() { echo "rescue-image: $*" >&2; }
fail() { say "$*"; exit 1; }

version=$(sed -n 's/^project(tx_prom VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "no version in CMakeLists.txt"
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) ||
    fail "no SOURCE_DATE_EPOCH and no git history to take it from"
fi
export SOURCE_DATE_EPOCH

for tool in xorriso mcopy mmd mkfs.fat sfdisk syslinux cpio xz dpkg-deb apt-get modprobe depmod; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing; install the rescue group: scripts/setup.sh rescue"
done
syslinux_lib=/usr/lib/syslinux
isolinux_bin=/usr/lib/ISOLINUX/isolinux.bin
isohybrid_mbr=/usr/lib/ISOLINUX/isohdpfx.bin
for file in "$syslinux_lib/mbr/mbr.bin" "$syslinux_lib/modules/bios/ldlinux.c32" \
  "$isolinux_bin" "$isohybrid_mbr"; do
  [[ -f $file ]] || fail "$file is missing; install the rescue group: scripts/setup.sh rescue"
done

# The programs: the 32-bit static release, stripped.
if [[ ! -f build/i686-static/CMakeCache.txt ]]; then
  cmake --preset i686-static >/dev/null
fi
cmake --build build/i686-static --target tx_prom tx_prom-sim tx_prom-info rescue-helper >/dev/null

# The i386 packages, from the machine's own Debian sources.
read -r -a packages <<<"$(sed -e 's/#.*//' rescue/packages.txt | tr '\n' ' ')"
fetched=$(scripts/fetch-debian-packages.sh i386 "$cache" "${packages[@]}") ||
  fail "the i386 packages of rescue/packages.txt could not be fetched"
mapfile -t debs <<<"$fetched"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$work/packages"; done
kernel_version=$(cd "$work/packages/lib/modules" && ls)
[[ $(echo "$kernel_version" | wc -l) == 1 ]] || fail "the kernel package holds no single module tree"
# The package leaves modules.dep to its installation.
depmod -b "$work/packages" "$kernel_version"

# The initramfs: busybox, the programs, the start script, the modules.
root=$work/root
mkdir -p "$root"/{bin,sbin,etc,proc,sys,dev,run,tmp,lib/modules}
install -m 0755 "$work/packages/bin/busybox" "$root/bin/busybox"
ln -s busybox "$root/bin/sh"
for program in tx_prom tx_prom-sim tx_prom-info rescue-helper; do
  install -m 0755 -s "build/i686-static/$program" "$root/bin/$program"
done
install -m 0755 rescue/init "$root/init"
install -m 0755 rescue/shutdown "$root/sbin/shutdown"
install -m 0644 rescue/inittab "$root/etc/inittab"
sed "s/@VERSION@/$version/" rescue/HOWTO.TXT >"$root/etc/rescue-help.txt"
echo "$version" >"$root/etc/rescue-version"

modules_out=$root/lib/modules/$kernel_version
mkdir -p "$modules_out"
load_list=$(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' rescue/modules.txt)
for module in $load_list; do
  files=$(modprobe -S "$kernel_version" -d "$work/packages" --show-depends "$module" 2>/dev/null |
    sed -n 's/^insmod \([^ ]*\).*/\1/p') || true
  [[ -n $files ]] || fail "the kernel $kernel_version has no module $module (rescue/modules.txt)"
  for file in $files; do
    relative=${file#"$work/packages/lib/modules/$kernel_version/"}
    mkdir -p "$modules_out/$(dirname "$relative")"
    install -m 0644 "$file" "$modules_out/$relative"
  done
done
for index in modules.builtin modules.builtin.modinfo modules.order; do
  cp "$work/packages/lib/modules/$kernel_version/$index" "$modules_out/"
done
depmod -b "$root" "$kernel_version"
echo "$load_list" >"$root/etc/rescue-modules"
if find "$modules_out" -path '*/drivers/gpu/*' -o -path '*/drivers/video/*' | grep -q .; then
  fail "a display driver came into the image; nothing may take the card"
fi

# The licences: each package's copyright file.
for doc in "$work/packages/usr/share/doc"/*/copyright /usr/share/doc/syslinux/copyright; do
  name=$(basename "$(dirname "$doc")")
  install -D -m 0644 "$doc" "$root/usr/share/doc/$name/copyright"
done

# The build id: what went into the image, so that the stick finds its own
# medium and no other stick's.
build_id=$( {
  echo "$version $SOURCE_DATE_EPOCH"
  sha256sum "${debs[@]}" | cut -d' ' -f1
  (cd "$root" && find . -type f | sort | xargs sha256sum)
} | sha256sum | cut -c1-16)
echo "$build_id" >"$root/etc/rescue-build-id"

find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$root" && find . | sort | cpio --quiet -o -H newc --reproducible -R 0:0) |
  xz -T1 --check=crc32 --lzma2=preset=9,dict=8MiB >"$work/initrd.xz"

# What both media carry beside the boot loader.
media=$work/media
mkdir -p "$media"
cp "$work/packages/boot/vmlinuz-$kernel_version" "$media/vmlinuz"
cp "$work/initrd.xz" "$media/initrd.xz"
echo "$build_id" >"$media/TXRESCUE.ID"
sed "s/@VERSION@/$version/" rescue/boot.txt >"$media/boot.txt"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' rescue/HOWTO.TXT >"$media/HOWTO.TXT"
find "$media" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +

# The stick: 32 MiB, one bootable FAT16 partition (type 06) from sector 2048.
image=$out/tx-prom-rescue-$version.img
partition=$work/partition.img
image_mib=32
rm -f "$image" "$partition"
truncate -s $(((image_mib - 1) * 1024 * 1024)) "$partition"
mkfs.fat -F 16 -n TXRESCUE -i "${build_id:0:8}" --invariant -h 2048 "$partition" >/dev/null
export MTOOLS_SKIP_CHECK=1
syslinux --install "$partition"
mmd -i "$partition" ::/syslinux
cp rescue/boot.cfg "$work/syslinux.cfg"
find "$work/syslinux.cfg" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
mcopy -m -i "$partition" "$work/syslinux.cfg" "$media/boot.txt" ::/syslinux/
mcopy -m -i "$partition" "$media/vmlinuz" "$media/initrd.xz" "$media/TXRESCUE.ID" \
  "$media/HOWTO.TXT" ::/
truncate -s $((image_mib * 1024 * 1024)) "$image"
dd if="$syslinux_lib/mbr/mbr.bin" of="$image" conv=notrunc status=none
echo 'label: dos
label-id: 0x'"${build_id:8:8}"'
start=2048, type=06, bootable' | sfdisk -q "$image"
dd if="$partition" of="$image" bs=1M seek=1 conv=notrunc status=none

# The CD: an ISO-hybrid, so that it also boots from a stick.
iso=$out/tx-prom-rescue-$version.iso
tree=$work/iso
mkdir -p "$tree/isolinux"
cp "$isolinux_bin" "$syslinux_lib/modules/bios/ldlinux.c32" "$tree/isolinux/"
cp rescue/boot.cfg "$tree/isolinux/isolinux.cfg"
cp "$media/boot.txt" "$tree/isolinux/"
cp "$media/vmlinuz" "$media/initrd.xz" "$media/TXRESCUE.ID" "$media/HOWTO.TXT" "$tree/"
find "$tree" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
rm -f "$iso"
xorriso -as mkisofs -quiet -o "$iso" -V TXRESCUE_CD -J -r \
  --modification-date="$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y%m%d%H%M%S00)" \
  -isohybrid-mbr "$isohybrid_mbr" -c isolinux/boot.cat -b isolinux/isolinux.bin \
  -no-emul-boot -boot-load-size 4 -boot-info-table "$tree" 2>/dev/null

# The manifest.
manifest=$out/tx-prom-rescue-$version.manifest
{
  echo "tx_prom rescue stick $version"
  echo "build id: $build_id"
  echo "SOURCE_DATE_EPOCH: $SOURCE_DATE_EPOCH"
  echo "kernel: $kernel_version"
  echo "packages (name version sha256 source):"
  for deb in "${debs[@]}"; do
    package=$(dpkg-deb -f "$deb" Package) package_version=$(dpkg-deb -f "$deb" Version)
    source=$(dpkg-deb -f "$deb" Source)
    source=${source:-$package}
    # A signed kernel's source package is a template; the code is linux's.
    case $source in linux-signed-*) source="linux ${package_version} (built by $source)" ;; esac
    echo "  $package $package_version $(sha256sum "$deb" | cut -d' ' -f1) source $source"
  done
  echo "host tools (package version):"
  for tool in $(scripts/setup.sh --list rescue); do
    echo "  $tool $(dpkg-query -W -f='${Version}' "$tool" 2>/dev/null || echo missing)"
  done
  echo "  syslinux source $(dpkg-query -W -f='${source:Package} ${source:Version}' syslinux)"
  echo "modules: $(echo $load_list)"
  echo "outputs (name size sha256):"
  for file in "$image" "$iso"; do
    echo "  $(basename "$file") $(stat -c %s "$file") $(sha256sum "$file" | cut -d' ' -f1)"
  done
} >"$manifest"
say "built $(basename "$image"), $(basename "$iso") and $(basename "$manifest") in $out (build $build_id)"
