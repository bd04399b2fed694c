#!/usr/bin/env bash
# Checks that a built tree installs like any Linux tool: cmake --install into
# a temporary prefix, both manual pages rendering without a warning, and the
# Debian package installing the programs and pages and removing them again.
#
#   tools/check_install.sh BUILD_DIR    (a tree built with its default target)
#
# Needs root (or sudo) for dpkg, and installs man-db, groff-base, dpkg-dev
# and file with apt-get when they are missing.
set -euo pipefail

build=${1:?usage: tools/check_install.sh BUILD_DIR}
build=$(cd "$build" && pwd)
package=tx-prom
pages=(tx_prom tx_prom-sim)

fail() { echo "check_install: $*" >&2; exit 1; }
as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

missing=()
for tool in man-db groff-base dpkg-dev file; do
  dpkg -s "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ((${#missing[@]})); then
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The programs that the tree built: tx_prom only once its host exists.
programs=(tx_prom-sim)
[[ -x $build/tx_prom ]] && programs+=(tx_prom)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "-- cmake --install into a temporary prefix"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in "${programs[@]}"; do
  binary=$work/prefix/bin/$program
  [[ -x $binary ]] || fail "$binary was not installed"
  file -b "$binary" | grep -q '^ELF .* executable' ||
    fail "$binary is not an executable: $(file -b "$binary")"
done
for page in "${pages[@]}"; do
  source=$work/prefix/share/man/man1/$page.1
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

echo "-- Debian package"
rm -f "$build"/${package}_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$build"/${package}_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no package"
deb=${debs[0]}
dpkg-deb -f "$deb" Depends | grep -q libstdc++ || fail "$deb declares no dependencies"
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$'; then
  fail "$package is installed already; remove it before this check"
fi

installed=()
for program in "${programs[@]}"; do installed+=("/usr/bin/$program"); done
for page in "${pages[@]}"; do installed+=("/usr/share/man/man1/$page.1"); done

# Minimal images may exclude manual pages from every package; not this one.
as_root dpkg --path-include='/usr/share/man/man1/tx_prom*' -i "$deb" >/dev/null
for path in "${installed[@]}"; do
  [[ -e $path ]] || fail "dpkg -i did not install $path"
  dpkg -S "$path" >/dev/null || fail "$path does not belong to $package"
done
for page in "${pages[@]}"; do
  man -w "$page" >/dev/null 2>&1 || fail "man does not find $page(1) after dpkg -i"
done

as_root dpkg -r "$package" >/dev/null
for path in "${installed[@]}"; do
  [[ ! -e $path ]] || fail "dpkg -r left $path behind"
done
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q ' installed$'; then
  fail "$package is still installed after dpkg -r"
fi

echo "-- installed and removed: ${programs[*]} and their manual pages"
