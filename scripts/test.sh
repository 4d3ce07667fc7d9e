#!/usr/bin/env bash
# Runs every test: the host build, the same tests under ASan + UBSan, the
# search tests (whose walk runs on two threads) and the upkeep threads' tests
# under TSan, the fuzz targets
# for a bounded time, and the Windows build under Wine.
# Installs whatever Debian package is missing first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

scripts/install-deps.sh

step() { printf '\n=== %s\n' "$*"; }

step "host build and tests"
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build/host -j2
ctest --test-dir build/host -j2 --output-on-failure

step "host tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_BENCH=OFF > /dev/null
cmake --build build/sanitize -j2
ctest --test-dir build/sanitize -j2 --output-on-failure

step "search and upkeep thread tests under ThreadSanitizer"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_TSAN=ON -DZQ_BENCH=OFF > /dev/null
cmake --build build/tsan -j2 --target engine_query_scan_test engine_query_test \
  upkeep_watcher_test upkeep_reindex_test upkeep_catchup_test
ctest --test-dir build/tsan -j2 --output-on-failure \
  -R "^(Query|IndexedDriveTest|ApplyChangeTest|Reindex|CatchUpTest)"

step "fuzz targets"
FUZZ_SECONDS="${FUZZ_SECONDS:-15}" scripts/fuzz.sh

step "Windows build and tests under Wine"
scripts/test-windows.sh
