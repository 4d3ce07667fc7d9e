#!/usr/bin/env bash
# Creates a small sample drive for the demo: documents, pictures, music,
# programs and a few hidden items, in the folder given as the argument.
set -euo pipefail
root="$1"
rm -rf "$root"
mkdir -p "$root"
cd "$root"
mk() { mkdir -p "$(dirname "$1")"; head -c "${2:-0}" /dev/zero > "$1"; }
mk "Documents/Annual Report 2006.doc" 48128
mk "Documents/Annual Report 2007.doc" 51200
mk "Documents/Report draft.txt" 2100
mk "Documents/Reports/Q1 Sales Report.xls" 30720
mk "Documents/Reports/Q2 Sales Report.xls" 31744
mk "Documents/Taxes/2006/receipts.pdf" 204800
mk "Documents/Letters/letter to bank.doc" 19456
mk "Documents/Project Plan.mpp" 90112
mk "Pictures/Holiday 2006/IMG_0001.jpg" 1843200
mk "Pictures/Holiday 2006/IMG_0002.jpg" 1712128
mk "Pictures/Holiday 2006/IMG_0003.jpg" 1790976
mk "Pictures/Family/birthday party.jpg" 954368
mk "Pictures/Wallpapers/mountains.png" 2457600
mk "Music/Jazz/Take Five.mp3" 5443584
mk "Music/Jazz/So What.mp3" 8912896
mk "Music/Classical/Moonlight Sonata.mp3" 7340032
mk "Program Files/Notepad Plus/notepad.exe" 1204224
mk "Program Files/Notepad Plus/readme.txt" 4096
mk "Program Files/Port Scanner/Port Scanner.exe" 352256
mk "Windows/notepad.exe" 69120
mk "Windows/win.ini" 92
mk "Windows/System32/drivers/etc/hosts" 824
mk "Windows/Prefetch/NOTEPAD.EXE-D8414F97.pf" 12288
mk "Desktop/Notepad.lnk" 1024
mk "Desktop/todo.txt" 310
mk ".cache/thumbs.db" 65536
mk "Backup/Annual Report 2006.doc" 48128
