#!/usr/bin/env bash
# Writes packaging/deb/releases/SUITE.txt for Debian 12 (bookworm) and 13 (trixie): for every package name
# the given packages' Depends mention, the version each release offers under that name, itself or through
# a package that provides it. scripts/check-deb-depends.py compares a package's Depends with these lists;
# run this again when the packages come to need a library they did not before.
# Usage: scripts/debian-release-lists.sh PACKAGE.deb|NAME…   (reads the archive's package index with apt, in a
# private state folder: the machine's own apt settings are not touched)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PACKAGE.deb|NAME…" >&2; exit 2; }
here="$(cd "$(dirname "$0")/.." && pwd)"
mirror=${VELTANE_CHROOT_MIRROR:-http://deb.debian.org/debian}
export LC_ALL=C

names=$(for arg in "$@"; do
          case "$arg" in *.deb) dpkg-deb -f "$arg" Depends ;; *) echo "$arg" ;; esac
        done | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/:any//; s/ //g' | grep -v '^$' | sort -u)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for suite in bookworm trixie; do
  state=$work/$suite
  mkdir -p "$state/lists/partial" "$state/cache/archives/partial"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" > "$state/sources.list"
  : > "$state/status"
  apt_options=(-o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache" -o "Dir::State::status=$state/status"
               -o "Dir::Etc::SourceList=$state/sources.list" -o "Dir::Etc::SourceParts=$state/none"
               -o APT::Architecture=amd64 -o "APT::Architectures::=amd64")
  apt-get "${apt_options[@]}" update -qq
  out=$here/packaging/deb/releases/$suite.txt
  {
    echo "# What Debian's $suite (amd64, main) offers under each name our packages depend on: NAME VERSION, and"
    echo "# the providing package when another package provides the name (VERSION - when it provides it"
    echo "# without a version). Made by scripts/debian-release-lists.sh."
    for name in $names; do
      version=$(apt-cache "${apt_options[@]}" show --no-all-versions "$name" 2>/dev/null |
                sed -n 's/^Version: //p' | head -n1)
      [ -n "$version" ] && echo "$name $version"
      # "Reverse Provides:" lines: PROVIDER PROVIDER-VERSION [(= PROVIDED-VERSION)]
      apt-cache "${apt_options[@]}" showpkg "$name" | sed -n '/^Reverse Provides:/,$p' | tail -n +2 |
        awk -v name="$name" 'NF >= 2 { v = "-"; if ($3 == "(=") { v = $4; sub(/\)$/, "", v) } print name, v, $1 }' |
        sort -u
    done
  } > "$out"
  echo "Wrote $out" >&2
done
