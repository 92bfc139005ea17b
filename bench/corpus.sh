#!/usr/bin/env bash
# Times idxfmt on real indexes and on the options users run, in alternating rounds:
#   bench/corpus.sh [BUILD_DIR] [ENTRIES]
# Needs the shared corpus (CORPUS, default ../shared/corpus beside the repository);
# without it the script says so and exits with status 0.
#
# Inputs, each about ENTRIES lines (default 1000000):
#   latin   the Latin-script raw indexes of the corpus, concatenated and replicated;
#           copies add pages, not duplicates: copy c = 50 h + l moves every arabic page
#           on by 2000 l and, from copy 50 on, gives it a second field h (page 7 of copy
#           0 stays 7, of copy 3 is 6007, of copy 53 is 6007-1), so that no page passes
#           the five digits an arabic page may have
#   ru-utf8 / ru-win   the Russian index in UTF-8 and its CP1251 twin, replicated alike
#           (the UTF-8 one also with --lang=ru, against plain -utf8)
#   gen     idxfmt_gen's generated index of the same size
#   blanks  10,000 keys that differ only in their blanks (-l's worst case: every pair
#           reaches the case tie-break, and each key compares greater than the other)
#   same2 / same10   100,000 entries of 2 or 10 keys, all on one page
# In ROUNDS (default 5) alternating rounds every command runs once; the medians are
# printed with the ratios that compare two runs of one round.
set -euo pipefail
build=${1:-build}
entries=${2:-1000000}
rounds=${ROUNDS:-5}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${CORPUS:-$here/../../shared/corpus}
idxfmt="$build/idxfmt"
gen="$build/idxfmt_gen"
[ -x "$idxfmt" ] && [ -x "$gen" ] || { echo "build $build first (targets idxfmt idxfmt_gen)"; exit 2; }
if [ ! -d "$corpus/idx" ]; then
  echo "corpus: $corpus not found; real-index rows skipped"
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Replicates the lines of the files named to about $entries lines; in copy c = 50 h + l
# an all-digit page p (the last argument of a line) becomes p + 2000 l, followed by -h
# from copy 50 on.
replicate() {
  perl -e '
    my $want = shift @ARGV;
    my @lines;
    for my $f (@ARGV) { open my $h, "<:raw", $f or die "$f: $!"; push @lines, <$h>; close $h; }
    for (@lines) { $_ .= "\n" unless /\n\z/; }
    my $copies = int(($want + @lines - 1) / @lines);
    binmode STDOUT;
    for my $c (0 .. $copies - 1) {
      my $shift = 2000 * ($c % 50);
      my $second = $c >= 50 ? "-" . int($c / 50) : "";
      for (@lines) {
        my $l = $_;
        $l =~ s/\{(\d+)\}(\r?\n)\z/"{" . ($1 + $shift) . $second . "}" . $2/e if $c;
        print $l;
      }
    }' "$entries" "$@"
}

latin=()
for f in "$corpus"/idx/*.idx; do
  case $(basename "$f") in
    ru-*|tex-impatient-zh.idx|ko-*) ;;  # other scripts
    *) latin+=("$f") ;;
  esac
done
replicate "${latin[@]}" > "$work/latin.idx"
replicate "$corpus/idx/ru-algorithms-utf8.idx" > "$work/ru-utf8.idx"
replicate "$corpus/idx/ru-algorithms-cp1251.idx" > "$work/ru-win.idx"
"$gen" --entries "$entries" --keys $((entries / 5)) > "$work/gen.idx"
# Keys of the same sixteen letters with blanks after those that the key's number picks.
perl -e 'for my $k (0 .. 9999) { my $s = ""; for my $i (0 .. 15) { $s .= chr(97 + $i);
  $s .= " " if $k >> $i & 1; } print "\\indexentry{$s}{1}\n"; }' > "$work/blanks.idx"
perl -e 'for my $k (0 .. 99999) { printf "\\indexentry{key%d}{7}\n", $k % 2; }' > "$work/same2.idx"
perl -e 'for my $k (0 .. 99999) { printf "\\indexentry{key%d}{7}\n", $k % 10; }' > "$work/same10.idx"

source "$here/timing.sh"
idx() { local file=$1; shift; "$idxfmt" -q "$@" -o "$work/out.ind" -t "$work/out.ilg" "$work/$file.idx"; }
sort_1() { LC_ALL=C sort --parallel=1 -S 2G "$work/$1.idx"; }

cases=(latin_1t latin_n latin_sort ru_utf8_1t ru_win_1t ru_utf8_n ru_win_n ru_lang_1t ru_lang_n
       gen_1t gen_l_1t
       gen_n gen_l_n blanks_l same2 same10)
run_case() {
  case $1 in
    latin_1t) idx latin --threads=1 ;;
    latin_n) idx latin ;;
    latin_sort) sort_1 latin ;;
    ru_utf8_1t) idx ru-utf8 -utf8 --threads=1 ;;
    ru_win_1t) idx ru-win -win --threads=1 ;;
    ru_utf8_n) idx ru-utf8 -utf8 ;;
    ru_lang_1t) idx ru-utf8 -utf8 --lang=ru --threads=1 ;;
    ru_lang_n) idx ru-utf8 -utf8 --lang=ru ;;
    ru_win_n) idx ru-win -win ;;
    gen_1t) idx gen --threads=1 ;;
    gen_l_1t) idx gen -l --threads=1 ;;
    gen_n) idx gen ;;
    gen_l_n) idx gen -l ;;
    blanks_l) idx blanks -l ;;
    same2) idx same2 ;;
    same10) idx same10 ;;
  esac
}
skip=" ${SKIP:-} "
for c in "${cases[@]}"; do : > "$work/t_$c"; done
echo "entries $entries (latin $(wc -l < "$work/latin.idx") lines); rounds $rounds; processors $(nproc)"
# What each input gives the sort: a run that rejects most of its lines times the
# transcript, not the sort.
for f in latin ru-utf8 ru-win gen; do
  mode=; case $f in ru-utf8) mode=-utf8 ;; ru-win) mode=-win ;; esac
  idx "$f" $mode
  echo "$f: $(grep -a -o 'done ([0-9]* entries accepted, [0-9]* rejected)' "$work/out.ilg")"
done
for r in $(seq "$rounds"); do
  line="round $r:"
  for c in "${cases[@]}"; do
    [[ $skip == *" $c "* ]] && continue
    timed "$work/t_$c" run_case "$c"
    line+=" $c $(tail -1 "$work/t_$c" | awk '{printf "%.3f", $1}')"
  done
  echo "$line"
done
m() { if [ -s "$work/t_$1" ]; then median < "$work/t_$1"; else echo 0; fi; }
q() { local a b; a=$(m "$1"); b=$(m "$2"); calc "($b > 0) ? $a / $b : 0"; }
printf 'latin %s: 1t %.3f s, default %.3f s, sort %.3f s; 1t/sort %.2f, default/sort %.2f\n' \
  "$entries" "$(m latin_1t)" "$(m latin_n)" "$(m latin_sort)" "$(q latin_1t latin_sort)" "$(q latin_n latin_sort)"
printf 'russian: -utf8/-win one thread %.2f (%.3f / %.3f s), default %.2f (%.3f / %.3f s)\n' \
  "$(q ru_utf8_1t ru_win_1t)" "$(m ru_utf8_1t)" "$(m ru_win_1t)" "$(q ru_utf8_n ru_win_n)" \
  "$(m ru_utf8_n)" "$(m ru_win_n)"
printf 'russian: --lang=ru/-utf8 one thread %.2f (%.3f / %.3f s), default %.2f (%.3f / %.3f s)\n' \
  "$(q ru_lang_1t ru_utf8_1t)" "$(m ru_lang_1t)" "$(m ru_utf8_1t)" "$(q ru_lang_n ru_utf8_n)" \
  "$(m ru_lang_n)" "$(m ru_utf8_n)"
printf 'generated: -l/plain one thread %.2f (%.3f / %.3f s), default %.2f (%.3f / %.3f s)\n' \
  "$(q gen_l_1t gen_1t)" "$(m gen_l_1t)" "$(m gen_1t)" "$(q gen_l_n gen_n)" "$(m gen_l_n)" "$(m gen_n)"
printf 'blanks -l 10k: %.3f s; 100k of 2 keys on one page: %.3f s; of 10 keys: %.3f s\n' \
  "$(m blanks_l)" "$(m same2)" "$(m same10)"
