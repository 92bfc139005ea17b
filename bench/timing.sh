# Helpers the benchmark scripts source: wall-clock seconds, awk arithmetic, the median
# of a column of numbers, and timed FILE COMMAND..., which appends the seconds the
# command takes (its standard output discarded) to FILE.
now() { echo "${EPOCHREALTIME/,/.}"; }
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
timed() {
  local out=$1 t0 t1
  shift
  t0=$(now)
  "$@" > /dev/null
  t1=$(now)
  calc "$t1 - $t0" >> "$out"
}
