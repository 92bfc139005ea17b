#!/usr/bin/env bash
# Pathological but legal inputs, generated at run time into a temporary directory:
# huge lines, many equal or long entries, every byte value, the longest style strings,
# the shortest lines, the most input files, a huge document log and 100 MB through a
# pipe. Each scenario checks the exit status, that the run ends within a time limit,
# and what the output and the transcript must hold.
#
#   tests/pathological.sh IDXFMT [SCENARIO...]
#
# Without scenario names every scenario runs. IDXFMT_TEST_SCALE=small shrinks the
# big inputs tenfold (for slow instrumented runs); IDXFMT_TEST_TIME_LIMIT sets the time
# limit of one run in seconds (default 300).
set -u
. "$(dirname "$0")/scenario_support.sh" "$@"
shift

# expect_line FILE TEXT: FILE holds TEXT as a whole line.
expect_line() {
  grep -qxF -- "$2" "$1" 2>/dev/null || fail "$(basename "$1") lacks the line: ${2:0:200}"
}

# expect_match FILE REGEX WHAT: a line of FILE matches the basic regular expression.
expect_match() {
  grep -q -- "$2" "$1" 2>/dev/null || fail "$(basename "$1"): $3"
}

expect_empty() {
  [ ! -s "$1" ] || fail "$(basename "$1") is not empty: $(head -c 300 "$1")"
}

expect_absent() {
  [ ! -e "$dir/$1" ] || fail "$1 was created"
}

# repeat COUNT CHARACTER: the character COUNT times, without a line end.
repeat() { head -c "$1" /dev/zero | tr '\0' "$2"; }

# byte B: the byte of value B.
byte() {
  local octal
  printf -v octal '%03o' "$1"
  printf "\\$octal"
}

banner="This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002]."
begin_index='\begin{theindex}'
end_index='\end{theindex}'

# ---- A raw index of lines of 10 MB each. ----
# Line 1: a key of 10 MB (rejected, the first argument is longer than 1023).
# Line 2: an ordinary entry. Line 3: 10 MB of blanks before an entry (blanks between
# entries are skipped). Line 4: a page number of 10 MB (rejected at its 16th character).
# Line 5: 10 MB of text without an argument (rejected, the keyword text passes 1024).
scenario_long_lines() {
  begin long_lines
  local n
  n=$(scaled 10485760)
  {
    printf '\\indexentry{'; repeat "$n" a; printf '}{1}\n'
    printf '\\indexentry{ok}{2}\n'
    repeat "$n" ' '; printf '\\indexentry{fine}{3}\n'
    printf '\\indexentry{page}{'; repeat "$n" 1; printf '}\n'
    repeat "$n" x; printf '\n'
  } > "$dir/big.idx"
  run_idxfmt -q big.idx
  expect_status 0
  expect_empty "$work/out"
  expect_empty "$work/err"
  # Sorted: fine before ok, each a group of its own; 1 + 1 + 3 + 1 + 3 lines counted.
  printf '%s\n\n  \\item fine, 3\n\n  \\indexspace\n\n  \\item ok, 2\n\n%s\n' \
    "$begin_index" "$end_index" | expect_file "$dir/big.ind"
  {
    printf '%s\n' "$banner"
    printf 'Scanning input file big.idx...\n'
    printf '!! Input index error (file = big.idx, line = 1):\n'
    printf '   -- First argument too long (max 1024).\n'
    printf '.\n'
    printf '!! Input index error (file = big.idx, line = 4):\n'
    printf '   -- Second argument too long (max 16).\n'
    printf '!! Input index error (file = big.idx, line = 5):\n'
    printf '   -- Index keyword %s too long (max 1024).\n' "$(repeat 1024 x)"
    printf 'done (2 entries accepted, 3 rejected).\n'
    printf 'Sorting entries....done (2 comparisons).\n'
    printf 'Generating output file big.ind....done (9 lines written, 0 warnings).\n'
    printf 'Output written in big.ind.\n'
    printf 'Transcript written in big.ilg.\n'
  } | expect_file "$dir/big.ilg"
}

# ---- 100,000 entries with the same key and the same page: one item, one page. ----
# And 99,999 entries of one key on every page from 99999 down to 1: one range.
scenario_same_key() {
  begin same_key
  local n pages
  n=$(scaled 100000)
  awk -v n="$n" 'BEGIN { for (i = 0; i < n; i++) print "\\indexentry{same}{7}" }' > "$dir/same.idx"
  run_idxfmt -q same.idx
  expect_status 0
  printf '%s\n\n  \\item same, 7\n\n%s\n' "$begin_index" "$end_index" | expect_file "$dir/same.ind"
  # A dot for the 1st, 1001st, ... entry.
  expect_line "$dir/same.ilg" "Scanning input file same.idx...$(repeat $(((n + 999) / 1000)) .)done ($n entries accepted, 0 rejected)."
  expect_match "$dir/same.ilg" '^Generating output file same.ind\.\.\.\.*done (5 lines written, 0 warnings)\.$' \
    "the index is not reported as 5 lines without warnings"

  pages=$(scaled 99999)
  awk -v n="$pages" 'BEGIN { for (p = n; p >= 1; p--) printf "\\indexentry{k}{%d}\n", p }' \
    > "$dir/range.idx"
  run_idxfmt -q range.idx
  expect_status 0
  printf '%s\n\n  \\item k, 1--%d\n\n%s\n' "$begin_index" "$pages" "$end_index" |
    expect_file "$dir/range.ind"
}

# ---- 100,000 distinct keys of 1,000 characters, in scrambled order. ----
# Each key is 990 k's and a ten-digit number, so they sort by the number. Every item
# text passes line_max alone, so each page goes to a continuation line.
scenario_long_keys() {
  begin long_keys
  local n
  n=$(scaled 100000)
  awk -v n="$n" 'BEGIN {
    pad = sprintf("%990s", ""); gsub(/ /, "k", pad)
    for (j = 0; j < n; j++) { i = (j * 7919) % n; printf "\\indexentry{%s%010d}{%d}\n", pad, i, i % 50 + 1 }
  }' > "$dir/keys.idx"
  run_idxfmt -q keys.idx
  expect_status 0
  awk -v n="$n" 'BEGIN {
    pad = sprintf("%990s", ""); gsub(/ /, "k", pad)
    printf "\\begin{theindex}\n"
    for (i = 0; i < n; i++) printf "\n  \\item %s%010d, \n                %d", pad, i, i % 50 + 1
    printf "\n\n\\end{theindex}\n"
  }' | expect_file "$dir/keys.ind"
  expect_match "$dir/keys.ilg" "done ($n entries accepted, 0 rejected)\.\$" \
    "$n entries not reported as accepted"
  # 1 preamble line, per item its command and one break, 3 postamble lines.
  expect_match "$dir/keys.ilg" "done ($((2 * n + 4)) lines written, 0 warnings)\.\$" \
    "$((2 * n + 4)) lines not reported"
}

# ---- Every byte value 0-255 in keys and in page numbers. ----
scenario_all_bytes() {
  begin all_bytes
  local b i up low
  # Keys: k, then the byte after a quote, so that every byte is an ordinary key
  # character (the delimiters, the quote, the escape and the line end included).
  for ((b = 0; b < 256; b++)); do
    printf '\\indexentry{k"'; byte "$b"; printf '}{1}\n'
  done > "$dir/keys.idx"
  run_idxfmt -q keys.idx
  expect_status 0
  # All are letter keys beginning with k, one group. Code page 866 order of the second
  # byte: non-letters by their value, then Latin and then Russian letters in alphabet
  # order, the upper-case letter of each pair first.
  local order=()
  for ((b = 0; b < 256; b++)); do
    if ! { ((b >= 0x41 && b <= 0x5a)) || ((b >= 0x61 && b <= 0x7a)) ||
           ((b >= 0x80 && b <= 0xaf)) || ((b >= 0xe0 && b <= 0xf1)); }; then
      order+=("$b")
    fi
  done
  for ((i = 0; i < 26; i++)); do order+=($((0x41 + i)) $((0x61 + i))); done
  for ((i = 0; i < 32; i++)); do
    up=$((0x80 + i))
    if ((i < 16)); then low=$((0xa0 + i)); else low=$((0xe0 + i - 16)); fi
    order+=("$up" "$low")
    if ((i == 5)); then order+=($((0xf0)) $((0xf1))); fi   # Ё ё follow Е е
  done
  [ "${#order[@]}" = 256 ] || fail "the expected order holds ${#order[@]} bytes"
  {
    printf '%s\n' "$begin_index"
    for b in "${order[@]}"; do printf '\n  \\item k'; byte "$b"; printf ', 1'; done
    printf '\n\n%s\n' "$end_index"
  } | expect_file "$dir/keys.ind"
  expect_match "$dir/keys.ilg" 'done (256 entries accepted, 0 rejected)\.$' \
    "256 entries not reported as accepted"
  expect_match "$dir/keys.ilg" 'done (260 lines written, 0 warnings)\.$' "260 lines not reported"

  # Pages: every byte as the whole page number of the key p. The 62 digits and Latin
  # letters are pages; every other byte is rejected, the line end twice (its entry
  # and the rest of the line after it).
  for ((b = 0; b < 256; b++)); do
    printf '\\indexentry{p}{'; byte "$b"; printf '}\n'
  done > "$dir/pages.idx"
  printf 'line_max 1000\n' > "$dir/pages.yst"
  run_idxfmt -q pages.idx
  expect_status 0
  # Lone i v x l c d m are roman, I V X L C D M too; the other letters are letter pages.
  # Order: roman, arabic, letters, upper-case roman, upper-case letters; runs of
  # consecutive pages of one kind become ranges (two pages are listed as two).
  printf '%s\n\n  \\item p, %s\n\n%s\n' "$begin_index" \
    'i, v, x, l, c, d, m, 0--9, a, b, e--h, j, k, n--u, w, y, z, I, V, X, L, C, D, M, A, B, E--H, J, K, N--U, W, Y, Z' \
    "$end_index" | expect_file "$dir/pages.ind"
  expect_match "$dir/pages.ilg" 'done (62 entries accepted, 195 rejected)\.$' \
    "62 entries accepted and 195 rejected not reported"
  expect_line "$dir/pages.ilg" '   -- Incomplete second argument (premature LFD).'
  expect_line "$dir/pages.ilg" '   -- No closing delimiter for second argument (illegal character `}'"')."
  expect_line "$dir/pages.ilg" '   -- Illegal page number {.'
}

# ---- Style strings of exactly 1024 characters for every string parameter. ----
scenario_style_1024() {
  begin style_1024
  local -A value
  local name fill text k=0 letters=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz
  local names=(preamble postamble group_skip heading_prefix heading_suffix
    item_0 item_1 item_2 item_3 item_01 item_12 item_23 item_x1 item_x2 item_x3
    setpage_prefix setpage_suffix symhead_positive symhead_negative numhead_positive
    numhead_negative encap_prefix encap_infix encap_suffix delim_0 delim_1 delim_2 delim_3
    delim_n delim_r delim_t suffix_2p suffix_3p suffix_mp indent_space page_compositor
    keyword page_precedence)
  # Each text is one letter of its own, 1024 times; the texts that keep a line count
  # hold line ends too, still 1024 characters in all.
  for name in "${names[@]}"; do
    fill=${letters:k:1}
    k=$((k + 1))
    value[$name]=$(repeat 1024 "$fill")
  done
  value[preamble]="$(repeat 1023 P)"$'\n'
  value[postamble]=$'\n'"$(repeat 1023 Q)"
  value[group_skip]=$'\n'"$(repeat 1022 G)"$'\n'
  value[page_precedence]=$(repeat 1024 r)   # refused: the type r repeats
  {
    printf 'headings_flag 1\n'
    for name in "${names[@]}"; do
      text=${value[$name]}
      printf '%s "%s"\n' "$name" "${text//$'\n'/\\n}"
    done
  } > "$dir/doc.yst"
  local raw kw=${value[keyword]}
  for raw in '{+}{1}' '{7}{1}' '{a}{1}' '{a}{2}' '{b}{1}' '{b}{2}' '{b}{3}' \
    '{c}{1}' '{c}{2}' '{c}{3}' '{c}{4}' '{d!e!f!g|x}{5}' '{d!e!f!h}{5}' '{m}{1}' \
    '{m!n}{2}' '{m!n!o}{3}' '{m!n!o!p}{4}' '{m!q}{5}' '{m!q!r}{6}' '{m!q!s}{7}' \
    '{z}{1}' '{z}{5}'; do
    printf '%s%s\n' "$kw" "$raw"
  done > "$dir/doc.idx"
  run_idxfmt -q -p 5 doc.idx
  expect_status 0
  # 39 specifiers: a dot for each of the first 38, then the refused page_precedence.
  expect_line "$dir/doc.ilg" "Scanning style file doc.yst$(repeat 38 .)"
  expect_line "$dir/doc.ilg" '** Input style error (file = doc.yst, line = 39):'
  expect_line "$dir/doc.ilg" \
    "   -- Multiple instances of type \`r' in page precedence specification \`${value[page_precedence]}'."
  expect_line "$dir/doc.ilg" 'done (38 attributes redefined, 1 ignored).'
  expect_line "$dir/doc.ilg" 'you should define \subsubsubitem command that is missing in standard LaTeX.'
  expect_match "$dir/doc.ilg" 'done (22 entries accepted, 0 rejected)\.$' \
    "22 entries not reported as accepted"
  # Every text passes line_max, so every page group goes to a line of its own. Line
  # ends counted: the preamble's, two per group_skip (7), one per page group (16), and
  # the postamble's.
  expect_match "$dir/doc.ilg" 'done (32 lines written, 0 warnings)\.$' "32 lines not reported"

  local IS=${value[indent_space]} DN=${value[delim_n]} DT=${value[delim_t]}
  local GS=${value[group_skip]} HP=${value[heading_prefix]} HS=${value[heading_suffix]}
  local I0=${value[item_0]} D0=${value[delim_0]} D3=${value[delim_3]}
  # page TEXT: a page group on a line of its own. group HEADING: a new group.
  page() { printf '\n%s%s' "$IS" "$1"; }
  group() { printf '%s%s%s%s%s' "$DT" "$GS" "$HP" "$1" "$HS"; }
  {
    printf '%s%s5%s' "${value[preamble]}" "${value[setpage_prefix]}" "${value[setpage_suffix]}"
    printf '%s%s%s%s+%s' "$HP" "${value[symhead_positive]}" "$HS" "$I0" "$D0"; page 1
    group "${value[numhead_positive]}"; printf '%s7%s' "$I0" "$D0"; page 1
    group A; printf '%sa%s' "$I0" "$D0"; page "1${value[suffix_2p]}"
    group B; printf '%sb%s' "$I0" "$D0"; page "1${value[suffix_3p]}"
    group C; printf '%sc%s' "$I0" "$D0"; page "1${value[suffix_mp]}"
    group D
    printf '%sd%se%sf%sg%s' "$I0" "${value[item_x1]}" "${value[item_x2]}" "${value[item_x3]}" "$D3"
    page "${value[encap_prefix]}x${value[encap_infix]}5${value[encap_suffix]}"
    printf '%s%sh%s' "$DT" "${value[item_3]}" "$D3"; page 5
    group M; printf '%sm%s' "$I0" "$D0"; page 1
    printf '%s%sn%s' "$DT" "${value[item_01]}" "${value[delim_1]}"; page 2
    printf '%s%so%s' "$DT" "${value[item_12]}" "${value[delim_2]}"; page 3
    printf '%s%sp%s' "$DT" "${value[item_23]}" "$D3"; page 4
    printf '%s%sq%s' "$DT" "${value[item_1]}" "${value[delim_1]}"; page 5
    printf '%s%sr%s' "$DT" "${value[item_12]}" "${value[delim_2]}"; page 6
    printf '%s%ss%s' "$DT" "${value[item_2]}" "${value[delim_2]}"; page 7
    group Z; printf '%sz%s' "$I0" "$D0"; page "1$DN"; page 5
    printf '%s%s' "$DT" "${value[postamble]}"
  } | expect_file "$dir/doc.ind"

  # One character more is refused, and the text keeps its default.
  printf 'preamble "%s"\n' "$(repeat 1025 P)" > "$dir/long.yst"
  printf '\\indexentry{a}{1}\n' > "$dir/long.idx"
  run_idxfmt -q long.idx
  expect_status 0
  expect_line "$dir/long.ilg" '** Input style error (file = long.yst, line = 1):'
  expect_line "$dir/long.ilg" "   -- Attribute string $(repeat 1024 P) too long (max 1024)."
  printf '%s\n\n  \\item a, 1\n\n%s\n' "$begin_index" "$end_index" | expect_file "$dir/long.ind"
}

# ---- line_max 1: every page group breaks the line. ----
scenario_line_max_1() {
  begin line_max_1
  local n
  printf 'line_max 1\n' > "$dir/doc.yst"
  printf '\\indexentry{a}{1}\n\\indexentry{a}{3}\n\\indexentry{a}{5}\n\\indexentry{b}{1}\n' \
    > "$dir/doc.idx"
  run_idxfmt -q doc.idx
  expect_status 0
  printf '%s\n\n  \\item a, \n%16s1, \n%16s3, \n%16s5\n\n  \\indexspace\n\n  \\item b, \n%16s1\n\n%s\n' \
    "$begin_index" "" "" "" "" "$end_index" | expect_file "$dir/doc.ind"
  expect_match "$dir/doc.ilg" 'done (13 lines written, 0 warnings)\.$' "13 lines not reported"

  # Many pages of one key, in scrambled order: a line each.
  n=$(scaled 20000)
  printf 'line_max 1\n' > "$dir/many.yst"
  awk -v n="$n" 'BEGIN { for (j = 0; j < n; j++) printf "\\indexentry{a}{%d}\n", 2 * ((j * 7919) % n) + 1 }' \
    > "$dir/many.idx"
  run_idxfmt -q many.idx
  expect_status 0
  awk -v n="$n" 'BEGIN {
    printf "\\begin{theindex}\n\n  \\item a, "
    for (j = 0; j < n; j++) printf "\n                %d%s", 2 * j + 1, (j < n - 1 ? ", " : "")
    printf "\n\n\\end{theindex}\n"
  }' | expect_file "$dir/many.ind"
  expect_match "$dir/many.ilg" "done ($((n + 5)) lines written, 0 warnings)\.\$" \
    "$((n + 5)) lines not reported"
}

# ---- One UTF-8 key on 20,000 pages on one line, each page under a Cyrillic command. ----
# Each page group (\жжж...{p}: 100 letters of 2 bytes each) is measured against
# line_max in characters; line_max (120 per page) holds the whole list, while the
# line's bytes pass it halfway through. The count of the line so far is kept as it
# grows, so the run takes hundredths of a second; counting the whole line again for
# every page would take minutes, far past the time limit here.
scenario_utf8_long_line() {
  begin utf8_long_line
  local n limit=2
  n=$(scaled 20000)
  printf 'line_max %d\n' $((120 * n)) > "$dir/doc.yst"
  awk -v n="$n" 'BEGIN {
    for (k = 0; k < 100; k++) cmd = cmd "\320\266"
    for (j = n; j >= 1; j--) printf "\\indexentry{\321\221\320\266|%s}{%d}\n", cmd, j
  }' > "$dir/doc.idx"
  run_idxfmt -q -utf8 -r doc.idx
  expect_status 0
  # ёж in UTF-8: D1 91 D0 B6; ж: D0 B6.
  awk -v n="$n" 'BEGIN {
    for (k = 0; k < 100; k++) cmd = cmd "\320\266"
    printf "\\begin{theindex}\n\n  \\item \321\221\320\266, "
    for (j = 1; j <= n; j++) printf "\\%s{%d}%s", cmd, j, (j < n ? ", " : "")
    printf "\n\n\\end{theindex}\n"
  }' | expect_file "$dir/doc.ind"
  expect_match "$dir/doc.ilg" 'done (5 lines written, 0 warnings)\.$' "5 lines not reported"
}

# ---- 1024 input files, and the 1025th refused. ----
scenario_many_files() {
  begin many_files
  local k name names=()
  for ((k = 1; k <= 1025; k++)); do
    printf -v name 'f%04d.idx' "$k"
    names+=("$name")
    printf '\\indexentry{k}{%d}\n' "$k" > "$dir/${names[k - 1]}"
  done
  rm "$dir/f1025.idx"
  printf '\\indexentry{k}{1025}\n' > "$dir/stdin.idx"

  run_idxfmt -q "${names[@]:0:1024}"
  expect_status 0
  printf '%s\n\n  \\item k, 1--1024\n\n%s\n' "$begin_index" "$end_index" | expect_file "$dir/f0001.ind"
  expect_line "$dir/f0001.ilg" 'Overall 1024 files read (1024 entries accepted, 0 rejected).'
  expect_line "$dir/f0001.ilg" 'Scanning input file f1024.idx....done (1 entries accepted, 0 rejected).'

  # Standard input counts as one more input, beyond the 1024 names.
  STDIN=$dir/stdin.idx run_idxfmt -q -i "${names[@]:0:1024}"
  expect_status 0
  printf '%s\n\n  \\item k, 1--1025\n\n%s\n' "$begin_index" "$end_index" | expect_file "$dir/f0001.ind"
  expect_line "$dir/f0001.ilg" 'Overall 1025 files read (1025 entries accepted, 0 rejected).'

  # A 1025th name stops the run before any file is made (it need not even exist).
  rm -f "$dir/f0001.ind" "$dir/f0001.ilg"
  run_idxfmt -q "${names[@]}"
  expect_status 1
  expect_empty "$work/out"
  printf 'Too many input files (max 1024).\nUsage: idxfmt [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]\n' |
    expect_file "$work/err"
  expect_absent f0001.ind
  expect_absent f0001.ilg
}

# ---- A document log of 10 MB. ----
# Without any '[' followed by a digit; with the only marker as its very first bytes;
# and with a last marker whose digit run is a million nines long.
scenario_big_log() {
  begin big_log
  local n digits
  n=$(scaled 10485760)
  # log_text SIZE: SIZE bytes of log text in which no '[' is followed by a digit.
  log_text() {
    awk -v n="$1" 'BEGIN {
      line = "Overfull \\hbox (1.5pt too wide) in paragraph [] [a] [ 7] [[x] 42]\n"
      for (size = 0; size + length(line) <= n; size += length(line)) printf "%s", line
      for (; size < n; size++) printf "]"
    }'
  }
  printf '\\indexentry{a}{1}\n' > "$dir/doc.idx"
  log_text "$n" > "$dir/doc.log"
  run_idxfmt -q -p any doc.idx
  expect_status 0
  printf '%s\n\n  \\item a, 1\n\n%s\n' "$begin_index" "$end_index" | expect_file "$dir/doc.ind"
  [ "$(head -n 1 "$dir/doc.ilg")" = "Couldn't find any page number in doc.log...ignored" ] ||
    fail "doc.ilg does not begin with the no-page-number notice"

  { printf '[7'; log_text "$n"; } > "$dir/doc.log"
  run_idxfmt -q -p odd doc.idx
  expect_status 0
  printf '%s\n\n  \\setcounter{page}{9}\n\n  \\item a, 1\n\n%s\n' "$begin_index" "$end_index" |
    expect_file "$dir/doc.ind"

  digits=$(scaled 1000000)
  { log_text "$n"; printf '[1] ['; repeat "$digits" 9; printf ']\n'; log_text "$n"; } > "$dir/doc.log"
  run_idxfmt -q -p any doc.idx
  expect_status 0
  {
    printf '%s\n\n  \\setcounter{page}{1' "$begin_index"
    repeat "$digits" 0
    printf '}\n\n  \\item a, 1\n\n%s\n' "$end_index"
  } | expect_file "$dir/doc.ind"
}

# ---- 100 MB through a pipe: read in time linear in its size, as a file is. ----
# 100,000 entries, each behind 1,000 blanks. The same bytes on standard input from the
# file and through a pipe, in alternating rounds: the same index, and the pipe's median
# time within 1.5 times the file's.
scenario_big_pipe() {
  begin big_pipe
  local n round t0 t1 t2 file_median pipe_median
  n=$(scaled 100000)
  awk -v n="$n" 'BEGIN {
    pad = sprintf("%1000s", "")
    for (j = 0; j < n; j++) printf "%s\\indexentry{k%07d}{%d}\n", pad, (j * 7919) % n, j % 500 + 1
  }' > "$dir/big.idx"
  : > "$work/file.times"
  : > "$work/pipe.times"
  for round in 1 2 3 4 5; do
    t0=$EPOCHREALTIME
    (cd "$dir" && exec timeout "$limit" "$prog" -q -o file.ind -t file.ilg < big.idx)
    t1=$EPOCHREALTIME
    (cd "$dir" && cat big.idx | timeout "$limit" "$prog" -q -o pipe.ind -t pipe.ilg)
    status=$?
    t2=$EPOCHREALTIME
    expect_status 0
    awk -v a="${t0/,/.}" -v b="${t1/,/.}" 'BEGIN { print b - a }' >> "$work/file.times"
    awk -v a="${t1/,/.}" -v b="${t2/,/.}" 'BEGIN { print b - a }' >> "$work/pipe.times"
  done
  cmp -s "$dir/file.ind" "$dir/pipe.ind" || fail "the index read through the pipe differs"
  expect_match "$dir/pipe.ilg" "done ($n entries accepted, 0 rejected)\.\$" "$n entries not reported as accepted"
  file_median=$(sort -g "$work/file.times" | sed -n 3p)
  pipe_median=$(sort -g "$work/pipe.times" | sed -n 3p)
  echo "note [$scenario]: medians of 5 rounds: file ${file_median} s, pipe ${pipe_median} s"
  # Timing only at full size: a tenth of it is dominated by starting the program; and
  # not in instrumented builds (IDXFMT_TIMINGS=off), whose checked reads make the pipe slow.
  if [ "$small" = 0 ] && [ "${IDXFMT_TIMINGS:-on}" != off ] && awk -v f="$file_median" -v p="$pipe_median" 'BEGIN { exit !(p > 1.5 * f) }'; then
    fail "the pipe took ${pipe_median} s, more than 1.5 times the file's ${file_median} s"
  fi
}

run_scenarios "long_lines same_key long_keys all_bytes style_1024 line_max_1 utf8_long_line \
many_files big_log big_pipe" "$@"
