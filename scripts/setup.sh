#!/usr/bin/env bash
# Installs, with apt-get, what is missing of the Debian packages that the
# named groups of scripts/debian-packages.txt need (the default group when
# none is named; `all` for every group). A package counts as there only when
# dpkg-query's status reads "ii", not when it left only its configuration.
# Nothing is removed (apt-get --no-remove); apt-get asks for the usual
# confirmation, except with CI set. As root, else through sudo.
#
#   scripts/setup.sh [GROUP...]
#   scripts/setup.sh --list GROUP...   prints the groups' packages, installs nothing
set -euo pipefail

list=$(dirname "$0")/debian-packages.txt
say() { echo "setup: $*"; }

groups_in_list() { awk '!/^[[:space:]]*(#|$)/ { print $1 }' "$list"; }
packages_of() { awk -v group="$1" '$1 == group { for (i = 2; i <= NF; ++i) print $i }' "$list"; }

only_list=no
if [[ ${1:-} == --list ]]; then
  only_list=yes
  shift
fi
wanted=("$@")
((${#wanted[@]})) || wanted=(default)
if [[ ${wanted[*]} == all ]]; then
  mapfile -t wanted < <(groups_in_list)
fi

packages=()
for group in "${wanted[@]}"; do
  if ! groups_in_list | grep -qx -- "$group"; then
    say "no group '$group' in $list; the groups are: $(groups_in_list | tr '\n' ' ')" >&2
    exit 2
  fi
  for package in $(packages_of "$group"); do
    [[ " ${packages[*]} " == *" $package "* ]] || packages+=("$package")
  done
done
if [[ $only_list == yes ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [[ ${status:0:2} == ii ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  say "nothing was missing (${wanted[*]})"
  exit 0
fi

if ! command -v apt-get >/dev/null 2>&1; then
  say "no apt-get on this system; install these packages with its own package manager: ${missing[*]}" >&2
  exit 1
fi
as_root=()
if ((EUID != 0)); then
  if ! command -v sudo >/dev/null 2>&1; then
    say "not root, and no sudo to become it; run this again as root" >&2
    exit 1
  fi
  as_root=(sudo)
fi
confirm=()
frontend=()
if [[ -n ${CI:-} ]]; then
  confirm=(-y)
  frontend=(env DEBIAN_FRONTEND=noninteractive)
fi

# A machine that never fetched the package lists knows no package yet; a CI
# machine's lists may be old.
if [[ -n ${CI:-} ]] || ! compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  say "${as_root[*]:+${as_root[*]} }apt-get update"
  "${as_root[@]}" "${frontend[@]}" apt-get update
fi
command=(apt-get install --no-remove --no-install-recommends "${confirm[@]}" "${missing[@]}")
say "${as_root[*]:+${as_root[*]} }${command[*]}"
"${as_root[@]}" "${frontend[@]}" "${command[@]}"
say "installed ${missing[*]}"
