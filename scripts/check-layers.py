#!/usr/bin/env python3
"""Checks the core library's layers: a file includes only its own folder's files and those of
lower layers, and no files include each other in a circle.

    scripts/check-layers.py [ROOT]     check ROOT (default: the repository); status 1 on a fault
    scripts/check-layers.py --figures  also print the folder graph and the counts
    scripts/check-layers.py --self-test  the checker against small trees with known faults

ctest runs the check and the self-test (test "layers").
"""
import os
import re
import sys
import tempfile

# Lowest first. Folders of one layer are peers: neither includes the other. tests/, bench/ and
# fuzz/ stand above everything and may include anything.
LAYERS = [
    ["platform"],
    ["crypto"],
    ["ui"],
    ["auth"],
    ["documents", "tools"],
    ["browser"],
    ["app"],
]
LAYER_OF = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)


def include_graph(root):
    """Every core file (by its path from root) and the core files it includes."""
    graph = {}
    for folder in LAYER_OF:
        for where, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.relpath(os.path.join(where, name), root).replace(os.sep, "/")
                with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
                    targets = INCLUDE.findall(source.read())
                # Generated headers (Settings.h) and system headers are no layer's.
                graph[path] = sorted({t for t in targets if t.split("/")[0] in LAYER_OF})
    return graph


def upward_includes(graph):
    faults = []
    for path, targets in sorted(graph.items()):
        here = path.split("/")[0]
        for target in targets:
            there = target.split("/")[0]
            if there != here and LAYER_OF[there] >= LAYER_OF[here]:
                faults.append((path, target))
    return faults


def circles(graph):
    """Groups of nodes that reach one another (Tarjan's strongly connected components), and
    nodes that include themselves."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for nxt in graph.get(node, []):
            if nxt not in graph:
                continue
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1 or node in graph.get(node, []):
                found.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def folder_graph(graph):
    folders = {}
    for path, targets in graph.items():
        here = path.split("/")[0]
        folders.setdefault(here, set())
        for target in targets:
            there = target.split("/")[0]
            if there != here:
                folders[here].add(there)
    return {folder: sorted(targets) for folder, targets in folders.items()}


def check(root, figures=False, out=sys.stdout):
    graph = include_graph(root)
    missing = sorted({t for targets in graph.values() for t in targets if t not in graph})
    upward = upward_includes(graph)
    folders = folder_graph(graph)
    file_circles = circles(graph)
    folder_circles = circles(folders)
    if figures:
        for folder in sorted(folders, key=lambda f: (LAYER_OF[f], f)):
            print(f"{folder} (layer {LAYER_OF[folder]}) -> {', '.join(folders[folder]) or '-'}", file=out)
        print(f"layers: {len(LAYERS)}; includes back up: {len(upward)}; circles of files: "
              f"{len(file_circles)}; circles of folders: {len(folder_circles)}", file=out)
    for path, target in upward:
        print(f"{path}: includes {target}, which is not in a lower layer", file=out)
    for group in file_circles:
        print(f"files include one another in a circle: {' -> '.join(group)}", file=out)
    for target in missing:
        print(f"included but not found: {target}", file=out)
    return not upward and not file_circles and not missing


def self_test():
    """The checker finds each kind of fault in a small tree, and passes a clean one."""
    cases = [
        ("clean", {"ui/A.h": ["platform/P.h"], "platform/P.h": [], "app/App.h": ["ui/A.h"]}, True),
        ("upward", {"ui/A.h": ["app/App.h"], "app/App.h": []}, False),
        ("peer", {"documents/D.h": ["tools/T.h"], "tools/T.h": []}, False),
        ("circle", {"ui/A.h": ["ui/B.h"], "ui/B.h": ["ui/C.h"], "ui/C.h": ["ui/A.h"]}, False),
        ("self", {"ui/A.cpp": ["ui/A.cpp"]}, False),
        ("missing", {"ui/A.h": ["ui/Gone.h"]}, False),
    ]
    failed = 0
    for name, files, clean in cases:
        with tempfile.TemporaryDirectory() as root:
            for path, targets in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as source:
                    source.write("#pragma once\n#include <string>\n#include \"Settings.h\"\n")
                    source.writelines(f'#include "{t}"\n' for t in targets)
            with open(os.devnull, "w") as quiet:
                passed = check(root, out=quiet)
        if passed != clean:
            print(f"self-test {name}: the check {'passed' if passed else 'failed'}, expected otherwise")
            failed += 1
    return failed == 0


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if "--self-test" in argv:
        return 0 if self_test() else 1
    return 0 if check(root, figures="--figures" in argv) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
