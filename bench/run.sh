#!/usr/bin/env bash
# Times a whole idxfmt run against sorting the lines of the same file, side by side:
#   bench/run.sh [BUILD_DIR] [SIZES...]
# For each size (entries) a file is generated once; then `idxfmt -q` and
# `LC_ALL=C sort --parallel=1 -S 2G` run alternately, ROUNDS times each (default 5).
# Prints the medians, the ratio idxfmt/sort and idxfmt's peak resident memory
# against the input size.
set -euo pipefail
build=${1:-build}
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000 1000000 4000000)
rounds=${ROUNDS:-5}
extra=${GEN_ARGS:-}
idxfmt="$build/idxfmt"
gen="$build/idxfmt_gen"
[ -x "$idxfmt" ] && [ -x "$gen" ] || { echo "build $build first (targets idxfmt idxfmt_gen)"; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

now() { date +%s.%N; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

printf '%-10s %10s %10s %10s %8s %12s %10s %8s\n' entries "bytes" "idxfmt_s" "sort_s" ratio "peak_rss_kb" "input_kb" "mem/in"
for n in "${sizes[@]}"; do
  keys=$(( n / 5 > 0 ? n / 5 : 1 ))
  # shellcheck disable=SC2086
  "$gen" --entries "$n" --keys "$keys" $extra > "$work/big.idx"
  bytes=$(stat -c %s "$work/big.idx")
  : > "$work/t_idx"; : > "$work/t_sort"
  for _ in $(seq "$rounds"); do
    t0=$(now); "$idxfmt" -q -o "$work/big.ind" -t "$work/big.ilg" "$work/big.idx"; t1=$(now)
    calc "$t1 - $t0" >> "$work/t_idx"
    t0=$(now); LC_ALL=C sort --parallel=1 -S 2G "$work/big.idx" > /dev/null; t1=$(now)
    calc "$t1 - $t0" >> "$work/t_sort"
  done
  ti=$(median < "$work/t_idx"); ts=$(median < "$work/t_sort")
  rss=$(/usr/bin/time -f %M "$idxfmt" -q -o "$work/big.ind" -t "$work/big.ilg" "$work/big.idx" 2>&1 >/dev/null | tail -1)
  printf '%-10s %10s %10.3f %10.3f %8.2f %12s %10s %8.2f\n' "$n" "$bytes" "$ti" "$ts" \
    "$(calc "$ti / $ts")" "$rss" "$((bytes / 1024))" "$(calc "$rss * 1024 / $bytes")"
done
