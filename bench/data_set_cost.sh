#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the decode check and the perceptual hash cost a whole run: quillmoth-cli with
# `--manifest --verify --near-dedup` against the same run with `--manifest` alone, on loopback,
# every picture a real 200 KB JPEG (900x700, made by ImageMagick), in alternating rounds (the
# order of the two swapped every round). Prints pictures per second of both and their ratio
# (with the checks over without; goal at least 0.8), min / median / max over the rounds, for
# 1 and 4 engines, on all cores, on 4 and on 2 (taskset).
#
#   bash bench/data_set_cost.sh [path/to/quillmoth-cli]
#
# Settings: ROUNDS (default 5), PAGES (result pages per engine, default 10, of 60 pictures).
# The engine simulator serves the pages and the pictures (--picture-file); it costs the same
# in both runs.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cli="$(realpath "${1:-$here/build/release/bin/quillmoth-cli}")"
rounds="${ROUNDS:-5}"
pages="${PAGES:-10}"
work="$(mktemp -d)"
simulator=""
cleanup() {
    [ -n "$simulator" ] && kill "$simulator" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

convert -size 900x700 -seed 11 plasma:fractal -quality 92 "$work/picture.jpg"
python3 "$here/tools/engine_simulator/engine_simulator.py" --max-seconds 0 \
    --pages "$pages" --pictures-per-page 60 --picture-folder "$work" \
    --picture-file picture.jpg >"$work/ready" 2>/dev/null &
simulator=$!
for _ in $(seq 100); do grep -q READY "$work/ready" 2>/dev/null && break; sleep 0.1; done
base="$(sed -n 's/^READY //p' "$work/ready")"
export QUILLMOTH_BAIDU_HOST="$base" QUILLMOTH_BING_HOST="$base" QUILLMOTH_SOGOU_HOST="$base"
export QUILLMOTH_360_HOST="$base"

# Pictures per second of one run: `prefix` (taskset or nothing), the engines, then options.
run_once() {
    local prefix="$1" engines="$2"
    shift 2
    rm -rf "$work/pics" && mkdir "$work/pics"
    local start end count
    start=$(date +%s.%N)
    $prefix "$cli" --dir "$work/pics" --engines "$engines" --quiet "$@" >/dev/null
    end=$(date +%s.%N)
    count=$(cat "$work"/pics/*/manifest.jsonl | wc -l)
    python3 -c "print($count / ($end - $start))"
}

measure() {
    local label="$1" prefix="$2" engines="$3"
    local plain=() checked=() ratios=()
    run_once "$prefix" "$engines" --manifest >/dev/null  # warm-up
    for round in $(seq "$rounds"); do
        if [ $((round % 2)) -eq 0 ]; then
            p=$(run_once "$prefix" "$engines" --manifest)
            c=$(run_once "$prefix" "$engines" --manifest --verify --near-dedup)
        else
            c=$(run_once "$prefix" "$engines" --manifest --verify --near-dedup)
            p=$(run_once "$prefix" "$engines" --manifest)
        fi
        plain+=("$p") checked+=("$c")
        ratios+=("$(python3 -c "print($c / $p)")")
    done
    python3 - "$label" "${plain[*]}" "${checked[*]}" "${ratios[*]}" <<'EOF'
import statistics, sys
label, plain, checked, ratios = sys.argv[1], *[list(map(float, a.split())) for a in sys.argv[2:]]
print("%-22s ratio %.2f / %.2f / %.2f   pictures/s %.0f without, %.0f with the checks" % (
    label, min(ratios), statistics.median(ratios), max(ratios),
    statistics.median(plain), statistics.median(checked)))
EOF
}

echo "cores: $(nproc), rounds: $rounds, pictures per engine: $((pages * 60))"
measure "1 engine, all cores" "" bing
measure "4 engines, all cores" "" baidu,bing,sogou,360
measure "1 engine, 4 cores" "taskset -c 0-3" bing
measure "4 engines, 4 cores" "taskset -c 0-3" baidu,bing,sogou,360
measure "1 engine, 2 cores" "taskset -c 0,1" bing
measure "4 engines, 2 cores" "taskset -c 0,1" baidu,bing,sogou,360
