#!/usr/bin/env bash
# Builds the fuzz targets with clang (ASan + UBSan + libFuzzer) and runs each
# for a bounded time: FUZZ_SECONDS (default 20) per target.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-20}"
build=build/fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZQ_FUZZ=ON -DZQ_SANITIZE=ON -DZQ_BENCH=OFF -DZQ_TESTS=OFF > "$build.log" 2>&1 || { cat "$build.log"; exit 1; }
cmake --build "$build" -j2 --target fuzz_db_dat fuzz_attributes_dat fuzz_histories fuzz_protocol fuzz_query fuzz_change_records > "$build.log" 2>&1 || { tail -50 "$build.log"; exit 1; }
for target in fuzz_db_dat fuzz_attributes_dat fuzz_histories fuzz_protocol fuzz_query fuzz_change_records; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzzing $target for ${seconds}s"
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=1024 "$corpus" \
    > "$build/$target.log" 2>&1 || { tail -40 "$build/$target.log"; exit 1; }
  tail -1 "$build/$target.log"
done
echo "fuzz: all targets ran clean"
