#!/usr/bin/env bash
# Runs a Windows program under the Wine environment of scripts/wine-env.sh;
# CTest's emulator for the Windows build (cmake/mingw-w64.cmake).
#
#   wine-run.sh PROGRAM.exe [ARG]...
#
# Arguments, standard streams and the exit code pass through. The environment
# comes from wine-state/env in the build folder, found by walking up from the
# program (ZQ_WINE_ENV=path/to/env overrides), because CTest calls us without
# the environment of the script that started it.
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 PROGRAM.exe [ARG]..." >&2
  exit 2
fi

env_file=${ZQ_WINE_ENV:-}
if [ -z "$env_file" ]; then
  dir=$(cd "$(dirname "$1")" 2>/dev/null && pwd) || dir=$PWD
  while :; do
    if [ -f "$dir/wine-state/env" ]; then env_file=$dir/wine-state/env; break; fi
    [ "$dir" = / ] && break
    dir=$(dirname "$dir")
  done
fi
if [ -z "$env_file" ] || [ ! -f "$env_file" ]; then
  echo "wine-run: no Wine environment for $1; start one with scripts/wine-env.sh start" >&2
  exit 125
fi
# shellcheck disable=SC1090
source "$env_file"

# A working directory outside every Wine drive makes Wine complain on stderr
# and start in C:\windows anyway; start there quietly instead.
case "$PWD/" in
  "$WINEPREFIX"/* | "${ZQ_WINE_DRIVES:-$WINEPREFIX}"/*) ;;
  *)
    program=$1
    shift
    case "$program" in
      */*) program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program") ;;
    esac
    cd "$WINEPREFIX/drive_c/windows"
    set -- "$program" "$@"
    ;;
esac

exec wine "$@"
