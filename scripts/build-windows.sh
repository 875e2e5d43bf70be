#!/usr/bin/env bash
# Cross-builds build-windows/veltane-installer.exe and veltane-installer-gui.exe (the window, on wxMSW),
# statically linked Windows programs, on Debian 12.
# Installs what it needs (idempotently), fetches third-party sources only from the Debian archive
# (`apt-get source`), and builds each library once into a cache outside the work tree
# ($VELTANE_DEPS_CACHE, default ~/.cache/veltane-installer/windows), keyed by its source version, its build
# options and the compiler: another clone or worktree on the same machine, or a later CI run, reuses it.
#   --test   then runs the Windows tests under Wine (ctest label `windows`)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
cache=${VELTANE_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltane-installer/windows}
sources=$cache/sources
triplet=x86_64-w64-mingw32
toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=$(nproc)

run_tests=0
case "${1:-}" in
  --test) run_tests=1 ;;
  "") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

packages=(
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev dpkg-dev cmake ninja-build
  # header-only libraries, copied for the cross compiler
  nlohmann-json3-dev libcli11-dev libspdlog-dev libfmt-dev libhowardhinnant-date-dev
  # the server launcher jar is built with the program
  openjdk-17-jdk-headless
)
# the tests: Wine, and (install-deps.sh) what the Linux build they compare with needs
if [ $run_tests -eq 1 ]; then
  packages+=(wine)
  ./scripts/install-deps.sh test
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
apt_updated=0
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  "${sudo_cmd[@]}" apt-get update -qq
  apt_updated=1
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# Source packages need deb-src entries: the machine's own deb entries, mirrored as deb-src.
ensure_deb_src() {
  local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  if grep -qsE '^(deb-src|Types:.*deb-src)' "${lists[@]}" 2>/dev/null; then
    return
  fi
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" |
      "${sudo_cmd[@]}" tee "/etc/apt/sources.list.d/veltane-src-$(basename "$f")" >/dev/null
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    grep -E '^deb ' "$f" | sed -E 's/^deb /deb-src /' |
      "${sudo_cmd[@]}" tee "/etc/apt/sources.list.d/veltane-src-$(basename "$f")" >/dev/null
  done
  "${sudo_cmd[@]}" apt-get update -qq
  apt_updated=1
}

# fetch PACKAGE: the unpacked Debian source (with Debian's patches) of PACKAGE, printed as a folder. The
# newest version the archive lists first; an older one when a mirror lacks it.
fetch() {
  local package=$1 dir version
  mkdir -p "$sources"
  dir=$(find "$sources" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n1)
  if [ -z "$dir" ]; then
    ensure_deb_src
    local versions
    versions=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -u -r -V)
    if [ -z "$versions" ] && [ $apt_updated -eq 0 ]; then
      "${sudo_cmd[@]}" apt-get update -qq
      apt_updated=1
      versions=$(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -u -r -V)
    fi
    for version in $versions; do
      (cd "$sources" && apt-get source -qq "$package=$version" >&2) && break
    done
    dir=$(find "$sources" -maxdepth 1 -mindepth 1 -type d -name "$package-*" | head -n1)
    if [ -z "$dir" ]; then
      echo "The Debian source package $package could not be fetched." >&2
      exit 1
    fi
  fi
  echo "$dir"
}

mingw=/usr/$triplet
compiler_id=$("$triplet-g++-posix" --version | head -n1)
# Third-party code is built at low priority: this is the long part, and the machine is shared.
cross_cmake=(nice -n 10 cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_POSITION_INDEPENDENT_CODE=OFF)

# cached NAME KEY-TEXT…: sets $prefix to NAME's folder in the cache for that key (source version, options,
# compiler, toolchain) and returns 0 when it is already complete there.
cached() {
  local name=$1 key
  shift
  key=$(printf '%s\n' "$name" "$compiler_id" "$(sha256sum <"$toolchain")" "$@" | sha256sum | cut -c1-16)
  prefix=$cache/$name-$key
  [ -f "$prefix/.complete" ]
}

# Builds into a temporary folder and renames it into place: an interrupted build leaves nothing that
# looks complete.
begin_build() { rm -rf "$prefix.partial"; mkdir -p "$prefix.partial"; }
end_build() { touch "$prefix.partial/.complete"; rm -rf "$prefix"; mv "$prefix.partial" "$prefix"; }

# Builds the Debian source package $2 with CMake into its cached prefix, set in the variable named $1
# (upper case); the rest are its options.
build_with_cmake() {
  local name=$1 package=$2 src
  shift 2
  src=$(fetch "$package")
  if ! cached "$name" "$(basename "$src")" "$@"; then
    echo "Building $name from $(basename "$src")" >&2
    begin_build
    rm -rf "$cache/build-$name"
    "${cross_cmake[@]}" -S "$src" -B "$cache/build-$name" -DCMAKE_INSTALL_PREFIX="$prefix.partial" "$@" >&2
    nice -n 10 cmake --build "$cache/build-$name" -j "$jobs" >&2
    cmake --install "$cache/build-$name" >&2
    rm -rf "$cache/build-$name"
    end_build
  fi
  prefixes+=("$prefix")
}

build_nghttp2() {
  build_with_cmake nghttp2 nghttp2 -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON -DENABLE_SHARED_LIB=OFF \
    -DENABLE_DOC=OFF -DBUILD_TESTING=OFF -DHAVE_CLOCK_GETTIME=OFF -DCMAKE_C_FLAGS=-DNGHTTP2_STATICLIB
  nghttp2=$prefix
}

build_curl() {
  # Schannel: Windows' own TLS and certificate store, nothing to ship. Only HTTP(S) is needed.
  # nghttp2's folder (and so its key) is one of the options: a new nghttp2 rebuilds curl.
  build_with_cmake curl curl -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DHTTP_ONLY=ON \
    -DCURL_USE_LIBSSH2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=ON \
    -DENABLE_UNICODE=ON -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_ZLIB=ON \
    -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include" \
    -DUSE_NGHTTP2=ON -DNGHTTP2_INCLUDE_DIR="$nghttp2/include" -DNGHTTP2_LIBRARY="$nghttp2/lib/libnghttp2.a" \
    -DCMAKE_C_FLAGS=-DNGHTTP2_STATICLIB
}

build_minizip() {
  local src
  src=$(fetch zlib)
  if ! cached minizip "$(basename "$src")" -O2; then
    echo "Building minizip from $(basename "$src")" >&2
    begin_build
    local build=$prefix.partial/objects
    mkdir -p "$build" "$prefix.partial/include/minizip" "$prefix.partial/lib"
    local f
    for f in ioapi iowin32 unzip zip; do
      nice -n 10 "$triplet-gcc-posix" -O2 -c "$src/contrib/minizip/$f.c" -I"$mingw/include" -o "$build/$f.o"
    done
    "$triplet-ar" rcs "$prefix.partial/lib/libminizip.a" "$build"/*.o
    rm -rf "$build"
    cp "$src"/contrib/minizip/{ioapi,iowin32,unzip,zip}.h "$prefix.partial/include/minizip/"
    end_build
  fi
  prefixes+=("$prefix")
}

copy_headers() {
  local d versions
  versions=$(dpkg-query -W -f='${Package} ${Version}\n' nlohmann-json3-dev libcli11-dev libspdlog-dev libfmt-dev \
    libhowardhinnant-date-dev)
  if ! cached headers "$versions"; then
    begin_build
    mkdir -p "$prefix.partial/header-only"
    for d in nlohmann CLI fmt spdlog date; do
      cp -r "/usr/include/$d" "$prefix.partial/header-only/"
    done
    end_build
  fi
  prefixes+=("$prefix")
}

# wxMSW, the window program's toolkit: only base and core, static, with Win32's accessibility (MSAA). Zlib is
# MinGW's and the regular expressions wx's own; pictures from files (PNG, JPEG, TIFF), XML, LZMA and the
# network parts are off, as is every part the window does not use. Not collpane: the rich message dialog
# needs it and configure would not notice. Precompiled headers keep it near 25 CPU-minutes (40 without).
wx_options=(
  --host=$triplet --with-msw --disable-shared --enable-unicode --enable-accessibility --enable-pch
  --with-zlib=sys --with-regex=builtin
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-liblzma --without-libcurl
  --without-opengl --without-libmspack --without-nanosvg
  --disable-xrc --disable-html --disable-htmlhelp --disable-help --disable-mshtmlhelp --disable-webview
  --disable-webviewie --disable-webviewedge --disable-stc --disable-mediactrl --disable-aui --disable-propgrid
  --disable-richtext --disable-ribbon --disable-webrequest --disable-sockets --disable-protocols --disable-url
  --disable-fs_inet --disable-ipc --disable-grid --disable-dataviewctrl --disable-docview --disable-printarch
  --disable-postscript --disable-mdi --disable-mdidoc --disable-debugreport --disable-joystick --disable-sound
  --disable-svg --disable-taskbaricon --disable-notifmsg --disable-secretstore --disable-wizarddlg --disable-splash
  --disable-treelist
)

build_wxwidgets() {
  local src build config
  src=$(fetch wxwidgets3.2)
  if ! cached wxwidgets "$(basename "$src")" "${wx_options[@]}"; then
    echo "Building wxWidgets from $(basename "$src"): about 25 CPU-minutes, log in $cache/wxwidgets.log" >&2
    begin_build
    build=$cache/build-wxwidgets
    rm -rf "$build" && mkdir -p "$build"
    if ! (cd "$build" &&
          nice -n 10 "$src/configure" --prefix="$prefix.partial" "${wx_options[@]}" \
            CC="$triplet-gcc-posix" CXX="$triplet-g++-posix" &&
          nice -n 10 make -j "$jobs" && make install) >"$cache/wxwidgets.log" 2>&1; then
      tail -n 40 "$cache/wxwidgets.log" >&2
      echo "Building wxWidgets failed: $cache/wxwidgets.log" >&2
      exit 1
    fi
    # wx-config is installed as an absolute link into the folder being built; the cache moves and merges
    # that folder, so the link becomes relative (the project's build tells wx-config its prefix).
    config=$(basename "$(readlink "$prefix.partial/bin/wx-config")")
    ln -sfn "../lib/wx/config/$config" "$prefix.partial/bin/wx-config"
    rm -rf "$build"
    end_build
  fi
  prefixes+=("$prefix")
}

# One folder the project's build sees: the libraries' folders merged, itself cached under the key of their
# folders (hard links where the file system allows).
merge_prefixes() {
  if ! cached merged "${prefixes[@]}"; then
    begin_build
    local p
    for p in "${prefixes[@]}"; do
      cp -al "$p/." "$prefix.partial/" 2>/dev/null || cp -a "$p/." "$prefix.partial/"
    done
    rm -f "$prefix.partial/.complete"
    end_build
  fi
  deps=$prefix
}

started=$(date +%s)
mkdir -p "$cache"
# Two builds on one machine (worktrees, CI) take turns on the cache instead of building the same library twice.
exec 9>"$cache/.lock"
flock 9
prefixes=()
copy_headers
build_nghttp2
build_curl
build_minizip
build_wxwidgets
merge_prefixes
flock -u 9
export VELTANE_WINDOWS_DEPS=$deps
echo "Third-party libraries ready in $(( $(date +%s) - started )) s: $deps" >&2

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$root")}
fi
# Configured again when the libraries' folder changed (a library was rebuilt under a new key).
if [ ! -f "$out/app/build.ninja" ] || ! grep -qxF "VELTANE_WINDOWS_DEPS:PATH=$deps" "$out/app/CMakeCache.txt"; then
  cmake -S . -B "$out/app" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DVELTANE_WERROR=ON -DVELTANE_BUILD_TESTS=OFF -DVELTANE_BUILD_GUI=ON -DVELTANE_WINDOWS_DEPS="$deps" \
    "${launcher[@]}"
fi
cmake --build "$out/app" -j "$jobs"
programs=(veltane-installer.exe veltane-installer-gui.exe)
for program in "${programs[@]}"; do
  cp "$out/app/$program" "$out/$program"
done
echo "Built ${programs[*]} in $out in $(( $(date +%s) - started )) s" >&2

# Only Windows' own DLLs may be named: anything else would have to ship beside the program. The window
# adds the graphics, controls, dialogs, themes and accessibility DLLs; the command line needs none of them
# (it does not link wxWidgets).
cli_dlls='kernel32|user32|advapi32|ws2_32|crypt32|bcrypt|secur32|normaliz|iphlpapi|shell32|ole32|msvcrt|api-ms-win-.*'
gui_dlls="$cli_dlls|gdi32|comctl32|comdlg32|oleacc|oleaut32|shlwapi|uxtheme|version|winspool|rpcrt4|winmm"
check_dlls() {  # program, allowed names
  local foreign
  foreign=$("$triplet-objdump" -p "$out/$1" | sed -n 's/^\s*DLL Name: //p' | grep -viE "^($2)\.dll$" || true)
  if [ -n "$foreign" ]; then
    echo "$1 needs DLLs that it may not: $foreign" >&2
    exit 1
  fi
}
check_dlls veltane-installer.exe "$cli_dlls"
check_dlls veltane-installer-gui.exe "$gui_dlls"
# The window program starts without a console window; the command line keeps its console.
subsystem() { "$triplet-objdump" -p "$out/$1" | sed -n 's/^Subsystem\s*[0-9a-f]*\s*//p'; }
[ "$(subsystem veltane-installer-gui.exe)" = "(Windows GUI)" ] || { echo "veltane-installer-gui.exe is not a GUI program" >&2; exit 1; }
[ "$(subsystem veltane-installer.exe)" = "(Windows CUI)" ] || { echo "veltane-installer.exe is not a console program" >&2; exit 1; }

# The tests compare with the Linux build of the same tree: build/, as test.sh makes it.
if [ $run_tests -eq 1 ]; then
  if [ ! -f build/build.ninja ] || grep -q '^VELTANE_BUILD_TESTS:BOOL=OFF' build/CMakeCache.txt; then
    cmake -S . -B build -G Ninja -DVELTANE_WERROR=ON -DVELTANE_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "${launcher[@]}"
  fi
  cmake --build build -j "$jobs"
  ctest --test-dir build --output-on-failure -L windows
fi
