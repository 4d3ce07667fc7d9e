#!/usr/bin/env bash
# Black-box test of zq search and zq keywords: index a small tree mapped as
# C:, query it in the ways the command offers, edit keywords, check errors.
set -euo pipefail
zq="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C  # the name and type sorts follow the locale

mkdir -p "$work/c/Docs/Backup" "$work/c/Reports" "$work/c/Old"
printf 'twelve bytes' > "$work/c/Docs/Annual Report.doc"
printf 'abc' > "$work/c/Docs/Report.txt"
printf 'abcdefgh' > "$work/c/Docs/Backup/setup.exe"
printf 'abcdefgh' > "$work/c/Old/setup.exe"
printf 'x' > "$work/c/Old/reports"
: > "$work/c/Notepad.lnk"
# Fixed times, so that recency and the time sort are known.
touch -d '2024-05-01 12:00:00' "$work/c/Docs/Annual Report.doc" "$work/c/Docs/Report.txt" "$work/c/Old/reports"
touch -d '2024-05-01 12:00:00' "$work/c/Docs/Backup/setup.exe" "$work/c/Notepad.lnk"
touch -d '2024-04-01 12:00:00' "$work/c/Old/setup.exe"
db="$work/db.dat"
"$zq" index --db "$db" --drive "C=$work/c" > /dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
# check "what" "expected lines" zq-arguments...
check() {
  local what=$1 want=$2; shift 2
  local got rc=0
  got=$("$zq" "$@") || rc=$?
  [ $rc = 0 ] || fail "$what: exit code $rc"
  [ "$got" = "$want" ] || fail "$what: got
$got
wanted
$want"
}
s=(search --db "$db" --now 2024-05-02T12:00:00)

# Heuristic order: 3 for the name, 1 for a day-old use, 1 for a folder, 2 for
# a match after a space. Equal scores keep one stable order.
check "scores" "$(printf '4\tC:\\Docs\\Report.txt\t\n4\tC:\\Old\\reports\t\n4\tC:\\Reports\\\t\n3\tC:\\Docs\\Annual Report.doc\t')" \
  "${s[@]}" --long report
check "heuristic" 'C:\Docs\Report.txt
C:\Old\reports
C:\Reports\
C:\Docs\Annual Report.doc' "${s[@]}" report
check "size, largest first" 'C:\Docs\Annual Report.doc
C:\Docs\Report.txt
C:\Old\reports
C:\Reports\' "${s[@]}" --sort size report
check "size descending" 'C:\Reports\
C:\Old\reports
C:\Docs\Report.txt
C:\Docs\Annual Report.doc' "${s[@]}" --sort size --desc report
check "name" 'C:\Docs\Annual Report.doc
C:\Docs\Report.txt
C:\Old\reports
C:\Reports\' "${s[@]}" --sort name report
check "type, folders under 000folder" 'C:\Old\reports
C:\Docs\Annual Report.doc
C:\Docs\Report.txt
C:\Reports\' "${s[@]}" --sort type report
# By time: the folder was made today, the files a year or more before.
[ "$("$zq" "${s[@]}" --sort time report | head -n 1)" = 'C:\Reports\' ] || fail "time sort"

# Duplicates: merge keeps the later-used copy, group pulls the later copy up,
# none and the tree view keep both in walk order.
check "merge" 'C:\Docs\Backup\setup.exe' "${s[@]}" setup.exe
check "group" 'C:\Old\setup.exe
C:\Docs\Backup\setup.exe' "${s[@]}" --dups group setup.exe
check "none" 'C:\Docs\Backup\setup.exe
C:\Old\setup.exe' "${s[@]}" --dups none setup.exe
check "tree" 'C:\Docs\Backup\setup.exe
C:\Old\setup.exe' "${s[@]}" --tree setup.exe

check "filter keeps folders" 'C:\Docs\Report.txt
C:\Reports\
C:\Docs\Annual Report.doc' "${s[@]}" --filter '*.doc|*.txt' report
check "folder root" 'C:\Docs\Report.txt
C:\Docs\Annual Report.doc' "${s[@]}" --folder 'C:\Docs' report
check "folder only" 'C:\Reports\' "${s[@]}" 'reports\'
check "shortcut mask" "$(printf '1\tC:\\Notepad.lnk\t')" "${s[@]}" --long '*.lnk'
check "empty exact query" '' "${s[@]}" '""'
check "unclosed bracket" '' "${s[@]}" '*['

# Keywords: add (twice), list, modify, delete; saved in db.dat, found by search.
k=(keywords --db "$db")
"$zq" "${k[@]}" add 'c:\docs\report.txt' 'My Photos'
"$zq" "${k[@]}" add 'C:\Docs\Report.txt' Work
"$zq" "${k[@]}" add 'C:\Docs\Report.txt' Work
check "list" 'My Photos
Work
Work' "${k[@]}" list 'C:\DOCS\REPORT.TXT'
check "keyword with a space" "$(printf '6\tC:\\Docs\\Report.txt\tmy photos')" "${s[@]}" --long 'my photos'
"$zq" "${k[@]}" modify 'C:\Docs\Report.txt' 'My Photos' Holiday
"$zq" "${k[@]}" delete 'C:\Docs\Report.txt' Work
"$zq" "${k[@]}" delete 'C:\Docs\Report.txt' work  # case matters: nothing
check "after edits" 'Holiday
Work' "${k[@]}" list 'C:\Docs\Report.txt'
check "keyword hit" 'C:\Docs\Report.txt' "${s[@]}" holiday

# Errors: exit code 2 and a message on standard error.
expect_error() {  # expect_error "what" "message part" zq-arguments...
  local what=$1 text=$2 rc=0; shift 2
  "$zq" "$@" > /dev/null 2> "$work/err" || rc=$?
  [ $rc = 2 ] || fail "$what: exit code $rc"
  grep -q -- "$text" "$work/err" || fail "$what: stderr was $(cat "$work/err")"
}
expect_error "bad sort" "bad --sort" "${s[@]}" --sort random report
expect_error "bad dups" "bad --dups" "${s[@]}" --dups some report
expect_error "bad now" "bad --now" search --db "$db" --now yesterday report
expect_error "no query" "one QUERY" search --db "$db"
expect_error "two queries" "one QUERY" search --db "$db" a b
expect_error "no index" "no index" search --db "$work/none/db.dat" report
expect_error "unknown item" "no item" "${k[@]}" list 'C:\Nope.txt'
expect_error "bad action" "unknown keywords action" "${k[@]}" rename 'C:\Docs\Report.txt' a
expect_error "missing keyword" "takes 2 arguments" "${k[@]}" add 'C:\Docs\Report.txt'
echo "zq search and keywords: all checks passed"
