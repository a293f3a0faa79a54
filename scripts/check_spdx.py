#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Proves that every tracked source, script and CMake file names the project's licence in an
SPDX line at its top (after a "#!" or "#compdef" line, which must stay first). With --fix it
adds the line where it is missing; with paths it looks at those files only.

Usage: check_spdx.py [--fix] [PATH...]
"""
import pathlib
import subprocess
import sys

LICENCE = "MIT"
TAG = "SPDX-License-Identifier: "
ROOT = pathlib.Path(__file__).resolve().parent.parent

# How each kind of file writes a comment line, by the end of its name.
COMMENT_OF_SUFFIX = {
    ".cpp": "//", ".h": "//", ".c": "//",
    ".py": "#", ".sh": "#", ".bash": "#", ".zsh": "#",
    ".cmake": "#", ".cmake.in": "#",
}
COMMENT_OF_NAME = {"CMakeLists.txt": "#"}
# First lines that an interpreter or a loader reads, so the SPDX line goes after them.
HEADER_LINE_STARTS = ("#!", "#compdef")


def comment_of(path):
    name = path.name
    if name in COMMENT_OF_NAME:
        return COMMENT_OF_NAME[name]
    for suffix, comment in COMMENT_OF_SUFFIX.items():
        if name.endswith(suffix):
            return comment
    return None


def tracked_files():
    listing = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z"], check=True,
                             capture_output=True).stdout.decode("utf-8")
    return [ROOT / name for name in listing.split("\0") if name]


def spdx_line(comment):
    return f"{comment} {TAG}{LICENCE}\n"


def place_of_spdx(lines):
    """The index the SPDX line belongs at."""
    return 1 if lines and lines[0].startswith(HEADER_LINE_STARTS) else 0


def check(path, comment, fix):
    """None when the file is right (or was mended), else what is wrong with it."""
    text = path.read_text(encoding="utf-8")
    lines = text.splitlines(keepends=True)
    place = place_of_spdx(lines)
    wanted = spdx_line(comment)
    if len(lines) > place and lines[place] == wanted:
        return None
    if len(lines) > place and TAG in lines[place]:
        return f"names another licence than {LICENCE}: {lines[place].strip()}"
    if any(TAG in line for line in lines):
        return f"has its SPDX line below line {place + 1}"
    if not fix:
        return f"has no SPDX line on line {place + 1}"
    if place == len(lines) and lines and not lines[-1].endswith("\n"):
        lines[-1] += "\n"  # a lone header line without its line end
    lines.insert(place, wanted)
    path.write_text("".join(lines), encoding="utf-8")
    return None


def main(arguments):
    fix = "--fix" in arguments
    named = [pathlib.Path(a).resolve() for a in arguments if a != "--fix"]
    files = named if named else tracked_files()
    faults = 0
    for path in files:
        comment = comment_of(path)
        if comment is None or not path.is_file():
            continue
        fault = check(path, comment, fix)
        if fault is not None:
            shown = path.relative_to(ROOT) if path.is_relative_to(ROOT) else path
            print(f"{shown}: {fault}", file=sys.stderr)
            faults += 1
    if faults:
        print(f"check_spdx.py: {faults} file(s) without the line '{spdx_line('//').strip()}' "
              f"(or its '#' form); 'python3 scripts/check_spdx.py --fix' adds it", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
