#!/usr/bin/env bash
# Sets up the machine, builds incrementally and runs the installer with the given arguments.
# With --demo first, it runs against the bundled service emulator on loopback (no network needed); with
# --gui (after --demo, if both) it opens the window instead: ./run.sh --demo --gui.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
"$here/scripts/install-deps.sh" run
# Without the test tools: ./test.sh turns the tests on when it first runs.
[ -f "$here/build/build.ninja" ] ||
  cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTANE_BUILD_TESTS=OFF >&2
cmake --build "$here/build" -j "$(nproc)" >&2

demo=()
if [ "${1:-}" = "--demo" ]; then
  shift
  demo=("$here/scripts/demo.sh")
fi
# --gui: the window, veltane-installer-gui, instead of the command line.
if [ "${1:-}" = "--gui" ]; then
  shift
  exec "${demo[@]}" "$here/build/veltane-installer-gui" "$@"
fi
exec "${demo[@]}" "$here/build/veltane-installer" "$@"
