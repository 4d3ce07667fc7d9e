#!/usr/bin/env bash
# Builds the Windows tree and runs its tests under Wine:
# build, bring the Wine environment up, ctest, take it down again.
# Extra arguments go to ctest, e.g. -R Platform. Exits with ctest's code.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build_dir=$PWD/build/windows

scripts/build-windows.sh

# Whatever happens from here on, no Xvfb or wineserver outlives this script.
trap 'scripts/wine-env.sh stop "$build_dir"' EXIT
scripts/wine-env.sh start "$build_dir"

rc=0
ctest --test-dir "$build_dir" --output-on-failure -j1 "$@" || rc=$?
exit "$rc"
