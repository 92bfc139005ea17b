#!/usr/bin/env bash
# Runs one end-to-end case folder and compares every byte of what the run produced.
#
#   run_case.sh IDXFMT CASE_DIR
#
# A case folder holds: args (one argument per line), optional stdin, optional env
# (NAME=VALUE lines), optional cwd (the folder under input/ that the run starts in),
# input/ (the working directory's files before the run) and
# expected/{stdout,stderr,status} plus expected/files/ (every file the run creates, by
# its path under input/). In the expected texts, @SHIPPED_STYLES@ stands for the folder
# of the styles that ship with the program, as the program names it.
set -u
prog=$1
case_dir=$(cd "$2" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-case.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The expected texts with @SHIPPED_STYLES@ filled in.
shipped=$(cd "$(dirname "$(readlink -f "$prog")")/.." && pwd)/share/idxfmt/styles
expected=$work/expected
mkdir -p "$expected"
if [ -d "$case_dir/expected" ]; then
  cp -R "$case_dir/expected/." "$expected/"
  grep -rlF '@SHIPPED_STYLES@' "$expected" | while IFS= read -r f; do
    sed -i "s|@SHIPPED_STYLES@|$shipped|g" "$f"
  done
fi
cwd=.
[ -f "$case_dir/cwd" ] && cwd=$(cat "$case_dir/cwd")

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
  cd "$work/run/$cwd" || exit 99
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

expected_status=$(cat "$expected/status" 2>/dev/null || echo 0)
[ "$status" = "$expected_status" ] || report "exit status $status, expected $expected_status"
for stream in stdout stderr; do
  exp="$expected/$stream"
  [ -f "$exp" ] || exp=/dev/null
  if ! cmp -s "$exp" "$work/$stream"; then
    report "$stream differs"
    diff -a <(cat -A "$exp") <(cat -A "$work/$stream") | head -40
  fi
done

after=$(cd "$work/run" && find . -type f | sort)
created=$(comm -13 <(echo "$before") <(echo "$after") | sed 's|^\./||')
expected_files=""
if [ -d "$expected/files" ]; then
  expected_files=$(cd "$expected/files" && find . -type f | sort | sed 's|^\./||')
fi
for f in $expected_files; do
  if [ ! -f "$work/run/$f" ]; then
    report "file $f was not created"
  elif ! cmp -s "$expected/files/$f" "$work/run/$f"; then
    report "file $f differs"
    diff -a <(cat -A "$expected/files/$f") <(cat -A "$work/run/$f") | head -40
  fi
done
for f in $created; do
  if ! grep -qxF "$f" <<< "$expected_files"; then
    report "unexpected file $f"
  fi
done

exit $fail
