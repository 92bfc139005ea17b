#!/usr/bin/env bash
# Times idxfmt on real indexes and on the options users run, in alternating rounds, and
# prints every speed target with its ratio and whether it is met, in one table:
#   bench/corpus.sh [BUILD_DIR] [ENTRIES]
# Needs the shared corpus (CORPUS, default ../shared/corpus beside the repository);
# without it the script says so and exits with status 0. REF_TODAY and REF_BEFORE_RANKING
# may name the build directories of earlier versions that two targets are measured
# against (the build before the degenerate-input work and the one before the key
# ranks); without them those rows say so.
#
# Inputs, each about ENTRIES lines (default 1000000):
#   latin   the Latin-script raw indexes of the corpus, concatenated and replicated;
#           copies add pages, not duplicates: copy c = 50 h + l moves every arabic page
#           on by 2000 l and, from copy 50 on, gives it a second field h (page 7 of copy
#           0 stays 7, of copy 3 is 6007, of copy 53 is 6007-1), so that no page passes
#           the five digits an arabic page may have
#   ru-utf8 / ru-win   the Russian index in UTF-8 and its CP1251 twin, replicated alike
#           (the UTF-8 one also with --lang=ru, against plain -utf8)
#   gen     idxfmt_gen's generated index of the same size; gen4 of four times the size;
#           gen100k of 100,000 entries
#   cyr     idxfmt_gen's random Cyrillic keys in UTF-8 (--lang=ru against -utf8)
#   blanks  50,000 keys that differ only in their blanks (-l's worst case: every pair
#           reaches the case tie-break, and each key compares greater than the other)
#   same2 / same10   100,000 entries of 2 or 10 keys, all on one page
# In ROUNDS (default 7) alternating rounds every command runs once; a figure is the
# median of its rounds, a ratio the median of the ratios of two runs of one round.
# Peak memory is GNU time's maximum resident set (where /usr/bin/time is there).
set -euo pipefail
export LC_ALL=C
build=${1:-build}
entries=${2:-1000000}
rounds=${ROUNDS:-7}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${CORPUS:-$here/../../shared/corpus}
idxfmt="$build/idxfmt"
gen="$build/idxfmt_gen"
stages="$build/idxfmt_stage_times"
[ -x "$idxfmt" ] && [ -x "$gen" ] || { echo "build $build first (targets idxfmt idxfmt_gen)"; exit 2; }
ref_today=${REF_TODAY:+$REF_TODAY/idxfmt}
ref_before=${REF_BEFORE_RANKING:+$REF_BEFORE_RANKING/idxfmt}
for r in "$ref_today" "$ref_before"; do
  [ -z "$r" ] || [ -x "$r" ] || { echo "no program $r"; exit 2; }
done
gnu_time=/usr/bin/time
[ -x "$gnu_time" ] && "$gnu_time" -f %M true >/dev/null 2>&1 || gnu_time=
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
"$gen" --entries $((4 * entries)) --keys $((4 * entries / 5)) > "$work/gen4.idx"
"$gen" --entries 100000 --keys 20000 > "$work/gen100k.idx"
"$gen" --entries "$entries" --keys $((entries / 5)) --cyrillic 100 --codepage utf8 > "$work/cyr.idx"
# Keys of the same sixteen letters with blanks after those that the key's number picks.
perl -e 'for my $k (0 .. 49999) { my $s = ""; for my $i (0 .. 15) { $s .= chr(97 + $i);
  $s .= " " if $k >> $i & 1; } print "\\indexentry{$s}{1}\n"; }' > "$work/blanks.idx"
perl -e 'for my $k (0 .. 99999) { printf "\\indexentry{key%d}{7}\n", $k % 2; }' > "$work/same2.idx"
perl -e 'for my $k (0 .. 99999) { printf "\\indexentry{key%d}{7}\n", $k % 10; }' > "$work/same10.idx"

source "$here/timing.sh"
# Each case sets cmd, the command it runs; prog is the program the next idx runs.
prog=$idxfmt
idx() { local file=$1; shift; cmd=("$prog" -q "$@" -o "$work/out.ind" -t "$work/out.ilg" "$work/$file.idx"); prog=$idxfmt; }
sort_1() { cmd=(sort --parallel=1 -S 2G "$work/$1.idx"); }
# The write stage's milliseconds of one run on the generated index.
write_ms() {
  "$stages" "$work/gen.idx" "$@" -o "$work/stage.ind" | sed -n 's/.* write \([0-9.]*\) ms.*/\1/p'
}

# Cases: the program's runs, sort(1)'s, and the write stage alone.
cases=(latin_1t latin_2t latin_n latin_sort
       ru_utf8_1t ru_win_1t ru_utf8_n ru_win_n ru_lang_1t ru_lang_n cyr_utf8_n cyr_lang_n
       gen_1t gen_2t gen_n gen_l_1t gen_l_n gen4_1t gen4_8t gen4_n
       g100_1t g100_n g100_sort blanks_l same2 same10)
[ -x "$stages" ] && cases+=(write_1t write_n)
[ -n "$ref_today" ] && cases+=(today_same2 today_blanks_l)
run_case() {
  case $1 in
    latin_1t) idx latin --threads=1 ;;
    latin_2t) idx latin --threads=2 ;;
    latin_n) idx latin ;;
    latin_sort) sort_1 latin ;;
    ru_utf8_1t) idx ru-utf8 -utf8 --threads=1 ;;
    ru_win_1t) idx ru-win -win --threads=1 ;;
    ru_utf8_n) idx ru-utf8 -utf8 ;;
    ru_win_n) idx ru-win -win ;;
    ru_lang_1t) idx ru-utf8 -utf8 --lang=ru --threads=1 ;;
    ru_lang_n) idx ru-utf8 -utf8 --lang=ru ;;
    cyr_utf8_n) idx cyr -utf8 ;;
    cyr_lang_n) idx cyr -utf8 --lang=ru ;;
    gen_1t) idx gen --threads=1 ;;
    gen_2t) idx gen --threads=2 ;;
    gen_n) idx gen ;;
    gen_l_1t) idx gen -l --threads=1 ;;
    gen_l_n) idx gen -l ;;
    gen4_1t) idx gen4 --threads=1 ;;
    gen4_8t) idx gen4 --threads=8 ;;
    gen4_n) idx gen4 ;;
    g100_1t) idx gen100k --threads=1 ;;
    g100_n) idx gen100k ;;
    g100_sort) sort_1 gen100k ;;
    blanks_l) idx blanks -l ;;
    same2) idx same2 --threads=1 ;;
    same10) idx same10 ;;
    today_same2) prog=$ref_today; idx same2 --threads=1 ;;
    today_blanks_l) prog=$ref_today; idx blanks -l ;;
    old_*) prog=$ref_before; run_case "${1#old_}" ;;
  esac
}
# With the build before the ranks, every run of the program has a twin run of that
# build in the same round, right after it.
if [ -n "$ref_before" ]; then
  for c in "${cases[@]}"; do
    case $c in *_sort|write_*|today_*) ;; *) cases+=("old_$c") ;; esac
  done
fi

# One timed run: appends "wall-seconds processor-seconds peak-KB" to FILE (the last two
# 0 without GNU time). The write stage's line holds its own seconds instead.
measure() {
  local out=$1 c=$2 t0 t1
  case $c in
    write_1t) echo "$(calc "$(write_ms --threads=1) / 1000") 0 0" >> "$out"; return ;;
    write_n) echo "$(calc "$(write_ms) / 1000") 0 0" >> "$out"; return ;;
  esac
  run_case "$c"
  t0=$(now)
  if [ -n "$gnu_time" ]; then
    "$gnu_time" -f '%U %S %M' -o "$work/usage" "${cmd[@]}" > /dev/null
  else
    "${cmd[@]}" > /dev/null
  fi
  t1=$(now)
  if [ -n "$gnu_time" ]; then
    awk -v w="$(calc "$t1 - $t0")" '{ print w, $1 + $2, $3 }' "$work/usage" >> "$out"
  else
    echo "$(calc "$t1 - $t0") 0 0" >> "$out"
  fi
}

for c in "${cases[@]}"; do : > "$work/t_$c"; done
echo "entries $entries (latin $(wc -l < "$work/latin.idx") lines); rounds $rounds; processors $(nproc)"
# What each input gives the sort: a run that rejects most of its lines times the
# transcript, not the sort.
for f in latin ru-utf8 ru-win gen cyr; do
  mode=; case $f in ru-utf8|cyr) mode=-utf8 ;; ru-win) mode=-win ;; esac
  idx "$f" $mode
  "${cmd[@]}"
  echo "$f: $(grep -a -o 'done ([0-9]* entries accepted, [0-9]* rejected)' "$work/out.ilg")"
done
for r in $(seq "$rounds"); do
  line="round $r:"
  for c in "${cases[@]}"; do
    measure "$work/t_$c" "$c"
    line+=" $c $(tail -1 "$work/t_$c" | awk '{printf "%.3f", $1}')"
  done
  echo "$line"
done

# The median of column COL (1 wall, 2 processor, 3 peak KB) of a case.
m() { if [ -s "$work/t_$1" ]; then awk -v k="${2:-1}" '{ print $k }' "$work/t_$1" | median; else echo 0; fi; }
# The median over the rounds of case A's column over case B's.
q() {
  paste -d' ' "$work/t_$1" "$work/t_$2" |
    awk -v k="${3:-1}" '{ b = $(k + 3); if (b > 0) print $k / b }' | median
}
echo
echo "medians (wall s, processor s, peak MB):"
for c in "${cases[@]}"; do
  printf '  %-16s %8.3f %8.3f %8.1f\n' "$c" "$(m "$c")" "$(m "$c" 2)" "$(calc "$(m "$c" 3) / 1024")"
done

# The table: each target's figure, its limit, and whether the figure is within it.
echo
printf '%-4s %-58s %8s %7s  %s\n' target measure figure limit verdict
row() {  # row TARGET TEXT FIGURE LIMIT (an empty figure: not measured)
  local verdict
  if [ -z "$3" ]; then
    printf '%-4s %-58s %8s %7s  %s\n' "$1" "$2" "-" "$4" "not measured"
    return
  fi
  verdict=$(awk -v f="$3" -v l="$4" 'BEGIN { print (f <= l) ? "met" : "not met" }')
  printf '%-4s %-58s %8.2f %7.2f  %s\n' "$1" "$2" "$3" "$4" "$verdict"
}
has_usage() { [ -n "$gnu_time" ] && echo 1; }
row 1 "-utf8 / -win, Russian words, one thread" "$(q ru_utf8_1t ru_win_1t)" 1.10
row 1 "-utf8 / -win, Russian words, default threads" "$(q ru_utf8_n ru_win_n)" 1.10
row 2 "generated: 2 threads / one thread, wall" "$(q gen_2t gen_1t)" 0.65
row 2 "generated: 2 threads / one thread, processor" "${gnu_time:+$(q gen_2t gen_1t 2)}" 1.25
row 2 "real: 2 threads / one thread, wall" "$(q latin_2t latin_1t)" 0.65
row 2 "real: 2 threads / one thread, processor" "${gnu_time:+$(q latin_2t latin_1t 2)}" 1.25
row 2 "generated x4: 8 threads / one thread, wall" "$(q gen4_8t gen4_1t)" 0.30
if [ -x "$stages" ]; then
  row 2 "generated: write stage, default threads / one thread" "$(q write_n write_1t)" 1.00
else
  row 2 "generated: write stage, default threads / one thread" "" 1.00
fi
row 3 "real: default threads / sort" "$(q latin_n latin_sort)" 0.30
row 3 "real: one thread / sort" "$(q latin_1t latin_sort)" 0.60
row 4 "generated 100k: default threads / sort" "$(q g100_n g100_sort)" 0.50
row 4 "generated 100k: one thread / sort" "$(q g100_1t g100_sort)" 0.80
if [ -n "$ref_today" ]; then
  row 5 "2 keys on one page, one thread / REF_TODAY's" "$(q same2 today_same2)" 0.50
  row 5 "blanks -l / REF_TODAY's" "$(q blanks_l today_blanks_l)" 0.75
else
  row 5 "2 keys on one page, one thread / REF_TODAY's" "" 0.50
  row 5 "blanks -l / REF_TODAY's" "" 0.75
fi
row 6 "random Cyrillic: --lang=ru / -utf8, default threads" "$(q cyr_lang_n cyr_utf8_n)" 1.50
if [ -n "$ref_before" ]; then
  worst() {  # the largest ratio of a column over the build before the ranks, and its case
    local c worst_c= worst_f=0 f
    for c in "${cases[@]}"; do
      case $c in old_*) continue ;; esac
      [ -s "$work/t_old_$c" ] || continue
      f=$(q "$c" "old_$c" "$1")
      if awk -v f="$f" -v w="$worst_f" 'BEGIN { exit !(f > w) }'; then worst_f=$f; worst_c=$c; fi
    done
    echo "$worst_f $worst_c"
  }
  read -r wall_f wall_c <<< "$(worst 1)"
  row 7 "worst wall / REF_BEFORE_RANKING's ($wall_c)" "$wall_f" 1.02
  if [ -n "$gnu_time" ]; then
    read -r mem_f mem_c <<< "$(worst 3)"
    row 7 "worst peak memory / REF_BEFORE_RANKING's ($mem_c)" "$mem_f" 1.02
  else
    row 7 "worst peak memory / REF_BEFORE_RANKING's" "" 1.02
  fi
else
  row 7 "worst wall / REF_BEFORE_RANKING's" "" 1.02
  row 7 "worst peak memory / REF_BEFORE_RANKING's" "" 1.02
fi
if [ -n "$gnu_time" ]; then
  row 8 "generated: peak memory / input, default threads" \
    "$(calc "$(m gen_n 3) * 1024 / $(stat -c %s "$work/gen.idx")")" 2.50
  row 8 "generated x4: peak memory / input, default threads" \
    "$(calc "$(m gen4_n 3) * 1024 / $(stat -c %s "$work/gen4.idx")")" 2.50
else
  row 8 "generated: peak memory / input, default threads" "" 2.50
  row 8 "generated x4: peak memory / input, default threads" "" 2.50
fi
# Targets of earlier rounds that this one must not give back.
row - "generated: -l / plain, default threads" "$(q gen_l_n gen_n)" 1.20
printf '%-4s %-58s %8.2f %7s  %s\n' "-" "Russian words: --lang=ru / -utf8, default threads" \
  "$(q ru_lang_n ru_utf8_n)" "-" "(met in an earlier round)"
