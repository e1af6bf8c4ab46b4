#!/bin/bash
# qklog.exe under Wine on a pseudo-terminal: Wine gives it a console, and md5
# on a file past 256 MiB shows its progress line there (drawn by Wine's
# console with escape sequences, dropped here); at 256 MiB, or through pipes,
# the output is the digest line alone.
# usage: progress_on_console.sh EMULATOR QKLOG_EXE
set -u
emulator=$1
qklog=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Sparse files: no disk, only reading time.
truncate -s 300M "$dir/large.bin"
truncate -s 256M "$dir/limit.bin"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
plain() { sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g'; }

for name in large limit; do
  file="$dir/$name.bin"
  expected="$(md5sum "$file" | cut -d' ' -f1)  $file"
  piped=$("$emulator" "$qklog" md5 "$file" 2>"$dir/err")
  [ "$piped" == "$expected" ] || fail "$name through a pipe: '$piped', not '$expected'"
  [ -s "$dir/err" ] && fail "$name through a pipe wrote to stderr: $(cat "$dir/err")"
  shown=$(script -q -e -c "'$emulator' '$qklog' md5 '$file' > '$dir/out'" /dev/null | plain)
  [ "$(cat "$dir/out")" == "$expected" ] || fail "$name on a terminal: stdout '$(cat "$dir/out")'"
  if [ "$name" == large ]; then
    case "$shown" in
      *"md5: 300 MiB, "*" s"*) echo "large on a terminal: $(printf '%s' "$shown" | tr '\r' '\n' | tail -n 2 | head -n 1)" ;;
      *) fail "large on a terminal shows no progress line: $(printf '%q' "$shown")" ;;
    esac
  else
    [ -z "$shown" ] || fail "limit on a terminal shows: $(printf '%q' "$shown")"
  fi
done
exit $failed
