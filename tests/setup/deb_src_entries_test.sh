#!/usr/bin/env bash
# scripts/deb-src-entries.sh against small source files of both forms: enabled
# deb entries come back as deb-src with everything else kept (an embedded key,
# options in brackets); disabled entries, comments and entries that already
# offer deb-src give nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
entries="$here/../../scripts/deb-src-entries.sh"
status=0

check() {  # <name> <expected> <actual>
  if [ "$2" != "$3" ]; then
    printf '%s: expected\n%s\n--- got\n%s\n' "$1" "$2" "$3" >&2
    status=1
  fi
}

check deb822 "Types: deb-src
URIs: http://mirror.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 abc
 -----END PGP PUBLIC KEY BLOCK-----

Types: deb-src
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main" "$(bash "$entries" deb822 "$here/mirror.sources")"

check one-line "deb-src [signed-by=/usr/share/keyrings/k.gpg arch=amd64] http://one-line.example/debian bookworm main" \
  "$(bash "$entries" one-line "$here/mirror.list")"

# No files, no entries; a bad mode is refused.
check "no files" "" "$(bash "$entries" deb822)"
if bash "$entries" deb 2>/dev/null; then
  echo "an unknown mode was accepted" >&2
  status=1
fi
exit $status
