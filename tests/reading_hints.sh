#!/usr/bin/env bash
# Hints for an input read the wrong way, through the whole program: each file under
# each character set option, with and without --licr, gives exactly the hint lines its
# text calls for, in the transcript after its summary line, and none when it is read
# the right way. "fixtures" runs the small files under tests/hints; "corpus" runs the
# real indexes of ../shared/corpus (the Russian twins in four encodings, the LaTeX
# letter forms, the UTF-8 files of other scripts, Korean and Chinese ones with their
# language's --lang, and every other file, which must get no hint), skipped without it.
#
#   reading_hints.sh IDXFMT SOURCE_DIR fixtures|corpus
set -u
export LC_ALL=C
prog=$1
source_dir=$2
mode=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-hints.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
runs=0

# The option of each code page's name, and the name the hint gives it.
declare -A option=([utf8]=-utf8 [cp1251]=-win [koi8r]=-koi [cp866]=-alt)
declare -A shown=([utf8]=UTF-8 [cp1251]=CP1251 [koi8r]=KOI8-R [cp866]=CP866)

# check FILE WRITTEN_IN LETTER_FORMS [STYLE] [LANG]: WRITTEN_IN is the code page the
# file's text is in (utf8, cp1251, koi8r, cp866) or "none" when no option reads it better
# than another; LETTER_FORMS is yes when it spells Russian letters as \cyra and the like;
# LANG, for keys in a script that wants a language's order, is the tag that -utf8 runs
# give (the run with -utf8 alone must name it in a hint).
check() {
  local file=$1 written_in=$2 forms=$3 style=${4:-} lang=${5:-} cp licr expected got
  local style_args=()
  [ -n "$style" ] && style_args=(-s "$style")
  if [ -n "$lang" ]; then
    runs=$((runs + 1))
    "$prog" -q -utf8 "${style_args[@]}" -o "$work/out.ind" -t "$work/out.ilg" "$file" > /dev/null 2>&1
    grep -q "^Hint: keys in .*; --lang=$lang " "$work/out.ilg" ||
      { echo "FAIL: $file -utf8: no hint towards --lang=$lang"; fail=1; }
  fi
  for cp in utf8 cp1251 koi8r cp866; do
    for licr in "" --licr; do
      # Each option is tried with --licr only where the letter forms matter or it is
      # the right option.
      [ -n "$licr" ] && [ "$forms" = no ] && [ "$cp" != "$written_in" ] && continue
      expected=
      if [ "$written_in" != none ] && [ "$cp" != "$written_in" ]; then
        expected+="Hint: $file looks like ${shown[$written_in]} text; run with ${option[$written_in]}."$'\n'
      fi
      if [ "$forms" = yes ] && [ -z "$licr" ]; then
        expected+="Hint: $file holds LaTeX letter forms such as \\cyra; run with --licr."$'\n'
      fi
      runs=$((runs + 1))
      local lang_args=()
      [ -n "$lang" ] && [ "$cp" = utf8 ] && lang_args=(--lang="$lang")
      "$prog" -q ${option[$cp]} "${lang_args[@]}" $licr "${style_args[@]}" -o "$work/out.ind" \
        -t "$work/out.ilg" "$file" > "$work/stdout" 2> "$work/stderr"
      local status=$?
      if [ "$status" != 0 ]; then
        echo "FAIL: $file ${option[$cp]} $licr: status $status"; fail=1; continue
      fi
      got=$(grep '^Hint: ' "$work/out.ilg"; printf x)
      got=${got%x}
      if [ "$got" != "$expected" ]; then
        echo "FAIL: $file ${option[$cp]} $licr"
        echo "  expected: ${expected:-no hint}"
        echo "  got:      ${got:-no hint}"
        fail=1
      elif [ -n "$expected" ]; then
        # The hints follow the input's summary line, and -q keeps them off stderr.
        # (after the entries it rejected, the summary is a line of its own)
        grep -B1 -m1 '^Hint: ' "$work/out.ilg" | head -1 | grep -q 'done (' ||
          { echo "FAIL: $file ${option[$cp]} $licr: the hint does not follow the summary line"; fail=1; }
        [ -s "$work/stderr" ] && { echo "FAIL: $file ${option[$cp]} $licr: output on stderr under -q"; fail=1; }
      fi
    done
  done
}

case $mode in
  fixtures)
    dir=$source_dir/tests/hints
    check "$dir/russian-utf8.idx" utf8 no
    check "$dir/russian-cp1251.idx" cp1251 no
    check "$dir/russian-koi8r.idx" koi8r no
    check "$dir/russian-cp866.idx" cp866 no
    check "$dir/ukrainian-cp1251.idx" cp1251 no
    check "$dir/german-latin1.idx" none no
    check "$dir/ascii.idx" none no
    check "$dir/licr.idx" none yes
    check "$dir/licr-german.idx" none no
    ;;
  corpus)
    corpus=$source_dir/../shared/corpus
    if [ ! -d "$corpus/idx" ]; then
      echo "SKIP: ../shared/corpus not found"
      exit 77
    fi
    for file in "$corpus"/idx/*.idx; do
      name=$(basename "$file" .idx)
      case $name in
        ru-*-utf8|ru-*-cp1251|ru-*-koi8r|ru-*-cp866) check "$file" "${name##*-}" no ;;
        # UTF-8 text, the first lines in LaTeX's letter forms.
        ru-algorithms-data-structures) check "$file" utf8 yes ;;
        ru-semigroups-licr) check "$file" none yes ;;
        # UTF-8 text in other scripts (German, French, Spanish, Hungarian, Korean,
        # Chinese, symbols): every 8-bit option reads it wrong.
        cphb-handbook|de-analysis-empty-keys|de-kraeuterliste|es-investigaciones-truncated|\
        fr-phd-thesis|hu-linear-algebra) check "$file" utf8 no ;;
        # Keys in Hangul and in Han characters: their right options name the language.
        ko-gpt-writing-small) check "$file" utf8 no "" ko ;;
        tex-impatient-zh) check "$file" utf8 no "" zh ;;
        # ASCII: no option reads them wrong.
        *) check "$file" none no ;;
      esac
    done
    for dir in "$corpus"/pairs/*/; do
      case $(basename "$dir") in
        es-telecom-book|icelandic-compounds|sicp-js) written_in=utf8 ;;  # UTF-8 text
        *) written_in=none ;;
      esac
      [ -f "$dir/doc.idx" ] && check "$dir/doc.idx" "$written_in" no "$dir/doc.yst"
    done
    ;;
  *) echo "usage: reading_hints.sh IDXFMT SOURCE_DIR fixtures|corpus"; exit 2 ;;
esac
echo "$runs runs"
exit $fail
