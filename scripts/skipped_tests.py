#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Says, one line per test, which tests of a ctest run were skipped and why.

Usage: skipped_tests.py RESULTS.xml   (the file of ctest --output-junit)

The reason is the message the test gave with its skip (GTEST_SKIP() << "...", or the line a
CMake check printed before its SKIP_REGULAR_EXPRESSION matched)."""
import re
import sys
import xml.etree.ElementTree as ElementTree

# GoogleTest writes "file:line: Skipped" and then the message, up to its next framing line.
GTEST_SKIP = re.compile(r"^[^\n]*: Skipped\n(.*?)(?:\n\[|\n\n|\Z)", re.MULTILINE | re.DOTALL)
FRAMING = re.compile(r"^(\[[ =A-Z-]+\]|Note: |Running main\(\))|: Skipped$")


def reason_of(output):
    found = GTEST_SKIP.search(output)
    if found and found.group(1).strip():
        return " ".join(found.group(1).split())
    lines = [line.strip() for line in output.splitlines()
             if line.strip() and not FRAMING.search(line.strip())]
    return lines[-1] if lines else "no reason given"


def main(arguments):
    if len(arguments) != 1:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    try:
        root = ElementTree.parse(arguments[0]).getroot()
    except (OSError, ElementTree.ParseError) as error:
        print(f"skipped_tests.py: {arguments[0]}: {error}", file=sys.stderr)
        return 1
    skipped = []
    for case in root.iter("testcase"):
        if case.find("skipped") is None and case.get("status") != "notrun":
            continue
        output = case.findtext("system-out") or ""
        skipped.append((case.get("name"), reason_of(output)))
    if skipped:
        print(f"{len(skipped)} test(s) skipped:")
        for name, reason in skipped:
            print(f"  {name}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
