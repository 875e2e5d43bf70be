#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (unit and end-to-end) through ctest,
# once on the optimised build and once on the AddressSanitizer + UndefinedBehaviorSanitizer build;
# then, where Wine is installed, the Windows build's tests (scripts/build-windows.sh --test).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test
jobs=$(nproc)

# ccache makes rebuilds across branches, worktrees and fresh clones cheap; paths below the checkout's parent
# are hashed relative, so another clone beside this one hits the same cache entries.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")}
  # Debug information names the build folder; without this ccache hashes that folder too, so a clone
  # or worktree at another path would miss every entry.
  export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
fi

configure() {  # dir, extra cmake args...
  local dir=$1; shift
  # Also when ./run.sh configured the folder without the tests.
  if [ ! -f "$dir/build.ninja" ] || grep -q '^VELTANE_BUILD_TESTS:BOOL=OFF' "$dir/CMakeCache.txt"; then
    cmake -S . -B "$dir" -G Ninja -DVELTANE_WERROR=ON -DVELTANE_BUILD_TESTS=ON "${launcher[@]}" "$@"
  fi
}

configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DVELTANE_SANITIZE=ON
cmake --build build -j "$jobs"
cmake --build build-asan -j "$jobs"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The Windows tests (label `windows`) run once, below, after the .exe is rebuilt.
ctest --test-dir build --output-on-failure -j "$jobs" -LE windows "$@"
ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE windows "$@"

# Where Wine is installed: the Windows build, and its tests under Wine against this build.
if command -v wine >/dev/null; then
  ./scripts/build-windows.sh --test
fi
