#!/usr/bin/env bash
# Builds the host benchmarks, runs them and prints a summary against the
# performance targets. Medians over REPS repetitions (default 5).
#
#   bench/run.sh [--items N] [--scan-items N] [--seed S] [--reps R] [--filter REGEX] [--wine]
#
# The summary sets each figure beside the one measured before the lean
# results (the "before" column). --wine also times the results window under
# Wine (build/windows must hold zq_bench_results_window.exe and a running
# scripts/wine-env.sh).
#
# The on-disk tree for the scan is cached under build/host/bench-data; the
# first run with a new seed or size spends a while creating it.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${ZQ_BUILD_DIR:-$root/build/host}
items=1000000
scan_items=1000000
seed=1
reps=5
filter=.
wine=0
while [ $# -gt 0 ]; do
  case "$1" in
    --items) items=$2; shift 2 ;;
    --scan-items) scan_items=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    --wine) wine=1; shift ;;
    *) echo "usage: $0 [--items N] [--scan-items N] [--seed S] [--reps R] [--filter REGEX] [--wine]" >&2; exit 2 ;;
  esac
done

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target zq_bench_engine zq_bench_upkeep zq_bench_treegen zq_bench_query >/dev/null

echo "== synthetic tree (seed $seed)"
"$build/bench/zq_bench_treegen" --seed "$seed" --items "$items"
if [ "$scan_items" != "$items" ]; then
  "$build/bench/zq_bench_treegen" --seed "$seed" --items "$scan_items" --disk | tail -n 1
else
  "$build/bench/zq_bench_treegen" --seed "$seed" --items "$scan_items" --disk >/dev/null
  echo "on-disk copy ready under $build/bench-data/$seed-$scan_items"
fi

out=$build/bench/results.json
echo "== benchmarks ($reps repetitions)"
"$build/bench/zq_bench_engine" --items="$items" --scan-items="$scan_items" --seed="$seed" \
  --benchmark_filter="$filter" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$out" --benchmark_out_format=json

upkeep_out=$build/bench/results-upkeep.json
"$build/bench/zq_bench_upkeep" --items="$items" --seed="$seed" \
  --benchmark_filter="$filter" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$upkeep_out" --benchmark_out_format=json

# The query forms twice: pinned to one core (the search's two threads share
# it; the baseline is memmem on one thread) and on every core (the baseline
# is memmem on two threads), so that neither ratio sets two threads against
# one.
query_out=$build/bench/query_results.json
query_one_core_out=$build/bench/query_results_one_core.json
echo "== query benchmarks, one core ($reps repetitions)"
taskset -c 0 "$build/bench/query/zq_bench_query" --items="$items" --seed="$seed" \
  --benchmark_filter='BM_(Memmem|Search)/(one_word|mask)/' \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$query_one_core_out" --benchmark_out_format=json
echo "== query benchmarks, every core ($reps repetitions)"
"$build/bench/query/zq_bench_query" --items="$items" --seed="$seed" \
  --benchmark_filter='BM_(MemmemTwoThreads|Search)/(one_word|mask)/|BM_SearchAndFill/half' \
  --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
  --benchmark_out="$query_out" --benchmark_out_format=json

wine_out=$build/bench/wine_results.txt
: > "$wine_out"
if [ "$wine" = 1 ]; then
  # The synthetic index, saved where the Wine prefix sees it as drive C:.
  source "$root/build/windows/wine-state/env"
  index_name="zq-bench-$seed-$items.dat"
  if [ ! -f "$WINEPREFIX/drive_c/$index_name" ]; then
    "$build/bench/zq_bench_treegen" --seed "$seed" --items "$items" --db "$WINEPREFIX/drive_c/$index_name" >/dev/null
  fi
  echo "== results window under Wine ($reps runs)"
  for _ in $(seq "$reps"); do
    "$root/scripts/wine-run.sh" "$root/build/windows/bench/windows/zq_bench_results_window.exe" |
      grep -v '^keystroke' | tee -a "$wine_out"
    "$root/scripts/wine-run.sh" "$root/build/windows/bench/windows/zq_bench_results_window.exe" \
      --index "C:\\$index_name" mountain | grep -E "^(keystroke|first key)" | tee -a "$wine_out"
  done
fi

python3 - "$out" "$items" "$scan_items" "$query_out" "$wine_out" "$upkeep_out" "$query_one_core_out" <<'EOF'
import json, re, statistics, sys
path, items, scan_items, query_path, wine_path, upkeep_path, query_one_path = sys.argv[1:8]
items, scan_items = int(items), int(scan_items)

failed = []
def medians(*paths):
    med = {}
    runs = []
    for p in paths:
        try:
            runs += json.load(open(p))["benchmarks"]
        except (OSError, ValueError, KeyError):
            pass  # a filter that matched nothing in that program
    for r in runs:
        if r.get("error_occurred"):
            failed.append(f"{r['run_name']}: {r.get('error_message', 'failed')}")
        elif r.get("aggregate_name") == "median" or (r.get("run_type") == "iteration" and r["run_name"] not in med):
            # Benchmarks that run once (Iterations(1)) have no aggregates.
            med[r["run_name"]] = r
    return med

med = medians(path, upkeep_path)
qmed = medians(query_path)
q1med = medians(query_one_path)
if failed:
    # A failed run has no figure: a summary of the others would read as a pass.
    print("\nbenchmarks that failed (no summary):", file=sys.stderr)
    for f in dict.fromkeys(failed):
        print("  " + f, file=sys.stderr)
    sys.exit(1)

def find(m, prefix):
    for name, r in m.items():
        if name.startswith(prefix):
            return r
    return None

def ms(r):
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
    return r["real_time"] * factor

rows = []
# measure, before (as measured before the lean results), now, unit, target,
# ok: True or False against the target, None for a figure given as
# information or as the reference of another.
def row(measure, before, value, unit, target, ok):
    verdict = "info" if ok is None else ("ok" if ok else "MISSED")
    rows.append((measure, before, f"{value:,.1f} {unit}", target, verdict))

def ratio(label, m, form, baseline, before, limit):
    q, b = find(m, f"BM_Search/{form}"), find(m, f"{baseline}/{form}")
    if q and b:
        value = ms(q) / ms(b)
        row(label, before, value, "x", f"<= {limit}x" if limit else "(info)", value <= limit if limit else None)

ratio("one-word query / memmem pass, both on one core", q1med, "one_word", "BM_Memmem", "1.39x", 1.5)
ratio("one-word query / memmem pass, both on two threads", qmed, "one_word", "BM_MemmemTwoThreads", "", None)
ratio("mask query / memmem pass, both on one core", q1med, "mask", "BM_Memmem", "11.6x", 3)
ratio("mask query / memmem pass, both on two threads", qmed, "mask", "BM_MemmemTwoThreads", "", None)
if (r := find(qmed, "BM_SearchAndFill/half")):
    row(f"half the index ({int(r['results']):,} results), Search + FillList", "994 ms", ms(r), "ms", "<= 60 ms", ms(r) <= 60)
if (r := find(med, "SaveDB/real_time")):
    row(f"SaveDB, {items:,} items, on its own thread", "124 ms", ms(r), "ms", "(info)", None)
if (r := find(med, "SaveDB/main_thread_pause")):
    row("longest main-thread pause during SaveDB", "230 ms", r["longest_pause_ms"], "ms", "<= 16 ms", r["longest_pause_ms"] <= 16)
if (r := find(med, "LoadDB/real_time")):
    row(f"LoadDB, {items:,} items", "287 ms", ms(r), "ms", "<= 150 ms", ms(r) <= 150)
    row("loaded tree, BytesUsed / node", "76.7 B", r["tree_bytes_per_item"], "B", "<= 80 B", r["tree_bytes_per_item"] <= 80)
if (r := find(med, "LoadDB/resident")):
    row("peak RSS growth during LoadDB / item", "129 B", r["peak_rss_bytes_per_item"], "B", "<= 100 B", r["peak_rss_bytes_per_item"] <= 100)
    row("loaded tree, RSS growth / item", "76.3 B", r["rss_bytes_per_item"], "B", "(info)", None)
if (r := find(med, "ScanVsFind")):
    row(f"find -printf, {int(r['items']):,} items", "", r["find_ms"], "ms", "(reference)", None)
    row(f"IndexAllDrives, {int(r['items']):,} items", "", r["zq_ms"], "ms", "(reference)", None)
    row("scan speed relative to find", "1.2x", r["speed_vs_find"], "x", ">= 0.8x", r["speed_vs_find"] >= 0.8)

wine = open(wine_path).read()
def wine_median(label):
    values = [float(v) for v in re.findall(re.escape(label) + r"\s*([0-9.]+) ms", wine)]
    return statistics.median(values) if values else None
if (v := wine_median("search end to screen:")) is not None:
    row("Wine: 500,000 results on screen after Search", "264-287 ms", v, "ms", "<= 100 ms", v <= 100)
if (v := wine_median("Go, painted (run 2):")) is not None:
    row("Wine: Go for 500,000 files, to the painted list", "830-890 ms", v, "ms", "<= 200 ms", v <= 200)
# "mountain" typed into the own search box over the synthetic index, a key
# at a time: from the second key on, each key's median time to the painted list.
steps = {}
for n, typed, v in re.findall(r"keystroke (\d+) \((\S+)\):\s*([0-9.]+) ms", wine):
    steps.setdefault((int(n), typed), []).append(float(v))
if steps:
    first = min(steps)
    v = statistics.median(steps[first])
    # A letter alone is in too many names: its best results show first.
    row(f'Wine: "{first[1]}" typed, keystroke to painted list', "", v, "ms", "<= 100 ms", v <= 100)
    whole = [float(w) for w in re.findall(r"first key's whole list:\s*([0-9.]+) ms", wine)]
    if whole:
        row(f'  "{first[1]}": its whole list once the keys stop', "", statistics.median(whole), "ms", "(info)", None)
    later = {k: statistics.median(vs) for k, vs in steps.items() if k[0] >= 2}
    if later:
        worst = max(later, key=later.get)
        row(f'Wine: "{worst[1]}", the slowest key from the second on', "", later[worst], "ms", "<= 30 ms", later[worst] <= 30)

if (r := find(med, "AddedOneFolder")):
    row("100,000 added notifications, one folder", "", ms(r), "ms", "<= 1000 ms", ms(r) <= 1000)
if (r := find(med, "AddedSpread")):
    row(f"100,000 added notifications over {items:,} items", "", ms(r), "ms", "<= 1000 ms", ms(r) <= 1000)
if (r := find(med, "DriveSwap")):
    row("drive swap: longest main-thread step", "", r["longest_step_ms"], "ms", "<= SaveDB", r["longest_step_ms"] <= r["savedb_ms"])
    row("  all steps of every drive together", "", r["all_steps_ms"], "ms", "(info)", None)
    row("  SaveDB of the same index", "", r["savedb_ms"], "ms", "(reference)", None)
if (r := find(med, "CatchUp")):
    row(f"catch-up, {int(r['changed']):,} items changed in 100 folders / full scan", "", r["catchup_over_scan"], "x", "<= 0.1x", r["catchup_over_scan"] <= 0.1)
    row("  catch-up: longest main-thread step", "", r["longest_step_ms"], "ms", "<= SaveDB", r["longest_step_ms"] <= r["savedb_ms"])
    row("  catch-up, all of it", "", r["catchup_ms"], "ms", "(info)", None)
    row("  full scan of the same tree", "", r["full_scan_ms"], "ms", "(reference)", None)

w = max(len(x[0]) for x in rows) if rows else 10
print()
print(f"{'measure (median)':<{w}}  {'before':>12}  {'now':>14}  {'target':<12} result")
for m, b, v, t, k in rows:
    print(f"{m:<{w}}  {b:>12}  {v:>14}  {t:<12} {k}")
missed = [m for m, b, v, t, k in rows if k == "MISSED"]
if missed:
    print(f"\n{len(missed)} target(s) missed", file=sys.stderr)
    sys.exit(1)
EOF
