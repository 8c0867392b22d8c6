#!/usr/bin/env python3
"""Fails when a source folder includes a folder above it.

Tiers, bottom to top: platform; net and system; download, package, ui and telemetry; setup; app.
A folder may include its own tier and the tiers below it. Usage: check-layers.py [source-root]
"""
import pathlib
import re
import sys

TIERS = {
    "platform": 0,
    "net": 1,
    "system": 1,
    "download": 2,
    "package": 2,
    "ui": 2,
    "telemetry": 2,
    "setup": 3,
    "app": 4,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/[^"]+"', re.M)


def upward_includes(root):
    for folder, tier in TIERS.items():
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in (".h", ".cpp"):
                continue
            for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
                if TIERS.get(included, -1) > tier:
                    yield f"{source.relative_to(root)} includes {included}/"


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = list(upward_includes(root))
    for problem in problems:
        print(problem)
    print(f"layers: {len(problems)} upward include(s)")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
