#!/usr/bin/env bash
# A bounded fuzz run of every target, for CI:
#
#   fuzz/smoke.sh BUILD_DIR SECONDS
#
# BUILD_DIR holds idxfmt_fuzz_index, idxfmt_fuzz_style, idxfmt_fuzz_log and
# idxfmt_fuzz_cli (a build with -DIDXFMT_FUZZ=ON). Each target runs for SECONDS, one
# after the other, starting from the corpus kept in fuzz/corpus/TARGET and the seeds
# that fuzz/seeds.sh collects. Any finding fails the run: a crash, a
# sanitizer report, a leak, an input that takes more than 10 seconds or a process
# above 2 GB. The input that did it is kept in BUILD_DIR/fuzz-findings and shown here
# in hex, so that it can be replayed with `BUILD_DIR/idxfmt_fuzz_TARGET FILE`.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
findings=$build/fuzz-findings
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT

bash "$here/seeds.sh" "$work/seeds"
rm -rf "$findings"
mkdir -p "$findings"

failed=0
for target in index style log cli; do
  program=$build/idxfmt_fuzz_$target
  if [ ! -x "$program" ]; then
    echo "fuzz $target: $program is missing"
    failed=1
    continue
  fi
  # Inputs long enough for many entries or style lines, short enough to run fast.
  case $target in
    index) max_len=4096 ;;
    style) max_len=8192 ;;
    log) max_len=16384 ;;
    cli) max_len=8192 ;;
  esac
  mkdir -p "$work/corpus/$target"
  # New inputs go to the first folder; the kept corpus and the seeds are only read.
  inputs=("$work/corpus/$target")
  [ -d "$here/corpus/$target" ] && inputs+=("$here/corpus/$target")
  inputs+=("$work/seeds/$target")
  log=$work/$target.log
  # The command-line target makes and removes files in every run: a memory file system,
  # where there is one, keeps that from being the bottleneck.
  scratch=${TMPDIR:-/tmp}
  [ "$target" = cli ] && [ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
  if TMPDIR=$scratch "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "${inputs[@]}" > "$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $target: ${runs:-?} runs in $seconds s, no finding"
  else
    failed=1
    echo "fuzz $target: FAILED"
    tail -n 60 "$log"
    for file in "$findings/$target"-*; do
      [ -f "$file" ] || continue
      echo "--- $file ($(wc -c < "$file") bytes):"
      od -A d -t x1 "$file" | head -n 40
    done
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "fuzz smoke run: findings above (inputs kept in $findings)"
  exit 1
fi
rmdir "$findings" 2>/dev/null || true
echo "fuzz smoke run: every target ran $seconds s without a finding"
