#!/usr/bin/env bash
# Runs a checking build of the program (-DIDXFMT_CHECK_ORDER=ON, which stops at the first
# comparison a shortcut of the sort answers otherwise than the plain comparator) over the
# shared corpus under the main option sets, when the corpus is there, and over generated
# raw indexes of ENTRIES entries (default 200000) in Latin, each Cyrillic code page and
# UTF-8. A run fails the test when it stops on a signal or reports a failed check; its
# other results (a run that rejects an input read in the wrong code page, say) are the
# ordinary tests' business.
#
#   tests/check_order_runs.sh IDXFMT IDXFMT_GEN [ENTRIES]
set -u
export LC_ALL=C
if [ $# -lt 2 ]; then
  echo "usage: $0 IDXFMT IDXFMT_GEN [ENTRIES]" >&2
  exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
gen=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
entries=${3:-200000}
corpus=$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-check.XXXXXX")
trap 'rm -rf "$work"' EXIT

runs=0
failed=0
# check_run DIR OPTIONS...: one run in DIR on doc.idx (with doc.yst beside it, if any).
check_run() {
  local dir=$1
  shift
  runs=$((runs + 1))
  (cd "$dir" && "$prog" -q "$@" doc.idx >/dev/null 2>"$work/err")
  local status=$?
  if [ "$status" -ge 128 ] || grep -q "order check failed" "$work/err"; then
    failed=$((failed + 1))
    echo "FAILED (status $status): $dir: idxfmt -q $* doc.idx"
    head -c 4000 "$work/err"
  fi
  rm -f "$dir"/doc.ind "$dir"/doc.ilg
}

option_sets=("" "-l" "-g" "-utf8" "-utf8 -l" "--licr" "--lang=ru" "--lang=cs -l" "--lang=zh")
if [ -d "$corpus/idx" ] || [ -d "$corpus/pairs" ]; then
  inputs=()
  for f in "$corpus"/idx/*.idx; do [ -f "$f" ] && inputs+=("$f"); done
  for d in "$corpus"/pairs/*/; do [ -f "$d/doc.idx" ] && inputs+=("$d"); done
  for input in "${inputs[@]}"; do
    mkdir -p "$work/in"
    rm -f "$work"/in/*
    if [ -d "$input" ]; then
      cp "$input"/doc.idx "$input"/doc.yst "$work/in/" 2>/dev/null
    else
      cp "$input" "$work/in/doc.idx"
    fi
    # The code page the file's name gives, as corpus_smoke.sh reads it.
    set_option=""
    case "$input" in
      *cp1251*) set_option="-win" ;;
      *koi8r*) set_option="-koi" ;;
      *cp866*) set_option="-alt" ;;
    esac
    for opts in "${option_sets[@]}"; do
      # shellcheck disable=SC2086
      case "$opts" in
        *-utf8*) check_run "$work/in" $opts ;;
        *) check_run "$work/in" $set_option $opts ;;
      esac
    done
  done
else
  echo "SKIP: ../shared/corpus not found; generated inputs only"
fi

# Generated indexes: sub-entries, encapsulators, ranges, Cyrillic keys in each set.
mkdir -p "$work/gen"
gen_runs=(
  "--codepage alt --cyrillic 40 --sub 40 --encap 20 --range 10|"
  "--codepage alt --cyrillic 40 --sub 40 --encap 20 --range 10|-l"
  "--codepage win --cyrillic 60 --sub 30 --keys 3000|-win -g"
  "--codepage koi --cyrillic 60 --keys 200000|-koi -l"
  "--codepage utf8 --cyrillic 50 --sub 40 --encap 20|-utf8"
  "--codepage utf8 --cyrillic 50 --keys 2000|-utf8 -l"
  "--codepage utf8 --cyrillic 50 --sub 30|-utf8 --lang=ru"
  "--codepage utf8 --cyrillic 20 --keys 5000|-utf8 --lang=cs -l"
)
seed=1
for spec in "${gen_runs[@]}"; do
  seed=$((seed + 1))
  # shellcheck disable=SC2086
  if ! "$gen" --entries "$entries" ${spec%%|*} --seed "$seed" >"$work/gen/doc.idx"; then
    echo "FAILED: idxfmt_gen ${spec%%|*}"
    failed=$((failed + 1))
    continue
  fi
  # shellcheck disable=SC2086
  check_run "$work/gen" ${spec#*|}
done

echo "$runs checked runs, $failed failed"
[ "$failed" -eq 0 ]
