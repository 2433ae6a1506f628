#!/usr/bin/python3
"""Makes the font files the display library's tests need and no Debian
package has, from small renamed subsets of DejaVu Sans (fonts-dejavu-core),
so that they can be made again and checked.

Writes, into src/libs/disp/tests/fonts:
  FixtureSans.ttc            a collection of two faces: "Fixture Sans"
                             (Regular, weight class 400) and "Fixture Sans
                             Bold" (Bold, 700)
  LinotypeUnivers-Thin.ttf   one face of the family "LinotypeUnivers", style
                             "Thin", weight class 400

Usage: gen-font-fixtures.py [--check]
  --check  compare with the files in the tree instead of writing them;
           exits 1 when one differs.

Run it with Debian's python3 (python3-fonttools).
"""

import io
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.ttCollection import TTCollection

sys.dont_write_bytecode = True  # no __pycache__ in the tree
import generated  # noqa: E402

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(TOP, "src", "libs", "disp", "tests", "fonts")
DEJAVU = "/usr/share/fonts/truetype/dejavu"
TEXT = " 0123ABCabc"
STAMP = 0x7C259DC0  # 2000-01-01, seconds since 1904: a fixed date keeps the bytes the same


def subset_of(source):
    options = subset.Options()
    options.hinting = False
    options.layout_features = []
    options.drop_tables += ["FFTM", "GPOS", "GSUB", "GDEF"]
    options.name_IDs = []
    font = TTFont(os.path.join(DEJAVU, source), recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=TEXT)
    subsetter.subset(font)
    font["head"].created = STAMP
    font["head"].modified = STAMP
    return font


def rename(font, family, style, weight):
    """English names on the Macintosh and Windows platforms, ids 1, 2, 4, 6."""
    full = family if style == "Regular" else family + " " + style
    postscript = (family + "-" + style).replace(" ", "")
    name = font["name"]
    name.names = []
    for name_id, text in ((1, family), (2, style), (4, full), (6, postscript)):
        name.setName(text, name_id, 1, 0, 0)
        name.setName(text, name_id, 3, 1, 0x409)
    font["OS/2"].usWeightClass = weight
    return font


def collection_bytes():
    collection = TTCollection()
    collection.fonts = [rename(subset_of("DejaVuSans.ttf"), "Fixture Sans", "Regular", 400),
                        rename(subset_of("DejaVuSans-Bold.ttf"), "Fixture Sans", "Bold", 700)]
    out = io.BytesIO()
    collection.save(out, shareTables=True)
    return out.getvalue()


def univers_bytes():
    out = io.BytesIO()
    rename(subset_of("DejaVuSans.ttf"), "LinotypeUnivers", "Thin", 400).save(out)
    return out.getvalue()


def outputs():
    return {os.path.join(OUT, "FixtureSans.ttc"): collection_bytes(),
            os.path.join(OUT, "LinotypeUnivers-Thin.ttf"): univers_bytes()}


def main(argv):
    return generated.write_or_check(outputs(), "--check" in argv[1:], TOP)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
