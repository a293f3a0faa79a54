#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds, and starts the Quillmoth dialog; without a display (over ssh,
# on a server) it says how to run the console program or the demo instead.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install_deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLMOTH_BUILD_TESTS=OFF >/dev/null
cmake --build "$here/build/release" -j "$(nproc)"
bin="$here/build/release/bin"
if [ ! -x "$bin/quillmoth" ]; then
    echo "run.sh: built; the dialog program is not part of this build yet" >&2
    exit 1
fi
# Qt aborts without a display to show the window on; a platform named by hand is the user's.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    cat >&2 <<HINT
run.sh: there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the dialog cannot
start. Built in $here/build/release. Instead:
  the same harvest in this terminal:
    $bin/quillmoth-cli --help
    $bin/quillmoth-cli --keyword 树莓派 --dir /tmp/pics --engines bing,360
  the demo without the internet (the engine simulator on loopback; it prints what to run):
    python3 $here/tools/engine_simulator/engine_simulator.py --demo
  the dialog over ssh: ssh -X, or under Xvfb: xvfb-run $bin/quillmoth
HINT
    exit 1
fi
exec "$bin/quillmoth" "$@"
