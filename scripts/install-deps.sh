#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the demo and the benchmarks need.
# Idempotent: it asks dpkg first and touches apt only when something is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # libraries
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libminizip-dev zlib1g-dev
  libcli11-dev libspdlog-dev libfmt-dev libhowardhinnant-date-dev
  # tests
  libgtest-dev libgmock-dev python3 python3-pytest openssl
  # the server launcher (Java) and real JVM runs in the tests
  openjdk-17-jdk-headless
  # clipboard tests under a real X server
  xvfb xclip
  # benchmarks and fuzzing; nginx-light is the HTTP/2 front of the emulator (never run as a service)
  hyperfine time curl nginx-light clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
