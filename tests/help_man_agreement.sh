#!/usr/bin/env bash
# --help and the manual page describe the same options: every option that --help lists
# (with its argument name, as in "-s sty") has an entry under OPTIONS in the manual
# page, and the manual page's OPTIONS describe no option that --help leaves out; its
# footer shows the version that --version names.
#
#   help_man_agreement.sh IDXFMT MANPAGE
set -u
prog=$1
man=$2

help=$("$prog" --help)
status=$?
[ "$status" = 0 ] || { echo "FAIL: --help exited with status $status"; exit 1; }

# "  -s sty     read the style file ..." gives "-s sty"; "  -alt       keys ..." gives "-alt".
from_help=$(printf '%s\n' "$help" |
  sed -n 's/^  \(-[^ ]*\( [a-z][a-z]*\)\{0,1\}\)  .*/\1/p' | sort)

# The tag line after each .TP of the OPTIONS section, e.g. `.BI \-s " sty"`, without its
# macro name, quotes and escapes.
from_man=$(awk '
  /^\.SH/ { in_options = ($0 ~ /^\.SH[ \t]+"?OPTIONS"?[ \t]*$/); tag = 0; next }
  in_options && /^\.TP/ { tag = 1; next }
  in_options && tag { print; tag = 0 }
' "$man" |
  sed -e 's/^\.[A-Z]*[ \t]*//' -e 's/"//g' -e 's/\\-/-/g' \
      -e 's/\\%//g' -e 's/\\&//g' -e 's/\\f[A-Z]//g' -e 's/\\f(..//g' \
      -e 's/[ \t][ \t]*/ /g' -e 's/^ //' -e 's/ $//' | sort)

fail=0
# Both lists must have been found at all, or comparing them would prove nothing.
for probe in "-s sty" "--help"; do
  grep -qxF -- "$probe" <<< "$from_help" || { echo "FAIL: '$probe' not found in --help"; fail=1; }
  grep -qxF -- "$probe" <<< "$from_man" || { echo "FAIL: '$probe' not found under OPTIONS in $man"; fail=1; }
done

only_help=$(comm -23 <(echo "$from_help") <(echo "$from_man"))
only_man=$(comm -13 <(echo "$from_help") <(echo "$from_man"))
if [ -n "$only_help" ]; then
  echo "FAIL: listed by --help but not under OPTIONS in the manual page:"
  sed 's/^/  /' <<< "$only_help"
  fail=1
fi
if [ -n "$only_man" ]; then
  echo "FAIL: under OPTIONS in the manual page but not listed by --help:"
  sed 's/^/  /' <<< "$only_man"
  fail=1
fi
# The footer of the manual page names the version that --version shows.
version_line=$("$prog" --version | sed -n 2p)
man_version=$(sed -n 's/^\.TH [^"]*"[^"]*" "\(idxfmt [^"]*\)".*/\1/p' "$man")
if [ -z "$man_version" ] || [ "${version_line% (ICU *)}" != "$man_version" ]; then
  echo "FAIL: the manual page's footer shows '$man_version', --version '$version_line'"
  fail=1
fi
dupes=$(uniq -d <<< "$from_man")
if [ -n "$dupes" ]; then
  echo "FAIL: described twice under OPTIONS: $dupes"
  fail=1
fi
exit $fail
