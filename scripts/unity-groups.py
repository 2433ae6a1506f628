#!/usr/bin/env python3
"""Writes cmake/unity-groups.cmake: which sources of each target compile
together as one translation unit when TALVENOR_UNITY is on.

Usage: scripts/unity-groups.py [--size N] [--jobs J] [--add [--target T ...]]

It configures a scratch sanitizer tree with CMake's batch unity build,
compiles each batch and drops from a batch every file that
clashes with another (a name at file scope, an anonymous namespace's helper,
a macro), until the batch compiles. Dropped files are tried again among
themselves; what still clashes compiles alone. Files that define macros at
file scope stay alone too, since a macro could change the next file's
meaning without an error. A source no group names compiles alone, so a new
file never breaks the build: run this again to take it into a group.
With --add the groups already written stay as they are, and only the
sources no group names are tried, among themselves, in batches of their
target (--target: of those targets only): a few compiles where a whole
run makes hundreds.
"""

import argparse
import concurrent.futures
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

top = pathlib.Path(__file__).resolve().parent.parent
output = top / "cmake" / "unity-groups.cmake"
include_line = re.compile(r'#include "([^"]+)"')
group_pattern = re.compile(r"talvenor_unity_group\((\S+)\s+([^)]*)\)")
located = re.compile(r"^(?:In file included from |\s+from )?(/[^:]+\.(?:cpp|c)):\d+")


def configure(tree, size):
    subprocess.run(
        ["cmake", "-S", str(top), "-B", str(tree), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
         "-DTALVENOR_SANITIZE=ON", "-DTALVENOR_TESTS=ON", "-DTALVENOR_WERROR=ON", "-DTALVENOR_UNITY=OFF",
         "-DCMAKE_UNITY_BUILD=ON", f"-DCMAKE_UNITY_BUILD_BATCH_SIZE={size}"],
        check=True, stdout=subprocess.DEVNULL)


def batches(tree):
    """(target, command, folder, [sources]) for every batch of the scratch tree."""
    found = []
    for entry in json.loads((tree / "compile_commands.json").read_text()):
        unity = pathlib.Path(entry["file"])
        if "/Unity/" not in entry["file"]:
            continue
        target = unity.parent.parent.name.removesuffix(".dir")
        sources = include_line.findall(unity.read_text())
        # A whole compile: some warnings (an unused function, when another
        # file's overload now takes its calls) come only after parsing.
        command = re.sub(r" -o \S+", " -o /dev/null", entry["command"])
        command = command.replace(entry["file"], "{unit}")
        number = int(re.search(r"unity_(\d+)_", unity.name).group(1))
        found.append((target, number, command, entry["directory"], sources))
    # The compile database lists unit 10 before unit 2. The batches must
    # come in their number's order, which is the target's order of sources:
    # the order the build's unit of a group takes them in, and so the order
    # a trial must take them in.
    found.sort(key=lambda batch: (batch[0], batch[1]))
    return [(target, command, folder, sources) for target, _, command, folder, sources in found]


def defines_macros(source):
    text = pathlib.Path(source).read_text(errors="replace")
    defined = set(re.findall(r"^#\s*define\s+(\w+)", text, re.M))
    return bool(defined - set(re.findall(r"^#\s*undef\s+(\w+)", text, re.M)))


def written_groups():
    """(target, [absolute sources]) for every group the file names now."""
    if not output.exists():
        return []
    return [(target, [str(top / name) for name in names.split() if (top / name).exists()])
            for target, names in group_pattern.findall(output.read_text())]


def ungrouped(work, kept, size):
    """The batches of sources that no kept group names, each target's in its
    order of sources, at most size a batch."""
    grouped = {source for _, group in kept for source in group}
    left = {}
    for target, command, folder, sources in work:
        entry = left.setdefault(target, (command, folder, []))
        entry[2].extend(source for source in sources if source not in grouped)
    return [(target, command, folder, sources[start:start + size])
            for target, (command, folder, sources) in left.items()
            for start in range(0, len(sources), size)]


def clashing(command, folder, sources, scratch):
    """The sources the compiler blames when they share one unit; [] if it compiles."""
    unit = pathlib.Path(tempfile.mkstemp(suffix=".cxx", dir=scratch)[1])
    unit.write_text("".join(f'#include "{source}"\n' for source in sources))
    result = subprocess.run("nice " + command.replace("{unit}", str(unit)), shell=True, cwd=folder,
                            capture_output=True, text=True)
    unit.unlink()
    if result.returncode == 0:
        return []
    # An error is blamed on the last of the unit's sources named before it,
    # either where it stands or in the chain of includes that leads to it.
    blamed, last = set(), None
    for line in result.stderr.splitlines():
        match = located.match(line)
        if match and match.group(1) in sources:
            last = match.group(1)
        if "error" in line and last:
            blamed.add(last)
    if not blamed or len(blamed) == len(sources):
        return [sources[-1]]
    return sorted(blamed)


def settle(command, folder, sources, scratch):
    """Groups of sources that compile together, and the sources left alone."""
    groups, alone, pending = [], [], list(sources)
    while len(pending) > 1:
        kept, dropped = pending, []
        while len(kept) > 1:
            blamed = clashing(command, folder, kept, scratch)
            if not blamed:
                break
            dropped += blamed
            kept = [source for source in kept if source not in blamed]
        if len(kept) > 1:
            groups.append(kept)
        else:
            alone += kept
        # CMake writes a group's unit in the target's order of sources, so
        # the groups are tried in that order too: a name one file declares
        # can clash only with what a later file of the unit parses.
        pending = sorted(dropped, key=sources.index)
    return groups, alone + pending


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=8, help="sources a group holds at most")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--add", action="store_true", help="keep the groups written, group only the rest")
    parser.add_argument("--target", action="append", help="with --add, try only this target's sources")
    args = parser.parse_args()
    kept = written_groups() if args.add else []
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="unity-groups-"))
    try:
        configure(scratch / "tree", args.size)
        work = []
        for target, command, folder, sources in batches(scratch / "tree"):
            # Generated units (each header compiled alone) keep their purpose.
            usable = [source for source in sources
                      if source.startswith(f"{top}/src/") and not defines_macros(source)]
            work.append((target, command, folder, usable))
        if args.add:
            work = [item for item in ungrouped(work, kept, args.size)
                    if not args.target or item[0] in args.target]
        work = [item for item in work if len(item[3]) > 1]
        with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
            settled = list(pool.map(lambda item: (item[0], settle(*item[1:], scratch)), work))
    finally:
        shutil.rmtree(scratch)
    lines = ["# Written by scripts/unity-groups.py: run it again after adding sources.",
             "# talvenor_unity_group(<target> sources...): one translation unit when",
             "# TALVENOR_UNITY is on. A source no group names compiles alone."]
    every = [(target, group) for target, group in kept if len(group) > 1]
    every += [(target, group) for target, (groups, _) in settled for group in groups]
    for target, group in sorted(every, key=lambda item: item[0]):
        names = [str(pathlib.Path(source).relative_to(top)) for source in group]
        lines.append(f"talvenor_unity_group({target}\n  " + "\n  ".join(names) + ")")
    output.write_text("\n".join(lines) + "\n")
    grouped = sum(len(group) for _, group in every)
    print(f"{grouped} sources in {len(every)} groups; {output.relative_to(top)} written")


if __name__ == "__main__":
    sys.exit(main())
