#!/usr/bin/env bash
# Times the kinds of index that the sort handles in time growing with the square of the
# number of entries (the manual's table of slow inputs):
#   bench/slow_inputs.sh IDXFMT [ENTRIES [ROUNDS [KIND...]]]
# Kinds: ten_keys (10 keys, all on one page), print_forms (one key in 5 print forms,
# one page), fourth_level (a!b!c!N, N one of 10 numbers, on one page),
# two_keys (2 keys on one page), blanks (-l, the same letters with blanks at random
# places). Each kind's file is generated once and run ROUNDS times (default 3), kinds
# alternating; prints the median seconds and the comparison count of each.
set -euo pipefail
prog=$1
n=${2:-10000}
rounds=${3:-3}
shift $(($# < 3 ? $# : 3))
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(ten_keys print_forms fourth_level two_keys blanks)
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-slow.XXXXXX")
trap 'rm -rf "$work"' EXIT

generate() {
  awk -v n="$n" -v kind="$1" 'BEGIN {
    srand(1)
    for (j = 0; j < n; j++) {
      r = int(rand() * 1000000)
      if (kind == "ten_keys") key = "key" (r % 10)
      else if (kind == "two_keys") key = "key" (r % 2)
      else if (kind == "print_forms") key = "key@Form" (r % 5)
      else if (kind == "fourth_level") key = "a!b!c!" (r % 10)
      else {
        key = ""
        for (k = 0; k < 8; k++) { key = key substr("abcdefgh", k + 1, 1); if (rand() < 0.5) key = key " " }
      }
      printf "\\indexentry{%s}{1}\n", key
    }
  }' > "$work/$1.idx"
}

now() { echo "${EPOCHREALTIME/,/.}"; }
for kind in "${kinds[@]}"; do generate "$kind"; : > "$work/$kind.times"; done
for ((round = 0; round < rounds; round++)); do
  for kind in "${kinds[@]}"; do
    flags=(-q)
    [ "$kind" = blanks ] && flags+=(-l)
    t0=$(now)
    "$prog" "${flags[@]}" -o "$work/$kind.ind" -t "$work/$kind.ilg" "$work/$kind.idx"
    t1=$(now)
    awk "BEGIN { print $t1 - $t0 }" >> "$work/$kind.times"
  done
done
for kind in "${kinds[@]}"; do
  median=$(sort -g "$work/$kind.times" | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}')
  comparisons=$(sed -n 's/.*done (\([0-9]*\) comparisons).*/\1/p' "$work/$kind.ilg")
  printf '%-13s %8d entries  %8.2f s  %12s comparisons\n' "$kind" "$n" "$median" "$comparisons"
done
