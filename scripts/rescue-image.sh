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
# The least MemTotal (kB) with which the stick boots, finds its medium and
# flashes: measured in QEMU, where 44 MB of RAM give 28,800 kB and work,
# and 42 MB do not (README, "Rescue stick"). Below it stage one refuses.
memory_floor_kb=28500
memory_floor_mb=44
xz_dictionary=1MiB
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
    fail "$tool is missing; install the rescue and i686 groups: scripts/setup.sh rescue i686"
done
syslinux_lib=/usr/lib/syslinux
isolinux_bin=/usr/lib/ISOLINUX/isolinux.bin
isohybrid_mbr=/usr/lib/ISOLINUX/isohdpfx.bin
for file in "$syslinux_lib/mbr/mbr.bin" "$syslinux_lib/modules/bios/ldlinux.c32" \
  "$isolinux_bin" "$isohybrid_mbr"; do
  [[ -f $file ]] || fail "$file is missing; install the rescue and i686 groups: scripts/setup.sh rescue i686"
done

# The programs, 32-bit and static: tx_prom-sim, and tx_prom, tx_prom-info
# and rescue-helper as one program of three names (one C library for all).
if [[ ! -f build/i686-static/CMakeCache.txt ]]; then
  cmake --preset i686-static >/dev/null
fi
cmake --build build/i686-static --target rescue-programs tx_prom-sim >/dev/null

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

# The initramfs in two stages, so that a PC with too little RAM is told so:
# stage one is busybox, its start and stage two packed; stage two (the
# programs, the modules) is unpacked by stage one once MemTotal allows.
stage1=$work/stage1
stage2=$work/stage2
mkdir -p "$stage1"/{bin,sbin,etc,proc,sys,dev,run,tmp,lib/rescue} "$stage2"/{bin,etc,lib/rescue,lib/modules}
install -m 0755 "$work/packages/bin/busybox" "$stage1/bin/busybox"
ln -s busybox "$stage1/bin/sh"
sed -e "s/@MEMORY_FLOOR_KB@/$memory_floor_kb/" -e "s/@MEMORY_FLOOR_MB@/$memory_floor_mb/" \
  rescue/init >"$stage1/init"
chmod 0755 "$stage1/init"
install -m 0644 rescue/common.sh "$stage1/lib/rescue/common.sh"
install -m 0755 rescue/shutdown "$stage1/sbin/shutdown"
install -m 0644 rescue/inittab "$stage1/etc/inittab"
echo "$version" >"$stage1/etc/rescue-version"

install -m 0755 -s build/i686-static/tx_prom-sim "$stage2/bin/tx_prom-sim"
install -m 0755 -s build/i686-static/rescue-programs "$stage2/bin/tx_prom"
ln -s tx_prom "$stage2/bin/tx_prom-info"
ln -s tx_prom "$stage2/bin/rescue-helper"
# Stage one has no rescue-helper: it sounds its one refusal from a list.
ln -s "$repo/build/i686-static/rescue-programs" "$work/rescue-helper"
"$work/rescue-helper" pattern 28 >"$stage1/etc/rescue-too-little-ram.tones"
install -m 0755 rescue/start "$stage2/lib/rescue/start"

modules_out=$stage2/lib/modules/$kernel_version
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
depmod -b "$stage2" "$kernel_version"
echo "$load_list" >"$stage2/etc/rescue-modules"
if find "$modules_out" -path '*/drivers/gpu/*' -o -path '*/drivers/video/*' | grep -q .; then
  fail "a display driver came into the image; nothing may take the card"
fi

# The build id: what went into the image, so that the stick finds its own
# medium and no other stick's.
build_id=$( {
  echo "$version $SOURCE_DATE_EPOCH"
  sha256sum "${debs[@]}" | cut -d' ' -f1
  for stage in "$stage1" "$stage2"; do (cd "$stage" && find . -type f | sort | xargs sha256sum); done
} | sha256sum | cut -c1-16)
echo "$build_id" >"$stage1/etc/rescue-build-id"

# Both archives with a small dictionary: the kernel's decoder (stage one)
# and busybox's xz (stage two) each take a dictionary's worth of RAM.
pack() {
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$1" && find . | sort | cpio --quiet -o -H newc --reproducible -R 0:0) |
    xz -T1 --check=crc32 --lzma2=preset=9,dict=$xz_dictionary >"$2"
}
pack "$stage2" "$stage1/stage2.cpio.xz"
pack "$stage1" "$work/initrd.xz"

# What both media carry beside the boot loader: the kernel, the initramfs,
# the id, the how-to in CR LF, and the licences of what the stick holds.
media=$work/media
mkdir -p "$media/LICENSES"
cp "$work/packages/boot/vmlinuz-$kernel_version" "$media/vmlinuz"
cp "$work/initrd.xz" "$media/initrd.xz"
echo "$build_id" >"$media/TXRESCUE.ID"
sed -e "s/@VERSION@/$version/" -e "s/@MEMORY_FLOOR_MB@/$memory_floor_mb/" -e 's/$/\r/' \
  rescue/HOWTO.TXT >"$media/HOWTO.TXT"
for doc in "$work/packages/usr/share/doc"/*/copyright; do
  name=$(basename "$(dirname "$doc")")
  [[ -f $media/LICENSES/$name.txt ]] || cp -L "$doc" "$media/LICENSES/$name.txt"
done
# The boot loader, and the C library and C++ runtime in the static programs.
for package in syslinux-common isolinux libc6-dev-i386 lib32stdc++-12-dev; do
  cp -L "/usr/share/doc/$package/copyright" "$media/LICENSES/$package.txt" ||
    fail "/usr/share/doc/$package/copyright is missing; install the rescue and i686 groups: scripts/setup.sh rescue i686"
done
cp /usr/share/common-licenses/GPL-2 "$media/LICENSES/GPL-2.txt"
sed -i 's/$/\r/' "$media/LICENSES"/*.txt

# The boot loader's files, the same on the stick and the CD: the menu, and
# lua.c32 with what it needs for start.lua's look at the CPU.
boot=$work/boot
mkdir -p "$boot"
sed "s/@VERSION@/$version/" rescue/boot.txt >"$boot/boot.txt"
sed "s/@MEMORY_FLOOR_MB@/$memory_floor_mb/" rescue/start.lua >"$boot/start.lua"
for module in ldlinux lua liblua libcom32 libgpl libutil cpu syslinux; do
  cp "$syslinux_lib/modules/bios/$module.c32" "$boot/"
done
find "$media" "$boot" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +

# The stick: 32 MiB, one bootable FAT16 partition (type 06) from sector 2048.
image=$out/tx-prom-rescue-$version.img
partition=$work/partition.img
image_mib=32
rm -f "$image" "$partition"
truncate -s $(((image_mib - 1) * 1024 * 1024)) "$partition"
mkfs.fat -F 16 -n TXRESCUE -i "${build_id:0:8}" --invariant -h 2048 "$partition" >/dev/null
export MTOOLS_SKIP_CHECK=1
mmd -i "$partition" ::/syslinux
syslinux --install --directory /syslinux "$partition"
cp rescue/boot.cfg "$work/syslinux.cfg"
touch -d "@$SOURCE_DATE_EPOCH" "$work/syslinux.cfg"
# syslinux --install wrote its own ldlinux.c32 there already.
mcopy -m -o -i "$partition" "$work/syslinux.cfg" "$boot"/* ::/syslinux/
mcopy -m -i "$partition" "$media/vmlinuz" "$media/initrd.xz" "$media/TXRESCUE.ID" \
  "$media/HOWTO.TXT" "$media/LICENSES" ::/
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
cp "$isolinux_bin" "$boot"/* "$tree/isolinux/"
cp rescue/boot.cfg "$tree/isolinux/isolinux.cfg"
cp -r "$media/vmlinuz" "$media/initrd.xz" "$media/TXRESCUE.ID" "$media/HOWTO.TXT" \
  "$media/LICENSES" "$tree/"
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
