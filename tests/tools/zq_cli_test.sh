#!/usr/bin/env bash
# Black-box test of the zq command line: index a small tree mapped as C:,
# dump it, and check errors and exit codes.
set -euo pipefail
zq="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/c/Docs/Inner" "$work/c/Music" "$work/stick"
echo hello > "$work/c/Docs/Annual Report.doc"
: > "$work/c/Docs/Inner/notes.txt"
: > "$work/c/.hidden"
: > "$work/stick/on-stick.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$("$zq" index --db "$work/db.dat" --drive "C=$work/c" --drive "R=$work/stick:removable")
[ "$out" = "7 files are in the index now." ] || fail "index said: $out"
[ -f "$work/db.debug" ] || fail "no db.debug"
cmp -s "$work/db.dat" "$work/db.debug" || fail "db.debug differs from db.dat"

dump=$("$zq" dump --db "$work/db.dat" | sort)
expected=$(printf '%s\n' \
  'C:	drive	-1	0' \
  '  .hidden	file	0	-8' \
  '  Docs	folder	0	0' \
  '  Music	folder	0	0' \
  '    Annual Report.doc	file	6	0' \
  '    Inner	folder	0	0' \
  '      notes.txt	file	0	0' | sort)
[ "$dump" = "$expected" ] || fail "dump was:
$dump"

# A rebuild over an index keeps its keywords, and keywords deleted before it
# stay deleted; over an index that cannot be read, the keywords the last
# rebuild exported come back.
report='C:\Docs\Annual Report.doc'
keywords_of() { "$zq" keywords --db "$work/db.dat" list "$1" | tr '\n' ' '; }
"$zq" keywords --db "$work/db.dat" add "$report" Work
"$zq" keywords --db "$work/db.dat" add 'C:\Music' Loud
"$zq" index --db "$work/db.dat" --drive "C=$work/c" > /dev/null
[ "$(keywords_of "$report")" = "Work " ] || fail "rebuild lost the keyword: $(keywords_of "$report")"
"$zq" keywords --db "$work/db.dat" delete 'C:\Music' Loud
"$zq" index --db "$work/db.dat" --drive "C=$work/c" > /dev/null
[ "$(keywords_of 'C:\Music')" = "" ] || fail "a deleted keyword came back"
printf garbage > "$work/db.dat"; printf garbage > "$work/db.debug"
"$zq" index --db "$work/db.dat" --drive "C=$work/c" > /dev/null 2> "$work/err" || fail "rebuild over garbage failed"
[ "$(keywords_of "$report")" = "Work " ] || fail "keyword not restored after a lost index"

# Only the area below C:\Docs\Inner\ is indexed.
"$zq" index --db "$work/db2.dat" --drive "C=$work/c" --area 'C:\Docs\Inner' > /dev/null
[ "$("$zq" dump --db "$work/db2.dat" | wc -l)" = 4 ] || fail "area not applied"

# Without --db: the index of the user's program, in the user's data folder
# (moved for this check).
ZEPHYRQUILL_DATA="$work/user" "$zq" index --drive "C=$work/c" > /dev/null || fail "index without --db failed"
[ -f "$work/user/db.dat" ] || fail "no db.dat in the user's data folder"
[ "$(ZEPHYRQUILL_DATA="$work/user" "$zq" dump | wc -l)" = "$("$zq" dump --db "$work/db.dat" | wc -l)" ] ||
  fail "dump without --db differs"

# Names in any script are kept as UTF-8: in the dump, as a path argument
# and as a keyword.
mkdir -p "$work/u/Отчёты"
: > "$work/u/Отчёты/Отчёт за год.txt"
: > "$work/u/Отчёты/报告 🎉.txt"
"$zq" index --db "$work/db3.dat" --drive "C=$work/u" > /dev/null
dump=$("$zq" dump --db "$work/db3.dat" | sort)
expected=$(printf '%s\n' \
  'C:	drive	-1	0' \
  '  Отчёты	folder	0	0' \
  '    Отчёт за год.txt	file	0	0' \
  '    报告 🎉.txt	file	0	0' | sort)
[ "$dump" = "$expected" ] || fail "non-ASCII dump was:
$dump"
"$zq" keywords --db "$work/db3.dat" add 'C:\Отчёты\Отчёт за год.txt' 'Отпуск'
[ "$("$zq" keywords --db "$work/db3.dat" list 'C:\Отчёты\Отчёт за год.txt')" = "Отпуск" ] ||
  fail "non-ASCII keyword not kept"

# Errors: exit code 2 and a message on standard error.
set +e
"$zq" bogus --db x 2> "$work/err"; rc=$?
set -e
[ $rc = 2 ] && grep -q "unknown command" "$work/err" || fail "bad command: rc=$rc"
set +e
mkdir -p "$work/empty"; "$zq" dump --db "$work/empty/none.dat" 2> "$work/err"; rc=$?
set -e
[ $rc = 2 ] || fail "missing db: rc=$rc"
mkdir -p "$work/bad"; printf garbage > "$work/bad/db.dat"
set +e
"$zq" dump --db "$work/bad/db.dat" 2> "$work/err"; rc=$?
set -e
[ $rc = 2 ] && grep -q "Critical error" "$work/err" || fail "corrupt db: rc=$rc"
echo "zq cli: all checks passed"
