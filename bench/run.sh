#!/usr/bin/env bash
# Times whole idxfmt runs against sorting the lines of the same file, in one run:
#   bench/run.sh [BUILD_DIR] [SIZES...]
# For each size (entries; default 100000 1000000 4000000) a file is generated once;
# then, in alternating rounds (ROUNDS, default 5), `idxfmt -q --threads=1`, `idxfmt -q`
# (the default threads), `LC_ALL=C sort --parallel=1 -S 2G` and `LC_ALL=C sort -S 2G`
# (all processors) each run once per round. Prints the medians, idxfmt's times as
# ratios of the one-thread sort(1), and idxfmt's peak resident memory (GNU time) against
# the input size. A last line compares a 1000-entry run with /bin/true (start-up cost).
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
gnu_time=/usr/bin/time
[ -x "$gnu_time" ] && "$gnu_time" -f %M true >/dev/null 2>&1 || gnu_time=
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

source "$(dirname "$0")/timing.sh"
idx_1() { "$idxfmt" -q --threads=1 -o "$work/big.ind" -t "$work/big.ilg" "$work/big.idx"; }
idx_n() { "$idxfmt" -q -o "$work/big.ind" -t "$work/big.ilg" "$work/big.idx"; }
sort_1() { LC_ALL=C sort --parallel=1 -S 2G "$work/big.idx"; }
sort_n() { LC_ALL=C sort -S 2G "$work/big.idx"; }
peak_kb() { if [ -n "$gnu_time" ]; then "$gnu_time" -f %M "$@" 2>&1 >/dev/null | tail -1; else echo "-"; fi; }
ratio() { if [ "$2" = "-" ]; then echo "-"; else calc "$1 * 1024 / $2"; fi; }

echo "rounds: $rounds; processors: $(nproc) (idxfmt uses at most 8 by default)"
printf '%-9s %10s %9s %9s %9s %9s %7s %7s %11s %11s %7s\n' entries bytes idx_1t_s idx_all_s \
  sort_1_s sort_all_s 1t/sort all/sort peak_1t_kb peak_all_kb mem/in
for n in "${sizes[@]}"; do
  keys=$(( n / 5 > 0 ? n / 5 : 1 ))
  # shellcheck disable=SC2086
  "$gen" --entries "$n" --keys "$keys" $extra > "$work/big.idx"
  bytes=$(stat -c %s "$work/big.idx")
  for f in i1 in s1 sn; do : > "$work/t_$f"; done
  for _ in $(seq "$rounds"); do
    timed "$work/t_i1" idx_1
    timed "$work/t_in" idx_n
    timed "$work/t_s1" sort_1
    timed "$work/t_sn" sort_n
  done
  i1=$(median < "$work/t_i1"); in=$(median < "$work/t_in")
  s1=$(median < "$work/t_s1"); sn=$(median < "$work/t_sn")
  m1=$(peak_kb "$idxfmt" -q --threads=1 -o "$work/big.ind" -t "$work/big.ilg" "$work/big.idx")
  mn=$(peak_kb "$idxfmt" -q -o "$work/big.ind" -t "$work/big.ilg" "$work/big.idx")
  printf '%-9s %10s %9.3f %9.3f %9.3f %9.3f %7.2f %7.2f %11s %11s %7s\n' "$n" "$bytes" "$i1" "$in" \
    "$s1" "$sn" "$(calc "$i1 / $s1")" "$(calc "$in / $s1")" "$m1" "$mn" "$(ratio "$mn" "$bytes")"
done

# Start-up: a small index against a program that does nothing, 20 runs at a time.
"$gen" --entries 1000 --keys 200 > "$work/small.idx"
small_20() {
  for _ in $(seq 20); do "$idxfmt" -q -o "$work/small.ind" -t "$work/small.ilg" "$work/small.idx"; done
}
true_20() { for _ in $(seq 20); do /bin/true; done; }
: > "$work/t_small"; : > "$work/t_true"
for _ in $(seq "$rounds"); do
  timed "$work/t_small" small_20
  timed "$work/t_true" true_20
done
small=$(calc "$(median < "$work/t_small") / 20"); none=$(calc "$(median < "$work/t_true") / 20")
printf '1000 entries: %.1f ms; /bin/true: %.1f ms; difference %.1f ms\n' \
  "$(calc "$small * 1000")" "$(calc "$none * 1000")" "$(calc "($small - $none) * 1000")"

# Real indexes and the options users run, beside the generated sizes (skipped without
# the shared corpus).
"$(dirname "$0")/corpus.sh" "$build"
