#!/usr/bin/env bash
# Holds the lines a change touched to .clang-format; lines nobody touched are
# left as they are, so the tree is never reformatted wholesale.
#   scripts/format-check.sh            the last commit (HEAD~1..HEAD)
#   scripts/format-check.sh BASE       everything since BASE, the work tree too
#   scripts/format-check.sh --fix BASE formats those lines in the work tree
# Prints the changes clang-format would make, and fails when there are any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fix=no
if [ "${1:-}" = "--fix" ]; then
  fix=yes
  shift
fi
sources=('*.c' '*.cpp' '*.h')

if [ $# -eq 0 ]; then
  if ! git rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null; then
    echo "format check: no commit before HEAD, nothing to compare"
    exit 0
  fi
  range=(HEAD~1 HEAD)
else
  range=("$1")
fi

if [ $fix = yes ]; then
  git clang-format --binary clang-format "${range[0]}" -- "${sources[@]}"
  exit 0
fi
# git clang-format answers 0 whether or not it found something to change:
# its output tells.
changes=$(git clang-format --binary clang-format --diff "${range[@]}" -- "${sources[@]}")
case "$changes" in
  "no modified files to format" | "clang-format did not modify any files" | "")
    echo "format check: the changed lines are formatted"
    ;;
  *)
    printf '%s\n' "$changes"
    echo "format check: the lines above differ from .clang-format" \
      "(scripts/format-check.sh --fix ${range[0]} formats them)"
    exit 1
    ;;
esac
