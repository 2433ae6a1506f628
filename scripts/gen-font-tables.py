#!/usr/bin/python3
"""Generates the display library's character tables of font data from the
Debian packages and codecs that hold them, so that they can be made again
and checked.

Writes src/libs/disp/fontcodes.inc:
  cmapoverlay_symbols    code points of the Symbol encoding's one-byte codes:
                         the glyph names of the encoding of Standard Symbols PS
                         (fonts-urw-base35), as the Adobe Glyph List reads them
                         (fontTools), so that each lands on the code point
                         FreeType gives a glyph of that name
  cmapoverlay_dingbats   code points of the Zapf Dingbats encoding's one-byte
                         codes (xfonts-encodings)
  tvd_windows_cset       code points of the bytes of Windows code page 1252
                         (Python's codec), without the controls, the euro,
                         Z and z with caron, and with the two accents the
                         code page puts at 0x88 and 0x98 read as the ASCII
                         circumflex and tilde
  customcmap_shiftjis    Shift-JIS codes and their code points (Python's codec)
                         over 0x20 to 0x7E, 0xA1 to 0xDF and the double-byte
                         codes, by code, ended by a pair of zeros

Usage: gen-font-tables.py [--check]
  --check  compare with the file in the tree instead of writing it;
           exits 1 when it differs.

Run it with Debian's python3 (python3-fonttools).
"""

import gzip
import os
import re
import sys

from fontTools import agl

sys.dont_write_bytecode = True  # no __pycache__ in the tree
import generated  # noqa: E402

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
OUT = os.path.join(TOP, "src", "libs", "disp", "fontcodes.inc")
SYMBOL_AFM = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.afm"
DINGBATS_ENC = "/usr/share/fonts/X11/encodings/adobe-dingbats.enc.gz"

# Bytes of the code page that PFM kern pairs leave without a character.
WINDOWS_NONE = set(range(0x00, 0x20)) | {0x80, 0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E}
WINDOWS_ASCII = {0x88: 0x5E, 0x98: 0x7E}


def symbols():
    """The encoded characters of the AFM file: "C code ; ... N name ;"."""
    table = [0] * 256
    with open(SYMBOL_AFM, encoding="latin-1") as afm:
        for line in afm:
            match = re.match(r"C (\d+) ;.*?\bN (\S+) ;", line)
            if not match or int(match.group(1)) > 255:
                continue
            text = agl.toUnicode(match.group(2))
            if len(text) != 1:
                sys.exit("no code point for the glyph name %s" % match.group(2))
            table[int(match.group(1))] = ord(text)
    return table


def dingbats():
    """The unicode mapping of the X encoding file: "0xCC 0xUUUU" lines."""
    table = [0] * 256
    mapping = None
    with gzip.open(DINGBATS_ENC, "rt", encoding="ascii") as enc:
        for line in enc:
            words = line.split()
            if words[:1] == ["STARTMAPPING"]:
                mapping = words[1]
            elif mapping == "unicode" and len(words) >= 2 and words[0].startswith("0x"):
                table[int(words[0], 16)] = int(words[1], 16)
    return table


def windows():
    table = []
    for byte in range(256):
        if byte in WINDOWS_NONE:
            table.append(0)
        elif byte in WINDOWS_ASCII:
            table.append(WINDOWS_ASCII[byte])
        else:
            try:
                table.append(ord(bytes([byte]).decode("cp1252")))
            except UnicodeDecodeError:
                table.append(0)
    return table


def shiftjis():
    pairs = []
    for byte in list(range(0x20, 0x7F)) + list(range(0xA1, 0xE0)):
        pairs.append((byte, ord(bytes([byte]).decode("shift_jis"))))
    for lead in list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD)):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            try:
                text = bytes([lead, trail]).decode("shift_jis")
            except UnicodeDecodeError:
                continue
            if len(text) == 1:
                pairs.append((lead << 8 | trail, ord(text)))
    return pairs


def rows(values, per_row):
    return ["    " + ", ".join(values[i:i + per_row]) + "," for i in range(0, len(values), per_row)]


def table256(name, values):
    lines = ["const uint16_t %s[256] = {" % name]
    lines += rows(["0x%04X" % value for value in values], 8)
    return lines + ["};", ""]


def text():
    pairs = shiftjis()
    symbol, dingbat = symbols(), dingbats()
    lines = ["// Made by scripts/gen-font-tables.py; do not edit.",
             "// clang-format off",
             "",
             "// %d codes with a code point." % sum(1 for value in symbol if value)]
    lines += table256("cmapoverlay_symbols", symbol)
    lines += ["// %d codes with a code point." % sum(1 for value in dingbat if value)]
    lines += table256("cmapoverlay_dingbats", dingbat)
    lines += table256("tvd_windows_cset", windows())
    lines += ["static_assert(TVD_SHIFTJIS_PAIRS == %d);" % len(pairs),
              "const uint16_t customcmap_shiftjis[TVD_SHIFTJIS_PAIRS + 1][2] = {"]
    lines += rows(["{0x%04X, 0x%04X}" % pair for pair in pairs + [(0, 0)]], 6)
    lines += ["};", "", "// clang-format on", ""]
    return "\n".join(lines).encode("ascii")


def main(argv):
    return generated.write_or_check({OUT: text()}, "--check" in argv[1:], TOP)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
