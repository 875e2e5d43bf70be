#!/usr/bin/env bash
# Sets up the machine, builds incrementally and runs the installer with the given arguments.
# With --demo first, it runs against the bundled service emulator on loopback (no network needed).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" run
# Without the test tools: ./test.sh turns the tests on when it first runs.
[ -f "$here/build/build.ninja" ] ||
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTANE_BUILD_TESTS=OFF >&2
cmake --build "$here/build" -j "$(nproc)" >&2

if [ "${1:-}" = "--demo" ]; then
  shift
  exec "$here/scripts/demo.sh" "$here/build/veltane-installer" "$@"
fi
exec "$here/build/veltane-installer" "$@"
