#!/usr/bin/env bash
# Runs one end-to-end case folder and compares every byte of what the run produced.
#
#   run_case.sh IDXFMT CASE_DIR
#
# A case folder holds: args (one argument per line), optional stdin, optional env
# (NAME=VALUE lines), input/ (the working directory's files before the run) and
# expected/{stdout,stderr,status} plus expected/files/ (every file the run creates).
set -u
prog=$1
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-case.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/run"
if [ -d "$case_dir/input" ]; then
  cp -R "$case_dir/input/." "$work/run/"
fi
args=()
if [ -f "$case_dir/args" ]; then
  mapfile -t args < "$case_dir/args"
fi
stdin_file=/dev/null
[ -f "$case_dir/stdin" ] && stdin_file="$case_dir/stdin"

before=$(cd "$work/run" && find . -type f | sort)
(
  cd "$work/run" || exit 99
  unset INDEXSTYLE
  if [ -f "$case_dir/env" ]; then
    while IFS= read -r line || [ -n "$line" ]; do
      [ -n "$line" ] && export "$line"
    done < "$case_dir/env"
  fi
  exec -a idxfmt "$prog" "${args[@]}" < "$stdin_file" > "$work/stdout" 2> "$work/stderr"
)
status=$?

fail=0
report() { echo "FAIL: $*"; fail=1; }

expected_status=$(cat "$case_dir/expected/status" 2>/dev/null || echo 0)
[ "$status" = "$expected_status" ] || report "exit status $status, expected $expected_status"
for stream in stdout stderr; do
  exp="$case_dir/expected/$stream"
  [ -f "$exp" ] || exp=/dev/null
  if ! cmp -s "$exp" "$work/$stream"; then
    report "$stream differs"
    diff -a <(cat -A "$exp") <(cat -A "$work/$stream") | head -40
  fi
done

after=$(cd "$work/run" && find . -type f | sort)
created=$(comm -13 <(echo "$before") <(echo "$after") | sed 's|^\./||')
expected_files=""
if [ -d "$case_dir/expected/files" ]; then
  expected_files=$(cd "$case_dir/expected/files" && find . -type f | sort | sed 's|^\./||')
fi
for f in $expected_files; do
  if [ ! -f "$work/run/$f" ]; then
    report "file $f was not created"
  elif ! cmp -s "$case_dir/expected/files/$f" "$work/run/$f"; then
    report "file $f differs"
    diff -a <(cat -A "$case_dir/expected/files/$f") <(cat -A "$work/run/$f") | head -40
  fi
done
for f in $created; do
  if ! grep -qxF "$f" <<< "$expected_files"; then
    report "unexpected file $f"
  fi
done

exit $fail
