#!/usr/bin/env bash
# Configures and builds the Windows (mingw-w64) tree in build/windows.
# Extra arguments go to the configure step, e.g. -DCMAKE_BUILD_TYPE=Debug.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/install-deps.sh

build_dir=build/windows
generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  # The generator is fixed at the first configure; later runs keep it.
  if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
fi

cmake -S . -B "$build_dir" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" "$@"
cmake --build "$build_dir" -j2
