# Shared by the scenario scripts (pathological.sh, failed_runs.sh). Sourced with the
# script's own arguments, IDXFMT [SCENARIO...]; it sets prog (IDXFMT as an absolute
# path), small and scaled (IDXFMT_TEST_SCALE=small shrinks the big inputs tenfold),
# a scratch directory per scenario (begin), failure reporting (fail), run_idxfmt, the
# checks, and run_scenarios, which runs the chosen scenarios.
# The checks at the end of pipelines must see and set the script's variables.
shopt -s lastpipe

if [ $# -lt 1 ]; then
  echo "usage: $0 IDXFMT [SCENARIO...]" >&2
  exit 2
fi
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
limit=${IDXFMT_TEST_TIME_LIMIT:-300}
small=0
[ "${IDXFMT_TEST_SCALE:-}" = small ] && small=1
# scaled FULL: FULL, or a tenth of it under IDXFMT_TEST_SCALE=small.
scaled() { if [ "$small" = 1 ]; then echo $(($1 / 10)); else echo "$1"; fi; }

work=$(mktemp -d "${TMPDIR:-/tmp}/idxfmt-$(basename "$0" .sh).XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
scenario=""
dir=""

fail() {
  echo "FAIL [$scenario]: $*"
  failed=1
}

# Starts a scenario in a fresh directory of its own.
begin() {
  scenario=$1
  dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir"
}

# Runs idxfmt in the scenario's directory (standard input from the file STDIN when
# set, else empty) within limit seconds; sets status and keeps standard output and
# error in $work/out and $work/err.
run_idxfmt() {
  local input=${STDIN:-/dev/null}
  (cd "$dir" && exec timeout "$limit" "$prog" "$@" < "$input" > "$work/out" 2> "$work/err")
  status=$?
  if [ "$status" = 124 ]; then
    fail "idxfmt $* did not finish within $limit s"
  fi
}

expect_status() {
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

# expect_file FILE: FILE must hold exactly what standard input brings.
expect_file() {
  if [ ! -f "$1" ]; then
    fail "$(basename "$1") was not written"
  elif ! cmp -s - "$1"; then
    fail "$(basename "$1") differs from what was expected ($(wc -c < "$1") bytes)"
  fi
}

# run_scenarios "KNOWN..." [CHOSEN...]: runs each chosen scenario (every known one when
# none is chosen) as the function scenario_NAME, and exits with 1 if any failed.
run_scenarios() {
  local -a known chosen
  local name start overall=0
  read -ra known <<< "$1"
  shift
  chosen=("${known[@]}")
  [ $# -gt 0 ] && chosen=("$@")
  for name in "${chosen[@]}"; do
    if ! declare -F "scenario_$name" > /dev/null; then
      echo "unknown scenario $name (known: ${known[*]})"
      overall=1
      continue
    fi
    start=$SECONDS
    failed=0
    "scenario_$name"
    if [ "$failed" = 0 ]; then
      echo "ok [$name] ($((SECONDS - start)) s)"
    else
      overall=1
    fi
    rm -rf "${work:?}/$name"
  done
  exit "$overall"
}
