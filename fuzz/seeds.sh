#!/usr/bin/env bash
# Collects seed inputs for the fuzz targets:
#
#   fuzz/seeds.sh OUTDIR
#
# OUTDIR/index gets every raw index of the end-to-end cases (their .idx files and
# standard inputs), each behind the four option bytes of idxfmt_fuzz_index that match
# the case's command line; OUTDIR/style gets their .yst files and OUTDIR/log their
# .log files; OUTDIR/cli gets each whole case (INDEXSTYLE, arguments, standard input
# and files) in the form idxfmt_fuzz_cli reads. When the shared corpus of real index and style files lies beside the
# repository (../shared/corpus), its files are added too; without it that part is
# skipped. Large raw indexes are cut at line ends into pieces of at most 4 KB, so
# that every seed runs fast. The seeds are made afresh on every call and never kept
# in the repository.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
root=$(cd "$(dirname "$0")/.." && pwd)
cases=$root/tests/cases
corpus=$root/../shared/corpus
piece=4096

mkdir -p "$out/index" "$out/style" "$out/log" "$out/cli"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-seeds.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

byte() { printf "\\$(printf '%03o' "$1")"; }

# The option bytes of idxfmt_fuzz_index for a command line given one argument a line:
# byte 0 holds -c, -l, -r, -g and -z (twice at most), byte 1 the code page (0 alt,
# 1 koi, 2 win, 3 utf8), byte 2 the quote character used with -g, byte 3 --licr and
# --lang (bit 1, with the tag in bits 2-3: ru, cs, de-u-co-phonebk, sv).
option_bytes() {
  local flags=0 more=0 extra=0 arg letters k letter
  while IFS= read -r arg || [ -n "$arg" ]; do
    case $arg in
      -koi) more=1 ;;
      -win) more=2 ;;
      -utf8) more=3 ;;
      -alt) more=0 ;;
      --licr) extra=$((extra | 1)) ;;
      --lang=ru) extra=$((extra | 2)) ;;
      --lang=cs) extra=$((extra | 6)) ;;
      --lang=de-u-co-phonebk) extra=$((extra | 10)) ;;
      --lang=sv) extra=$((extra | 14)) ;;
      -|--*) ;;
      -*)
        letters=${arg#-}
        for ((k = 0; k < ${#letters}; k++)); do
          letter=${letters:k:1}
          case $letter in
            c) flags=$((flags | 1)) ;;
            l) flags=$((flags | 2)) ;;
            r) flags=$((flags | 4)) ;;
            g) flags=$((flags | 8)) ;;
            z) if ((flags & 16)); then flags=$((flags | 32)); else flags=$((flags | 16)); fi ;;
          esac
        done
        ;;
    esac
  done
  byte "$flags"
  byte "$more"
  printf '+'
  byte "$extra"
}

# add_index HEADER_FILE RAW_FILE NAME: one seed per piece of the raw index.
add_index() {
  local header=$1 raw=$2 name=$3 part
  rm -f "$scratch"/piece.*
  split -C "$piece" -d -a 4 "$raw" "$scratch/piece."
  for part in "$scratch"/piece.*; do
    [ -e "$part" ] || continue
    cat "$header" "$part" > "$out/index/$name.${part##*.}"
  done
  # An empty raw index is a seed as well.
  [ -s "$raw" ] || cp "$header" "$out/index/$name.empty"
}

count_files() { find "$1" -type f | wc -l; }

# add_cli_case CASE_DIR SEED: the whole case as one idxfmt_fuzz_cli input: INDEXSTYLE,
# the arguments, standard input and the files of the case's top folder, separated by
# zero bytes. Cases whose files would not fit in 8 KB are left out.
add_cli_case() {
  local case_dir=$1 seed=$2 file
  {
    [ -f "$case_dir/env" ] && sed -n 's/^INDEXSTYLE=//p' "$case_dir/env" | tr -d '\n'
    printf '\0'
    [ -f "$case_dir/args" ] && cat "$case_dir/args"
    printf '\0'
    [ -f "$case_dir/stdin" ] && cat "$case_dir/stdin"
    if [ -d "$case_dir/input" ]; then
      for file in "$case_dir/input"/*; do
        [ -f "$file" ] || continue
        printf '\0%s\n' "$(basename "$file")"
        cat "$file"
      done
    fi
  } > "$seed"
  [ "$(wc -c < "$seed")" -le 8192 ] || rm -f "$seed"
}

# The end-to-end cases.
if [ -d "$cases" ]; then
  for case_dir in "$cases"/*/; do
    name=$(basename "$case_dir")
    if [ -f "$case_dir/args" ]; then
      option_bytes < "$case_dir/args" > "$scratch/header"
    else
      option_bytes < /dev/null > "$scratch/header"
    fi
    # Each index once more under --lang: Russian for the Cyrillic code pages, and the
    # tag that the case's name suggests for UTF-8 (Russian where it names none).
    lang=--lang=ru
    case $name in
      *czech* | *cs*) lang=--lang=cs ;;
      *german* | *de-*) lang=--lang=de-u-co-phonebk ;;
      *swed* | *sv*) lang=--lang=sv ;;
    esac
    { [ -f "$case_dir/args" ] && cat "$case_dir/args"; echo; echo "$lang"; } | option_bytes > "$scratch/lang-header"
    [ -f "$case_dir/stdin" ] && add_index "$scratch/header" "$case_dir/stdin" "case-$name-stdin"
    [ -f "$case_dir/stdin" ] && add_index "$scratch/lang-header" "$case_dir/stdin" "case-$name-lang-stdin"
    add_cli_case "$case_dir" "$out/cli/case-$name"
    [ -d "$case_dir/input" ] || continue
    while IFS= read -r -d '' file; do
      base=$(basename "$file")
      case $file in
        *.idx)
          add_index "$scratch/header" "$file" "case-$name-$base"
          add_index "$scratch/lang-header" "$file" "case-$name-lang-$base"
          ;;
        *.yst) cp "$file" "$out/style/case-$name-$base" ;;
        *.log) cp "$file" "$out/log/case-$name-$base" ;;
      esac
    done < <(find "$case_dir/input" -type f -print0)
  done
fi

# The shared corpus of real files, when it is there.
if [ -d "$corpus" ]; then
  while IFS= read -r -d '' file; do
    rel=${file#"$corpus"/}
    name=corpus-${rel//\//-}
    extra=0
    case $file in
      *licr*) extra=1 ;;
    esac
    case $file in
      *koi8r*) more=1 ;;
      *cp1251*) more=2 ;;
      *utf8*) more=3 ;;
      *) more=0 ;;
    esac
    case $file in
      *.idx)
        { byte 0; byte "$more"; printf '+'; byte "$extra"; } > "$scratch/header"
        add_index "$scratch/header" "$file" "$name"
        ;;
      *.yst) cp "$file" "$out/style/$name" ;;
      *.log) cp "$file" "$out/log/$name" ;;
    esac
  done < <(find "$corpus" -type f -print0)
else
  echo "seeds: no shared corpus at $corpus, using the end-to-end cases only"
fi

echo "seeds: $(count_files "$out/index") index, $(count_files "$out/style") style," \
  "$(count_files "$out/log") log, $(count_files "$out/cli") cli in $out"
