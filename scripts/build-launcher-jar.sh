#!/usr/bin/env bash
# Builds the server launcher archive that the installer embeds: a multi-release jar with a
# Java 8 base build and a Java 17 build of the classes that differ, byte-identical on every run.
# Usage: scripts/build-launcher-jar.sh OUT.jar   (JAVA_HOME selects the JDK, if set)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUT.jar" >&2; exit 2; }
out=$1
root="$(cd "$(dirname "$0")/.." && pwd)"
sources="$root/src/resources/server_launcher"
bin="${JAVA_HOME:+$JAVA_HOME/bin/}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
classes="$work/classes"
mkdir -p "$classes"

java_sources() {  # dir: the .java files below it, in a fixed order
  (cd "$1" && find . -name '*.java' -type f | LC_ALL=C sort | sed "s|^\\.|$1|")
}

mapfile -t base < <(java_sources "$sources/java8")
mapfile -t v17 < <(java_sources "$sources/java17")
"${bin}javac" --release 8 -encoding UTF-8 -Xlint:all -Xlint:-options -Werror -d "$classes" "${base[@]}"
"${bin}javac" --release 17 -encoding UTF-8 -Xlint:all -Werror -cp "$classes" \
  -d "$classes/META-INF/versions/17" "${v17[@]}"

# The installer appends its own attributes to this main section, relying on the CR LF line ends
# and the final empty line.
printf 'Manifest-Version: 1.0\r\nMain-Class: net.veltanemc.server_launcher.ServerLauncher\r\nMulti-Release: true\r\n\r\n' \
  >"$work/MANIFEST.MF"

mkdir -p "$(dirname "$out")"
"${bin}java" "$root/scripts/DeterministicJar.java" "$work/out.jar" "$work/MANIFEST.MF" "$classes"
mv -f "$work/out.jar" "$out"
