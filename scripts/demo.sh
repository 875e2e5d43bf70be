#!/usr/bin/env bash
# Runs the installer against the bundled service emulator on loopback: no network needed.
# Usage: scripts/demo.sh INSTALLER ARGS...
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
installer=$1; shift

state=$(mktemp -d "${TMPDIR:-/tmp}/veltane-demo.XXXXXX")
/usr/bin/python3 "$here/tests/emulator/emulator.py" --state-dir "$state" > "$state/url" &
emulator=$!
cleanup() { kill "$emulator" 2>/dev/null || true; wait "$emulator" 2>/dev/null || true; rm -rf "$state"; }
trap cleanup EXIT

for _ in $(seq 1 600); do
  [ -s "$state/url" ] && break
  kill -0 "$emulator" 2>/dev/null || { echo "demo: the service emulator did not start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$state/url" ] || { echo "demo: the service emulator did not start in time" >&2; exit 1; }
# shellcheck disable=SC1091
. "$state/env.sh"
echo "demo: services emulated at $(cat "$state/url")" >&2
"$installer" "$@"
