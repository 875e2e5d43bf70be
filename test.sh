#!/usr/bin/env bash
# Sets up the machine, builds, and runs every test (unit and end-to-end) through ctest,
# once on the optimised build and once on the AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test
jobs=$(nproc)

# ccache, when a developer has it, makes rebuilds across branches and worktrees cheap.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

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
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
ctest --test-dir build-asan --output-on-failure -j "$jobs" "$@"
