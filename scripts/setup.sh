#!/usr/bin/env bash
# Installs everything a fresh Debian 12 machine needs to build and test QK_Log,
# as root. Idempotent: packages already present are not fetched again, and the
# TinyXML sources are unpacked once into $QKLOG_DEPS (default /opt/qklog-deps).
set -euo pipefail

DEPS_DIR="${QKLOG_DEPS:-/opt/qklog-deps}"

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine64 xvfb x11-utils xdotool
  libgtest-dev googletest
  libtinyxml-dev
  libspdlog-dev libfmt-dev libssl-dev
  # tests: fuzz campaigns (scripts/run-fuzz.sh), XMP namespace and media checks
  clang libclang-rt-14-dev python3 ffmpeg libimage-exiftool-perl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

# TinyXML for the cross build comes from Debian's patched source package, which
# needs a deb-src entry.
src_list=/etc/apt/sources.list.d/qklog-deb-src.sources
need_update=0
if [ ! -f "$src_list" ]; then
  cat > "$src_list" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update -eq 1 ] || [ ! -d "$DEPS_DIR/tinyxml" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -f "$DEPS_DIR/tinyxml/tinyxml.h" ]; then
  rm -rf "$DEPS_DIR/tinyxml.tmp"
  mkdir -p "$DEPS_DIR/tinyxml.tmp"
  ( cd "$DEPS_DIR/tinyxml.tmp" && apt-get source -qq tinyxml >/dev/null )
  src=$(find "$DEPS_DIR/tinyxml.tmp" -maxdepth 1 -mindepth 1 -type d -name 'tinyxml-*' | head -n 1)
  [ -n "$src" ] && [ -f "$src/tinyxml.h" ] || { echo "setup: tinyxml sources not unpacked" >&2; exit 1; }
  rm -rf "$DEPS_DIR/tinyxml"
  mv "$src" "$DEPS_DIR/tinyxml"
  rm -rf "$DEPS_DIR/tinyxml.tmp"
fi

echo "setup: ready (TinyXML sources in $DEPS_DIR/tinyxml)"
