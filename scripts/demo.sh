#!/usr/bin/env bash
# The main job, end to end on this machine:
#   1. build the engine's command line, index a sample drive and answer a
#      query over it (plain text);
#   2. build the Windows program and its setup program, install it under Wine
#      with the setup program, with the same sample folder mapped as fixed
#      drive D: and Wine's Z: (the Linux root) removed; its index is built
#      beforehand with zq.exe in the same prefix, so the program starts
#      indexed, in the tray;
#   3. wait until it answers on the file channel, send it the query with
#      zqsend.exe the way the taskbar's search box does, and save a picture
#      of the screen with the results window: build/demo/results.png.
#
#   scripts/demo.sh [QUERY]        (default query: report)
#
# Zephyrquill appears on $DISPLAY when there is one, and runs until you choose
# Exit in its tray menu or press Ctrl-C here. Without a display it runs on a
# private Xvfb screen for ZQ_DEMO_SECONDS (default 20) after the query and
# stops. ZQ_DEMO_SECONDS also limits a run on a real display. Everything lives
# in build/demo (its own Wine prefix, separate from the test prefix) and is
# made fresh at every run. ZQ_DEMO_WINDOWS_BUILD names an already built
# Windows tree to use instead of building build/windows.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$PWD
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

# --- Zephyrquill.exe under Wine -------------------------------------------------
echo
windows_build=${ZQ_DEMO_WINDOWS_BUILD:-}
if [ -z "$windows_build" ]; then
  echo "Building the Windows program..."
  scripts/build-windows.sh > build/demo-build.log 2>&1 || { tail -n 30 build/demo-build.log; exit 1; }
  windows_build=build/windows
fi
windows_build=$(cd "$windows_build" && pwd)

demo=$repo/build/demo
prefix=$demo/wineprefix
rm -rf "$demo"
mkdir -p "$demo"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
server_pid=""
cleanup() {
  if [ -d "$prefix" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [ -n "$server_pid" ]; then wait "$server_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'echo; echo "Stopping Zephyrquill."; exit 0' INT TERM

seconds=${ZQ_DEMO_SECONDS:-}
if [ -n "${DISPLAY:-}" ]; then
  echo "Zephyrquill will appear on display $DISPLAY."
else
  for n in $(seq 200 260); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$demo/xvfb.log" 2>&1 </dev/null &
    xvfb_pid=$!
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
    if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
    kill "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  done
  [ -n "$xvfb_pid" ] || { echo "demo: no free display for Xvfb" >&2; exit 1; }
  seconds=${seconds:-20}
  echo "No display: Zephyrquill runs on a private Xvfb screen ($DISPLAY) for $seconds s."
fi

echo "Preparing a Wine prefix in $prefix..."
wineserver -f -p >"$demo/wineserver.log" 2>&1 </dev/null &
server_pid=$!
wine wineboot -i >"$demo/wineboot.log" 2>&1 </dev/null

# The sample folder is fixed drive D:; Z: goes, and the user folders that
# Wine links to $HOME become plain folders, so a whole-index build sees only
# the prefix and the sample.
ln -sfn "$repo/$sample/c" "$prefix/dosdevices/d:"
rm -f "$prefix/dosdevices/z:"
find "$prefix/drive_c/users" -type l -print0 | while IFS= read -r -d '' link; do
  rm -f "$link" && mkdir -p "$link"
done
# The drive type of D:, and the registry value "Path" through which zqsend
# (like the shell extensions) finds the program folder.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Drives]\r\n"d:"="hd"\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Zephyrquill]\r\n"Path"="C:\\\\Program Files\\\\Zephyrquill"\r\n' \
  >"$prefix/drive_c/zq-demo.reg"
wine regedit /S 'C:\zq-demo.reg' </dev/null >>"$demo/wineboot.log" 2>&1
rm -f "$prefix/drive_c/zq-demo.reg"
# The mount manager reads drive types when it starts.
wineserver -k >/dev/null 2>&1 || true
wait "$server_pid" 2>/dev/null || true
wineserver -f -p >>"$demo/wineserver.log" 2>&1 </dev/null &
server_pid=$!

program_dir="$prefix/drive_c/Program Files/Zephyrquill"
mkdir -p "$prefix/drive_c/zq-tools"
setup="$windows_build/installer/ZephyrquillSetup.exe"
if [ -f "$setup" ]; then
  # As a user installs it: the setup program, silently (it registers the
  # shell extensions and writes "Path" too). Started from a path of the
  # prefix: Wine cannot reopen a program started from a host path.
  echo "Installing with the setup program..."
  cp "$setup" "$prefix/drive_c/ZephyrquillSetup.exe"
  wine 'C:\ZephyrquillSetup.exe' /S </dev/null >"$demo/install.log" 2>&1 \
    || { tail -n 20 "$demo/install.log"; exit 1; }
  rm -f "$prefix/drive_c/ZephyrquillSetup.exe"
else
  mkdir -p "$program_dir"
  cp -r "$windows_build/program/." "$program_dir/"
fi
cp "$windows_build/tools/zq/zq.exe" "$windows_build/tools/zqsend/zqsend.exe" "$prefix/drive_c/zq-tools/"

# The index, built in the same prefix the program sees (C: and the sample
# D:), and options that say it exists: the program starts in the tray with
# it loaded, without the first-run wizard.
# Both go to the user's data folder, where the program looks for them (zq.exe
# uses it when no --db is given).
echo "Indexing C: and the sample drive D: with zq.exe..."
wine 'C:\zq-tools\zq.exe' index </dev/null >"$demo/index.log" 2>&1 \
  || { tail -n 20 "$demo/index.log"; exit 1; }
local_appdata=$(wine cmd /c 'echo %LOCALAPPDATA%' </dev/null 2>/dev/null | tr -d '\r')
data_dir=$(winepath -u "$local_appdata\\Zephyrquill" 2>/dev/null)
[ -f "$data_dir/db.dat" ] || { echo "demo: no index in the user's data folder ($data_dir)" >&2; exit 1; }
printf '[Common]\r\nIndexed=1\r\nStartup=0\r\n' >"$data_dir/options.ini"

echo "Starting Zephyrquill.exe (it starts in the tray)..."
wine 'C:\Program Files\Zephyrquill\Zephyrquill.exe' </dev/null >"$demo/zephyrquill.log" 2>&1 &
program_pid=$!

# Ready once it answers a keyword request: its window and request timer run,
# and the index was loaded before either existed.
ready=""
for _ in $(seq 30); do
  if wine 'C:\zq-tools\zqsend.exe' keywords list 'D:\' </dev/null >>"$demo/zqsend.log" 2>&1; then ready=1; break; fi
  kill -0 "$program_pid" 2>/dev/null || break
  sleep 1
done
[ -n "$ready" ] || { echo "demo: Zephyrquill did not answer; see $demo" >&2; exit 1; }

echo "Sending the query \"$query\" with zqsend, as the taskbar's search box would..."
wine 'C:\zq-tools\zqsend.exe' query "$query" </dev/null >>"$demo/zqsend.log" 2>&1 \
  || { echo "demo: zqsend could not send the query; see $demo/zqsend.log" >&2; exit 1; }
sleep 3  # let the results window paint
if import -window root "$demo/results.png" 2>>"$demo/import.log"; then
  echo "The results window: build/demo/results.png"
else
  echo "demo: no screenshot (see $demo/import.log)" >&2
fi

if [ -z "$seconds" ]; then
  echo "Zephyrquill keeps running. Press Ctrl-C here to stop it (or choose Exit in its tray menu)."
fi
if [ -n "$seconds" ]; then
  for _ in $(seq "$seconds"); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$program_pid" 2>/dev/null; then
    echo "Time is up: stopping Zephyrquill."
  fi
else
  wait "$program_pid" || true
fi
