#!/usr/bin/env bash
# What a failed or stopped run leaves on disk, and where a completed run puts its index:
# the old index stays byte for byte when the run stops (a fatal error, SIGTERM, SIGINT,
# SIGHUP, SIGQUIT, a full file system, a file size limit, no inode for the new file, an
# index that cannot be renamed into place) and no unfinished file is left beside it;
# the new file is private while it is written; standard input and links that lead
# nowhere count when the run refuses to overwrite what it reads; devices, FIFOs,
# symbolic links, long names, locked folders and file modes are handled as the manual
# page says.
#
#   tests/failed_runs.sh IDXFMT [SCENARIO...]
#
# IDXFMT_TEST_SCALE=small shrinks the big input tenfold (for slow instrumented runs).
set -u
. "$(dirname "$0")/scenario_support.sh" "$@"
shift
limit=60

usage="Usage: idxfmt [-win|-koi|-alt] [-ilqrcgz] [-s sty] [-o ind] [-t log] [-p num] [idx0 idx1 ...]"
# repeat COUNT CHARACTER: the character COUNT times.
repeat() { head -c "$1" /dev/zero | tr '\0' "$2"; }
old_index=$'\\begin{theindex}\n\n  \\item old, 1\n\n\\end{theindex}\n'

# No unfinished output file is left in the scenario's directory (or the one given).
expect_no_leftover() {
  local left
  left=$(find "${1:-$dir}" -maxdepth 1 -name '.*.ind.*' | head -n 3)
  [ -z "$left" ] || fail "unfinished output left behind: $left"
}

# The old index, as doc.ind in the scenario's directory.
put_old_index() { printf '%s' "$old_index" > "$dir/${1:-doc.ind}"; }

# entries N: N raw entries of distinct keys, about 30 bytes each.
entries() {
  awk -v n="$1" 'BEGIN { for (j = 0; j < n; j++) printf "\\indexentry{key%07d}{%d}\n", (j * 7919) % n, j % 500 + 1 }'
}

# ---- A fatal stop after the output was opened keeps the old index. ----
scenario_fatal_stop() {
  begin fatal_stop
  printf '\\indexentry{new}{2}\n' > "$dir/doc.idx"
  local args message
  while IFS='|' read -r args message; do
    put_old_index
    # shellcheck disable=SC2086
    run_idxfmt $args
    expect_status 1
    printf '%s\n%s\n' "$message" "$usage" | expect_file "$work/err"
    printf '%s' "$old_index" | expect_file "$dir/doc.ind"
    expect_no_leftover
  done <<'EOF'
-q -g doc|Option -g invalid, quote character must be different from '"'.
-p any doc|Source log file doc.log not found.
-p odd -q doc|Source log file doc.log not found.
EOF
  # A FIFO is no document log: it is not opened (no writer would ever come), the log is
  # missing, and the old index stays.
  mkfifo "$dir/doc.log"
  put_old_index
  run_idxfmt -p any doc
  expect_status 1
  printf 'Source log file doc.log not found.\n%s\n' "$usage" | expect_file "$work/err"
  printf '%s' "$old_index" | expect_file "$dir/doc.ind"
  expect_no_leftover
  rm "$dir/doc.log"
  # A FIFO where the input's own style file would be is no style file: the run goes on
  # without one.
  mkfifo "$dir/doc.yst"
  run_idxfmt -q doc
  expect_status 0
  printf '\\begin{theindex}\n\n  \\item new, 2\n\n\\end{theindex}\n' | expect_file "$dir/doc.ind"
  grep -q 'Scanning style file' "$dir/doc.ilg" && fail "the FIFO was read as the style file"
  expect_no_leftover
}

# wait_for_new_file PATTERN: waits (up to 30 s) until a file named PATTERN appears in
# the scenario's directory: the run is writing its new index beside the old one.
wait_for_new_file() {
  local waited=0
  while [ -z "$(find "$dir" -maxdepth 1 -name "$1")" ] && [ "$waited" -lt 3000 ]; do
    sleep 0.01
    waited=$((waited + 1))
  done
}

# stop_while_writing SIGNAL PATTERN ARG...: starts idxfmt -q ARG... in the scenario's
# directory, sends SIGNAL once a new file named PATTERN is there, and sets status.
stop_while_writing() {
  local pid sig=$1 pattern=$2
  shift 2
  # Job control off: the background run keeps SIGINT as this shell left it. No core
  # file from SIGQUIT.
  (cd "$dir" && ulimit -c 0 && exec "$prog" -q "$@" < /dev/null > "$work/out" 2> "$work/err") &
  pid=$!
  wait_for_new_file "$pattern"
  kill -"$sig" "$pid"
  wait "$pid" 2> /dev/null
  status=$?
}

# ---- A stop from outside in the middle of a large run keeps the old index. ----
scenario_stopped() {
  begin stopped
  local n sig
  n=$(scaled 2000000)
  entries "$n" > "$dir/doc.idx"
  for sig in TERM INT HUP; do
    put_old_index
    stop_while_writing "$sig" ".doc.ind.*" doc
    expect_status $((128 + $(kill -l "$sig")))
    printf '%s' "$old_index" | expect_file "$dir/doc.ind"
    expect_no_leftover
  done
}

# ---- A file system that fills up keeps the old index. ----
scenario_full_disk() {
  begin full_disk
  entries 20000 > "$dir/doc.idx"
  # A file size limit makes every write past it fail (the signal it raises is ignored),
  # as a full disk would.
  put_old_index
  (cd "$dir" && trap '' XFSZ && ulimit -f 64 && exec "$prog" -q -t /dev/null doc < /dev/null \
    > "$work/out" 2> "$work/err")
  status=$?
  expect_status 1
  printf "Can't write output index file doc.ind.\n%s\n" "$usage" | expect_file "$work/err"
  printf '%s' "$old_index" | expect_file "$dir/doc.ind"
  expect_no_leftover

  # A device that is always full, written directly.
  run_idxfmt -q -o /dev/full doc
  expect_status 1
  printf "Can't write output index file /dev/full.\n%s\n" "$usage" | expect_file "$work/err"

  # A real 256 KB file system, where a mount namespace can be made.
  if unshare --user --map-root-user --mount true 2> /dev/null; then
    mkdir -p "$dir/small"
    put_old_index small/doc.ind
    unshare --user --map-root-user --mount bash -c '
      mount -t tmpfs -o size=256k tmpfs "$1/small" || exit 99
      printf "%s" "$4" > "$1/small/doc.ind"
      cd "$1/small" && "$2" -q -o doc.ind "$1/doc.idx" > "$3/out" 2> "$3/err"
      status=$?
      cp doc.ind "$3/kept.ind"
      ls -a > "$3/listing"
      exit $status' _ "$dir" "$prog" "$work" "$old_index"
    status=$?
    if [ "$status" = 99 ]; then
      echo "note [$scenario]: no tmpfs could be mounted; the file size limit above stands in"
    else
      expect_status 1
      printf "Can't write output index file doc.ind.\n%s\n" "$usage" | expect_file "$work/err"
      printf '%s' "$old_index" | expect_file "$work/kept.ind"
      grep -q '^\.doc\.ind\.' "$work/listing" && fail "unfinished output left on the full file system"
    fi
  else
    echo "note [$scenario]: no mount namespace here; the file size limit above stands in"
  fi
}

# ---- Targets that are not plain files, links, and the mode of the index. ----
scenario_targets() {
  begin targets
  local index
  printf '\\indexentry{new}{2}\n' > "$dir/doc.idx"
  index=$'\\begin{theindex}\n\n  \\item new, 2\n\n\\end{theindex}\n'

  # /dev/null and /dev/stdout are written directly; nothing is made beside them.
  run_idxfmt -q -o /dev/null doc
  expect_status 0
  [ -c /dev/null ] || fail "/dev/null is no longer a device"
  # Both to /dev/null: a device is no file that one of them would overwrite.
  run_idxfmt -q -o /dev/null -t /dev/null doc
  expect_status 0
  (cd "$dir" && "$prog" -q -o /dev/stdout doc > "$work/out" 2> "$work/err")
  status=$?
  expect_status 0
  printf '%s' "$index" | expect_file "$work/out"
  [ -L /dev/stdout ] || fail "/dev/stdout is no longer a link"
  # /dev/stdout on a regular file: still the stream, written through.
  (cd "$dir" && "$prog" -q -o /dev/stdout doc > "$dir/through.ind" 2> "$work/err")
  printf '%s' "$index" | expect_file "$dir/through.ind"

  # A FIFO as the output is written directly (a reader is waiting on it).
  mkfifo "$dir/fifo.ind"
  cat "$dir/fifo.ind" > "$work/fifo-read" &
  run_idxfmt -q -o fifo.ind doc
  wait
  expect_status 0
  printf '%s' "$index" | expect_file "$work/fifo-read"
  [ -p "$dir/fifo.ind" ] || fail "the FIFO was replaced"

  # A symbolic link is replaced by the new index; the file it pointed to stays.
  mkdir -p "$dir/elsewhere"
  printf '%s' "$old_index" > "$dir/elsewhere/kept.ind"
  ln -s elsewhere/kept.ind "$dir/doc.ind"
  run_idxfmt -q doc
  expect_status 0
  [ -L "$dir/doc.ind" ] && fail "the link was written through, not replaced"
  printf '%s' "$index" | expect_file "$dir/doc.ind"
  printf '%s' "$old_index" | expect_file "$dir/elsewhere/kept.ind"
  # So is a link that leads nowhere.
  rm "$dir/doc.ind"
  ln -s missing/nothing.ind "$dir/doc.ind"
  run_idxfmt -q doc
  expect_status 0
  [ -L "$dir/doc.ind" ] && fail "the dangling link was kept"
  printf '%s' "$index" | expect_file "$dir/doc.ind"
  # A link to a device is written through.
  ln -s /dev/null "$dir/null.ind"
  run_idxfmt -q -o null.ind doc
  expect_status 0
  [ -L "$dir/null.ind" ] || fail "the link to /dev/null was replaced"

  # The old index's mode is kept; a new one gets the mode that the umask leaves.
  put_old_index
  chmod 640 "$dir/doc.ind"
  run_idxfmt -q doc
  [ "$(stat -c %a "$dir/doc.ind")" = 640 ] || fail "mode $(stat -c %a "$dir/doc.ind"), expected 640"
  printf '%s' "$index" | expect_file "$dir/doc.ind"
  rm -f "$dir/doc.ind"
  (cd "$dir" && umask 027 && "$prog" -q doc > /dev/null 2>&1)
  [ "$(stat -c %a "$dir/doc.ind")" = 640 ] || fail "new mode $(stat -c %a "$dir/doc.ind"), expected 640"
  expect_no_leftover

  if [ "$(id -u)" != 0 ]; then
    # A read-only index is refused as before; in a read-only directory a writable
    # index is written in place.
    put_old_index
    chmod 444 "$dir/doc.ind"
    run_idxfmt -q doc
    expect_status 1
    printf "Can't create output index file doc.ind.\n%s\n" "$usage" | expect_file "$work/err"
    printf '%s' "$old_index" | expect_file "$dir/doc.ind"
    chmod 644 "$dir/doc.ind"
    mkdir "$dir/locked"
    cp "$dir/doc.idx" "$dir/doc.ind" "$dir/locked/"
    chmod 555 "$dir/locked"
    (cd "$dir/locked" && "$prog" -q -t /dev/null doc > /dev/null 2>&1)
    printf '%s' "$index" | expect_file "$dir/locked/doc.ind"
    chmod 755 "$dir/locked"
  else
    echo "note [$scenario]: run as root, so read-only files and directories are not tested"
  fi
}

# start_on_fifo ARG...: starts idxfmt ARG... in the scenario's directory with standard
# input from a FIFO that this shell holds open on descriptor 3, so that the run waits
# for its input; sets pid.
start_on_fifo() {
  rm -f "$dir/stdin.fifo"
  mkfifo "$dir/stdin.fifo"
  (cd "$dir" && exec "$prog" "$@" < stdin.fifo > "$work/out" 2> "$work/err") &
  pid=$!
  exec 3> "$dir/stdin.fifo"
}

# finish_on_fifo TEXT: gives the waiting run TEXT as its whole input; sets status.
finish_on_fifo() {
  printf '%s' "$1" >&3
  exec 3>&-
  wait "$pid"
  status=$?
}

new_entry=$'\\indexentry{new}{2}\n'
new_index=$'\\begin{theindex}\n\n  \\item new, 2\n\n\\end{theindex}\n'

# ---- An index name too long for the new file's usual name: a shorter one is used. ----
scenario_long_name() {
  begin long_name
  local long n
  long=$(repeat 250 n).ind
  printf '%s' "$new_entry" > "$dir/doc.idx"
  printf '%s' "$old_index" > "$dir/$long"
  run_idxfmt -q -o "$long" doc
  expect_status 0
  printf '%s' "$new_index" | expect_file "$dir/$long"
  [ -z "$(find "$dir" -maxdepth 1 -name '.n*')" ] || fail "unfinished output left behind"
  # Stopped while it writes, the old index is still whole.
  n=$(scaled 2000000)
  entries "$n" > "$dir/doc.idx"
  stop_while_writing TERM '.nnnn*' -o "$long" doc
  expect_status 143
  printf '%s' "$new_index" | expect_file "$dir/$long"
  [ -z "$(find "$dir" -maxdepth 1 -name '.n*')" ] || fail "unfinished output left behind"
  # A name of two-byte characters, 254 bytes: the shorter name ends on a whole one.
  long=$(printf 'я%.0s' $(seq 125)).ind
  printf '%s' "$new_entry" > "$dir/doc.idx"
  printf '%s' "$old_index" > "$dir/$long"
  run_idxfmt -q -o "$long" doc
  expect_status 0
  printf '%s' "$new_index" | expect_file "$dir/$long"
  [ -z "$(find "$dir" -maxdepth 1 -name '.я*')" ] || fail "unfinished output left behind"
}

# ---- A folder without room for a new file: the run stops, the old index untouched. ----
scenario_no_room() {
  begin no_room
  printf '%s' "$new_entry" > "$dir/doc.idx"
  if ! unshare --user --map-root-user --mount true 2> /dev/null; then
    echo "note [$scenario]: no mount namespace here, so no file system without inodes can be made; skipped"
    return
  fi
  mkdir -p "$dir/small"
  # A file system of two inodes: its folder and the old index.
  unshare --user --map-root-user --mount bash -c '
    mount -t tmpfs -o size=256k,nr_inodes=2 tmpfs "$1/small" || exit 99
    printf "%s" "$4" > "$1/small/doc.ind" || exit 98
    cd "$1/small" && "$2" -q -t "$3/doc.ilg" -o doc.ind "$1/doc.idx" > "$3/out" 2> "$3/err"
    status=$?
    cp doc.ind "$3/kept.ind"
    ls -a > "$3/listing"
    exit $status' _ "$dir" "$prog" "$work" "$old_index"
  status=$?
  if [ "$status" = 99 ] || [ "$status" = 98 ]; then
    echo "note [$scenario]: no tmpfs of two inodes could be made here; skipped"
    return
  fi
  expect_status 1
  printf "Can't create output index file doc.ind.\n%s\n" "$usage" | expect_file "$work/err"
  printf '%s' "$old_index" | expect_file "$work/kept.ind"
  printf '.\n..\ndoc.ind\n' | expect_file "$work/listing"
}

# lock_folder: makes $dir/locked, holding what is in it so far, a folder that the runs
# cannot write (as nobody when this runs as root: root passes every permission test)
# and sets as_user to the command that makes a run so; false where that cannot be done.
lock_folder() {
  as_user=()
  if [ "$(id -u)" = 0 ]; then
    if ! command -v setpriv > /dev/null; then
      echo "note [$scenario]: run as root without setpriv; skipped"
      return 1
    fi
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chmod 755 "$work" "$dir"
    chown -R 65534:65534 "$dir/locked"
  fi
  chmod 555 "$dir/locked"
}

# ---- A folder that refuses new files: an existing, writable index written in place. ----
scenario_locked_folder() {
  begin locked_folder
  local -a as_user=()
  local inode
  mkdir "$dir/locked"
  printf '%s' "$new_entry" > "$dir/locked/doc.idx"
  printf '%s' "$old_index" > "$dir/locked/doc.ind"
  lock_folder || return
  inode=$(stat -c %i "$dir/locked/doc.ind")
  (cd "$dir/locked" && exec "${as_user[@]}" "$prog" -q -t /dev/null doc < /dev/null > "$work/out" 2> "$work/err")
  status=$?
  expect_status 0
  printf '%s' "$new_index" | expect_file "$dir/locked/doc.ind"
  [ "$(stat -c %i "$dir/locked/doc.ind")" = "$inode" ] || fail "the index was not written in place"
  # Without an old index nothing can be written there.
  (cd "$dir/locked" && exec "${as_user[@]}" "$prog" -q -o new.ind -t /dev/null doc < /dev/null > "$work/out" 2> "$work/err")
  status=$?
  expect_status 1
  printf "Can't create output index file new.ind.\n%s\n" "$usage" | expect_file "$work/err"
  [ -e "$dir/locked/new.ind" ] && fail "new.ind was created"
  chmod 755 "$dir/locked"
}

# ---- Written in place, the old index stays whole until the new one is written. ----
scenario_in_place_kept() {
  begin in_place_kept
  local -a as_user=()
  local long_old pid waited
  # An old index longer than the new one: what is left of it past the new end goes.
  long_old=$old_index$(repeat 5000 x)
  mkdir "$dir/locked"
  printf '%s' "$new_entry" > "$dir/locked/doc.idx"
  printf '%s' "$long_old" > "$dir/locked/doc.ind"
  entries 2000000 > "$dir/big.idx"
  lock_folder || return
  (cd "$dir/locked" && exec "${as_user[@]}" "$prog" -q -t /dev/null doc < /dev/null > "$work/out" 2> "$work/err")
  status=$?
  expect_status 0
  printf '%s' "$new_index" | expect_file "$dir/locked/doc.ind"

  # Stopped by a memory limit while it reads: the run fails before the index is written.
  printf '%s' "$long_old" > "$dir/locked/doc.ind"
  if { (ulimit -v 100000 && "$prog" --version) > /dev/null 2>&1; } 2> /dev/null; then
    (cd "$dir/locked" && ulimit -v 100000 &&
      exec "${as_user[@]}" "$prog" -q -t /dev/null -o doc.ind ../big.idx < /dev/null > "$work/out" 2> "$work/err")
    status=$?
    expect_status 1
    printf 'Not enough core...abort.\n%s\n' "$usage" | expect_file "$work/err"
    printf '%s' "$long_old" | expect_file "$dir/locked/doc.ind"
  else
    echo "note [$scenario]: the program does not start under a memory limit here (a sanitizer build); that stop is not tested"
  fi

  # Stopped by SIGINT once it has the index open and waits for its input.
  rm -f "$dir/stdin.fifo"
  mkfifo "$dir/stdin.fifo"
  (cd "$dir/locked" && exec "${as_user[@]}" "$prog" -q -t /dev/null -o doc.ind < ../stdin.fifo > "$work/out" 2> "$work/err") &
  pid=$!
  exec 3> "$dir/stdin.fifo"
  waited=0
  while ! ls -l "/proc/$pid/fd" 2> /dev/null | grep -q '/locked/doc\.ind$' && [ "$waited" -lt 3000 ]; do
    sleep 0.01
    waited=$((waited + 1))
  done
  [ "$waited" -lt 3000 ] || fail "the run never opened doc.ind"
  kill -INT "$pid"
  wait "$pid"
  status=$?
  exec 3>&-
  expect_status 130
  printf '%s' "$long_old" | expect_file "$dir/locked/doc.ind"
  chmod 755 "$dir/locked"
}

# ---- A pipe without a reader: a write error, never a stop that leaves a file behind. ----
scenario_closed_pipe() {
  begin closed_pipe
  # Every entry rejected, so the transcript on standard error is long; its reader goes
  # after three lines. The index is still written whole and put in place.
  awk 'BEGIN { for (j = 0; j < 100000; j++) printf "\\indexentry{k%d}{x%d}\n", j, j }' > "$dir/rej.idx"
  put_old_index rej.ind
  (cd "$dir" && "$prog" -o rej.ind < rej.idx 2>&1 | head -n 3 > "$work/out"; exit "${PIPESTATUS[0]}")
  status=$?
  expect_status 0
  [ "$(wc -l < "$work/out")" = 3 ] || fail "head did not get its three lines"
  : | expect_file "$dir/rej.ind"
  expect_no_leftover
  # The index on standard output, whose reader goes after one line: status 1, the
  # message, and with -q its reason in the transcript.
  entries 100000 > "$dir/doc.idx"
  (cd "$dir" && "$prog" -q -t doc.ilg < doc.idx 2> "$work/err" | head -n 1 > "$work/out"; exit "${PIPESTATUS[0]}")
  status=$?
  expect_status 1
  printf "Can't write output index file stdout.\n%s\n" "$usage" | expect_file "$work/err"
  [ "$(tail -n 2 "$dir/doc.ilg")" = "Can't write output index file stdout."$'\n'"Hint: stdout: Broken pipe." ] ||
    fail "the transcript ends with: $(tail -n 2 "$dir/doc.ilg")"
}

# ---- Closed standard streams: nothing the run opens takes their place. ----
scenario_closed_streams() {
  begin closed_streams
  printf '%s' "$new_entry" > "$dir/doc.idx"
  # The index for a closed standard output cannot be written; the transcript is clean.
  (cd "$dir" && exec "$prog" -q -t t.ilg < doc.idx >&- 2> "$work/err")
  status=$?
  expect_status 1
  printf "Can't write output index file stdout.\n%s\n" "$usage" | expect_file "$work/err"
  {
    printf 'This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n'
    printf 'Scanning input file stdin....done (1 entries accepted, 0 rejected).\n'
    printf 'Sorting entries...done (0 comparisons).\n'
    printf 'Generating output file stdout....done (5 lines written, 0 warnings).\n'
    printf 'Output written in stdout.\n'
    printf 'Transcript written in t.ilg.\n'
    printf "Can't write output index file stdout.\n"
    printf 'Hint: stdout: Bad file descriptor.\n'
  } | expect_file "$dir/t.ilg"
  # Closed standard input reads as empty; closed standard error takes nothing either.
  (cd "$dir" && exec "$prog" -q -t t.ilg doc <&- > "$work/out" 2>&-)
  status=$?
  expect_status 0
  printf '%s' "$new_index" | expect_file "$dir/doc.ind"
  grep -q theindex "$dir/t.ilg" && fail "the index went into the transcript"
  (cd "$dir" && exec "$prog" -q -i -t t.ilg <&- > "$work/out" 2>&-)
  status=$?
  expect_status 0
  grep -q 'Nothing written in stdout\.' "$dir/t.ilg" || fail "closed standard input was not read as empty"
}

# ---- The transcript records the run up to a stop from outside or an input cut short. ----
scenario_transcript_on_stop() {
  begin transcript_on_stop
  local n head waited
  n=$(scaled 2000000)
  entries "$n" > "$dir/doc.idx"
  head=$'This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\nScanning input file doc.idx'
  # SIGTERM once the new index is being made: the transcript holds the banner and the
  # scan's line, as standard error does.
  stop_while_writing TERM '.doc.ind.*' -t doc.ilg doc
  expect_status 143
  [ "$(head -c ${#head} "$dir/doc.ilg")" = "$head" ] || fail "the transcript after SIGTERM begins: $(head -c 100 "$dir/doc.ilg")"
  expect_no_leftover
  # Without -q standard error has the same lines up to the stop.
  (cd "$dir" && exec "$prog" doc < /dev/null > "$work/out" 2> "$work/err") &
  local pid=$!
  wait_for_new_file '.doc.ind.*'
  kill -TERM "$pid"
  wait "$pid" 2> /dev/null
  status=$?
  expect_status 143
  cmp -s "$work/err" "$dir/doc.ilg" || fail "standard error and the transcript differ after SIGTERM"
  [ "$(head -c ${#head} "$work/err")" = "$head" ] || fail "standard error after SIGTERM begins: $(head -c 100 "$work/err")"

  # An input cut short while it is read: the transcript and standard error hold the
  # banner and the scan so far; the message and the usage line follow on standard error.
  entries 2000000 > "$dir/doc.idx"
  (cd "$dir" && exec "$prog" --threads=1 doc < /dev/null > "$work/out" 2> "$work/err") &
  pid=$!
  waited=0
  while ! ls -l "/proc/$pid/fd" 2> /dev/null | grep -q '/doc\.ilg$' && [ "$waited" -lt 3000 ]; do
    sleep 0.01
    waited=$((waited + 1))
  done
  truncate -s 100000 "$dir/doc.idx"
  wait "$pid"
  status=$?
  if [ "$status" = 0 ]; then
    echo "note [$scenario]: the run read the whole input before it was cut; the cut is not tested"
    return
  fi
  expect_status 1
  [ "$(head -c ${#head} "$dir/doc.ilg")" = "$head" ] || fail "the transcript after the cut begins: $(head -c 100 "$dir/doc.ilg")"
  [ "$(head -c ${#head} "$work/err")" = "$head" ] || fail "standard error after the cut begins: $(head -c 100 "$work/err")"
  # The message follows the scan's dots, as a fatal stop's message does.
  [ "$(tail -n 1 "$work/err")" = "$usage" ] && tail -n 2 "$work/err" | head -n 1 |
    grep -q '\.Input index file doc\.idx was truncated while it was read\.$' ||
    fail "standard error ends with: $(tail -n 2 "$work/err")"
}

# ---- Standard input and links count when the run decides what it may overwrite. ----
scenario_standard_input() {
  begin standard_input
  local args message
  printf '%s' "$new_entry" > "$dir/in.idx"
  printf '%s' "$new_entry" > "$dir/doc.idx"
  ln -s in.idx "$dir/link.idx"
  while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    STDIN=in.idx run_idxfmt $args
    expect_status 1
    printf '%s\n%s\n' "$message" "$usage" | expect_file "$work/err"
    printf '%s' "$new_entry" | expect_file "$dir/in.idx"
    [ -e "$dir/doc.ind" ] && fail "doc.ind was created ($args)"
  done <<'CASES'
-q -t in.idx|Transcript file in.idx would overwrite the standard input.
-q -o in.idx|Output index file in.idx would overwrite the standard input.
-q -o link.idx|Output index file link.idx would overwrite the standard input.
-q -o /dev/stdin|Output index file /dev/stdin would overwrite the standard input.
-q -i -t in.idx doc|Transcript file in.idx would overwrite the standard input.
-q -i -t link.idx doc|Transcript file link.idx would overwrite the standard input.
CASES
  # Another file on standard input is read as before.
  STDIN=doc.idx run_idxfmt -q -o in.ind
  expect_status 0
  printf '%s' "$new_index" | expect_file "$dir/in.ind"
  rm "$dir/in.ind"

  # A transcript name that is a link leading nowhere, to the index's name (directly or
  # over another link): one file, refused before anything is created.
  ln -s out.ind "$dir/t.ilg"
  ln -s t.ilg "$dir/t2.ilg"
  ln -s doc.ind "$dir/d.ilg"
  ln -s out.ind "$dir/o.ind"
  while IFS='|' read -r args message; do
    # shellcheck disable=SC2086
    run_idxfmt $args
    expect_status 1
    printf '%s\n%s\n' "$message" "$usage" | expect_file "$work/err"
    [ -e "$dir/out.ind" ] && fail "out.ind was created ($args)"
    [ -e "$dir/doc.ind" ] && fail "doc.ind was created ($args)"
    [ -L "$dir/t.ilg" ] || fail "t.ilg is no longer a link ($args)"
  done <<'CASES'
-q -o out.ind -t t.ilg doc|Transcript file t.ilg would overwrite the output index file out.ind.
-q -o out.ind -t t2.ilg doc|Transcript file t2.ilg would overwrite the output index file out.ind.
-q -t d.ilg doc|Transcript file d.ilg would overwrite the output index file doc.ind.
-q -o o.ind -t t.ilg doc|Transcript file t.ilg would overwrite the output index file o.ind.
-q -o out.ind -t t.ilg|Transcript file t.ilg would overwrite the output index file out.ind.
CASES
}

# ---- The new index is private while it is written, then takes its final mode. ----
scenario_temporary_mode() {
  begin temporary_mode
  local saved expected made
  saved=$(umask)
  # The old index's mode twice, then a new index under umask 027.
  for expected in 640 604 new; do
    rm -f "$dir/doc.ind"
    if [ "$expected" = new ]; then
      umask 027
      expected=640
    else
      put_old_index
      chmod "$expected" "$dir/doc.ind"
      umask 022
    fi
    start_on_fifo -q -o doc.ind -t doc.ilg
    wait_for_new_file '.doc.ind.*'
    made=$(find "$dir" -maxdepth 1 -name '.doc.ind.*' | head -n 1)
    if [ -z "$made" ]; then
      fail "no new file appeared beside doc.ind"
    elif [ "$(stat -c %a "$made")" != 600 ]; then
      fail "the new file has mode $(stat -c %a "$made") while it is written, expected 600"
    fi
    finish_on_fifo "$new_entry"
    umask "$saved"
    expect_status 0
    printf '%s' "$new_index" | expect_file "$dir/doc.ind"
    [ "$(stat -c %a "$dir/doc.ind")" = "$expected" ] || fail "mode $(stat -c %a "$dir/doc.ind"), expected $expected"
    expect_no_leftover
  done
}

# ---- SIGQUIT and a file size limit stop the run as other stops do. ----
scenario_quit_and_size_limit() {
  begin quit_and_size_limit
  local n
  n=$(scaled 2000000)
  entries "$n" > "$dir/doc.idx"
  put_old_index
  stop_while_writing QUIT '.doc.ind.*' doc
  expect_status 131
  printf '%s' "$old_index" | expect_file "$dir/doc.ind"
  expect_no_leftover
  # The limit's signal ends nothing: the write past it fails and the run reports it, in
  # the transcript's last line too.
  entries 20000 > "$dir/doc.idx"
  put_old_index
  (cd "$dir" && ulimit -f 64 && exec "$prog" -q doc < /dev/null > "$work/out" 2> "$work/err")
  status=$?
  expect_status 1
  printf "Can't write output index file doc.ind.\n%s\n" "$usage" | expect_file "$work/err"
  printf '%s' "$old_index" | expect_file "$dir/doc.ind"
  expect_no_leftover
  [ "$(tail -n 2 "$dir/doc.ilg")" = "Can't write output index file doc.ind."$'\n'"Hint: doc.ind: File too large." ] ||
    fail "the transcript ends with: $(tail -n 2 "$dir/doc.ilg")"
}

# ---- An index that cannot be put in place: the transcript ends with the failure. ----
scenario_rename_fails() {
  begin rename_fails
  start_on_fifo -q -o doc.ind -t doc.ilg
  wait_for_new_file '.doc.ind.*'
  # A folder now takes the index's name: the new file cannot be renamed over it.
  mkdir "$dir/doc.ind"
  finish_on_fifo "$new_entry"
  expect_status 1
  printf "Can't write output index file doc.ind.\n%s\n" "$usage" | expect_file "$work/err"
  [ -d "$dir/doc.ind" ] || fail "the folder doc.ind was replaced"
  expect_no_leftover
  {
    printf 'This is idxfmt, portable version 2.12/cyrillic-alt [19-Jul-2002].\n'
    printf 'Scanning input file stdin....done (1 entries accepted, 0 rejected).\n'
    printf 'Sorting entries...done (0 comparisons).\n'
    printf 'Generating output file doc.ind....done (5 lines written, 0 warnings).\n'
    printf 'Output written in doc.ind.\n'
    printf 'Transcript written in doc.ilg.\n'
    printf "Can't write output index file doc.ind.\n"
    printf 'Hint: doc.ind: Is a directory.\n'
  } | expect_file "$dir/doc.ilg"
}

run_scenarios "fatal_stop stopped full_disk targets long_name no_room locked_folder in_place_kept closed_pipe closed_streams transcript_on_stop standard_input temporary_mode quit_and_size_limit rename_fails" "$@"
