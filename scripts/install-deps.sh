#!/usr/bin/env bash
# Installs the Debian packages a task needs: `run` (the default) what building and running the installer
# takes, `test` that and the tools of the tests, the benchmarks and fuzzing.
# Idempotent: it asks dpkg first and touches apt only when something is missing.
set -euo pipefail

what=${1:-run}
run_packages=(
  # build
  cmake ninja-build g++ pkg-config
  # libraries
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libminizip-dev zlib1g-dev
  libcli11-dev libspdlog-dev libfmt-dev libhowardhinnant-date-dev
  # the server launcher is Java, built with the program; a JVM also runs the server `server … run` starts
  openjdk-17-jdk-headless
  # the manual page, and where bash completions go
  help2man bash-completion
  # run.sh --demo: the service emulator and its throwaway CA
  python3 openssl
  # the window (veltane-installer-gui): wxWidgets on GTK 3, whose headers name controls for screen readers
  libwxgtk3.2-dev libgtk-3-dev
)
test_packages=(
  libgtest-dev libgmock-dev python3-pytest ccache
  # clipboard tests under a real X server; the completion scripts under the real shells
  xvfb xclip zsh fish
  # the .deb test: cpack's DEB generator finds the binary with `file` and its dependencies with dpkg-shlibdeps
  dpkg-dev file
  # the lintian test checks every package cpack makes
  lintian
  # the window's package: its desktop entry and AppStream metadata are validated
  desktop-file-utils appstream
  # benchmarks and fuzzing; nginx-light is the HTTP/2 front of the emulator (never run as a service)
  hyperfine time curl nginx-light clang libclang-rt-14-dev
  # bench/run.sh --real-latency: the packet-delay program's library and the SYN counters
  iptables libnetfilter-queue-dev
  # the window's tests: a private X server and session bus, the accessibility bus and its Python client,
  # a keyboard for modal dialogs, a CJK font for the Chinese window and Gdk to photograph it
  dbus at-spi2-core python3-pyatspi gir1.2-atspi-2.0 gir1.2-gtk-3.0 xdotool x11-utils fonts-wqy-microhei
  # the Windows window's dialog font under Wine, linked to the CJK font (tests/windows/wine_window.py)
  fonts-dejavu-core
  # the Windows build and its tests under Wine (test.sh runs them where wine is installed)
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine
)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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
