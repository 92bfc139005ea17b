#!/usr/bin/env bash
# A committed Unicode table (the -utf8 tables, --licr's precomposed letters) is what its
# generator makes from this machine's ICU:
#   unicode_data_current.sh GENERATOR COMMITTED_FILE
# Exits 77 (skipped) when this ICU carries another Unicode version than the tables.
set -euo pipefail
gen=$1
committed=$2
fresh=$(mktemp "${TMPDIR:-/tmp}/unicode_data.XXXXXX")
trap 'rm -f "$fresh"' EXIT
"$gen" > "$fresh"
version() { sed -n '1s/.*(Unicode \([0-9.]*\)).*/\1/p' "$1"; }
if [ "$(version "$fresh")" != "$(version "$committed")" ]; then
  echo "tables are for Unicode $(version "$committed"); this ICU has Unicode $(version "$fresh")"
  exit 77
fi
if ! cmp -s "$fresh" "$committed"; then
  echo "$committed is not what $(basename "$gen") makes; regenerate it:"
  diff "$committed" "$fresh" | head -20
  exit 1
fi
