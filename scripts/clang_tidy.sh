#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the .clang-tidy checks over a build's compile commands:
#   bash scripts/clang_tidy.sh BUILD_DIR [JOBS]         the C++ sources changed against main
#   bash scripts/clang_tidy.sh --all BUILD_DIR [JOBS]   every C++ source the build compiles
# A changed header brings in the sources beside it. With no main to compare with (a shallow
# checkout), every source is checked. Exits 1 when a check reports.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
all=0
if [ "${1:-}" = "--all" ]; then
    all=1
    shift
fi
build="$(cd "$1" && pwd)"
jobs="${2:-$(nproc)}"

base=""
if [ $all -eq 0 ]; then
    base="$(git -C "$here" merge-base HEAD main 2>/dev/null || true)"
fi
if [ -n "$base" ]; then
    changed="$(cd "$here" && git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')"
else
    changed="$(cd "$here" && git ls-files '*.cpp' '*.h')"
fi

# The changed sources and those beside changed headers, as far as the build compiles them.
mapfile -t files < <(CHANGED="$changed" python3 - "$build/compile_commands.json" "$here" <<'PY'
import json, os, sys
compiled = {os.path.realpath(entry["file"]) for entry in json.load(open(sys.argv[1]))}
wanted = set()
for name in os.environ["CHANGED"].split():
    path = os.path.realpath(os.path.join(sys.argv[2], name))
    stem, extension = os.path.splitext(path)
    for candidate in (path, stem + ".cpp") if extension == ".h" else (path,):
        if candidate in compiled:
            wanted.add(candidate)
print("\n".join(sorted(wanted)))
PY
)
if [ ${#files[@]} -eq 0 ] || [ -z "${files[0]}" ]; then
    echo "clang_tidy.sh: no compiled source to check"
    exit 0
fi
echo "clang_tidy.sh: checking ${#files[@]} sources"
printf '%s\0' "${files[@]}" |
    xargs -0 -n 4 -P "$jobs" clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null |
    tee "$build/clang_tidy.log" || true
# clang-tidy prints its findings on standard output; any "warning:" or "error:" line fails.
if grep -qE '(warning|error): ' "$build/clang_tidy.log"; then
    echo "clang_tidy.sh: the findings above break .clang-tidy" >&2
    exit 1
fi
