#!/usr/bin/env bash
# Runs two builds of the program over the same inputs and option sets and reports every
# run whose output, transcript, standard output, standard error or exit status differ:
# the check that a change meant to keep behaviour keeps every byte.
#
#   compare_builds.sh REFERENCE_BUILD NEW_BUILD [CORPUS]
#
# Inputs: every CORPUS/idx/*.idx and CORPUS/pairs/*/doc.idx (with its doc.yst) when the
# corpus is there (default ../shared/corpus), inputs made by NEW_BUILD/idxfmt_gen, and a
# generated hostile set: lines full of the characters with a role, quotes and escapes,
# blanks and tabs, long keys, four levels, bytes from 0x80 up, UTF-8, letter forms,
# broken lines, carriage returns and range marks.
set -u
export LC_ALL=C
# Both programs are run by the name idxfmt, found along PATH, so that the program name
# in their messages is the same.
ref=$(cd "$1" && pwd)/bin
new=$(cd "$2" && pwd)/bin
gen=$(cd "$2" && pwd)/idxfmt_gen
corpus=${3:-$(cd "$(dirname "$0")/.." && pwd)/../shared/corpus}

work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/inputs"

# The inputs, each in a folder of its own (a pair keeps its style beside it).
n=0
add_input() {  # add_input FILE [STYLE]
  n=$((n + 1))
  mkdir -p "$work/inputs/$n"
  cp "$1" "$work/inputs/$n/doc.idx"
  [ $# -gt 1 ] && cp "$2" "$work/inputs/$n/doc.yst"
  echo "$1" >"$work/inputs/$n/source"
}
if [ -d "$corpus" ]; then
  for f in "$corpus"/idx/*.idx; do add_input "$f"; done
  for d in "$corpus"/pairs/*/; do add_input "$d/doc.idx" "$d/doc.yst"; done
fi
gen_args=(
  "--entries 30000 --seed 1"
  "--entries 30000 --sub 60 --encap 30 --range 20 --seed 2"
  "--entries 30000 --roman 20 --composite 40 --seed 3"
  "--entries 30000 --cyrillic 50 --codepage koi --seed 4"
  "--entries 30000 --cyrillic 50 --codepage utf8 --seed 5"
  "--entries 30000 --keys 40 --order one-key --encap 20 --range 10 --seed 6"
  "--entries 30000 --keys 200 --order sorted --sub 80 --seed 7"
  "--entries 30000 --order reversed --encap 50 --range 40 --seed 8"
)
for a in "${gen_args[@]}"; do
  # shellcheck disable=SC2086
  "$gen" $a >"$work/gen.idx"
  add_input "$work/gen.idx"
  sed -i '$d' "$work/inputs/$n/source"
  echo "idxfmt_gen $a" >"$work/inputs/$n/source"
done
for seed in 1 2 3 4 5 6; do
  python3 - "$seed" >"$work/hostile.idx" <<'EOF'
import random, sys
r = random.Random(int(sys.argv[1]))
pieces = ['a', 'b', 'Zeta', 'x1', '\\', '"', '!', '@', '|', '{', '}', ' ', '  ', '\t', '(', ')',
          '\\"', '"!', '"@', '"|', '\\\\"', '\xd0\xb0', '\xc3\xa9', '\xe2\x82\xac', '\x80', '\xff',
          '\\IeC {\\cyra }', "\\'e", '\\ss ', '\\textbf{b}', '0', '12', 'see{x}', '(', ')']
pages = ['1', '2', '3', '10', 'iv', 'XII', 'a', 'B', '1-2', '2.3', 'ii-4', '', '99999',
         '1234567890123456', 'x y', '007']
out = []
for k in range(4000):
    kind = r.random()
    key = ''.join(r.choice(pieces) for _ in range(r.randint(1, 8)))
    if r.random() < 0.02:
        key = 'k' * r.choice([200, 255, 256, 300, 1022, 1023, 1030])
    if r.random() < 0.3:
        key = r.choice(['apple', 'Apple', 'apple!red', 'apple!red!ripe', 'apple!red!ripe!deep',
                        'pear@Pear', 'pear|textbf', 'pear|(', 'pear|)', 'pear|(textit', 'pear|)textit',
                        'a b', 'a  b', ' a', 'a ', '1', '01', '10', '!x', 'x!', 'x@', '@x'])
    page = r.choice(pages)
    line = '\\indexentry{%s}{%s}' % (key, page)
    if kind < 0.03:
        line = line[:r.randint(0, len(line))]
    elif kind < 0.05:
        line = 'garbage ' + line
    end = '\r\n' if r.random() < 0.05 else '\n'
    out.append(line + end)
sys.stdout.buffer.write(''.join(out).encode('latin-1', 'surrogateescape'))
EOF
  add_input "$work/hostile.idx"
  echo "hostile seed $seed" >"$work/inputs/$n/source"
done

option_sets=(
  ""
  "-l"
  "-r"
  "-c"
  "-g"
  "-z"
  "-win"
  "-koi"
  "-win -z -l"
  "-utf8"
  "-utf8 -l -c"
  "--licr"
  "-utf8 --licr"
  "--lang=de"
  "--lang=ru -utf8"
  "--lang=cs -l"
  "--threads=1"
  "--threads=4 -r"
  "-s english-utf8.yst"
)

runs=0
differ=0
for dir in "$work"/inputs/*/; do
  for opts in "${option_sets[@]}"; do
    for build in ref new; do
      rm -rf "$work/run-$build"
      mkdir "$work/run-$build"
      cp "$dir"/doc.* "$work/run-$build/"
      # A shipped style, copied so that both runs name the same file.
      cp "$new/../share/idxfmt/styles/english-utf8.yst" "$work/run-$build/"
      bin=$ref
      [ "$build" = new ] && bin=$new
      # shellcheck disable=SC2086
      (cd "$work/run-$build" && PATH="$bin:$PATH" idxfmt $opts doc.idx >stdout 2>stderr
       echo "$?" >status)
    done
    runs=$((runs + 1))
    if ! diff -r "$work/run-ref" "$work/run-new" >/dev/null; then
      differ=$((differ + 1))
      echo "DIFFERS: $(cat "$dir/source") with options '$opts'"
      diff -r "$work/run-ref" "$work/run-new" | head -5
    fi
  done
done
echo "$runs runs, $differ with differences"
[ "$differ" -eq 0 ]
