#!/usr/bin/env bash
# Every style in styles/ used by name from a folder that does not hold it: found among
# the shipped styles beside the built program with INDEXSTYLE unset and with INDEXSTYLE
# naming folders without it, and writing its language's headings. A file of the same
# name along INDEXSTYLE comes first, and a name with a folder part is never looked up
# among the shipped styles.
#
#   shipped_styles.sh IDXFMT STYLES_SOURCE_DIR
set -u
export LC_ALL=C
prog=$1
sources=$2
shipped=$(cd "$(dirname "$(readlink -f "$prog")")/.." && pwd)/share/idxfmt/styles
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-styles.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail=0
report() { echo "FAIL: $*"; fail=1; }

# Per language: the word indexed, its heading letter, the headings of the symbols and
# numbers groups, and the words of \see and \seealso (UTF-8).
declare -A word=([russian]=дерево [ukrainian]=дерево [english]=tree)
declare -A letter=([russian]=Д [ukrainian]=Д [english]=T)
declare -A symbols=([russian]=Символы [ukrainian]=Символи [english]=Symbols)
declare -A numbers=([russian]=Числа [ukrainian]=Числа [english]=Numbers)
declare -A see=([russian]=см. [ukrainian]=див. [english]=see)
declare -A also=([russian]=см.~также [ukrainian]=див.~також [english]=see~also)

count=0
for source in "$sources"/*.yst; do
  name=$(basename "$source")
  language=${name%%-*}
  code_page=${name#*-}
  code_page=${code_page%.yst}
  case $code_page in
    utf8) option=-utf8; encode=(cat) ;;
    cp1251) option=-win; encode=(iconv -f UTF-8 -t CP1251) ;;
    koi8r) option=-koi; encode=(iconv -f UTF-8 -t KOI8-R) ;;
    cp866) option=-alt; encode=(iconv -f UTF-8 -t CP866) ;;
    *) report "$name: no code page in the name"; continue ;;
  esac
  [ -n "${word[$language]:-}" ] || { report "$name: unknown language $language"; continue; }
  count=$((count + 1))
  cmp -s "$source" "$shipped/$name" || report "$name: the build tree's copy differs from styles/$name"

  dir=$work/$name
  mkdir -p "$dir/doc" "$dir/empty" "$dir/own"
  printf '%s\n' '\indexentry{#1}{2}' '\indexentry{42}{3}' \
    "\\indexentry{${word[$language]}|(}{17}" "\\indexentry{${word[$language]}|)}{19}" |
    "${encode[@]}" > "$dir/doc/doc.idx"
  printf '%s\n' "\\providecommand*{\\see}[2]{\\emph{${see[$language]}}~#1}" \
    "\\providecommand*{\\seealso}[2]{\\emph{${also[$language]}}~#1}" '\begin{theindex}' '' \
    "  \\textbf{${symbols[$language]}}\\nopagebreak" '  \item #1, 2' '' '  \indexspace' '' \
    "  \\textbf{${numbers[$language]}}\\nopagebreak" '  \item 42, 3' '' '  \indexspace' '' \
    "  \\textbf{${letter[$language]}}\\nopagebreak" "  \\item ${word[$language]}, 17--19" '' \
    '\end{theindex}' | "${encode[@]}" > "$dir/expected.ind"

  for indexstyle in unset "$dir/empty" "$dir/empty:" ":$dir/empty"; do
    label="$name, INDEXSTYLE $indexstyle"
    rm -f "$dir/doc/doc.ind" "$dir/doc/doc.ilg"
    if [ "$indexstyle" = unset ]; then
      (cd "$dir/doc" && unset INDEXSTYLE && "$prog" -q "$option" -s "$name" doc) > "$dir/out" 2>&1
    else
      (cd "$dir/doc" && INDEXSTYLE=$indexstyle "$prog" -q "$option" -s "$name" doc) > "$dir/out" 2>&1
    fi
    status=$?
    [ "$status" = 0 ] || { report "$label: status $status: $(head -c 300 "$dir/out")"; continue; }
    grep -qxF "Scanning style file $shipped/$name.......done (7 attributes redefined, 0 ignored)." \
      "$dir/doc/doc.ilg" || report "$label: the transcript does not show the shipped $name read"
    cmp -s "$dir/expected.ind" "$dir/doc/doc.ind" || {
      report "$label: index differs"
      diff -a "$dir/expected.ind" "$dir/doc/doc.ind" | head -10
    }
  done

  # A file of the same name along INDEXSTYLE comes before the shipped one.
  printf 'delim_0 " : "\n' > "$dir/own/$name"
  (cd "$dir/doc" && INDEXSTYLE=$dir/empty:$dir/own "$prog" -q "$option" -s "$name" doc) > "$dir/out" 2>&1 ||
    report "$name along INDEXSTYLE: status $?"
  grep -qxF "Scanning style file $dir/own/$name.done (1 attributes redefined, 0 ignored)." \
    "$dir/doc/doc.ilg" || report "$name along INDEXSTYLE: the shipped file was read instead"
  grep -qF "  \\item 42 : 3" "$dir/doc/doc.ind" || report "$name along INDEXSTYLE: its setting is missing"

  # A name with a folder part is taken as a path only.
  (cd "$dir/doc" && unset INDEXSTYLE && "$prog" -q "$option" -s "./$name" doc) > "$dir/out" 2>&1
  status=$?
  [ "$status" = 1 ] && grep -qxF "Index style file ./$name not found." "$dir/out" ||
    report "./$name: found (status $status), but only the current folder may hold it"
done

for language in russian ukrainian english; do
  for code_page in utf8 cp1251; do
    [ -f "$sources/$language-$code_page.yst" ] || report "styles/$language-$code_page.yst is missing"
  done
done
echo "$count shipped styles checked"
exit $fail
