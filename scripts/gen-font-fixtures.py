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
  FixtureLigatures.ttf       "Fixture Ligatures": f, i, l and the fi and fl
                             ligature characters, no ligature table
  FixtureDoubleF.ttf         "Fixture Double F": the same with the ff
                             ligature character, without ffi and ffl
  FixtureMorx.ttf            "Fixture Morx": f, i, l and A, a 'morx' table
                             whose one ligature machine makes f i into A,
                             and a 'GSUB' table of version 2.0
  FixtureLongLigatures.ttf   "Fixture Long Ligatures": f, i, l, a and A to E,
                             and a 'GSUB' table of the ligatures f f i l A,
                             f f i E, f i l a, f f B, f i C and i l D
  FixtureNoMap.ttf           "Fixture No Map": A and B, and no character map
  FixtureShiftJIS.ttf        "Fixture Shift JIS": A, B and C under a
                             Shift-JIS character map alone: 0x41 A, 0x8260
                             (fullwidth A) B, and 0xF040 (a user-defined
                             code, which no conversion table has) C
  FooBold.ttf                "Foo Bold" (family "Foo", style "Bold", weight
                             class 700): the ASCII letters alone, and no
                             glyph names ('post' format 3)
  FixtureOpenContour.ttf     "Fixture Open Contour": A, drawn as two
                             contours, the first of which ends on a
                             quadratic control point: on (100, 0), on
                             (500, 0), off (500, 400); then on (600, 0),
                             on (700, 0), on (700, 100)

Usage: gen-font-fixtures.py [--check]
  --check  compare with the files in the tree instead of writing them;
           exits 1 when one differs.

Run it with Debian's python3 (python3-fonttools).
"""

import io
import os
import string
import struct
import sys

from fontTools import subset
from fontTools.feaLib.builder import addOpenTypeFeaturesFromString
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import cmap_format_4
from fontTools.ttLib.tables.DefaultTable import DefaultTable
from fontTools.ttLib.tables._g_l_y_f import GlyphCoordinates
from fontTools.ttLib.ttCollection import TTCollection

sys.dont_write_bytecode = True  # no __pycache__ in the tree
import generated  # noqa: E402

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(TOP, "src", "libs", "disp", "tests", "fonts")
DEJAVU = "/usr/share/fonts/truetype/dejavu"
TEXT = " 0123ABCabc"
STAMP = 0x7C259DC0  # 2000-01-01, seconds since 1904: a fixed date keeps the bytes the same


def subset_of(source, text=TEXT):
    options = subset.Options()
    options.hinting = False
    options.layout_features = []
    options.drop_tables += ["FFTM", "GPOS", "GSUB", "GDEF", "kern"]
    options.name_IDs = []
    font = TTFont(os.path.join(DEJAVU, source), recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text=text)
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


def face_bytes(font):
    out = io.BytesIO()
    font.save(out)
    return out.getvalue()


def ligature_bytes(family, text):
    return face_bytes(rename(subset_of("DejaVuSans.ttf", text), family, "Regular", 400))


def shift_jis_bytes():
    """A Windows Shift-JIS map (platform 3, encoding 2) and no other."""
    font = rename(subset_of("DejaVuSans.ttf", " ABC"), "Fixture Shift JIS", "Regular", 400)
    unicode_map = font.getBestCmap()
    table = cmap_format_4(4)
    table.platformID, table.platEncID, table.language = 3, 2, 0
    table.cmap = {0x41: unicode_map[ord("A")], 0x8260: unicode_map[ord("B")], 0xF040: unicode_map[ord("C")]}
    font["cmap"].tables = [table]
    return face_bytes(font)


def morx_bytes(f, i, result):
    """A 'morx' table of one chain with one ligature subtable: f (class 4)
    goes to state 2, where i (class 5) ends the ligature f i."""
    def u16(*values):
        return b"".join(struct.pack(">H", v & 0xFFFF) for v in values)

    def u32(*values):
        return b"".join(struct.pack(">I", v & 0xFFFFFFFF) for v in values)

    first = min(f, i)
    classes = [4 if glyph == f else 5 if glyph == i else 1 for glyph in range(first, max(f, i) + 1)]
    lookup = u16(8, first, len(classes), *classes)
    states = u16(0, 0, 0, 0, 1, 0) * 2 + u16(0, 0, 0, 0, 1, 2)
    entries = u16(0, 0, 0) + u16(2, 0x8000, 0) + u16(0, 0xA000, 0)
    # Each action's offset takes its glyph to its component: i's, then f's.
    actions = u32(-first & 0x3FFFFFFF, 0xC0000000 | (-first & 0x3FFFFFFF))
    components = u16(*([0] * len(classes)))
    ligatures = u16(result)
    parts = [lookup, states, entries, actions, components, ligatures]
    offsets, at = [], 28
    for part in parts:
        offsets.append(at)
        at += len(part)
    body = u32(6, *offsets) + b"".join(parts)
    subtable = u32(12 + len(body), 2, 1) + body
    chain = u32(1, 16 + len(subtable), 0, 1) + subtable
    return u32(0x00020000, 1) + chain


def morx_face_bytes():
    font = rename(subset_of("DejaVuSans.ttf", "filA"), "Fixture Morx", "Regular", 400)
    morx = DefaultTable("morx")
    morx.data = morx_bytes(font.getGlyphID("f"), font.getGlyphID("i"), font.getGlyphID("A"))
    font["morx"] = morx
    gsub = DefaultTable("GSUB")
    gsub.data = struct.pack(">IHHH", 0x00020000, 0, 0, 0)
    font["GSUB"] = gsub
    return face_bytes(font)


def long_ligature_bytes():
    font = rename(subset_of("DejaVuSans.ttf", "filaABCDE"), "Fixture Long Ligatures", "Regular", 400)
    addOpenTypeFeaturesFromString(font, """
        feature liga {
            sub f f i l by A; sub f f i by E; sub f i l by a;
            sub f f by B; sub f i by C; sub i l by D;
        } liga;
    """)
    return face_bytes(font)


def no_map_bytes():
    font = rename(subset_of("DejaVuSans.ttf", "AB"), "Fixture No Map", "Regular", 400)
    del font["cmap"]
    return face_bytes(font)


def foo_bold_bytes():
    font = rename(subset_of("DejaVuSans-Bold.ttf", string.ascii_letters), "Foo", "Bold", 700)
    font["post"].formatType = 3.0
    return face_bytes(font)


def open_contour_bytes():
    font = rename(subset_of("DejaVuSans.ttf", "A"), "Fixture Open Contour", "Regular", 400)
    glyf = font["glyf"]
    glyph = glyf[font.getBestCmap()[ord("A")]]
    glyph.coordinates = GlyphCoordinates([(100, 0), (500, 0), (500, 400), (600, 0), (700, 0), (700, 100)])
    glyph.flags = bytearray([1, 1, 0, 1, 1, 1])
    glyph.endPtsOfContours = [2, 5]
    glyph.numberOfContours = 2
    glyph.program.fromBytecode(b"")
    glyph.recalcBounds(glyf)
    return face_bytes(font)


def outputs():
    return {os.path.join(OUT, "FixtureSans.ttc"): collection_bytes(),
            os.path.join(OUT, "LinotypeUnivers-Thin.ttf"): univers_bytes(),
            os.path.join(OUT, "FixtureLigatures.ttf"): ligature_bytes("Fixture Ligatures", "fil \uFB01\uFB02"),
            os.path.join(OUT, "FixtureDoubleF.ttf"): ligature_bytes("Fixture Double F", "fil \uFB00\uFB01\uFB02"),
            os.path.join(OUT, "FixtureMorx.ttf"): morx_face_bytes(),
            os.path.join(OUT, "FixtureLongLigatures.ttf"): long_ligature_bytes(),
            os.path.join(OUT, "FixtureNoMap.ttf"): no_map_bytes(),
            os.path.join(OUT, "FixtureShiftJIS.ttf"): shift_jis_bytes(),
            os.path.join(OUT, "FooBold.ttf"): foo_bold_bytes(),
            os.path.join(OUT, "FixtureOpenContour.ttf"): open_contour_bytes()}


def main(argv):
    return generated.write_or_check(outputs(), "--check" in argv[1:], TOP)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
