#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine needs for QK_Log, as root.
#
#   bash scripts/setup.sh          everything: the demo, the tests, the benchmarks
#   bash scripts/setup.sh --demo   only what building and running the demo needs
#
# Idempotent: packages already present are not fetched again, and the TinyXML
# and libzip sources are unpacked once into $QKLOG_DEPS_DIR (default
# /opt/qklog-deps), the folder CMake's QKLOG_DEPS_DIR reads (it takes the same
# environment variable).
set -euo pipefail

DEPS_DIR="${QKLOG_DEPS_DIR:-/opt/qklog-deps}"

# Building QK_Log.dll and the demo host, and running the demo under Wine.
# GoogleTest's sources are here too: the demo's crash section uses a test
# stand-in of the crash-reporting client, built with the tests' CMake files.
demo_packages=(
  cmake
  ninja-build
  dpkg-dev
  g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64
  nlohmann-json3-dev  # JSON of the support tool (header-only; see below)
  libz-mingw-w64-dev  # zlib for the cross build of libzip (qklog.exe reads zip uploads)
  wine64
  libgtest-dev
  googletest
  # A display for the fault box and Wine's real Direct3D (Mesa's software
  # rasteriser); the demo uses them when they are installed.
  xvfb
  x11-utils
  xdotool
  libgl1-mesa-dri
)

# The tests and benchmarks besides: the native sanitizer build, the
# MSVC-ABI consumer (clang, lld-link from lld, llvm-dlltool from llvm), the
# win32-thread-model g++ of the C-only header check, and the benchmarks'
# baselines. The display the fault-box tests use is in the demo's list.
test_packages=(
  build-essential
  pkg-config
  libtinyxml-dev
  clang
  clang-format  # scripts/format-check.sh: the lines a change touched follow .clang-format
  lld
  llvm
  g++-mingw-w64-x86-64-win32
  libspdlog-dev
  libfmt-dev
  libssl-dev
  libzip-dev  # qklog triage reads zip uploads in place
  clickhouse-server  # the triage tests load JSON Lines into a two-shard table (run on loopback, then stopped)
  clickhouse-client
  ffmpeg  # ASF media made at test time
  jq  # reads qklog log cat --json
  bsdutils  # script: a pseudo-terminal for qklog's progress line
  # Fuzz campaigns (scripts/run-fuzz.sh), the XMP namespace and media checks
  libclang-rt-14-dev
  python3
  libimage-exiftool-perl
  chromium  # qklog report's page, loaded headless
)

case "${1:-}" in
  "") packages=("${demo_packages[@]}" "${test_packages[@]}"); what="demo and tests"; mode_demo= ;;
  --demo) packages=("${demo_packages[@]}"); what="demo"; mode_demo=1 ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# TinyXML for the cross build comes from Debian's patched source package, which
# needs deb-src entries. They are derived from the machine's own package
# sources (same URIs, suites, components and keyring), so they follow whatever
# mirror the machine uses. Both forms Debian 12 may use are read: deb822
# stanzas in *.sources files and one-line entries in sources.list and *.list.
list_dir=/etc/apt/sources.list.d
derived_sources="$list_dir/qklog-deb-src.sources"
derived_list="$list_dir/qklog-deb-src.list"

need_update=0
write_if_changed() {  # <file> <content>
  if [ -z "$2" ]; then
    [ -e "$1" ] && { rm -f "$1"; need_update=1; }
    return 0
  fi
  if [ ! -f "$1" ] || [ "$(cat "$1")" != "$2" ]; then
    printf '%s\n' "$2" > "$1"
    echo "setup: wrote $1 (deb-src entries from the machine's own sources)"
    need_update=1
  fi
}

deb822_files=()
for f in "$list_dir"/*.sources; do
  [ -f "$f" ] && [ "$f" != "$derived_sources" ] && deb822_files+=("$f")
done
one_line_files=()
for f in /etc/apt/sources.list "$list_dir"/*.list; do
  [ -f "$f" ] && [ "$f" != "$derived_list" ] && one_line_files+=("$f")
done
entries="$(dirname "$0")/deb-src-entries.sh"
deb822=$(bash "$entries" deb822 "${deb822_files[@]}")
one_line=$(bash "$entries" one-line "${one_line_files[@]}")
if [ -z "$deb822" ] && [ -z "$one_line" ]; then
  echo "setup: no deb entry without its deb-src found in /etc/apt; none derived"
fi
write_if_changed "$derived_sources" "$deb822"
write_if_changed "$derived_list" "$one_line"

export DEBIAN_FRONTEND=noninteractive
# Debian source packages the cross build compiles itself: TinyXML (patched by
# Debian) and libzip (MinGW-w64 has none packaged). Each: name, a file that
# shows it unpacked.
sources=("tinyxml tinyxml.h" "libzip lib/zip.h")
sources_missing=0
for source in "${sources[@]}"; do
  read -r name marker <<<"$source"
  [ -f "$DEPS_DIR/$name/$marker" ] || sources_missing=1
done
if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ] || [ $sources_missing -eq 1 ]; then
  echo "setup: updating the package lists"
  apt-get update
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing for the $what: ${missing[*]}"
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "setup: every package for the $what is installed"
fi

for source in "${sources[@]}"; do
  read -r name marker <<<"$source"
  [ -f "$DEPS_DIR/$name/$marker" ] && continue
  echo "setup: fetching and unpacking Debian's $name source package into $DEPS_DIR/$name"
  rm -rf "$DEPS_DIR/$name.tmp"
  mkdir -p "$DEPS_DIR/$name.tmp"
  ( cd "$DEPS_DIR/$name.tmp" && apt-get source "$name" )
  src=$(find "$DEPS_DIR/$name.tmp" -maxdepth 1 -mindepth 1 -type d -name "$name-*" | head -n 1)
  [ -n "$src" ] && [ -f "$src/$marker" ] || { echo "setup: $name sources not unpacked" >&2; exit 1; }
  rm -rf "$DEPS_DIR/$name"
  mv "$src" "$DEPS_DIR/$name"
  rm -rf "$DEPS_DIR/$name.tmp"
done

# nlohmann/json's headers in a folder of their own: the cross build names it
# alone, never the host's /usr/include.
json_link="$DEPS_DIR/json/include/nlohmann"
if [ ! -e "$json_link/json.hpp" ]; then
  echo "setup: linking nlohmann/json's headers into $DEPS_DIR/json/include"
  mkdir -p "$DEPS_DIR/json/include"
  ln -sfn /usr/include/nlohmann "$json_link"
fi

if [ -z "$mode_demo" ]; then
  # Breakpad's prebuilt minidump_stackwalk (npm package "minidump"), the
  # reference the dump reader's tests and benchmark compare with. Its install
  # scripts are not run: the binaries ship in the package.
  breakpad_dir="$DEPS_DIR/breakpad"
  if [ ! -x "$breakpad_dir/node_modules/minidump/bin/linux-x64/minidump_stackwalk" ]; then
    # Debian's npm, unless the machine has an npm already (Node.js packages
    # from elsewhere bring their own and conflict with Debian's).
    command -v npm >/dev/null || apt-get install -y --no-install-recommends npm
    echo "setup: installing the npm package minidump into $breakpad_dir"
    mkdir -p "$breakpad_dir"
    ( cd "$breakpad_dir" && npm install --ignore-scripts --no-audit --no-fund minidump )
  fi
fi

echo "setup: ready for the $what (TinyXML and libzip sources in $DEPS_DIR)"
