#!/usr/bin/env bash
# Takes the README's screenshot: starts the dialog under Xvfb, runs a short harvest against the
# local engine simulator (no internet), stops it, and saves the window with its log as a PNG.
#
#     bash scripts/screenshot.sh [OUTPUT.png]        (default: docs/screenshot.png)
#
# Uses an existing build in $QUILLMOTH_BUILD (default build/release), building it if needed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
output="$(realpath -m "${1:-$here/docs/screenshot.png}")"
build="${QUILLMOTH_BUILD:-$here/build/release}"

if [ ! -x "$build/bin/quillmoth-screenshot" ]; then
    bash "$here/scripts/install_deps.sh"
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQUILLMOTH_BUILD_TESTS=OFF >/dev/null
    cmake --build "$build" -j "$(nproc)" --target quillmoth-screenshot
fi

work="$(mktemp -d /tmp/quillmoth.XXXXXX)"
simulator_pid=""
cleanup() {
    if [ -n "$simulator_pid" ]; then
        kill "$simulator_pid" 2>/dev/null || true
        wait "$simulator_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

python3 -B "$here/tools/engine_simulator/engine_simulator.py" --demo --max-seconds 120 \
    --ready-file "$work/ready" >"$work/simulator.log" 2>&1 &
simulator_pid=$!
for _ in $(seq 100); do
    [ -s "$work/ready" ] && break
    sleep 0.1
done
[ -s "$work/ready" ] || { echo "the engine simulator did not start" >&2; cat "$work/simulator.log" >&2; exit 1; }
url="$(cut -d' ' -f2 "$work/ready")"
export QUILLMOTH_BAIDU_HOST="$url" QUILLMOTH_BING_HOST="$url" QUILLMOTH_SOGOU_HOST="$url" \
    QUILLMOTH_360_HOST="$url"

mkdir -p "$work/图片" "$(dirname "$output")"
unset QT_QPA_PLATFORM
XDG_RUNTIME_DIR="$work" xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
    "$build/bin/quillmoth-screenshot" "$output" "$work/图片" 3
echo "saved $output ($(find "$work/图片" -type f | wc -l) pictures harvested)"
