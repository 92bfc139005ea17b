#!/usr/bin/env bash
# Smoke test over the shared corpus of real raw index files and style files, which
# lives beside the repository (../shared/corpus) and is never copied into it.
#
#   corpus_smoke.sh IDXFMT
#
# Every corpus/idx/*.idx is indexed with the default style (with -win, -koi or -alt when
# its name says cp1251, koi8r or cp866); every corpus/pairs/<name>/doc.idx with its own
# doc.yst, picked up as the input's default style file. Each run must end with status 0,
# say nothing on standard error under -q, write a non-empty index that begins with the
# preamble and ends with the postamble in force, and a transcript whose last line names
# it. Without the corpus (a user's clone) the test is skipped with status 77.
set -u
export LC_ALL=C
prog=$1
corpus=$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus
if [ ! -d "$corpus/idx" ] && [ ! -d "$corpus/pairs" ]; then
  echo "SKIP: ../shared/corpus not found"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT

default_preamble=$'\\begin{theindex}\n'
default_postamble=$'\n\n\\end{theindex}\n'

# style_text FILE KEYWORD DEFAULT: prints the value that the style file leaves in the
# string parameter KEYWORD, reading the style language the way the program does:
# "%" comments where a specifier is expected, specifiers folded to lower case, quoted
# strings with \n, \t and backslash pairs, 'c' characters, numbers, and an unknown
# specifier dropping the rest of the line on which its attribute starts.
style_text() {
  local s i n c specifier val=$3 text
  s=$(cat "$1"; printf x)
  s=${s%x}
  s=${s//$'\r\n'/$'\n'}
  n=${#s}
  i=0
  skip_blanks() { while [ "$i" -lt "$n" ] && [[ ${s:i:1} == [$' \t\n'] ]]; do i=$((i + 1)); done; }
  skip_line() { while [ "$i" -lt "$n" ] && [ "${s:i:1}" != $'\n' ]; do i=$((i + 1)); done; i=$((i + 1)); }
  while :; do
    skip_blanks
    [ "$i" -ge "$n" ] && break
    if [ "${s:i:1}" = % ]; then skip_line; continue; fi
    specifier=
    while [ "$i" -lt "$n" ] && [[ ${s:i:1} != [$' \t\n'] ]]; do specifier+=${s:i:1}; i=$((i + 1)); done
    specifier=${specifier,,}
    case $specifier in
      preamble|postamble|group_skip|heading_prefix|heading_suffix|item_[0-3]|item_01|item_12|item_23|item_x[1-3]|\
      setpage_prefix|setpage_suffix|symhead_*|numhead_*|encap_prefix|encap_infix|encap_suffix|delim_[0-3nrt]|\
      suffix_[23m]p|indent_space|page_compositor|keyword|page_precedence)
        skip_blanks
        c=${s:i:1}
        if [ "$c" = '"' ]; then
          i=$((i + 1))
          text=
          while [ "$i" -lt "$n" ] && [ "${s:i:1}" != '"' ]; do
            c=${s:i:1}
            if [ "$c" = '\' ]; then
              i=$((i + 1))
              c=${s:i:1}
              case $c in n) c=$'\n' ;; t) c=$'\t' ;; esac
            fi
            text+=$c
            i=$((i + 1))
          done
          i=$((i + 1))
          [ "$specifier" = "$2" ] && val=$text
        else
          skip_line
        fi ;;
      arg_open|arg_close|level|range_open|range_close|quote|actual|encap|escape)
        skip_blanks
        case ${s:i:1} in
          "'") i=$((i + 1))
               case ${s:i:1} in
                 "'") skip_line ;;
                 $'\n') i=$((i + 1)) ;;
                 '\') i=$((i + 3)) ;;
                 *) i=$((i + 2)) ;;
               esac ;;
          *) skip_line ;;
        esac ;;
      headings_flag|line_max|indent_length)
        skip_blanks
        [[ ${s:i:1} == [+-] && ${s:i+1:1} == [0-9] ]] && i=$((i + 1))
        while [[ ${s:i:1} == [0-9] ]]; do i=$((i + 1)); done ;;
      *)
        skip_blanks
        i=$((i + 1))
        skip_line ;;
    esac
  done
  printf '%s' "$val"
}

failures=0
runs=0
fail() { echo "FAIL: $label: $*"; failures=$((failures + 1)); }

# check_run LABEL OUT_BASE PREAMBLE POSTAMBLE [IDXFMT ARGUMENTS...]
check_run() {
  label=$1
  local out=$2 pre=$3 post=$4 status
  shift 4
  runs=$((runs + 1))
  "$prog" "$@" -o "$out.ind" -t "$out.ilg" > "$out.stdout" 2> "$out.stderr"
  status=$?
  [ "$status" -eq 0 ] || { fail "exit status $status"; head -5 "$out.stderr"; return; }
  [ -s "$out.stderr" ] && fail "standard error is not empty under -q"
  if [ ! -s "$out.ind" ]; then
    fail "empty index"
  else
    cmp -s <(head -c "${#pre}" "$out.ind") <(printf '%s' "$pre") ||
      fail "index does not begin with the preamble"
    cmp -s <(tail -c "${#post}" "$out.ind") <(printf '%s' "$post") ||
      fail "index does not end with the postamble"
  fi
  [ "$(tail -n 1 "$out.ilg" 2>/dev/null)" = "Transcript written in $out.ilg." ] ||
    fail "transcript does not end with its closing line"
}

for idx in "$corpus"/idx/*.idx; do
  [ -f "$idx" ] || continue
  name=$(basename "$idx" .idx)
  code_page=()
  case $name in
    *cp1251*) code_page=(-win) ;;
    *koi8r*) code_page=(-koi) ;;
    *cp866*) code_page=(-alt) ;;
  esac
  check_run "idx/$name" "$work/$name" "$default_preamble" "$default_postamble" \
    -q "${code_page[@]}" "$idx"
done

for dir in "$corpus"/pairs/*/; do
  [ -f "$dir/doc.idx" ] || continue
  name=$(basename "$dir")
  pre=$default_preamble
  post=$default_postamble
  if [ -f "$dir/doc.yst" ]; then
    pre=$(style_text "$dir/doc.yst" preamble "$default_preamble"; printf x)
    pre=${pre%x}
    post=$(style_text "$dir/doc.yst" postamble "$default_postamble"; printf x)
    post=${post%x}
  fi
  check_run "pairs/$name" "$work/pair-$name" "$pre" "$post" -q "$dir/doc.idx"
  if [ -f "$dir/doc.yst" ] && ! grep -q "^Scanning style file .*doc\.yst" "$work/pair-$name.ilg"; then
    fail "its doc.yst was not read"
  fi
done

echo "$runs runs, $failures failures"
[ "$failures" -eq 0 ]
