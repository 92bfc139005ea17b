#!/usr/bin/env bash
# --licr equivalence: a raw index whose Cyrillic keys (Russian, Ukrainian, Belarusian,
# Serbian, Macedonian, old Russian) are written in LaTeX's internal forms, run with
# --licr, gives the same index as the same raw index with real letters (decoded
# independently by decode.pl into the code page), once the printed keys and headings,
# which keep the forms as written, are decoded the same way. A file that holds a key
# both in forms and in letters (the mixed corpus file under -utf8, ukrainian.idx in every
# set) thus gives that key one item, as the decoded file does.
#   licr_equivalence.sh IDXFMT
set -u
prog=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-licr.XXXXXX")
trap 'rm -rf "$work"' EXIT

fixtures=("$here"/licr/*.idx)
for corpus in "$here/../../shared/corpus/idx/ru-semigroups-licr.idx" \
              "$here/../../shared/corpus/idx/ru-algorithms-data-structures.idx"; do
  [ -f "$corpus" ] && fixtures+=("$corpus")
done

sets=("win CP1251" "koi KOI8-R" "alt CP866")
if "$prog" --help | grep -q -- '-utf8'; then sets+=("utf8 UTF-8"); fi

failures=0
runs=0
for fixture in "${fixtures[@]}"; do
  for set in "${sets[@]}"; do
    read -r option encoding <<< "$set"
    for variant in plain z l g heads-up heads-down; do
      rm -rf "$work/a" "$work/b"
      mkdir -p "$work/a" "$work/b"
      # A line wide enough that the longer printed forms never break a line.
      style="line_max 100000"
      flags=("-$option")
      case $variant in
        z) flags+=(-z) ;;
        l) flags+=(-l) ;;
        g) flags+=(-g); style+=$'\n'"quote '+'" ;;
        heads-up) style+=$'\n'"headings_flag 1" ;;
        heads-down) style+=$'\n'"headings_flag -1" ;;
      esac
      printf '%s\n' "$style" > "$work/a/doc.yst"
      cp "$work/a/doc.yst" "$work/b/doc.yst"
      cp "$fixture" "$work/a/doc.idx"
      perl "$here/licr/decode.pl" "$encoding" < "$fixture" > "$work/b/doc.idx"
      (cd "$work/a" && "$prog" -q --licr "${flags[@]}" doc) || { echo "FAIL: --licr run failed"; failures=$((failures + 1)); continue; }
      (cd "$work/b" && "$prog" -q "${flags[@]}" doc) || { echo "FAIL: letters run failed"; failures=$((failures + 1)); continue; }
      perl "$here/licr/decode.pl" "$encoding" < "$work/a/doc.ind" > "$work/a/decoded.ind"
      runs=$((runs + 1))
      # A hint speaks of its own file's bytes, which differ here by design (a UTF-8 file
      # with letter forms decodes into a mix of UTF-8 and the code page), so hints are
      # left out of the comparison of the transcripts.
      grep -v '^Hint: ' "$work/a/doc.ilg" > "$work/a/nohint.ilg"
      grep -v '^Hint: ' "$work/b/doc.ilg" > "$work/b/nohint.ilg"
      if ! cmp -s "$work/a/decoded.ind" "$work/b/doc.ind" || ! cmp -s "$work/a/nohint.ilg" "$work/b/nohint.ilg"; then
        echo "FAIL: $(basename "$fixture") ${flags[*]} ($variant)"
        diff <(iconv -f "$encoding" -t UTF-8 "$work/a/decoded.ind") <(iconv -f "$encoding" -t UTF-8 "$work/b/doc.ind") | head -10
        diff "$work/a/nohint.ilg" "$work/b/nohint.ilg" | head -6
        failures=$((failures + 1))
      fi
    done
  done
done
echo "$runs runs, $failures failures"
[ "$failures" -eq 0 ]
