#!/usr/bin/env python3
"""Compiles the unity groups a change touches, each as the one unit CI makes of it.

Usage: scripts/unity-check.py [--base REF] [--tree DIR] [--jobs J] [--all]

CI compiles the sanitizer tree's groups of cmake/unity-groups.cmake as one
unit each, so a file-local name a change adds can clash with one of another
file of its group (two anonymous-namespace helpers, a struct and an enum of
one name) although every file compiles alone. This compiles, for each group
holding a source changed since REF (default main, working tree included),
the group's sources as one unit with the compile line of an existing tree
(default build/test, either kind), writing nothing into that tree. It is
much cheaper than building a unity tree: a day-to-day tree a unit a file
stays as it is.
"""

import argparse
import concurrent.futures
import json
import pathlib
import re
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parent.parent
groups_file = top / "cmake" / "unity-groups.cmake"
group_pattern = re.compile(r"talvenor_unity_group\((\S+)\s+([^)]*)\)")
include_line = re.compile(r'#include "([^"]+)"')


def read_groups():
    """(target, [absolute sources]) for every group."""
    text = groups_file.read_text()
    # A source since removed is no longer part of its group's unit.
    return [(target, [str(top / name) for name in names.split() if (top / name).exists()])
            for target, names in group_pattern.findall(text)]


def changed_since(base):
    names = subprocess.run(["git", "diff", "--name-only", base], cwd=top, check=True, capture_output=True,
                           text=True).stdout.split()
    return {str(top / name) for name in names}


def compile_lines(tree):
    """A compile line for each source, from the tree's compile_commands.json:
    a source's own line, or the line of the unity unit that includes it."""
    lines = {}
    for entry in json.loads((tree / "compile_commands.json").read_text()):
        command, unit = entry["command"], entry["file"]
        # Dependency files and the object go nowhere: the tree stays as it was.
        command = re.sub(r" -M[DP]\b| -M[TF] \S+", "", command)
        command = re.sub(r" -o \S+", " -o /dev/null", command).replace(unit, "{unit}")
        sources = include_line.findall(pathlib.Path(unit).read_text()) if "/Unity/" in unit else [unit]
        for place, source in enumerate(sources):
            lines.setdefault(source, (command, entry["directory"], place))
    return lines


def check(group, lines, scratch):
    target, sources = group
    line = next((lines[source] for source in sources if source in lines), None)
    if line is None:
        return target, sources, "no compile line for these sources in the tree"
    command, folder, _ = line
    # A tree built in groups has each group's unit, whose order is the
    # build's (the target's order of sources, not the order the groups file
    # names them in); a name declared in one file clashes only with what a
    # later file of the unit parses, so the check takes that order.
    sources = sorted(sources, key=lambda source: lines[source][2] if source in lines else 0)
    unit = pathlib.Path(tempfile.mkstemp(suffix=".cxx", dir=scratch)[1])
    unit.write_text("".join(f'#include "{source}"\n' for source in sources))
    result = subprocess.run("nice " + command.replace("{unit}", str(unit)), shell=True, cwd=folder,
                            capture_output=True, text=True)
    unit.unlink()
    return target, sources, result.stderr if result.returncode else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--base", default="main", help="the change is what differs from this commit")
    parser.add_argument("--tree", default=str(top / "build" / "test"), help="a configured build tree")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--all", action="store_true", help="every group, changed or not")
    args = parser.parse_args()
    groups = read_groups()
    if not args.all:
        changed = changed_since(args.base)
        groups = [group for group in groups if changed.intersection(group[1])]
    if not groups:
        print("no unity group holds a changed source")
        return 0
    lines = compile_lines(pathlib.Path(args.tree))
    failed = 0
    with tempfile.TemporaryDirectory(prefix="unity-check-") as scratch:
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            for target, sources, error in pool.map(lambda group: check(group, lines, scratch), groups):
                if error:
                    failed += 1
                    names = ", ".join(str(pathlib.Path(source).relative_to(top)) for source in sources)
                    print(f"{target}: the group of {names} does not compile as one unit:\n{error}")
    print(f"{len(groups) - failed} of {len(groups)} groups compile as one unit")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
