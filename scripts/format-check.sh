#!/usr/bin/env bash
# Holds the lines a change touched to .clang-format; lines nobody touched are
# left as they are, so the tree is never reformatted wholesale. A file that
# only moved has no touched lines.
#   scripts/format-check.sh            the last commit (HEAD~1..HEAD)
#   scripts/format-check.sh BASE       everything since BASE, the work tree too
#   scripts/format-check.sh --fix BASE formats those lines in the work tree
# Prints the changes clang-format would make, and fails when there are any.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fix=()
if [ "${1:-}" = "--fix" ]; then
  fix=(-i)
  shift
fi

if [ $# -eq 0 ]; then
  if ! git rev-parse -q --verify 'HEAD~1^{commit}' >/dev/null; then
    echo "format check: no commit before HEAD, nothing to compare"
    exit 0
  fi
  range=(HEAD~1 HEAD)
else
  range=("$1")
fi

# The touched lines, with renames followed; clang-format-diff formats those
# lines of the files as they are in the work tree.
changes=$(git diff -U0 -M --no-color "${range[@]}" -- '*.c' '*.cpp' '*.h' |
  clang-format-diff -p1 "${fix[@]}")
if [ ${#fix[@]} -ne 0 ]; then
  exit 0
fi
if [ -z "$changes" ]; then
  echo "format check: the changed lines are formatted"
  exit 0
fi
printf '%s\n' "$changes"
echo "format check: the lines above differ from .clang-format" \
  "(scripts/format-check.sh --fix ${range[0]} formats them)"
exit 1
