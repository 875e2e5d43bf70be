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
  --delays "50 150"     emulator delays per response, in ms (with --real-latency: round-trip times)
  --real-latency        delay every packet instead of every answer: the emulator in one network
                        namespace, the installer and the peers in another (needs root, iptables and
                        libnetfilter-queue-dev; uses the netbench tools, see bench/README.md)
  --one-host            with --real-latency: every service at the emulator's address (one host name),
                        instead of the four host names of the default settings
  --netbench DIR        where netns-up.sh, netns-down.sh and nbdelay.c are
                        (default: $NETBENCH_TOOLS or /work/shared/tools/netbench)
  --libraries "small"   server library sets, among small, large and many (listings, client and mmc
                        run with the first one; "many" is 20,000 tiny libraries, run once for the
                        installer's peak memory only)
  --protocols "1.1 2"   HTTP/1.1 straight to the emulator, HTTP/2 through nginx in front of it
  --only REGEX          run only the scenarios whose name matches (e.g. 'server|client')
  --installer PATH      benchmark this binary instead of building build/veltane-installer
  --baseline PATH       also measure this build of the installer (say, main's) in the same runs ("before")
  --update-readme       also write the table and the machine into bench/README.md
  --keep                keep the work directory (printed on stderr)
  -h, --help            this text

The table goes to stdout; hyperfine's progress and notes go to stderr.
EOF
}

orig_args="$*"
run_timeout=300   # seconds for the probe run of one command
runs=5 warmup=1 delays="50 150" libsets="small" protocols="1.1 2" only="" installer="" update_readme=0 keep=0
baseline="" real_latency=0 one_host=0 netbench=${NETBENCH_TOOLS:-/work/shared/tools/netbench}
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
    --baseline) baseline=$2; shift ;;
    --update-readme) update_readme=1 ;;
    --keep) keep=1 ;;
    --real-latency) real_latency=1 ;;
    --one-host) one_host=1 ;;
    --netbench) netbench=$2; shift ;;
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
if [ -n "$baseline" ]; then
  baseline="$(cd "$(dirname "$baseline")" && pwd)/$(basename "$baseline")"
  [ -x "$baseline" ] || { echo "bench: no installer at $baseline" >&2; exit 1; }
fi
for tool in hyperfine curl /usr/bin/time nginx; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/veltane-bench.XXXXXX")
emulator=""
# In the real-latency mode every client-side command runs in the client namespace and the emulator in
# the server one; otherwise both prefixes are empty.
client_ns=() server_ns=() emulator_host=127.0.0.1 network_up=0 hosts_file=""
# The services under the host names of the default settings (real-latency mode): as many connections,
# and handshakes in parallel, as with the real services. The client namespace resolves them to the
# emulator through its own hosts file (`ip netns exec` mounts /etc/netns/nbc/hosts over /etc/hosts).
service_hosts=(--meta-host meta.veltanemc.net --manifest-host versions.veltanemc.net
  --maven-host maven.veltanemc.net --libraries-host libraries.minecraft.net)
export NETBENCH_DIR="$tmp/netbench"
if [ "$real_latency" = 1 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "bench: --real-latency needs root (network namespaces)" >&2; exit 1; }
  command -v iptables >/dev/null || { echo "bench: iptables is missing" >&2; exit 1; }
  mkdir -p "$NETBENCH_DIR/logs" "$NETBENCH_DIR/run"
  gcc -O2 -o "$NETBENCH_DIR/nbdelay" "$netbench/nbdelay.c" -lnetfilter_queue -lnfnetlink ||
    { echo "bench: cannot build nbdelay (libnetfilter-queue-dev)" >&2; exit 1; }
  if ip netns list | grep -qE '^(nbc|nbs)( |$)'; then
    echo "bench: the namespaces nbc/nbs exist already (another benchmark running?)" >&2; exit 1
  fi
  # The machine is shared with builds: the packet delay runs above every other program (realtime, as a
  # delay that waits for a CPU is no longer the round trip asked for), and everything measured -- the
  # emulator and its front, the installer, the peers, hyperfine -- above ordinary programs, so that a busy
  # machine shows in the figures as little as it can.
  client_ns=(ip netns exec nbc chrt -f 10) server_ns=(ip netns exec nbs chrt -f 10) emulator_host=10.200.0.2
  if [ "$one_host" = 0 ]; then
    [ -e /etc/netns/nbc ] && { echo "bench: /etc/netns/nbc exists already (another benchmark running?)" >&2; exit 1; }
    mkdir -p /etc/netns/nbc
    hosts_file=/etc/netns/nbc/hosts
    {
      printf '127.0.0.1 localhost\n::1 localhost\n'
      for ((i = 1; i < ${#service_hosts[@]}; i += 2)); do printf '%s %s\n' "$emulator_host" "${service_hosts[$i]}"; done
    } > "$hosts_file"
  fi
fi
[ -z "$hosts_file" ] && service_hosts=(--libraries-host "$emulator_host")
network_down() {
  if [ "$network_up" = 1 ]; then "$netbench/netns-down.sh" >/dev/null 2>&1 || true; network_up=0; fi
}
stop_emulator() {
  if [ -n "$emulator" ]; then
    kill "$emulator" 2>/dev/null || true  # the emulator stops its nginx front itself
    wait "$emulator" 2>/dev/null || true
    emulator=""
  fi
}
cleanup() {
  stop_emulator
  network_down
  if [ -n "$hosts_file" ]; then rm -f "$hosts_file"; rmdir /etc/netns/nbc /etc/netns 2>/dev/null || true; fi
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
  local state="$tmp/emulator-$1-$2-$3" front=() delay_ms=$1
  mkdir -p "$state"
  http=--http1.1
  if [ "$3" = 2 ]; then front=(--http2-front); http=--http2; fi
  # With real latency the network delays every packet; the emulator answers at once.
  [ "$real_latency" = 1 ] && delay_ms=0
  "${server_ns[@]}" "$py" "$root/tests/emulator/emulator.py" --state-dir "$state" --delay-ms "$delay_ms" \
    --libraries "$2" --host "$emulator_host" "${service_hosts[@]}" \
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
  port=${base##*:}
}

control() { "${client_ns[@]}" curl -sS --fail --cacert "$ca" "$@"; }

# Connections are counted from the packets too: SYNs arriving at the emulator's (or its front's) port.
count_syns() {
  [ "$real_latency" = 1 ] || return 0
  case "$1" in
    start)
      "${server_ns[@]}" iptables -D INPUT -p tcp --syn --dport "$port" 2>/dev/null || true
      "${server_ns[@]}" iptables -A INPUT -p tcp --syn --dport "$port" ;;
    read)
      "${server_ns[@]}" iptables -L INPUT -v -x -n | awk -v p="dpt:$port" '$0 ~ p && /0x17\/0x02/ {print $1; exit}' ;;
  esac
}

# measure_handshake FILE: TCP connect + TLS handshake of fresh connections (seconds, one a line).
measure_handshake() {
  : > "$1"
  for _ in 1 2 3 4 5; do
    "${client_ns[@]}" curl -sS --fail "$http" --cacert "$ca" -o /dev/null -w '%{time_appconnect}\n' \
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
  # Installing again or updating: every run starts from what the seed command left (run once, kept).
  if [ "${#seed[@]}" -gt 0 ]; then
    local seed_args=()
    for a in "${seed[@]}"; do seed_args+=("${a//@OUT@/$out}"); done
    sh "$w/prepare.sh"
    if ! "${client_ns[@]}" timeout "$run_timeout" "$installer" "${seed_args[@]}" > "$w/seed.out" 2>&1 < /dev/null; then
      log "$name: the installation it starts from failed"
      "$py" "$here/bench.py" record --results "$results" --scenario "$name" --kind "$kind" --delay "$delay" \
        --libraries "$libs" --protocol "$proto" --network "$network" --unavailable "seed failed"
      return 0
    fi
    rm -rf "$w/seed"
    cp -a "$out" "$w/seed"
    printf "rm -rf '%s'\ncp -a '%s' '%s'\n" "$out" "$w/seed" "$out" > "$w/prepare.sh"
  fi
  local record=("$py" "$here/bench.py" record --results "$results" --scenario "$name" --kind "$kind"
    --delay "$delay" --libraries "$libs" --protocol "$proto" --network "$network")
  log "$name (delay $delay ms, libraries $libs, HTTP/$proto)"

  # Another build (--baseline) as a variant of the installer: one run under /usr/bin/time with SYNs
  # counted here, its timings in the same hyperfine runs below.
  local variants=() variant_cmds=()
  if [ -n "$baseline" ]; then
    variants+=(before) variant_cmds+=("$(printf '%q ' "$baseline" "${args[@]}")")
  fi
  local i
  for i in "${!variants[@]}"; do
    sh "$w/prepare.sh"
    control -X POST -o /dev/null "$base/__emulator/clear-log"
    count_syns start
    "${client_ns[@]}" /usr/bin/time -v -o "$w/time-${variants[$i]}.txt" timeout "$run_timeout" \
      bash -c "${variant_cmds[$i]}" > /dev/null 2>&1 < /dev/null || true
    count_syns read > "$w/syns-${variants[$i]}.txt"
    control -o "$w/log-${variants[$i]}.json" "$base/__emulator/log"
  done

  # One run under /usr/bin/time: availability, CPU and memory, the request log.
  control -X POST -o /dev/null "$base/__emulator/clear-log"
  sh "$w/prepare.sh"
  local rc=0
  count_syns start
  "${client_ns[@]}" /usr/bin/time -v -o "$w/time.txt" timeout "$run_timeout" "$installer" "${args[@]}" \
    > "$w/stdout" 2> "$w/stderr" < /dev/null || rc=$?
  local syns
  syns=$(count_syns read)
  [ -n "$syns" ] && record+=(--syns "$syns")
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
  # A list this long is for the peak memory alone: one run, no peers, no bound.
  if [ "$libs" = many ]; then
    "${record[@]}" --work "$w" --probe-only
    return 0
  fi

  # The bound: each URL's best request-to-last-byte time on a warm connection.
  local timings=()
  for i in 1 2 3; do
    "${client_ns[@]}" curl -K "$w/timing.cfg" > "$w/timing-$i.txt"
    timings+=("$w/timing-$i.txt")
  done
  local link=()
  [ "$real_latency" = 1 ] && link=(--link-mbit "$link_mbit")
  "$py" "$here/bench.py" bound --work "$w" --handshake "$handshake" "${link[@]}" "${timings[@]}"

  local cmd=("-n" installer "$(printf '%q ' "$installer" "${args[@]}")")
  for i in "${!variants[@]}"; do cmd+=("-n" "${variants[$i]}" "${variant_cmds[$i]}"); done
  local peer peer_cmd
  while IFS=$'\t' read -r peer peer_cmd; do
    cmd+=("-n" "$peer" "$peer_cmd")
  done < "$w/peers.tsv"
  # What starting the process costs (no request): on a loaded machine it is far from nothing, and
  # every command above pays it.
  cmd+=("-n" start "$(printf '%q ' "$installer" --version)")
  if ! "${client_ns[@]}" hyperfine --style basic --shell bash -i --warmup "$warmup" --runs "$runs" \
      --prepare "sh $w/prepare.sh" --export-json "$w/hyperfine.json" "${cmd[@]}" >&2; then
    "${record[@]}" --unavailable "hyperfine failed"
    return 0
  fi
  "${record[@]}" --work "$w" --variants "${variants[*]}"
}

version=1.13.2   # the benchmark version: no library upgrades (tests/emulator/README.md)
previous_loader=0.16.10   # the Fabric loader one version before the latest (0.17.0-beta.2)
link_mbit=100    # the real-latency link's rate
seed=()          # the installation a scenario starts from (see scenario)
first_libs=${libsets%% *}
network=emulator
[ "$real_latency" = 1 ] && network=packets
for delay in $delays; do
  if [ "$real_latency" = 1 ]; then
    # The delay applies to packets entering either namespace: half the round trip each way.
    "$netbench/netns-up.sh" "$(awk -v d="$delay" 'BEGIN { print d / 2 }')" "${link_mbit}mbit" cubic >&2
    network_up=1
    for ns in nbc nbs; do chrt -f -p 20 "$(cat "$NETBENCH_DIR/run/nbdelay-$ns.pid")" >&2; done
  fi
  for libs in $libsets; do
    for proto in $protocols; do
      start_emulator "$delay" "$libs" "$proto"
      handshake="$tmp/handshake-$delay-$libs-$proto.txt"
      measure_handshake "$handshake"
      if [ "$libs" = "$first_libs" ] && [ "$libs" != many ]; then
        scenario game-versions listing "$delay" - "$proto" game-versions
        scenario loader-versions listing "$delay" - "$proto" loader-versions
        scenario intermediary-generations listing "$delay" - "$proto" intermediary-generations
        scenario client client "$delay" - "$proto" client -m "$version" -d @OUT@/minecraft
        seed=(client -m "$version" -d @OUT@/minecraft)
        scenario client-again client "$delay" - "$proto" client -m "$version" -d @OUT@/minecraft
        seed=()
        scenario mmc mmc "$delay" - "$proto" mmc -m "$version" -d @OUT@/instances
      fi
      scenario server server "$delay" "$libs" "$proto" server -m "$version" -d @OUT@/server
      # The same server again, and the loader one version up: only what changed should move.
      seed=(server -m "$version" -d @OUT@/server)
      scenario server-again server "$delay" "$libs" "$proto" server -m "$version" -d @OUT@/server
      seed=(server -m "$version" --loader-version "$previous_loader" -d @OUT@/server)
      scenario server-update server "$delay" "$libs" "$proto" server -m "$version" -d @OUT@/server
      seed=()
      stop_emulator
    done
  done
  network_down
done

readme_args=()
[ "$update_readme" = 1 ] && readme_args=(--readme "$here/README.md" --command "bench/run.sh${orig_args:+ $orig_args}")
"$py" "$here/bench.py" table --results "$results" --details "${readme_args[@]}"
