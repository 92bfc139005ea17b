#!/usr/bin/env bash
# The one-way dependency rule of src/: a file includes only headers of its own folder
# or of folders below it, in the order the data flows:
#   base <- charset <- style <- input <- sort <- output <- core <- cli <- main.cpp
# Unit tests and their support files (and bench/, fuzz/) may use any layer.
# Two more rules of the same kind hold for every file of src/ but the unit tests:
# - vector instructions live only in base/bytes.h: no other file includes an intrinsic
#   header (<emmintrin.h>, <immintrin.h>, <x86intrin.h>, <arm_neon.h>, ...) or names a
#   vector builtin;
# - the entry record keeps its layout to itself: no file outside input/ names its
#   key-length word, its key lengths, its byte offsets or sizeof(index_entry).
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

intrinsics='^[[:space:]]*#[[:space:]]*include[[:space:]]*<[a-z0-9_]*(intrin|_neon|altivec)[a-z0-9_]*\.h>|__builtin_(ia32|prefetch|neon)|\b_mm(256|512)?_'
layout='\b(key_length_word|key_lengths|key_offset|key_block|key_block_size|text_block|long_keys)\b|sizeof[[:space:]]*\([[:space:]]*index_entry[[:space:]]*\)'
while IFS= read -r file; do
  rel=${file#"$src"/}
  case "$rel" in *_test.cpp | *test_support*) continue ;; esac
  if [ "$rel" != base/bytes.h ] && grep -nE "$intrinsics" "$file" >/dev/null; then
    grep -nE "$intrinsics" "$file" | sed "s|^|$rel:|; s|\$| (vector code belongs in base/bytes.h)|"
    bad=1
  fi
  case "$rel" in input/*) continue ;; esac
  if grep -nE "$layout" "$file" >/dev/null; then
    grep -nE "$layout" "$file" | sed "s|^|$rel:|; s|\$| (the entry record's layout is input/'s)|"
    bad=1
  fi
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
[ "$bad" -eq 0 ] && echo "include order ok"
exit "$bad"
