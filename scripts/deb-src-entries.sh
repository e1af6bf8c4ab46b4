#!/usr/bin/env bash
# Prints deb-src entries derived from package source files: for each enabled
# "deb" entry the same URIs, suites, components and options (keyring
# included), typed deb-src. Entries that already offer deb-src give nothing.
#
#   deb-src-entries.sh deb822 <file.sources>...     deb822 stanzas
#   deb-src-entries.sh one-line <sources.list>...   one-line entries
set -euo pipefail

# Stanzas are copied field by field (continuation lines, such as an embedded
# key, included); only the Types field changes. Comments are dropped.
deb822() {
  awk '
    function flush() {
      if (n > 0 && types ~ /(^|[ \t])deb([ \t]|$)/ && types !~ /deb-src/ && enabled !~ /^[ \t]*[Nn]o/) {
        if (printed) print ""
        print "Types: deb-src"
        for (i = 1; i <= n; i++) print lines[i]
        printed = 1
      }
      n = 0; types = ""; enabled = ""
    }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    tolower($0) ~ /^types:/ { types = substr($0, 7); next }
    tolower($0) ~ /^enabled:/ { enabled = substr($0, 9) }
    { lines[++n] = $0 }
    END { flush() }
  ' "$@"
}

# "deb [options] URI suite components" becomes "deb-src ..." unless that very
# line is configured already.
one_line() {
  sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$@" | while IFS= read -r line; do
    grep -qxF -- "$line" "$@" || printf '%s\n' "$line"
  done
}

case "${1:-}" in
  deb822) shift; [ $# -gt 0 ] && deb822 "$@" ;;
  one-line) shift; [ $# -gt 0 ] && one_line "$@" ;;
  *) echo "usage: $0 deb822|one-line <file>..." >&2; exit 2 ;;
esac
exit 0
