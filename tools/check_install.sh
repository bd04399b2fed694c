#!/usr/bin/env bash
# Checks that a built tree installs like any Linux tool: cmake --install into
# a temporary prefix, the manual pages rendering without a warning, and the
# Debian package holding the programs, pages, documents and completions,
# unpacked into a temporary root, passing lintian, and naming in Built-Using
# what its static programs carry. Nothing is installed on the machine itself, so the check does not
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
version=$(sed -n 's/^project(tx_prom VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt")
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
    source=$work/$page.1
    [[ -f $root/share/man/man1/$page.1.gz ]] || fail "$root/share/man/man1/$page.1.gz was not installed"
    gzip -dc "$root/share/man/man1/$page.1.gz" >"$source"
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
  source=$work/tx_prom-rescue.7
  [[ -f $root/share/man/man7/tx_prom-rescue.7.gz ]] || fail "tx_prom-rescue(7) was not installed"
  gzip -dc "$root/share/man/man7/tx_prom-rescue.7.gz" >"$source"
  MANWIDTH=80 man --warnings -E UTF-8 -l "$source" >"$work/rescue.txt" 2>"$work/rescue.err"
  if [[ -s $work/rescue.err ]]; then
    cat "$work/rescue.err" >&2
    fail "man warns about tx_prom-rescue(7)"
  fi
  grep -q '^TONES' "$work/rescue.txt" || fail "tx_prom-rescue(7) has no TONES section"
  # The pages as Debian compresses them: no name, no time in the header.
  for page in "$root"/share/man/man*/*.gz "$root/share/doc/tx-prom/changelog.gz"; do
    [[ $(od -An -tx1 -j4 -N4 "$page" | tr -d ' ') == 00000000 ]] ||
      fail "$page bears a time: compress it with gzip -9n"
    [[ $(od -An -tx1 -j3 -N1 "$page" | tr -d ' ') == 00 ]] ||
      fail "$page bears a name: compress it with gzip -9n"
  done
  for program in tx_prom tx_prom-sim tx_prom-info; do
    [[ -f $root/share/bash-completion/completions/$program ]] ||
      fail "no bash completion of $program in $root/share/bash-completion/completions"
  done
  [[ -f $root/share/doc/tx-prom/copyright ]] || fail "no copyright file in $root/share/doc/tx-prom"
  # The changelog in Debian's format, the package's version on top.
  gzip -dc "$root/share/doc/tx-prom/changelog.gz" >"$work/changelog"
  [[ $(dpkg-parsechangelog -l "$work/changelog" -SVersion) == "$version" ]] ||
    fail "the changelog's last entry is not of version $version"
}

# check_lintian DEB: Debian's own checks, no error and no warning, and no
# override but those the project allows, each with its reason above it.
check_lintian() {
  local deb=$1 allowed='bogus-mail-host bogus-mail-host-in-debian-changelog'
  [[ $static == yes ]] && allowed+=' statically-linked-binary'
  if ! lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>&1; then
    cat "$work/lintian.out" >&2
    fail "lintian finds errors or warnings in $deb"
  fi
  local overrides=$work/root/usr/share/lintian/overrides/$package tag previous=
  [[ -f $overrides ]] || fail "$deb has no lintian overrides file"
  while IFS= read -r line; do
    if [[ $line != '#'* && -n $line ]]; then
      tag=$(awk '{print $2}' <<<"$line")
      [[ " $allowed " == *" $tag "* ]] || fail "$deb overrides lintian's $tag, which is not allowed"
      [[ $previous == '#'* ]] || fail "$deb overrides $tag without a reason above it"
    fi
    previous=$line
  done <"$overrides"
}

# check_built_using DEB: the static programs name the sources of the C
# library and the C++ runtime they carry, as dpkg-query gives them here.
check_built_using() {
  local deb=$1 wanted package field
  wanted=$(for package in libc6-dev-i386 lib32stdc++-12-dev; do
    dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$package"
  done | sort -u | paste -sd, | sed 's/,/, /g')
  field=$(dpkg-deb -f "$deb" Built-Using)
  [[ $field == "$wanted" ]] || fail "$deb has Built-Using '$field', where dpkg-query gives '$wanted'"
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
if grep -Ev '^/(usr/?|usr/(bin|share)/?|usr/bin/.+|usr/share/(man|doc|bash-completion|lintian)(/.*)?)?$' "$work/contents"; then
  fail "$deb holds files outside /usr/bin and /usr/share"
fi

# Unpacked into a temporary root, as dpkg -i would lay it out.
dpkg-deb -x "$deb" "$work/root"
check_tree "$work/root/usr"
check_lintian "$deb"
[[ $static == yes ]] && check_built_using "$deb"

echo "-- installed into temporary roots: ${programs[*]} and their manual pages"
