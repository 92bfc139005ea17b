#!/usr/bin/env bash
# What --licr costs, in one run of alternating rounds:
#   bench/licr.sh [BUILD_DIR] [ENTRIES]
# Generates a CP1251 index (ENTRIES, default 1000000; a third of the keys Russian) and
# the same index with every Russian letter written as \IeC {\cyrX }, the way pdfLaTeX
# writes it. Times, in ROUNDS (default 5) alternating rounds on one thread:
#   plain   idxfmt -win            on the letters file
#   licr    idxfmt -win --licr     on the letters file (no letter form in it)
#   forms   idxfmt -win --licr     on the forms file
# and prints the medians with licr/plain (the cost of the option on an index without
# forms) and forms/plain (the cost of decoding an index written in forms).
set -euo pipefail
build=${1:-build}
entries=${2:-1000000}
rounds=${ROUNDS:-5}
idxfmt="$build/idxfmt"
gen="$build/idxfmt_gen"
[ -x "$idxfmt" ] && [ -x "$gen" ] || { echo "build $build first (targets idxfmt idxfmt_gen)"; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-licr-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$gen" --entries "$entries" --keys $((entries / 5)) --codepage win --cyrillic 33 > "$work/letters.idx"
perl -CSD -e '
  my @n = qw(a b v g d e zh z i ishrt k l m n o p r s t u f h c ch sh shch hrdsn ery sftsn erev yu ya);
  my %f;
  for my $k (0 .. 31) { $f{chr(0x430 + $k)} = "cyr$n[$k]"; $f{chr(0x410 + $k)} = "CYR" . uc $n[$k]; }
  $f{chr(0x451)} = "cyryo"; $f{chr(0x401)} = "CYRYO";
  binmode(STDIN, ":encoding(cp1251)"); binmode(STDOUT, ":raw");
  while (<STDIN>) { s/([\x{400}-\x{45F}])/exists $f{$1} ? "\\IeC {\\$f{$1} }" : $1/ge; print; }
' < "$work/letters.idx" > "$work/forms.idx"

source "$(dirname "$0")/timing.sh"
run() { "$idxfmt" -q --threads=1 -win "$@" -o "$work/out.ind" -t "$work/out.ilg"; }

: > "$work/plain"; : > "$work/licr"; : > "$work/forms"
for _ in $(seq "$rounds"); do
  timed "$work/plain" run "$work/letters.idx"
  timed "$work/licr" run --licr "$work/letters.idx"
  timed "$work/forms" run --licr "$work/forms.idx"
done
plain=$(median < "$work/plain"); licr=$(median < "$work/licr"); forms=$(median < "$work/forms")
echo "entries $entries; letters file $(stat -c %s "$work/letters.idx") bytes, forms file $(stat -c %s "$work/forms.idx") bytes; rounds $rounds"
printf 'plain %.3f s, licr %.3f s, forms %.3f s; licr/plain %.3f, forms/plain %.3f\n' \
  "$plain" "$licr" "$forms" "$(calc "$licr / $plain")" "$(calc "$forms / $plain")"
