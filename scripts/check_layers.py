#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Proves that every project include points down the architecture and that no header cycle exists.

The layers, from the bottom up: platform, brasswick, the harvest's folders in the order of
LAYERS below, then the front ends. A source includes only from its own layer or one below it.
Test sources (*_test.cpp, *_fuzz.cpp) are not part of any library: they may also include the
test support in testing/ and any folder of the harvest. Nothing that is installed may. Prints each offending include and exits 1.
"""
import os
import re
import sys

# The harvest's concept folders, from the bottom up (quillmoth/harvest/CMakeLists.txt has them
# in the same order).
HARVEST = ["common", "waits", "engines", "pictures", "picture_quality", "picture_archive",
           "page_formats", "picture_sets", "network", "run"]
# What each layer may include besides itself; harvest folders are added below.
BELOW = {
    "platform": set(),
    "brasswick": {"platform"},
    "quillmoth/cli": {"platform", "brasswick", "harvest"},
    "quillmoth/ui": {"platform", "brasswick", "harvest"},
    "testing": {"platform", "brasswick", "harvest", "quillmoth/ui", "quillmoth/cli"},
    "tools": {"platform", "brasswick", "harvest"},
    "bench": {"platform", "brasswick", "harvest", "quillmoth/ui", "testing"},
}
for i, name in enumerate(HARVEST):
    BELOW["harvest/" + name] = {"platform", "brasswick"} | {"harvest/" + n for n in HARVEST[:i]}
for layer in BELOW.values():
    if "harvest" in layer:
        layer |= {"harvest/" + n for n in HARVEST}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(path):
    if path.startswith("quillmoth/harvest/"):
        folder = path.split("/")[2]
        return "harvest/" + folder if folder in HARVEST else None
    if path == "brasswick.h" or path.startswith("brasswick/"):
        return "brasswick"
    for name in ("quillmoth/cli", "quillmoth/ui", "platform", "testing", "tools", "bench"):
        if path.startswith(name + "/"):
            return name
    return None


def is_test_source(path):
    base = os.path.basename(path)
    return re.search(r"_test\.(cpp|h)$", base) or base.endswith("_fuzz.cpp")


def resolve(source, target, root):
    """The include as a path from the root, or None for one outside the project."""
    if target == "brasswick.h":
        return "brasswick/include/brasswick.h"
    for candidate in (target, os.path.join(os.path.dirname(source), target)):
        if os.path.isfile(os.path.join(root, candidate)):
            return os.path.normpath(candidate)
    return None


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    sources = []
    for top in ("platform", "brasswick", "quillmoth", "testing", "tools", "bench"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            sources += [os.path.relpath(os.path.join(folder, n), root) for n in names
                        if n.endswith((".cpp", ".h"))]
    faults = []
    graph = {}
    for source in sorted(sources):
        with open(os.path.join(root, source), encoding="utf-8") as f:
            text = f.read()
        mine = layer_of(source)
        graph[source] = []
        for target in INCLUDE.findall(text):
            path = resolve(source, target, root)
            if path is None:
                continue
            graph[source].append(path)
            theirs = layer_of(path)
            if mine is None or theirs is None or theirs == mine:
                continue
            if is_test_source(source) and (theirs == "testing" or theirs.startswith("harvest/")):
                continue
            if theirs not in BELOW.get(mine, set()):
                faults.append(f"{source}: includes {target} ({mine} may not include {theirs})")
    # Header cycles, by depth-first search over the headers only.
    state = {}

    def visit(node, trail):
        state[node] = 1
        for nxt in graph.get(node, []):
            if not nxt.endswith(".h"):
                continue
            if state.get(nxt) == 1:
                faults.append("include cycle: " + " -> ".join(trail[trail.index(nxt):] + [nxt]))
            elif nxt not in state:
                visit(nxt, trail + [nxt])
        state[node] = 2

    for node in sorted(graph):
        if node.endswith(".h") and node not in state:
            visit(node, [node])
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"check_layers.py: {len(faults)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
