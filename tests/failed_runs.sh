#!/usr/bin/env bash
# What a failed or stopped run leaves on disk, and where a completed run puts its index:
# the old index stays byte for byte when the run stops (a fatal error, SIGTERM, SIGINT,
# SIGHUP, a full file system) and no unfinished file is left beside it; devices, FIFOs,
# symbolic links and file modes are handled as the manual page says.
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

# ---- A stop from outside in the middle of a large run keeps the old index. ----
scenario_stopped() {
  begin stopped
  local n sig pid waited
  n=$(scaled 2000000)
  entries "$n" > "$dir/doc.idx"
  for sig in TERM INT HUP; do
    put_old_index
    # Job control off: the background run keeps SIGINT as this shell left it.
    (cd "$dir" && exec "$prog" -q doc < /dev/null > "$work/out" 2> "$work/err") &
    pid=$!
    # Waits until the run is writing its new index beside the old one.
    waited=0
    while [ -z "$(find "$dir" -maxdepth 1 -name '.doc.ind.*')" ] && [ "$waited" -lt 3000 ]; do
      sleep 0.01
      waited=$((waited + 1))
    done
    kill -"$sig" "$pid"
    wait "$pid" 2> /dev/null
    status=$?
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
  local index long inode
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

  # Where no new file can be made beside the index (here: its name leaves no room for the
  # new file's longer name), the index itself is written in place: the same file, the
  # new bytes.
  long=$(repeat 250 n).ind
  printf '%s' "$old_index" > "$dir/$long"
  inode=$(stat -c %i "$dir/$long")
  run_idxfmt -q -o "$long" doc
  expect_status 0
  printf '%s' "$index" | expect_file "$dir/$long"
  [ "$(stat -c %i "$dir/$long")" = "$inode" ] || fail "the long-named index was not written in place"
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

run_scenarios "fatal_stop stopped full_disk targets" "$@"
