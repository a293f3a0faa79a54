#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, checks the layout of every tracked C++ source against .clang-format
# and the SPDX line of every source, then builds and runs every test: a normal (Release) build,
# checked by .clang-tidy (the whole tree in CI, else the changed sources), then the install check
# and the Debian packages under lintian, an AddressSanitizer + UndefinedBehaviorSanitizer build,
# the threaded tests under ThreadSanitizer, a clang build and a short run of the fuzz target.
# Warnings are errors in all of them. After each ctest run, one line per skipped test says why it
# was skipped.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/install_deps.sh"
jobs="$(nproc)"
out="${QUILLMOTH_BUILD_ROOT:-$here/build}"

build() {  # build DIR [cmake options...]; warnings are errors here (a later -D wins)
    local dir="$1"
    shift
    cmake -S "$here" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOTH_WERROR=ON \
        "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
}

# Every tracked C++ source as .clang-format lays it out.
check_format() {
    if ! git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        echo "test.sh: not a git checkout; the format check is skipped" >&2
        return 0
    fi
    (cd "$here" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror)
}

export QT_QPA_PLATFORM=offscreen
status=0

if ! check_format; then
    echo "test.sh: the sources above differ from .clang-format (clang-format -i mends them)" >&2
    status=1
fi

# Every include points down the architecture, and no header cycle exists.
python3 "$here/scripts/check_layers.py" || status=1
# Every source, script and CMake file names the licence in its SPDX line.
python3 "$here/scripts/check_spdx.py" || status=1

# ctest over a build, then one line per test that was skipped, saying why.
run_tests() {  # BUILD_DIR [ctest options...]
    local dir="$1" result=0
    shift
    (cd "$dir" && ctest --output-on-failure --output-junit ctest_results.xml "$@") || result=1
    python3 "$here/scripts/skipped_tests.py" "$dir/ctest_results.xml" || true
    return $result
}

# The normal build is a Release build (-O3), the packagers' build, where GCC warns most.
build "$out/normal" -DCMAKE_BUILD_TYPE=Release
run_tests "$out/normal" -j "$jobs" || status=1
# The .clang-tidy checks over the normal build's compile commands: on a branch, the sources it
# changes against main; in CI, and on a checkout with no commit besides main's, where nothing
# differs from main, every source the build compiles.
tidy_scope=()
if [ "${CI:-}" = "true" ] || git -C "$here" merge-base --is-ancestor HEAD main 2>/dev/null; then
    tidy_scope=(--all)
fi
bash "$here/scripts/clang_tidy.sh" "${tidy_scope[@]}" "$out/normal" "$jobs" || status=1
# The library as others use it: installed, found through pkg-config and find_package.
bash "$here/scripts/check_install.sh" "$out/normal" || status=1
# The packages a distribution would make of the tree, and lintian's word on them.
QUILLMOTH_JOBS="$jobs" bash "$here/scripts/build_deb.sh" "$out/deb" || status=1

# The sanitizer and clang builds keep to -O1 with line tables only: they are there for what
# they report, and compile in a good deal less time on a small machine.
quick=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

build "$out/asan" "${quick[@]}" -DBRASSWICK_SANITIZE=address,undefined
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests "$out/asan" -j "$jobs" ||
    status=1

if ctest --test-dir "$out/normal" -N -L threaded | grep -q 'Total Tests: [1-9]'; then
    build "$out/tsan" "${quick[@]}" -DBRASSWICK_SANITIZE=thread -DQUILLMOTH_BUILD_UI=OFF
    (cd "$out/tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/scripts/tsan.supp" \
        ctest --output-on-failure -j "$jobs" -L threaded) || status=1
fi

# clang warns where GCC does not; its build runs the tests once.
build "$out/clang" "${quick[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
run_tests "$out/clang" -j "$jobs" || status=1

# The picture-header reader under libFuzzer for a short while, so that its fuzz target keeps
# building and a fault that shows quickly is caught here; fuzz_picture_header.sh runs it longer.
cmake -S "$here" -B "$out/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLMOTH_WERROR=ON -DQUILLMOTH_BUILD_FUZZ=ON -DQUILLMOTH_BUILD_UI=OFF >/dev/null
cmake --build "$out/fuzz" -j "$jobs" --target picture_header_fuzz
(cd "$out/fuzz" && ctest --output-on-failure -L fuzz) || status=1

exit $status
