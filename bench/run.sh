#!/usr/bin/env bash
# Benchmarks the installer against the service emulator at real round-trip delays, over HTTP/1.1
# (the emulator itself) and HTTP/2 (nginx in front of it), side by side with curl over the same URLs
# and with the dependency-depth bound, and prints a Markdown table (see bench/README.md).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
py=/usr/bin/python3

usage() {
  cat <<'EOF'
Usage: bench/run.sh [options]

  --quick               fewer runs (hyperfine --warmup 0 --runs 2)
  --runs N              hyperfine runs per command (default 5)
  --warmup N            hyperfine warm-up runs per command (default 1)
  --delays "50 150"     emulator delays per response, in ms
  --libraries "small"   server library sets, among small and large (listings, client and mmc run
                        with the first one)
  --protocols "1.1 2"   HTTP/1.1 straight to the emulator, HTTP/2 through nginx in front of it
  --only REGEX          run only the scenarios whose name matches (e.g. 'server|client')
  --installer PATH      benchmark this binary instead of building build/veltane-installer
  --update-readme       also write the table and the machine into bench/README.md
  --keep                keep the work directory (printed on stderr)
  -h, --help            this text

The table goes to stdout; hyperfine's progress and notes go to stderr.
EOF
}

orig_args="$*"
run_timeout=300   # seconds for the probe run of one command
runs=5 warmup=1 delays="50 150" libsets="small" protocols="1.1 2" only="" installer="" update_readme=0 keep=0
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) runs=2 warmup=0 ;;
    --runs) runs=$2; shift ;;
    --warmup) warmup=$2; shift ;;
    --delays) delays=$2; shift ;;
    --libraries) libsets=$2; shift ;;
    --protocols) protocols=$2; shift ;;
    --only) only=$2; shift ;;
    --installer) installer=$2; shift ;;
    --update-readme) update_readme=1 ;;
    --keep) keep=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "bench: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
  shift
done

log() { echo "bench: $*" >&2; }

if [ -z "$installer" ]; then
  "$root/scripts/install-deps.sh" test
  [ -f "$root/build/build.ninja" ] ||
    cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
  cmake --build "$root/build" -j "$(nproc)" >&2
  installer="$root/build/veltane-installer"
fi
installer="$(cd "$(dirname "$installer")" && pwd)/$(basename "$installer")"
[ -x "$installer" ] || { echo "bench: no installer at $installer" >&2; exit 1; }
for tool in hyperfine curl /usr/bin/time nginx; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltane-bench.XXXXXX")
emulator=""
stop_emulator() {
  if [ -n "$emulator" ]; then
    kill "$emulator" 2>/dev/null || true  # the emulator stops its nginx front itself
    wait "$emulator" 2>/dev/null || true
    emulator=""
  fi
}
cleanup() {
  stop_emulator
  if [ "$keep" = 1 ]; then log "work directory kept: $tmp"; else rm -rf "$tmp"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The runs must see only the emulator: no proxies, no ~/.curlrc, a throwaway HOME.
unset http_proxy https_proxy HTTP_PROXY HTTPS_PROXY ALL_PROXY all_proxy NO_PROXY no_proxy
export HOME="$tmp/home"
mkdir -p "$HOME"
results="$tmp/results.jsonl"
: > "$results"

# start_emulator DELAY LIBS PROTOCOL: starts it (behind nginx for HTTP/2), sources its env.sh, sets
# $base, $ca and $http (curl's protocol option).
start_emulator() {
  local state="$tmp/emulator-$1-$2-$3" front=()
  mkdir -p "$state"
  http=--http1.1
  if [ "$3" = 2 ]; then front=(--http2-front); http=--http2; fi
  "$py" "$root/tests/emulator/emulator.py" --state-dir "$state" --delay-ms "$1" --libraries "$2" \
    "${front[@]}" > "$state/url" 2> "$state/stderr" &
  emulator=$!
  for _ in $(seq 1 1200); do
    [ -s "$state/url" ] && break
    kill -0 "$emulator" 2>/dev/null || { cat "$state/stderr" >&2; echo "bench: the emulator did not start" >&2; exit 1; }
    sleep 0.05
  done
  [ -s "$state/url" ] || { echo "bench: the emulator did not start in time" >&2; exit 1; }
  # shellcheck disable=SC1091
  . "$state/env.sh"
  base=$(head -n1 "$state/url")
  ca=$SSL_CERT_FILE
}

control() { curl -sS --fail --cacert "$ca" "$@"; }

# measure_handshake FILE: TCP connect + TLS handshake of fresh connections (seconds, one a line).
measure_handshake() {
  : > "$1"
  for _ in 1 2 3 4 5; do
    curl -sS --fail "$http" --cacert "$ca" -o /dev/null -w '%{time_appconnect}\n' \
      "$base/v3/versions/intermediary_generations" >> "$1"
  done
}

# scenario NAME KIND DELAY LIBS PROTOCOL ARGS...: one installer command and its peers.
# In ARGS, @OUT@ stands for the run's output directory (recreated before every timed run).
scenario() {
  local name=$1 kind=$2 delay=$3 libs=$4 proto=$5; shift 5
  if [ -n "$only" ] && ! [[ "$name" =~ $only ]]; then return 0; fi
  local w="$tmp/$delay-$libs-$proto-$name" out
  out="$w/out"
  mkdir -p "$w"
  local args=() a
  for a in "$@"; do args+=("${a//@OUT@/$out}"); done
  cat > "$w/prepare.sh" <<EOF
rm -rf '$out'
mkdir -p '$out/minecraft' '$out/instances' '$out/server'
printf '{"profiles":{}}' > '$out/minecraft/launcher_profiles.json'
EOF
  local record=("$py" "$here/bench.py" record --results "$results" --scenario "$name" --kind "$kind"
    --delay "$delay" --libraries "$libs" --protocol "$proto")
  log "$name (delay $delay ms, libraries $libs, HTTP/$proto)"

  # One run under /usr/bin/time: availability, CPU and memory, the request log.
  control -X POST -o /dev/null "$base/__emulator/clear-log"
  sh "$w/prepare.sh"
  local rc=0
  /usr/bin/time -v -o "$w/time.txt" timeout "$run_timeout" "$installer" "${args[@]}" \
    > "$w/stdout" 2> "$w/stderr" < /dev/null || rc=$?
  control -o "$w/log.json" "$base/__emulator/log"
  local failure=""
  if [ "$rc" -eq 124 ]; then
    failure="no answer within $run_timeout s"
  elif [ "$rc" -ne 0 ]; then
    failure="exit status $rc"
  elif grep -q '^Error while running' "$w/stdout"; then
    failure=$(grep -m1 '^Error while running' "$w/stdout" | sed 's/^Error while running[^:]*: //')
  fi
  if [ -z "$failure" ] && ! "$py" "$here/bench.py" plan --work "$w" --log "$w/log.json" --kind "$kind" \
      --cacert "$ca" --out "$out" --protocol "$proto" 2> "$w/plan.err"; then
    failure=$(head -n1 "$w/plan.err")
  fi
  if [ -n "$failure" ]; then
    log "  not available: $failure"
    sed 's/^/  | /' "$w/stderr" | tail -n 5 >&2 || true
    "${record[@]}" --unavailable "$failure"
    return 0
  fi

  # The bound: each URL's best request-to-last-byte time on a warm connection.
  local timings=()
  for i in 1 2 3; do
    curl -K "$w/timing.cfg" > "$w/timing-$i.txt"
    timings+=("$w/timing-$i.txt")
  done
  "$py" "$here/bench.py" bound --work "$w" --handshake "$handshake" "${timings[@]}"

  local cmd=("-n" installer "$(printf '%q ' "$installer" "${args[@]}")")
  local peer peer_cmd
  while IFS=$'\t' read -r peer peer_cmd; do
    cmd+=("-n" "$peer" "$peer_cmd")
  done < "$w/peers.tsv"
  # What starting the process costs (no request): on a loaded machine it is far from nothing, and
  # every command above pays it.
  cmd+=("-n" start "$(printf '%q ' "$installer" --version)")
  if ! hyperfine --style basic --shell bash -i --warmup "$warmup" --runs "$runs" \
      --prepare "sh $w/prepare.sh" --export-json "$w/hyperfine.json" "${cmd[@]}" >&2; then
    "${record[@]}" --unavailable "hyperfine failed"
    return 0
  fi
  "${record[@]}" --work "$w"
}

version=1.13.2   # the benchmark version: no library upgrades (tests/emulator/README.md)
first_libs=${libsets%% *}
for delay in $delays; do
  for libs in $libsets; do
    for proto in $protocols; do
      start_emulator "$delay" "$libs" "$proto"
      handshake="$tmp/handshake-$delay-$libs-$proto.txt"
      measure_handshake "$handshake"
      if [ "$libs" = "$first_libs" ]; then
        scenario game-versions listing "$delay" - "$proto" game-versions
        scenario loader-versions listing "$delay" - "$proto" loader-versions
        scenario intermediary-generations listing "$delay" - "$proto" intermediary-generations
        scenario client client "$delay" - "$proto" client -m "$version" -d @OUT@/minecraft
        scenario mmc mmc "$delay" - "$proto" mmc -m "$version" -d @OUT@/instances
      fi
      scenario server server "$delay" "$libs" "$proto" server -m "$version" -d @OUT@/server
      stop_emulator
    done
  done
done

readme_args=()
[ "$update_readme" = 1 ] && readme_args=(--readme "$here/README.md" --command "bench/run.sh${orig_args:+ $orig_args}")
"$py" "$here/bench.py" table --results "$results" --details "${readme_args[@]}"
