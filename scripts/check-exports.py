#!/usr/bin/env python3
"""Holds a library's dynamic symbols to its headers.

Usage: check-exports.py LIBRARY --public HEADER... [--testing HEADER...]

A library exports the names that its public headers declare with an export
macro (TVOSAPI, TVAPPAPI, TVDISPAPI and their V and S forms) and the names
that its testing headers declare with TVTESTAPI, and nothing else. A helper
exported by mistake, or a declared function whose definition never saw its
export macro, makes this exit 1 with the names.
"""

import re
import subprocess
import sys

# What the linker and the sanitizers add to every shared object.
LINKER_NAMES = {"_init", "_fini", "_edata", "_end", "__bss_start"}
TOOL_PREFIXES = ("__odr_asan", "__asan_", "__ubsan_")

PUBLIC_MACRO = re.compile(r"^\s*(TV(?!TEST)[A-Z]*API[VS]?)\s+(.*)$")
TESTING_MACRO = re.compile(r"^\s*(TVTESTAPI)\s+(.*)$")
NAMESPACE_OPEN = re.compile(r"^\s*namespace\s+([\w:]+)\s*\{")
NAMESPACE_CLOSE = re.compile(r"^\s*\}\s*//\s*namespace")


def declared_name(declaration):
    """The name a declaration after its export macro declares: the word
    before the parameter list of a function, or before the size or the end
    of a variable."""
    head = re.split(r"[(\[;=]", declaration, maxsplit=1)[0]
    words = re.findall(r"[A-Za-z_]\w*", head)
    return words[-1] if words else None


def declarations(path, macro):
    names = set()
    scopes = []
    with open(path, encoding="utf-8") as header:
        for line in header:
            opened = NAMESPACE_OPEN.match(line)
            if opened:
                scopes.append(opened.group(1))
                continue
            if NAMESPACE_CLOSE.match(line) and scopes:
                scopes.pop()
                continue
            found = macro.match(line)
            if not found:
                continue
            name = declared_name(found.group(2))
            if name:
                names.add("::".join(scopes + [name]))
    return names


def exported_names(library):
    listing = subprocess.run(["nm", "-D", "--defined-only", "-C", library],
                             check=True, capture_output=True, text=True).stdout
    names = set()
    for line in listing.splitlines():
        fields = line.split(maxsplit=2)
        if len(fields) < 3:
            continue
        name = fields[2].split("(", 1)[0]
        name = re.sub(r"\[abi:\w+\]", "", name)
        if name in LINKER_NAMES or name.startswith(TOOL_PREFIXES):
            continue
        names.add(name)
    return names


def main(argv):
    if len(argv) < 4 or argv[2] != "--public":
        print(__doc__, file=sys.stderr)
        return 2
    library = argv[1]
    rest = argv[3:]
    split = rest.index("--testing") if "--testing" in rest else len(rest)
    public, testing = rest[:split], rest[split + 1:]

    declared = set()
    for header in public:
        declared |= declarations(header, PUBLIC_MACRO)
    for header in testing:
        declared |= declarations(header, TESTING_MACRO)
    exported = exported_names(library)

    stray = sorted(exported - declared)
    missing = sorted(declared - exported)
    for name in stray:
        print(f"exported but declared in no public or testing header: {name}")
    for name in missing:
        print(f"declared for export but not exported: {name}")
    print(f"{library}: {len(exported)} exported, {len(declared)} declared")
    return 1 if stray or missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
