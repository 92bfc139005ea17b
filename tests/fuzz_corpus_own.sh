#!/usr/bin/env bash
# The fuzz corpus kept in the repository holds only inputs of our own making: no file in
# it may share a run of 32 bytes with the outside documents in ../shared/corpus. A fuzz
# run seeded from those documents grows inputs that carry their text, so a corpus
# minimised after such a run must be filtered before it is committed.
#
#   fuzz_corpus_own.sh SOURCE_DIR
set -u
source_dir=$1
outside="$source_dir/../shared/corpus"
if [ ! -d "$outside" ]; then
  echo "SKIP: ../shared/corpus not found"
  exit 77
fi
if ! command -v python3 >/dev/null; then
  echo "SKIP: python3 not found"
  exit 77
fi
exec python3 - "$outside" "$source_dir/fuzz/corpus" <<'PY'
import os, sys
width = 32
outside, kept = sys.argv[1], sys.argv[2]
runs = set()
for folder, _, names in os.walk(outside):
    for name in names:
        data = open(os.path.join(folder, name), 'rb').read()
        runs.update(data[i:i + width] for i in range(len(data) - width + 1))
found = []
for folder, _, names in os.walk(kept):
    for name in sorted(names):
        path = os.path.join(folder, name)
        data = open(path, 'rb').read()
        if any(data[i:i + width] in runs for i in range(len(data) - width + 1)):
            found.append(os.path.relpath(path, kept))
for path in found:
    print("fuzz/corpus/%s shares text with ../shared/corpus" % path)
sys.exit(1 if found else 0)
PY
