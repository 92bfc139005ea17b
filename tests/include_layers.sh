#!/usr/bin/env bash
# The one-way dependency rule of src/: a file includes only headers of its own folder
# or of folders below it, in the order the data flows:
#   base <- charset <- style <- input <- sort <- output <- core <- cli <- main.cpp
# Unit tests and their support files (and bench/, fuzz/) may use any layer.
#   include_layers.sh SOURCE_DIR
set -euo pipefail
src=${1:?source dir}/src
layers=(base charset style input sort output core cli)
rank() {
  local k
  for k in "${!layers[@]}"; do [ "${layers[$k]}" = "$1" ] && { echo "$k"; return; }; done
  echo -1
}
bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  case "$rel" in
    *_test.cpp | *test_support*) continue ;;
    main.cpp) own=${#layers[@]} ;;
    */*) own=$(rank "${rel%%/*}") ;;
    *) own=-1 ;;
  esac
  if [ "$own" -lt 0 ]; then
    echo "$rel: not in a known layer (${layers[*]})"
    bad=1
    continue
  fi
  while IFS= read -r line; do
    target=${line#*\"}
    target=${target%%\"*}
    case "$target" in */*) ;; *) continue ;; esac
    to=$(rank "${target%%/*}")
    if [ "$to" -lt 0 ] || [ "$to" -gt "$own" ]; then
      echo "$rel includes $target: against the layer order (${layers[*]})"
      bad=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
[ "$bad" -eq 0 ] && echo "include order ok"
exit "$bad"
