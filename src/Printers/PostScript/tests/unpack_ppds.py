#!/usr/bin/env python3
"""Unpacks every PPD that a CUPS driver script of the openprinting-ppds
kind carries packed (a base-85/64 xz archive and an index) into a folder,
one file a PPD, and prints how many it wrote."""
import base64
import json
import lzma
import os
import sys


def main():
    script, folder = sys.argv[1], sys.argv[2]
    scope = {}
    with open(script, encoding="ascii") as source:
        text = source.read()
    # Only the two data assignments are taken from the script: none of its
    # code runs here.
    for name in ("ppds_compressed_b64",):
        start = text.index(name + " = ")
        value = text[start + len(name) + 3:].lstrip("bB")
        quote = value[0:3] if value.startswith(('"""', "'''")) else value[0]
        end = value.index(quote, len(quote))
        scope[name] = value[len(quote):end]
    index = json.loads(lzma.decompress(base64.b64decode(scope["ppds_compressed_b64"])).decode("ascii"))
    archive = lzma.decompress(base64.b64decode(index.pop("ARCHIVE").encode("ascii")))
    written = 0
    for key, value in index.items():
        if not isinstance(value, list) or len(value) < 2:
            continue
        start, length = value[0], value[1]
        name = key.replace("/", "_")
        with open(os.path.join(folder, name), "wb") as out:
            out.write(archive[start:start + length])
        written += 1
    print(written)


if __name__ == "__main__":
    main()
