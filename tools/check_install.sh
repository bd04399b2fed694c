#!/usr/bin/env bash
# Checks that a built tree installs like any Linux tool: cmake --install into
# a temporary prefix, both manual pages rendering without a warning, and the
# Debian package holding the programs and pages, unpacked into a temporary
# root. Nothing is installed on the machine itself, so the check does not
# depend on what the machine has installed.
#
#   tools/check_install.sh BUILD_DIR    (a tree built with its default target)
#
# Installs what it needs (the install group of scripts/debian-packages.txt)
# through scripts/setup.sh when it is missing.
set -euo pipefail

build=${1:?usage: tools/check_install.sh BUILD_DIR}
build=$(cd "$build" && pwd)
package=tx-prom
pages=(tx_prom tx_prom-sim tx_prom-info)

fail() { echo "check_install: $*" >&2; exit 1; }

"$(dirname "$0")/../scripts/setup.sh" install >/dev/null

# The programs that the tree built: tx_prom only once its host exists.
programs=(tx_prom-sim)
[[ -x $build/tx_prom ]] && programs+=(tx_prom)
[[ -x $build/tx_prom-info ]] && programs+=(tx_prom-info)
static=no
file -b "$build/tx_prom-sim" | grep -q 'statically linked' && static=yes

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check_tree ROOT: the programs in ROOT/bin and the pages in
# ROOT/share/man/man1, as an install puts them there.
check_tree() {
  local root=$1 program page binary source
  for program in "${programs[@]}"; do
    binary=$root/bin/$program
    [[ -x $binary ]] || fail "$binary was not installed"
    file -b "$binary" | grep -q '^ELF .* executable' ||
      fail "$binary is not an executable: $(file -b "$binary")"
  done
  for page in "${pages[@]}"; do
    source=$root/share/man/man1/$page.1
    [[ -f $source ]] || fail "$source was not installed"
    if grep -q '^\.\\" generated .* list$' "$source"; then
      fail "$source still holds a list placeholder"
    fi
    MANWIDTH=80 man --warnings -E UTF-8 -l "$source" >"$work/$page.txt" 2>"$work/$page.err"
    if [[ -s $work/$page.err ]]; then
      cat "$work/$page.err" >&2
      fail "man warns about $page(1)"
    fi
    for heading in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" FILES EXAMPLES SAFETY; do
      grep -q "^$heading" "$work/$page.txt" || fail "$page(1) has no $heading section"
    done
    # One row of each generated list, as the page shows it.
    grep -Eq 'GeForce2 MX +0110h' "$work/$page.txt" || fail "$page(1) lacks the chip list"
    grep -Eq 'SST +39SF010 +BF:B5' "$work/$page.txt" || fail "$page(1) lacks the part list"
  done
  # The rescue stick's page, beside them in section 7.
  source=$root/share/man/man7/tx_prom-rescue.7
  [[ -f $source ]] || fail "$source was not installed"
  MANWIDTH=80 man --warnings -E UTF-8 -l "$source" >"$work/rescue.txt" 2>"$work/rescue.err"
  if [[ -s $work/rescue.err ]]; then
    cat "$work/rescue.err" >&2
    fail "man warns about tx_prom-rescue(7)"
  fi
  grep -q '^TONES' "$work/rescue.txt" || fail "tx_prom-rescue(7) has no TONES section"
}

echo "-- cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_tree "$work/prefix"

echo "-- Debian package"
rm -f "$build"/${package}_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$build"/${package}_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no package"
deb=${debs[0]}
if [[ $static == yes ]]; then
  dpkg-deb -f "$deb" Architecture | grep -qx i386 || fail "$deb is not of Architecture i386"
  [[ -z $(dpkg-deb -f "$deb" Depends) ]] || fail "$deb of static programs declares dependencies"
else
  dpkg-deb -f "$deb" Depends | grep -q libstdc++ || fail "$deb declares no dependencies"
fi

# What the package holds, and where it puts it.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for program in "${programs[@]}"; do
  grep -qx "/usr/bin/$program" "$work/contents" || fail "$deb does not hold /usr/bin/$program"
done
for page in "${pages[@]}"; do
  grep -Eqx "/usr/share/man/man1/$page\.1(\.gz)?" "$work/contents" ||
    fail "$deb does not hold the page $page(1)"
done
if grep -Ev '^/(usr/?|usr/(bin|share)/?|usr/bin/.+|usr/share/(man|doc)(/.*)?)?$' "$work/contents"; then
  fail "$deb holds files outside /usr/bin and /usr/share"
fi

# Unpacked into a temporary root, as dpkg -i would lay it out.
dpkg-deb -x "$deb" "$work/root"
for page in "${pages[@]/%/.1}" tx_prom-rescue.7; do
  section=${page##*.}
  if [[ -f $work/root/usr/share/man/man$section/$page.gz ]]; then
    gunzip "$work/root/usr/share/man/man$section/$page.gz"
  fi
done
check_tree "$work/root/usr"

echo "-- installed into temporary roots: ${programs[*]} and their manual pages"
