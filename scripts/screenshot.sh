#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshots of the real dialog against the local engine simulator (no
# internet), under Xvfb.
#
#     bash scripts/screenshot.sh [OUTPUT.png]               (default: docs/screenshot.png)
#         a three-second harvest, stopped as a confirmed Stop would; the window with its log.
#     bash scripts/screenshot.sh --progress [OUTPUT.png]    (default: docs/screenshot_run.png)
#         a run in progress on a desktop with a window manager: the title bar with the run's
#         counts, the log scrolled up by the user while lines go on arriving. The title the
#         desktop shows is read all through the run (xprop) and must read exactly
#         "Quillmoth — 已下载 N 张，失败 M 张" during it and "Quillmoth" after it.
#
# Uses an existing build in $QUILLMOTH_BUILD (default build/release), building it if needed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
mode=finished
if [ "${1:-}" = "--progress" ]; then
    mode=progress
    shift
fi
default_output="$here/docs/screenshot.png"
[ "$mode" = progress ] && default_output="$here/docs/screenshot_run.png"
output="$(realpath -m "${1:-$default_output}")"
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

faults=()
# A few pictures that cannot be had, so that the run shows failures too.
[ "$mode" = progress ] && faults=(--picture-fault baidu:7=not-found-html --picture-fault sogou:4=reset)
python3 -B "$here/tools/engine_simulator/engine_simulator.py" --demo --max-seconds 120 \
    "${faults[@]}" --ready-file "$work/ready" >"$work/simulator.log" 2>&1 &
simulator_pid=$!
for _ in $(seq 100); do
    [ -s "$work/ready" ] && break
    sleep 0.1
done
[ -s "$work/ready" ] || { echo "the engine simulator did not start" >&2; cat "$work/simulator.log" >&2; exit 1; }
url="$(cut -d' ' -f2 "$work/ready")"
export QUILLMOTH_BAIDU_HOST="$url" QUILLMOTH_BING_HOST="$url" QUILLMOTH_SOGOU_HOST="$url" \
    QUILLMOTH_360_HOST="$url"

mkdir -p "$work/图片" "$work/config" "$(dirname "$output")"
unset QT_QPA_PLATFORM
# The dialog remembers its folder and options: in a config folder of the shot's own, never the
# user's.
export XDG_CONFIG_HOME="$work/config"

# On the virtual display: a window manager, the driver, and the title it shows, read every
# tenth of a second until the driver has closed the window.
run_on_desktop() {  # DRIVER OUTPUT FOLDER WORK
    local driver="$1" output="$2" folder="$3" work="$4"
    openbox >"$work/openbox.log" 2>&1 &
    local wm=$!
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    "$driver" --progress "$output" "$folder" 3 >"$work/driver.out" 2>"$work/driver.err" &
    local shot=$! window="" status=0
    for _ in $(seq 200); do
        window="$(sed -n 's/^WINDOW //p' "$work/driver.out")"
        [ -n "$window" ] && break
        sleep 0.05
    done
    : >"$work/titles"
    while kill -0 "$shot" 2>/dev/null; do
        LC_ALL=C.UTF-8 xprop -id "$window" _NET_WM_NAME 2>/dev/null |
            sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p' >>"$work/titles" || true
        sleep 0.1
    done
    wait "$shot" || status=$?
    kill "$wm" 2>/dev/null || true
    cat "$work/driver.err" >&2
    return "$status"
}

if [ "$mode" = finished ]; then
    XDG_RUNTIME_DIR="$work" xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
        "$build/bin/quillmoth-screenshot" "$output" "$work/图片" 3
else
    XDG_RUNTIME_DIR="$work" xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" \
        bash -c "$(declare -f run_on_desktop); run_on_desktop \"\$@\"" run_on_desktop \
        "$build/bin/quillmoth-screenshot" "$output" "$work/图片" "$work"
    counting='^Quillmoth — 已下载 [0-9]+ 张，失败 [0-9]+ 张$'
    if grep -Ev "$counting|^Quillmoth$" "$work/titles" | sort -u | grep . >"$work/wrong"; then
        echo "the title bar read otherwise:" >&2
        cat "$work/wrong" >&2
        exit 1
    fi
    grep -Eq "$counting" "$work/titles" || { echo "the title bar never counted the run" >&2; exit 1; }
    [ "$(tail -n 1 "$work/titles")" = Quillmoth ] ||
        { echo "the title bar did not read Quillmoth after the run" >&2; exit 1; }
    echo "title bar during the run: $(grep -E "$counting" "$work/titles" | tail -n 1)"
fi
[ "$(convert "$output" -format %k info:)" -gt 16 ] || { echo "$output is blank" >&2; exit 1; }
echo "saved $output ($(find "$work/图片" -type f | wc -l) pictures harvested)"
