#!/usr/bin/env bash
# Fetches Debian binary packages of one architecture into a cache, with an
# apt state of the cache's own, from the machine's own Debian sources, and
# prints the path of each .deb, one a line, in the order named. Nothing is
# installed and no step needs root. A kernel metapackage, a name without a
# dot (linux-image-686, linux-image-amd64), stands for the kernel package it
# depends on, looked up at every call.
#
#   scripts/fetch-debian-packages.sh ARCH CACHE PACKAGE...
set -euo pipefail
arch=$1 cache=$2
shift 2
say() { echo "fetch-debian-packages: $*" >&2; }
fail() { say "$*"; exit 1; }

apt_state=$cache/apt
mkdir -p "$apt_state/lists/partial" "$apt_state/archives/partial" "$cache/debs"
[[ -f $apt_state/status ]] || : >"$apt_state/status"
apt_options=(-o APT::Architecture="$arch" -o APT::Architectures::="$arch"
  -o Dir::State="$apt_state" -o Dir::State::Lists="$apt_state/lists"
  -o Dir::State::status="$apt_state/status" -o Dir::Cache="$apt_state"
  -o Dir::Cache::archives="$apt_state/archives" -o Debug::NoLocking=1 -q)
say "looking up the $arch packages"
apt-get "${apt_options[@]}" update >/dev/null || fail "apt-get update failed for the $arch packages"
for package in "$@"; do
  if [[ $package == linux-image-* && $package != *.* ]]; then
    meta=$package
    package=$(apt-cache "${apt_options[@]}" depends "$meta" |
      sed -n 's/^ *Depends: \(linux-image-[0-9].*\)$/\1/p' | head -n 1)
    [[ -n $package ]] || fail "apt-cache names no kernel package for $meta"
  fi
  wanted=$(apt-cache "${apt_options[@]}" show --no-all-versions "$package" |
    sed -n 's/^Filename: .*\/\([^/]*\.deb\)$/\1/p' | head -n 1)
  [[ -n $wanted ]] || fail "no $arch package $package in the machine's Debian sources"
  if [[ ! -f $cache/debs/$wanted ]]; then
    say "fetching $wanted"
    (cd "$cache/debs" && apt-get "${apt_options[@]}" download "$package" >/dev/null 2>&1) ||
      fail "cannot fetch $package"
    # apt-get download names the file with an escaped epoch.
    fetched=$(cd "$cache/debs" && ls -t -- *.deb | head -n 1)
    [[ $fetched == "$wanted" ]] || mv "$cache/debs/$fetched" "$cache/debs/$wanted"
  fi
  echo "$cache/debs/$wanted"
done
