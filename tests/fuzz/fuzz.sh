#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one for SECONDS (default 60),
# starting from the seed corpora in tests/fuzz/corpus/. Not part of CI; see "Fuzzing" in bench/README.md.
#   tests/fuzz/fuzz.sh [SECONDS] [TARGET...]      e.g. tests/fuzz/fuzz.sh 300 fuzz_zip_reader
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_records fuzz_rfc3339 fuzz_manifest_text fuzz_jar_manifest fuzz_zip_reader
                                    fuzz_launch_json fuzz_decode_text fuzz_mmc_launch_json fuzz_file_name)

./scripts/install-deps.sh test
dir=build-fuzz
[ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTANE_FUZZ=ON
cmake --build "$dir" --target "${targets[@]}" -j "$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$dir/fuzz/corpus" "$dir/fuzz/artifacts" "$dir/fuzz/logs"
failed=()
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  corpus=$dir/fuzz/corpus/$name   # grows across runs; the seeds stay read-only input
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
           -artifact_prefix="$dir/fuzz/artifacts/$target-")
  case $name in records | launch_json | decode_text | mmc_launch_json) options+=(-dict=tests/fuzz/json.dict) ;; esac
  log=$dir/fuzz/logs/$target.log
  echo "== $target: ${seconds}s (log: $log)"
  if "$dir/tests/fuzz/$target" "${options[@]}" "$corpus" "tests/fuzz/corpus/$name" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done' "$log" | tr '\n' ' '; echo
  else
    failed+=("$target")
    grep -E 'ERROR|violated|Test unit written' "$log" | head -5
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]} (inputs in $dir/fuzz/artifacts/)" >&2
  exit 1
fi
