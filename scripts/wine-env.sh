#!/usr/bin/env bash
# The Wine environment that the Windows tests run in.
#
#   wine-env.sh start [BUILD_DIR]   fresh prefix, Xvfb display, persistent wineserver, test drives
#   wine-env.sh check [BUILD_DIR]   is it up, and do the drives have their types?
#   wine-env.sh stop  [BUILD_DIR]   stop wineserver (and every Wine process) and Xvfb
#
# BUILD_DIR defaults to build/windows of this repository. Everything lives below
# it: wineprefix/, wine-drives/<letter>/ and wine-state/ (pids, logs, and the env
# file that scripts/wine-run.sh reads, since CTest calls it without our
# environment).
#
# Test drives (see tests/support/test_drive.h):
#   P: T: fixed, R: removable, O: optical - links to wine-drives/<letter>
#   N: removable without a medium - a link to a folder that does not exist
# Z: (Wine's map of the Linux root) is removed and the user folders on C: that
# Wine links to $HOME become plain folders, so that a whole-index build only
# sees the prefix and the test drives.
set -euo pipefail

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)

cmd=${1:-}
build_dir=${2:-$repo_root/build/windows}
mkdir -p "$build_dir"
build_dir=$(cd "$build_dir" && pwd)

prefix=$build_dir/wineprefix
drives_dir=$build_dir/wine-drives
state=$build_dir/wine-state
env_file=$state/env

# letter:type of every test drive; N is the one without media.
drive_types=(p:hd t:hd r:floppy o:cdrom n:floppy)
no_media=n
# What GetDriveType must say for each letter once the drives are up
# (DRIVE_FIXED 3, DRIVE_REMOVABLE 2, DRIVE_CDROM 5, DRIVE_NO_ROOT_DIR 1).
expected_types="P:3 T:3 R:2 O:5 N:2 Z:1"

log() { echo "wine-env: $*" >&2; }
die() { log "$*"; exit 1; }

now_ms() { date +%s%3N; }

pid_alive() { [ -n "${1:-}" ] && kill -0 "$1" 2>/dev/null; }

read_pid() { cat "$state/$1.pid" 2>/dev/null || true; }

wine_vars() {
  export WINEPREFIX=$prefix
  export WINEDEBUG=-all
  export WINEARCH=win64
  # No Mono or Gecko install prompts: nothing here needs .NET or HTML.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # Wine takes its Windows locale, and so its ANSI code page, from the Unix
  # one, and names files on the test drives in the Unix one's character
  # set: C.UTF-8 (there on every Debian machine) gives UTF-8 file names and
  # the Western code page (1252), where a name outside it is lost unless
  # the code keeps it in Unicode.
  export LANG=C.UTF-8 LC_ALL=C.UTF-8
}

start_wineserver() {
  # -f: stay in the foreground so that we own its pid; -p: never exit on its own.
  wineserver -f -p >>"$state/wineserver.log" 2>&1 </dev/null &
  echo $! >"$state/wineserver.pid"
}

stop_wineserver() {
  local pid
  pid=$(read_pid wineserver)
  if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
  fi
  if pid_alive "$pid"; then
    for _ in $(seq 50); do pid_alive "$pid" || break; sleep 0.1; done
    if pid_alive "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$state/wineserver.pid"
}

start_xvfb() {
  local n auth cookie pid
  auth=$state/Xauthority
  for n in $(seq 90 190); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    rm -f "$auth"
    : >"$auth"
    xauth -q -f "$auth" add ":$n" . "$cookie"
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -auth "$auth" \
      >"$state/xvfb.log" 2>&1 </dev/null &
    pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      pid_alive "$pid" || break
      sleep 0.1
    done
    if pid_alive "$pid" && [ -e "/tmp/.X11-unix/X$n" ]; then
      echo "$pid" >"$state/xvfb.pid"
      export DISPLAY=":$n" XAUTHORITY=$auth
      return 0
    fi
    kill "$pid" 2>/dev/null || true  # lost a race for this display: next one
  done
  die "no free X display for Xvfb"
}

# A tiny Windows program that prints what GetDriveType says for each letter.
probe_exe() {
  local exe=$state/drivetypes.exe
  if [ ! -x "$exe" ]; then
    cat >"$state/drivetypes.c" <<'C'
#include <windows.h>
#include <stdio.h>
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        char root[4] = {argv[i][0], ':', '\\', 0};
        printf("%c:%u%s", argv[i][0], GetDriveTypeA(root), i + 1 < argc ? " " : "\n");
    }
    return 0;
}
C
    x86_64-w64-mingw32-gcc-posix -O1 -static -o "$exe" "$state/drivetypes.c"
  fi
  echo "$exe"
}

check_drives() {
  local exe letters got
  exe=$(probe_exe)
  letters=$(for e in $expected_types; do printf '%s ' "${e%%:*}"; done)
  # shellcheck disable=SC2086
  got=$(wine "$exe" $letters </dev/null 2>/dev/null | tr -d '\r')
  if [ "$got" != "$expected_types" ]; then
    log "drive types: got '$got', want '$expected_types'"
    return 1
  fi
}

load_env() {
  [ -f "$env_file" ] || die "not started (no $env_file): run scripts/wine-env.sh start"
  # shellcheck disable=SC1090
  source "$env_file"
}

do_stop() {
  local pid
  # shellcheck disable=SC1090
  if [ -f "$env_file" ]; then source "$env_file"; fi
  stop_wineserver
  pid=$(read_pid xvfb)
  if pid_alive "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do pid_alive "$pid" || break; sleep 0.1; done
    if pid_alive "$pid"; then kill -9 "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$state/xvfb.pid" "$env_file"
}

do_check() {
  load_env
  pid_alive "$(read_pid xvfb)" || die "Xvfb is not running"
  pid_alive "$(read_pid wineserver)" || die "wineserver is not running"
  if [ -e "$prefix/dosdevices/z:" ] || [ -L "$prefix/dosdevices/z:" ]; then die "Z: is still mapped"; fi
  check_drives || die "test drives are not as expected"
  log "up: WINEPREFIX=$WINEPREFIX DISPLAY=$DISPLAY"
}

do_start() {
  local t0 t1 entry letter type reg
  do_stop  # whatever a previous run left behind
  # A start that fails half-way leaves nothing running either.
  trap 'do_stop' EXIT
  rm -rf "$prefix" "$drives_dir" "$state"
  mkdir -p "$prefix" "$drives_dir" "$state"
  wine_vars

  start_xvfb

  t0=$(now_ms)
  start_wineserver
  wine wineboot -i >"$state/wineboot.log" 2>&1 </dev/null || die "wineboot -i failed (see $state/wineboot.log)"
  t1=$(now_ms)
  log "prefix created in $(( t1 - t0 )) ms"

  # Drives: folders and links, types in the registry.
  reg="$prefix/drive_c/zq-drives.reg"
  printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n' >"$reg"
  for entry in "${drive_types[@]}"; do
    letter=${entry%%:*}
    type=${entry#*:}
    rm -f "$prefix/dosdevices/$letter:" "$prefix/dosdevices/$letter::"
    if [ "$letter" = "$no_media" ]; then
      ln -s "$drives_dir/$letter-no-media" "$prefix/dosdevices/$letter:"
    else
      mkdir -p "$drives_dir/$letter"
      ln -s "$drives_dir/$letter" "$prefix/dosdevices/$letter:"
    fi
    printf '"%s:"="%s"\r\n' "$letter" "$type" >>"$reg"
  done
  # Xvfb runs no window manager: Wine then draws the window frames itself
  # (screenshots show real captions) and never waits for a manager to map or
  # withdraw a window (about 2 s for every show and hide otherwise).
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n"Decorated"="N"\r\n' >>"$reg"
  # A crashing test prints its backtrace and ends: Wine's crash dialog would
  # wait on the virtual display until CTest's timeout, with the dead test's
  # files still open on the test drives for the tests after it.
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n' >>"$reg"
  # Smoothed (grey-scale) text, as on a desktop of today.
  printf '\r\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"FontSmoothing"="2"\r\n"FontSmoothingType"=dword:00000001\r\n' >>"$reg"
  wine regedit /S 'C:\zq-drives.reg' </dev/null >>"$state/wineboot.log" 2>&1 || die "could not write drive types and display settings"
  rm -f "$reg" "$prefix/dosdevices/z:"

  # Wine's own fonts (Debian's fonts-wine): Tahoma, the face our windows are
  # designed in, and Marlett, which draws the caption buttons. This Wine
  # does not look in their folder, but it reads the prefix's Fonts folder.
  # Not tahomabd.ttf: its embedded bitmaps draw bold text in the regular
  # face at other widths than it measures; Wine's synthetic bold is right.
  if [ -d /usr/share/wine/fonts ]; then
    for f in /usr/share/wine/fonts/*.ttf; do
      [ "$(basename "$f")" = tahomabd.ttf ] || cp "$f" "$prefix/drive_c/windows/Fonts/"
    done
  fi

  # Wine links the user's shell folders (Desktop, Documents, ...) to $HOME:
  # a walk of C: would wander through the host's home directory. Plain empty
  # folders instead.
  find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
    rm -f "$link" && mkdir -p "$link"
  done

  # The mount manager reads the drive types when it starts: restart the server
  # (which saves the registry) and let one program bring the services up again,
  # so that they never inherit a test's output pipes.
  stop_wineserver
  start_wineserver

  cat >"$env_file" <<ENV
export WINEPREFIX='$WINEPREFIX'
export WINEDEBUG='$WINEDEBUG'
export WINEARCH='$WINEARCH'
export WINEDLLOVERRIDES='$WINEDLLOVERRIDES'
export DISPLAY='$DISPLAY'
export LANG='$LANG' LC_ALL='$LC_ALL'
export XAUTHORITY='$XAUTHORITY'
export ZQ_WINE_DRIVES='$drives_dir'
ENV

  t0=$(now_ms)
  check_drives || die "test drives are not as expected"
  t1=$(now_ms)
  log "drives checked in $(( t1 - t0 )) ms (first program after the restart)"
  t0=$(now_ms)
  check_drives || die "test drives are not as expected"
  t1=$(now_ms)
  log "a program starts in $(( t1 - t0 )) ms with wineserver alive"
  log "up: WINEPREFIX=$WINEPREFIX DISPLAY=$DISPLAY"
  trap - EXIT
}

case "$cmd" in
  start) do_start ;;
  check) do_check ;;
  stop) do_stop ;;
  *) echo "usage: $0 start|check|stop [BUILD_DIR]" >&2; exit 2 ;;
esac
