#!/usr/bin/env bash
# Tries the Debian package as a new user gets it, in a minimal Debian root made with mmdebstrap (Debian 12,
# bookworm, unless --suite names another release, such as trixie for Debian 13):
# installs it without and then with recommended packages, each time runs a listing, a client installation
# and `server … run` without Java against the service emulator, removes the package again and checks that
# nothing of it is left. Prints what each installation pulled in: packages and installed size.
#
# Not run by the tests: it downloads a Debian base system and takes minutes. Needs root (for chroot).
# Usage: scripts/try-package-in-chroot.sh [--suite SUITE] [PACKAGE.deb]   (default: cpack on build/)
set -euo pipefail
export LC_ALL=C  # sort and join agree on the order
here="$(cd "$(dirname "$0")/.." && pwd)"
self="$here/scripts/$(basename "$0")"
suite=bookworm
if [ "${1:-}" = "--suite" ]; then suite=$2; shift 2; fi
mirror=${VELTANE_CHROOT_MIRROR:-http://deb.debian.org/debian}

say() { printf '%s\n' "$*" >&2; }
fail() { say "FAIL: $*"; exit 1; }

# --- inside mmdebstrap's customize hook: $2 = the root, $3 = the work folder -------------------------
if [ "${1:-}" = "--in-root" ]; then
  root=$2 work=$3
  in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
  packages() { in_root dpkg-query -W -f '${db:Status-Abbrev}\t${Package}\t${Installed-Size}\n' | awk '$1 ~ /^ii/ {print $2 "\t" $3}' | sort; }
  # Everything the package ships that is not a folder, as paths in the root.
  shipped=$(dpkg-deb -c "$work/veltane-installer.deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|')
  cp "$work/veltane-installer.deb" "$root/tmp/"
  cp -r "$work/emulator" "$root/tmp/emulator"
  # The emulator's settings, with its CA where the root sees it.
  mapfile -t service_env < <(sed -n "s|^export \([A-Z_]*\)='\(.*\)'$|\1=\2|p" "$work/emulator/env.sh" |
                              sed "s|$work/emulator|/tmp/emulator|")

  packages > "$work/base.txt"
  for mode in without with; do
    say "== install with$([ $mode = without ] && echo out) recommended packages"
    options=(-y -q)
    # Said both ways: the root's own apt settings decide nothing here.
    if [ $mode = without ]; then options+=(--no-install-recommends); else options+=(-o APT::Install-Recommends=true); fi
    in_root env DEBIAN_FRONTEND=noninteractive apt-get install "${options[@]}" /tmp/veltane-installer.deb \
      > "$work/install-$mode.log" 2>&1 || { cat "$work/install-$mode.log" >&2; fail "apt-get install ($mode)"; }
    packages > "$work/after-$mode.txt"
    join -v 2 "$work/base.txt" "$work/after-$mode.txt" > "$work/added-$mode.txt"
    count=$(wc -l < "$work/added-$mode.txt")
    kib=$(awk '{sum += $2} END {print sum + 0}' "$work/added-$mode.txt")
    printf '%s\t%s\t%s\n' "$mode" "$count" "$kib" >> "$work/figures.txt"
    say "pulled in: $(awk '{print $1}' "$work/added-$mode.txt" | tr '\n' ' ')"

    run() { in_root env "${service_env[@]}" "$@"; }
    listing=$(run veltane-installer intermediary-generations) || fail "listing ($mode)"
    [ "$listing" = $'Latest Generation: 3\nStable Generation: 2' ] || fail "listing printed: $listing"
    mkdir -p "$root/root/.minecraft"
    echo '{"profiles": {}}' > "$root/root/.minecraft/launcher_profiles.json"
    out=$(run veltane-installer client -m 1.8.9) || fail "client installation ($mode): $out"
    grep -q '"Veltane Gen2 Fabric 1.8.9"' "$root/root/.minecraft/launcher_profiles.json" ||
      fail "no launcher profile ($mode)"
    # The JRE is only suggested: `run` must say what to install.
    out=$(run sh -c 'cd /root && veltane-installer server -m 1.8.9 -d /root/server run' 2>&1) &&
      fail "server run without Java succeeded ($mode)"
    case "$out" in *default-jre-headless*) ;; *) fail "server run without Java said: $out" ;; esac
    say "listing, client installation and server run without Java: as expected"

    in_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q --autoremove veltane-installer \
      > "$work/remove-$mode.log" 2>&1 || { cat "$work/remove-$mode.log" >&2; fail "apt-get purge ($mode)"; }
    # apt keeps a package that another installed one recommends or suggests (ca-certificates, which the base's
    # apt recommends, and what it needs): those stay for that package's sake. Nothing else may stay.
    packages > "$work/removed-$mode.txt"
    join -v 2 "$work/base.txt" "$work/removed-$mode.txt" | awk '{print $1}' > "$work/kept-$mode.txt"
    if [ -s "$work/kept-$mode.txt" ]; then
      say "kept by apt for the base system's recommendations: $(tr '\n' ' ' < "$work/kept-$mode.txt")"
      in_root env DEBIAN_FRONTEND=noninteractive apt-get autoremove --purge -y -q \
        -o APT::AutoRemove::RecommendsImportant=false -o APT::AutoRemove::SuggestsImportant=false \
        > "$work/autoremove-$mode.log" 2>&1 || { cat "$work/autoremove-$mode.log" >&2; fail "apt-get autoremove"; }
      packages > "$work/removed-$mode.txt"
    fi
    diff -u "$work/base.txt" "$work/removed-$mode.txt" >&2 || fail "the packages left differ from the base ($mode)"
    for path in $shipped; do
      [ ! -e "$root$path" ] && [ ! -L "$root$path" ] || fail "$path is still there after removal ($mode)"
    done
    left=$(find "$root" -xdev -iname '*veltane*' -not -path "$root/root/*" -not -path "$root/tmp/*" -print)
    [ -z "$left" ] || fail "left after removal: $left"
    say "removed: no file of the package and no package it pulled in is left"
    rm -rf "$root/root/.minecraft" "$root/root/server"
  done
  exit 0
fi

# --- on the machine -------------------------------------------------------------------------------------
[ "$(id -u)" -eq 0 ] || { say "usage: run as root (chroot needs it)"; exit 2; }
command -v mmdebstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq --no-install-recommends mmdebstrap; }

work=$(mktemp -d "${TMPDIR:-/tmp}/veltane-chroot.XXXXXX")
emulator=
cleanup() {
  [ -n "$emulator" ] && { kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

if [ $# -ge 1 ]; then
  cp "$1" "$work/veltane-installer.deb"
else
  cpack -G DEB --config "$here/build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log"
  cp "$work"/out/veltane-installer_*.deb "$work/veltane-installer.deb"
fi

mkdir "$work/emulator"
/usr/bin/python3 "$here/tests/emulator/emulator.py" --state-dir "$work/emulator" > "$work/emulator/url" &
emulator=$!
for _ in $(seq 1 600); do
  [ -s "$work/emulator/url" ] && break
  kill -0 "$emulator" 2>/dev/null || fail "the service emulator did not start"
  sleep 0.05
done
[ -s "$work/emulator/url" ] || fail "the service emulator did not start in time"

# The root shares this machine's network, so the emulator on loopback is reachable from inside.
say "== a minimal $suite root (mmdebstrap --variant=minbase)"
mmdebstrap --quiet --mode=root --variant=minbase \
  --customize-hook="'$self' --in-root \"\$1\" '$work'" "$suite" "$work/root" "$mirror"

printf '\n%-26s %9s %15s\n' "veltane-installer" "packages" "installed size"
while IFS=$'\t' read -r mode count kib; do
  printf '%-26s %9s %12s MB\n' "$mode recommended packages" "$count" "$(awk -v k="$kib" 'BEGIN {printf "%.1f", k / 1024}')"
done < "$work/figures.txt"
say "(packages: the new ones, veltane-installer included; size: their Installed-Size)"
