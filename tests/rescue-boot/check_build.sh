#!/usr/bin/env bash
# Checks of the rescue images as built, without booting them:
#   - the stick: one bootable partition of type 06 at sector 2048, its FAT
#     labelled TXRESCUE; the same TXRESCUE.ID on the stick and the CD;
#   - the initramfs: two stages, each xz with CRC32 and a dictionary of at
#     most 1 MiB (the kernel's decoder and busybox's xz take a dictionary's
#     worth of RAM, which the stick's floor feels); stage one busybox and
#     its start alone; stage two every module of rescue/modules.txt, and no
#     display driver; the boot loader's CPU check and the licences on both
#     media;
#   - with --twice: two builds from two clones at different paths, under
#     different umasks, give the same manifest (so the same bytes).
#
#   tests/rescue-boot/check_build.sh IMAGE_FOLDER [--twice]
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
images=$(cd "$1" && pwd)
twice=${2:-}
export MTOOLS_SKIP_CHECK=1 LC_ALL=C
img=$(ls "$images"/tx-prom-rescue-*.img)
iso=$(ls "$images"/tx-prom-rescue-*.iso)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "rescue build: $*"; failed=1; }

partitions=$(sfdisk -d "$img" | grep -c 'start=' || true)
[[ $partitions == 1 ]] || fail "the stick has $partitions partitions, not one"
sfdisk -d "$img" | grep -Eq 'start= *2048, .*type=6, bootable' ||
  fail "the stick's partition is not a bootable type 06 at sector 2048: $(sfdisk -d "$img" | tail -n 1)"
mlabel -s -i "$img@@1M" :: | grep -q 'Volume label is TXRESCUE *$' ||
  fail "the stick's FAT is not labelled TXRESCUE: $(mlabel -s -i "$img@@1M" ::)"

mtype -i "$img@@1M" ::/TXRESCUE.ID >"$work/stick.id"
xorriso -osirrox on -indev "$iso" -extract /TXRESCUE.ID "$work/cd.id" >/dev/null 2>&1
[[ -s $work/stick.id ]] && cmp -s "$work/stick.id" "$work/cd.id" ||
  fail "the stick's TXRESCUE.ID ($(cat "$work/stick.id")) is not the CD's ($(cat "$work/cd.id" 2>/dev/null))"

# An xz file's check and dictionaries: CRC32, at most 1 MiB.
check_xz() {
  local stream dictionaries dictionary
  stream=$(xz --robot -lvv "$1")
  grep -q $'^stream\t.*\tCRC32\t' <<<"$stream" || fail "$2's xz check is not CRC32"
  dictionaries=$(grep -o -- '--lzma2=dict=[0-9]*[KM]iB' <<<"$stream" | sed 's/.*=//' | sort -u)
  for dictionary in $dictionaries; do
    case $dictionary in
      *KiB) ;;
      *MiB) ((${dictionary%MiB} <= 1)) || fail "$2's xz dictionary is $dictionary" ;;
    esac
  done
  [[ -n $dictionaries ]] || fail "no LZMA2 dictionary in $2's xz header"
}

mcopy -i "$img@@1M" ::/initrd.xz "$work/initrd.xz"
check_xz "$work/initrd.xz" "the initramfs"
mkdir "$work/stage1"
(cd "$work/stage1" && xz -dc "$work/initrd.xz" | cpio --quiet -id)
[[ -x $work/stage1/init && -x $work/stage1/bin/busybox ]] || fail "stage one lacks its init or busybox"
[[ ! -e $work/stage1/bin/tx_prom ]] || fail "tx_prom is in stage one, which must start in little RAM"
check_xz "$work/stage1/stage2.cpio.xz" "stage two"
xz -dc "$work/stage1/stage2.cpio.xz" | cpio --quiet -t >"$work/files"
for module in $(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$repo/rescue/modules.txt"); do
  wanted=$(tr - _ <<<"$module").ko
  sed -n 's#.*/\([^/]*\.ko\)$#\1#p' "$work/files" | tr - _ | grep -qx "$wanted" ||
    fail "module $module is not in stage two"
done
if grep -E '/drivers/(gpu|video)/.*\.ko$' "$work/files"; then
  fail "display drivers are in stage two (above)"
fi
for file in syslinux/lua.c32 syslinux/cpu.c32 syslinux/start.lua LICENSES/GPL-2.txt; do
  mtype -i "$img@@1M" "::/$file" >/dev/null 2>&1 || fail "the stick has no $file"
done
for file in isolinux/lua.c32 isolinux/start.lua LICENSES/GPL-2.txt; do
  xorriso -osirrox on -indev "$iso" -extract "/$file" "$work/cd-file" >/dev/null 2>&1 ||
    fail "the CD has no $file"
done

if [[ $twice == --twice ]]; then
  epoch=$(git -C "$repo" log -1 --format=%ct)
  cache=${TXPROM_RESCUE_CACHE:-$repo/build/rescue-cache}
  git clone -q "$repo" "$work/first clone"
  git clone -q "$repo" "$work/b/second"
  for pair in "002:$work/first clone" "077:$work/b/second"; do
    (
      umask "${pair%%:*}"
      cd "${pair#*:}"
      SOURCE_DATE_EPOCH=$epoch TXPROM_RESCUE_CACHE=$cache scripts/rescue-image.sh out >/dev/null 2>&1
    ) || fail "the build in ${pair#*:} failed"
  done
  if ! cmp -s "$work/first clone"/out/*.manifest "$work/b/second"/out/*.manifest; then
    fail "two clones built different images:"
    diff "$work/first clone"/out/*.manifest "$work/b/second"/out/*.manifest || true
  fi
fi

((failed == 0)) && echo "rescue build: the images are as they should be"
exit $failed
