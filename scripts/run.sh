#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Quillmoth dialog.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install_deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILLMOTH_BUILD_TESTS=OFF >/dev/null
cmake --build "$here/build/release" -j "$(nproc)"
if [ -x "$here/build/release/bin/quillmoth" ]; then
    exec "$here/build/release/bin/quillmoth" "$@"
fi
echo "built; the dialog program is not part of this build yet" >&2
