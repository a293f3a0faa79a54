#!/usr/bin/env bash
# Installs what is missing, checks the layout of every tracked C++ source against .clang-format,
# then builds and runs every test: a normal (Release) build, checked by .clang-tidy (the whole
# tree in CI, else the changed sources), an AddressSanitizer + UndefinedBehaviorSanitizer build,
# the threaded tests under ThreadSanitizer, a clang build and a short run of the fuzz target.
# Warnings are errors in all of them.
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

# The normal build is a Release build (-O3), the packagers' build, where GCC warns most.
build "$out/normal" -DCMAKE_BUILD_TYPE=Release
(cd "$out/normal" && ctest --output-on-failure -j "$jobs") || status=1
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

# The sanitizer and clang builds keep to -O1 with line tables only: they are there for what
# they report, and compile in a good deal less time on a small machine.
quick=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

build "$out/asan" "${quick[@]}" -DBRASSWICK_SANITIZE=address,undefined
(cd "$out/asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --output-on-failure -j "$jobs") || status=1

if ctest --test-dir "$out/normal" -N -L threaded | grep -q 'Total Tests: [1-9]'; then
    build "$out/tsan" "${quick[@]}" -DBRASSWICK_SANITIZE=thread -DQUILLMOTH_BUILD_UI=OFF
    (cd "$out/tsan" && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/scripts/tsan.supp" \
        ctest --output-on-failure -j "$jobs" -L threaded) || status=1
fi

# clang warns where GCC does not; its build runs the tests once.
build "$out/clang" "${quick[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
(cd "$out/clang" && ctest --output-on-failure -j "$jobs") || status=1

# The picture-header reader under libFuzzer for a short while, so that its fuzz target keeps
# building and a fault that shows quickly is caught here; fuzz_picture_header.sh runs it longer.
cmake -S "$here" -B "$out/fuzz" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUILLMOTH_WERROR=ON -DQUILLMOTH_BUILD_FUZZ=ON -DQUILLMOTH_BUILD_UI=OFF >/dev/null
cmake --build "$out/fuzz" -j "$jobs" --target picture_header_fuzz
(cd "$out/fuzz" && ctest --output-on-failure -L fuzz) || status=1

exit $status
