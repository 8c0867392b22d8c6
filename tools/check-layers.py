#!/usr/bin/env python3
"""Fails when a source folder includes a folder above it, or two folders include each other.

Tiers, bottom to top: platform; net and system; text; download, package, ui and telemetry; setup;
app. A folder may include its own tier and the tiers below it; within a tier, two folders (also
the sub-folders of one, such as platform/files and platform/window) never include each other.
Usage: check-layers.py [source-root]
"""
import itertools
import pathlib
import re
import sys

TIERS = {
    "platform": 0,
    "net": 1,
    "system": 1,
    "text": 2,
    "download": 3,
    "package": 3,
    "ui": 3,
    "telemetry": 3,
    "setup": 4,
    "app": 5,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:[^/"]+/)+)[^/"]+"', re.M)


def includes(root):
    """(including file, its folder, the included folder) for every include of our own code."""
    for top in TIERS:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            folder = source.parent.relative_to(root).as_posix()
            for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
                yield source.relative_to(root), folder, included.rstrip("/")


def problems(root):
    edges = {}
    for source, folder, included in includes(root):
        top, included_top = folder.split("/")[0], included.split("/")[0]
        if TIERS.get(included_top, -1) > TIERS[top]:
            yield f"{source} includes {included}/, a folder above it"
        if included != folder and included_top in TIERS:
            edges.setdefault((folder, included), source)
    for (a, b), source in sorted(edges.items()):
        if a < b and (b, a) in edges:
            yield f"{a}/ and {b}/ include each other ({source}, {edges[(b, a)]})"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(problems(root))
    for problem in found:
        print(problem)
    print(f"layers: {len(found)} problem(s)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
