#!/usr/bin/env bash
# Builds the host benchmarks, runs them and prints a summary against the
# performance targets. Medians over REPS repetitions (default 5).
#
#   bench/run.sh [--items N] [--scan-items N] [--seed S] [--reps R] [--filter REGEX]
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
while [ $# -gt 0 ]; do
  case "$1" in
    --items) items=$2; shift 2 ;;
    --scan-items) scan_items=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --filter) filter=$2; shift 2 ;;
    *) echo "usage: $0 [--items N] [--scan-items N] [--seed S] [--reps R] [--filter REGEX]" >&2; exit 2 ;;
  esac
done

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target zq_bench_engine zq_bench_upkeep zq_bench_treegen >/dev/null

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

python3 - "$out" "$items" "$scan_items" "$upkeep_out" <<'EOF'
import json, sys
path, items, scan_items, upkeep_path = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
def load(p):
    try:
        return json.load(open(p))["benchmarks"]
    except (OSError, ValueError, KeyError):
        return []  # a filter that matched nothing in that program
runs = load(path) + load(upkeep_path)
med = {}
for r in runs:
    if r.get("aggregate_name") == "median" or (r.get("run_type") == "iteration" and r["run_name"] not in med):
        med[r["run_name"]] = r

def find(prefix):
    for name, r in med.items():
        if name.startswith(prefix):
            return r
    return None

rows = []
def row(measure, value, unit, target, ok):
    rows.append((measure, f"{value:,.1f} {unit}", target, "ok" if ok else "MISSED"))

def ms(r):
    factor = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[r["time_unit"]]
    return r["real_time"] * factor

if (r := find("SaveDB")):
    row(f"SaveDB, {items:,} items", ms(r), "ms", "<= 250 ms", ms(r) <= 250)
if (r := find("LoadDB/real_time")):
    row(f"LoadDB, {items:,} items", ms(r), "ms", "<= 250 ms", ms(r) <= 250)
    row("loaded tree, BytesUsed / node", r["tree_bytes_per_item"], "B", "<= 80 B", r["tree_bytes_per_item"] <= 80)
if (r := find("LoadDB/resident")):
    row("loaded tree, RSS growth / item", r["rss_bytes_per_item"], "B", "<= 80 B", r["rss_bytes_per_item"] <= 80)
    row("  peak RSS growth during LoadDB / item", r["peak_rss_bytes_per_item"], "B", "(info)", True)
if (r := find("ScanVsFind")):
    row(f"find -printf, {int(r['items']):,} items", r["find_ms"], "ms", "(reference)", True)
    row(f"IndexAllDrives, {int(r['items']):,} items", r["zq_ms"], "ms", "(reference)", True)
    row("scan speed relative to find", r["speed_vs_find"], "x", ">= 0.8x", r["speed_vs_find"] >= 0.8)

if (r := find("AddedOneFolder")):
    row("100,000 added notifications, one folder", ms(r), "ms", "<= 1000 ms", ms(r) <= 1000)
if (r := find("AddedSpread")):
    row(f"100,000 added notifications over {items:,} items", ms(r), "ms", "<= 1000 ms", ms(r) <= 1000)
if (r := find("DriveSwap")):
    row("drive swap: longest main-thread step", r["longest_step_ms"], "ms", "<= SaveDB", r["longest_step_ms"] <= r["savedb_ms"])
    row("  all steps of every drive together", r["all_steps_ms"], "ms", "(info)", True)
    row("  SaveDB of the same index", r["savedb_ms"], "ms", "(reference)", True)

w = max(len(x[0]) for x in rows) if rows else 10
print()
print(f"{'measure (median)':<{w}}  {'value':>14}  {'target':<12} result")
for m, v, t, k in rows:
    print(f"{m:<{w}}  {v:>14}  {t:<12} {k}")
EOF
