#!/usr/bin/env bash
# The manual page renders without a single groff warning, and its SYNOPSIS shows the
# same command line as the usage line that idxfmt prints.
#
#   man_page_renders.sh IDXFMT MANPAGE
# Exits 77 (reported as skipped) when groff is not installed.
set -u
prog=$1
man=$2

command -v groff >/dev/null || { echo "groff is not installed (Debian: groff-base)"; exit 77; }

fail=0
warnings=$(groff -man -Tutf8 -ww "$man" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "FAIL: groff -man -Tutf8 -ww reports:"
  echo "$warnings"
  fail=1
fi

# Plain text on one wide line per paragraph, so that nothing wraps or hyphenates.
text=$(groff -man -Tascii -rLL=250n -P-c -P-b -P-o -P-u "$man" 2>/dev/null)
synopsis=$(awk '/^SYNOPSIS/ { getline; print; exit }' <<< "$text" | sed 's/^ *//; s/ *$//; s/  */ /g')
usage=$("$prog" --help | head -n 1 | sed 's/^Usage: //')
if [ "$synopsis" != "$usage" ]; then
  echo "FAIL: the SYNOPSIS differs from the usage line"
  echo "  SYNOPSIS:   $synopsis"
  echo "  usage line: $usage"
  fail=1
fi
exit $fail
