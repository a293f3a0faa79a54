#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build; the threaded harvest tests run a third
# time under ThreadSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install_deps.sh"
jobs="$(nproc)"
out="${QUILLMOTH_BUILD_ROOT:-$here/build}"

build() {  # build DIR [cmake options...]; warnings are errors here
    local dir="$1"
    shift
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOTH_WERROR=ON \
        "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

export QT_QPA_PLATFORM=offscreen
status=0

build "$out/normal"
(cd "$out/normal" && ctest --output-on-failure -j "$jobs") || status=1

build "$out/asan" -DBRASSWICK_SANITIZE=address,undefined
(cd "$out/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs") || status=1

if ctest --test-dir "$out/normal" -N -L threaded | grep -q 'Total Tests: [1-9]'; then
    build "$out/tsan" -DBRASSWICK_SANITIZE=thread -DQUILLMOTH_BUILD_UI=OFF
    (cd "$out/tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/scripts/tsan.supp" \
        ctest --output-on-failure -j "$jobs" -L threaded) || status=1
fi

exit $status
