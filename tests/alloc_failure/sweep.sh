#!/usr/bin/env bash
# Allocation failure at every allocation of a run in turn, and from every allocation on:
# each such run must end with status 1 and exactly the message for exhausted memory and
# the usage line (never an abort), keep the old index byte for byte and leave no
# unfinished file. The run itself, without failure, must write the index below.
#
#   tests/alloc_failure/sweep.sh IDXFMT_ALLOC_FAILURE
#
# IDXFMT_ALLOC_FAILURE is the program built with tests/alloc_failure/failing_main.cpp.
set -u
if [ $# -ne 1 ]; then
  echo "usage: $0 IDXFMT_ALLOC_FAILURE" >&2
  exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-alloc-failure.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

usage="Usage: idxfmt [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]"
old_index=$'\\begin{theindex}\n\n  \\item old, 1\n\n\\end{theindex}\n'
printf '%s\n' '\indexentry{apple}{1}' '\indexentry{apple}{2}' '\indexentry{apple!red}{3}' \
  '\indexentry{Banana|textbf}{4}' '\indexentry{bad}' > doc.idx
printf 'line_max 72\n' > doc.yst
printf 'Output written [7] [8]\n' > doc.log
# Pages 1 and 2 listed apart (-r); red a level below apple after apple's own pages;
# Banana in a group of its own; the starting page after the log's last page 8.
expected=$'\\begin{theindex}\n\n  \\setcounter{page}{9}\n\n  \\item apple, 1, 2\n    \\subitem red, 3\n\n  \\indexspace\n\n  \\item Banana, \\textbf{4}\n\n\\end{theindex}\n'
failed=0
# The program under the name idxfmt, as the messages give it.
idxfmt() { (exec -a idxfmt "$prog" "$@"); }
fail() {
  echo "FAIL: $*"
  failed=1
}

# The complete run, counting its allocations.
printf '%s' "$old_index" > doc.ind
IDXFMT_COUNT_ALLOCATIONS=1 idxfmt -q -r -p any doc > out 2> err
status=$?
[ "$status" = 0 ] || fail "the run without failure ended with status $status: $(cat err)"
cmp -s doc.ind <(printf '%s' "$expected") || fail "the run without failure wrote another index"
total=$(sed -n 's/^allocations \([0-9]*\)$/\1/p' err)
[ -n "$total" ] && [ "$total" -gt 0 ] || { echo "FAIL: no allocation count"; exit 1; }

printf '%s\n%s\n' "Not enough core...abort." "$usage" > expected_err
for mode in 0 1; do
  for ((k = 1; k <= total; k++)); do
    printf '%s' "$old_index" > doc.ind
    IDXFMT_FAIL_ALLOCATION=$k IDXFMT_FAIL_FROM=$mode idxfmt -q -r -p any doc > out 2> err
    status=$?
    what="allocation $k$([ "$mode" = 1 ] && echo " and on")"
    [ "$status" = 1 ] || fail "$what: status $status"
    cmp -s err expected_err || fail "$what: standard error: $(head -c 200 err)"
    cmp -s doc.ind <(printf '%s' "$old_index") || fail "$what: the old index changed"
    left=$(find . -maxdepth 1 -name '.doc.ind.*')
    [ -z "$left" ] || { fail "$what: $left left behind"; rm -f .doc.ind.*; }
  done
done
# Standard input only, the index to standard output: the filter's path.
IDXFMT_COUNT_ALLOCATIONS=1 idxfmt -q < doc.idx > out 2> err
filter_total=$(sed -n 's/^allocations \([0-9]*\)$/\1/p' err)
for mode in 0 1; do
  for ((k = 1; k <= filter_total; k++)); do
    IDXFMT_FAIL_ALLOCATION=$k IDXFMT_FAIL_FROM=$mode idxfmt -q < doc.idx > out 2> err
    status=$?
    [ "$status" = 1 ] || fail "filter, allocation $k (from: $mode): status $status"
    # What reached standard output before the failure stays; the message ends the error stream.
    [ "$(tail -c "$(wc -c < expected_err)" err)" = "$(cat expected_err)" ] ||
      fail "filter, allocation $k (from: $mode): standard error: $(head -c 200 err)"
  done
done
echo "allocation failure at each of $total allocations (files) and $filter_total (filter), once and from there on"
exit "$failed"
