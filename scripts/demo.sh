#!/usr/bin/env bash
# The main job, end to end on this machine: build the engine's command line,
# index a sample drive and answer a query over it.
#   scripts/demo.sh [QUERY]        (default query: report)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
query="${1:-report}"

scripts/install-deps.sh
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/host -j2 --target zq > /dev/null

sample=build/sample
scripts/make-sample-tree.sh "$sample/c"
mkdir -p "$sample/index"
zq=build/host/tools/zq/zq
"$zq" index --db "$sample/index/db.dat" --drive "C=$sample/c:fixed"
if "$zq" search --db "$sample/index/db.dat" "$query" > "$sample/results.txt" 2> "$sample/search.err"; then
  echo "Results for \"$query\":"
  cat "$sample/results.txt"
else
  # Before queries existed the demo showed the index itself.
  echo "The index:"
  "$zq" dump --db "$sample/index/db.dat"
fi
