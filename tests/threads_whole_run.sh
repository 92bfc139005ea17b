#!/usr/bin/env bash
# Whole runs of the program on several threads against the same run on one: a large
# raw index (ENTRIES, default 200000) of many shapes at once (sub-levels, print forms,
# encapsulators, explicit ranges, numbers, symbols, duplicates, rejected lines, keys
# that differ only in blanks) must give the same index, transcript, standard error and
# exit status at every thread count, with and without -l. Run on a ThreadSanitizer
# build, any report fails the run (its exit status and standard error differ).
#
#   tests/threads_whole_run.sh IDXFMT [ENTRIES]
set -u
if [ $# -lt 1 ]; then
  echo "usage: $0 IDXFMT [ENTRIES]" >&2
  exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
n=${2:-200000}
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-threads.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# Random keys from a small vocabulary with numbers, so that many entries share keys and
# some share pages too.
awk -v n="$n" 'BEGIN {
  srand(7)
  split("apple Apple banana cherry date elder fig grape 12 7 007 *star zebra", words, " ")
  for (j = 0; j < n; j++) {
    r = rand()
    key = words[int(rand() * 13) + 1] int(rand() * 5000)
    if (r < 0.3) key = key "!" words[int(rand() * 13) + 1]
    if (r < 0.1) key = key "!" words[int(rand() * 13) + 1] "@\\textit{" j % 7 "}"
    if (r > 0.9) key = key "@" toupper(key)
    if (r > 0.95) key = substr(key, 1, 2) " " substr(key, 3)
    page = int(rand() * 300) + 1
    if (rand() < 0.05) page = "xi"
    encap = ""
    e = rand()
    if (e < 0.05) encap = "|("
    else if (e < 0.10) encap = "|)"
    else if (e < 0.15) encap = "|textbf"
    else if (e < 0.16) encap = "|see{" words[int(rand() * 13) + 1] "}"
    if (rand() < 0.002) printf "\\indexentry{broken}{%d\n", page
    else printf "\\indexentry{%s%s}{%s}\n", key, encap, page
  }
}' > doc.idx

failed=0
for flags in "" "-l"; do
  # shellcheck disable=SC2086
  "$prog" --threads=1 $flags -o one.ind -t one.ilg doc.idx < /dev/null > /dev/null 2> one.err
  one_status=$?
  if [ "$one_status" != 0 ]; then
    echo "FAIL: --threads=1 $flags exits with $one_status: $(head -c 2000 one.err)"
    failed=1
    continue
  fi
  for threads in 2 3 4 8 16; do
    # shellcheck disable=SC2086
    "$prog" --threads=$threads $flags -o many.ind -t many.ilg doc.idx < /dev/null > /dev/null 2> many.err
    status=$?
    sed -i 's/many\.ind/one.ind/g; s/many\.ilg/one.ilg/g' many.ilg many.err
    if [ "$status" != "$one_status" ]; then
      echo "FAIL: --threads=$threads $flags exits with $status: $(head -c 4000 many.err)"
      failed=1
    fi
    for part in ind ilg err; do
      cmp -s "one.$part" "many.$part" || { echo "FAIL: --threads=$threads $flags: the .$part differs"; failed=1; }
    done
  done
done
[ "$failed" = 0 ] && echo "ok: $n entries, the same run on 1, 2, 3, 4, 8 and 16 threads, with and without -l"
exit "$failed"
