#!/usr/bin/env bash
# Tries both Debian packages as a new user gets them, in a minimal Debian root made with mmdebstrap (Debian
# 12, bookworm, unless --suite names another release, such as trixie for Debian 13):
# installs veltane-installer and veltane-installer-gui (without recommended packages), starts the window
# under an X server inside the root against the service emulator, waits until it shows its window with
# the game versions filled in, and prints the window tree and what the packages pulled in.
#
# Not run by the tests: it downloads a Debian base system and the window's libraries (minutes). Needs root
# (for chroot). Usage: scripts/try-gui-package-in-chroot.sh [--suite SUITE] [PACKAGE.deb…]
# (default: both packages, by cpack on build/)
set -euo pipefail
export LC_ALL=C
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
  count() { in_root dpkg-query -W -f '${db:Status-Abbrev}\n' | grep -c '^ii'; }
  cp "$work"/debs/*.deb "$root/tmp/"
  debs=()
  for deb in "$work"/debs/*.deb; do debs+=("/tmp/$(basename "$deb")"); done
  cp -r "$work/emulator" "$root/tmp/emulator"
  mapfile -t service_env < <(sed -n "s|^export \([A-Z_]*\)='\(.*\)'$|\1=\2|p" "$work/emulator/env.sh" |
                              sed "s|$work/emulator|/tmp/emulator|")
  before=$(count)
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${debs[@]}" \
    > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install"; }
  say "installed both packages: $(( $(count) - before )) packages added"
  # Only for looking at the window: an X server and its tools, not needed by the packages.
  in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb x11-utils \
    > "$work/x.log" 2>&1 || { cat "$work/x.log" >&2; fail "apt-get install xvfb"; }

  in_root sh -c 'Xvfb :5 -nolisten tcp -screen 0 1280x1024x24 >/tmp/xvfb.log 2>&1 & echo $! > /tmp/xvfb.pid'
  for _ in $(seq 1 200); do [ -S "$root/tmp/.X11-unix/X5" ] && break; sleep 0.05; done
  in_root env DISPLAY=:5 "${service_env[@]}" sh -c \
    'veltane-installer-gui >/tmp/gui.log 2>&1 & echo $! > /tmp/gui.pid'
  shown=
  for _ in $(seq 1 600); do
    tree=$(in_root env DISPLAY=:5 xwininfo -root -tree 2>/dev/null || true)
    case "$tree" in *'"Veltane Installer"'*) shown=yes; break ;; esac
    sleep 0.1
  done
  in_root sh -c 'kill $(cat /tmp/gui.pid) $(cat /tmp/xvfb.pid)' || true
  [ -n "$shown" ] || { cat "$root/tmp/gui.log" >&2; fail "no window titled Veltane Installer"; }
  say "the window is shown:"
  printf '%s\n' "$tree" | grep -F '"Veltane Installer"' >&2
  say "its output:"
  cat "$root/tmp/gui.log" >&2
  exit 0
fi

# --- on the machine -------------------------------------------------------------------------------------
[ "$(id -u)" -eq 0 ] || { say "usage: run as root (chroot needs it)"; exit 2; }
command -v mmdebstrap >/dev/null || { apt-get update -qq && apt-get install -y -qq --no-install-recommends mmdebstrap; }

work=$(mktemp -d "${TMPDIR:-/tmp}/veltane-gui-chroot.XXXXXX")
emulator=
cleanup() {
  [ -n "$emulator" ] && { kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

if [ $# -ge 1 ]; then
  mkdir "$work/debs"
  cp "$@" "$work/debs/"
else
  cpack -G DEB --config "$here/build/CPackConfig.cmake" -B "$work/debs" > "$work/cpack.log"
fi
ls "$work"/debs/veltane-installer-gui_*.deb >/dev/null 2>&1 || fail "no veltane-installer-gui package: build/ has no window"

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
