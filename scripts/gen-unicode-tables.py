#!/usr/bin/env python3
"""Generates the framework's character tables from the Unicode data and the
codecs that come with Python, so that they can be made again and checked.

Writes:
  src/libs/app/unicode_tables.inc   case pairs and accent look-alikes
  src/libs/app/charset_tables.inc   the tables of the built-in 8-bit sets
  resources/CSets/*.cset            character-set files for the CSets folder
  src/libs/disp/textshaper_tables.cpp  the text shaper's property ranges, from
                                    the files of Debian's unicode-data package

Usage: gen-unicode-tables.py [--check]
  --check  compare with the files in the tree instead of writing them;
           exits 1 when one differs.
"""

import codecs
import functools
import os
import sys
import unicodedata

sys.dont_write_bytecode = True  # no __pycache__ in the tree
import generated  # noqa: E402

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
APP = os.path.join(TOP, "src", "libs", "app")
DISP = os.path.join(TOP, "src", "libs", "disp")
UCD = "/usr/share/unicode"  # Debian's unicode-data
CSETS = os.path.join(TOP, "resources", "CSets")

# ------------------------------------------------------------ case pairs

# Upper-case sides that take part. Greek is left out on purpose: its final
# sigma and accented capitals do not pair one to one.
CASE_RANGES = [(0x0041, 0x005A), (0x00C0, 0x00DE), (0x0100, 0x0232),
               (0x0400, 0x050E), (0x1E00, 0x1EF8)]


def case_pairs():
    """{upper, lower} pairs from the simple case mappings, kept only where
    the mapping goes both ways, so that both sorted tables are one to one
    (U+0130 and the title-case digraphs fall out)."""
    pairs = []
    for first, last in CASE_RANGES:
        for code in range(first, last + 1):
            upper = chr(code)
            lower = upper.lower()
            if len(lower) != 1 or lower == upper or lower.upper() != upper:
                continue
            pairs.append((code, ord(lower)))
    return pairs


# ----------------------------------------------------------- accent pairs

ACCENT_RANGES = [(0x00C0, 0x01C3), (0x01CD, 0x0233), (0x0400, 0x050F),
                 (0x1E00, 0x1EF9)]

# Look-alikes of letters whose canonical decomposition does not end in an
# ASCII character: what a reader would take the letter for at a glance.
LATIN_LOOKALIKES = {
    0x00C6: "A", 0x00D0: "D", 0x00D7: "x", 0x00D8: "O", 0x00DE: "p",
    0x00DF: "B", 0x00E6: "a", 0x00F0: "d", 0x00F7: "/", 0x00F8: "o",
    0x00FE: "p", 0x0110: "D", 0x0111: "d", 0x0126: "H", 0x0127: "h",
    0x0131: "i", 0x0132: "I", 0x0133: "i", 0x0138: "k", 0x013F: "L",
    0x0140: "l", 0x0141: "L", 0x0142: "l", 0x0149: "n", 0x014A: "N",
    0x014B: "n", 0x0152: "O", 0x0153: "o", 0x0166: "T", 0x0167: "t",
    0x017F: "f", 0x0180: "b", 0x0181: "B", 0x0182: "b", 0x0183: "b",
    0x0184: "b", 0x0185: "b", 0x0186: "C", 0x0187: "C", 0x0188: "c",
    0x0189: "D", 0x018A: "D", 0x018B: "d", 0x018C: "d", 0x018D: "g",
    0x018E: "E", 0x018F: "e", 0x0190: "E", 0x0191: "F", 0x0192: "f",
    0x0193: "G", 0x0194: "Y", 0x0195: "h", 0x0196: "l", 0x0197: "I",
    0x0198: "K", 0x0199: "k", 0x019A: "l", 0x019C: "W", 0x019D: "N",
    0x019E: "n", 0x019F: "O", 0x01A2: "O", 0x01A3: "o", 0x01A4: "P",
    0x01A5: "p", 0x01A6: "R", 0x01A7: "2", 0x01A8: "2", 0x01A9: "E",
    0x01AB: "t", 0x01AC: "T", 0x01AD: "t", 0x01AE: "T", 0x01B1: "U",
    0x01B2: "V", 0x01B3: "Y", 0x01B4: "y", 0x01B5: "Z", 0x01B6: "z",
    0x01B7: "3", 0x01B8: "E", 0x01B9: "e", 0x01BA: "3", 0x01BB: "2",
    0x01BC: "5", 0x01BD: "5", 0x01BF: "p", 0x01C0: "|", 0x01C1: "|",
    0x01C2: "+", 0x01C3: "!", 0x01DD: "e", 0x01E4: "G", 0x01E5: "g",
    0x01F1: "D", 0x01F2: "D", 0x01F3: "d", 0x01F6: "H", 0x01F7: "P",
    0x021C: "3", 0x021D: "3", 0x0220: "N", 0x0221: "d", 0x0222: "8",
    0x0223: "8", 0x0224: "Z", 0x0225: "z", 0x0292: "3", 0x1E9A: "a",
    0x1E9C: "f", 0x1E9D: "f", 0x1E9E: "B",
}

# Cyrillic letters that print like an ASCII letter or digit, and those of
# them that carry a descender. Letters that decompose to one of
# them (with breve, diaeresis, grave ...) follow it through lookalike().
CYRILLIC_LOOKALIKES = {
    0x0404: "E", 0x0405: "S", 0x0406: "I", 0x0408: "J", 0x0410: "A",
    0x0411: "6", 0x0412: "B", 0x0415: "E", 0x0417: "3", 0x041A: "K",
    0x041C: "M", 0x041D: "H", 0x041E: "O", 0x0420: "P", 0x0421: "C",
    0x0422: "T", 0x0423: "Y", 0x0425: "X", 0x0427: "4", 0x042C: "b",
    0x0430: "a", 0x0431: "6", 0x0435: "e", 0x0437: "3", 0x043E: "o",
    0x0440: "p", 0x0441: "c", 0x0443: "y", 0x0445: "x", 0x0447: "4",
    0x044C: "b", 0x0454: "e", 0x0455: "s", 0x0456: "i", 0x0458: "j",
    0x0460: "W", 0x0461: "w", 0x0472: "O", 0x0473: "o", 0x0474: "V",
    0x0475: "v", 0x0498: "3", 0x0499: "3", 0x049A: "K", 0x04A2: "H",
    0x04AA: "C", 0x04AB: "c", 0x04AC: "T", 0x04AE: "Y", 0x04AF: "y",
    0x04B2: "X", 0x04B3: "x", 0x04B6: "4", 0x04B7: "4", 0x04BA: "h",
    0x04BB: "h", 0x04C0: "I", 0x04CB: "4", 0x04CC: "4", 0x04CF: "l",
    0x04D4: "A", 0x04D5: "a", 0x04E0: "3", 0x04E1: "3", 0x04E8: "O",
    0x04E9: "o", 0x0500: "d", 0x0501: "d", 0x050C: "G",
}


def lookalike(code):
    """The ASCII look-alike of a code point, or None."""
    table = CYRILLIC_LOOKALIKES if 0x0400 <= code <= 0x052F else LATIN_LOOKALIKES
    if code in table:
        return table[code]
    decomposed = unicodedata.decomposition(chr(code))
    if not decomposed or decomposed.startswith("<"):
        return None
    base = int(decomposed.split()[0], 16)
    if base < 0x80:
        return chr(base)
    return lookalike(base)


def accent_pairs():
    pairs = []
    for first, last in ACCENT_RANGES:
        for code in range(first, last + 1):
            if unicodedata.category(chr(code)) == "Cn":
                continue
            plain = lookalike(code)
            if plain is not None:
                pairs.append((code, ord(plain)))
    return pairs


# --------------------------------------------------------- built-in sets

def codec_table(codec):
    """The 256 code points of an 8-bit codec; 0 where it defines none."""
    table = []
    for byte in range(256):
        try:
            text = bytes([byte]).decode(codec)
        except UnicodeDecodeError:
            table.append(0)
            continue
        table.append(ord(text) if len(text) == 1 else 0)
    table[0] = 0
    return table


ATARI_HIGH = """
00E3 00F5 00D8 00F8 0153 0152 00C0 00C3 00D5 00A8 00B4 2020 00B6 00A9 00AE 2122
0133 0132 05D0 05D1 05D2 05D3 05D4 05D5 05D6 05D7 05D8 05D9 05DB 05DC 05DE 05E0
05E1 05E2 05E4 05E6 05E7 05E8 05E9 05EA 05DF 05DA 05DD 05E3 05E5 00A7 2038 221E
03B1 03B2 0393 03C0 03A3 03C3 00B5 03C4 03A6 03B8 2126 03B4 222E 03C6 2208 220F
2261 00B1 2265 2264 2320 2321 00F7 2248 00B0 2022 00B7 221A 207F 00B2 00B3 00AF
"""


def builtin_sets():
    amiga = codec_table("latin-1")
    for byte in range(0x80, 0xA0):
        amiga[byte] = 0

    atari = codec_table("cp437")
    atari[0x9E] = 0x00DF
    for offset, value in enumerate(ATARI_HIGH.split()):
        atari[0xB0 + offset] = int(value, 16)

    mac = codec_table("mac-roman")
    for byte, value in {0x11: 0x2318, 0x12: 0x2713, 0x13: 0x25C6, 0xB6: 0x03B4,
                        0xD7: 0x2662, 0xDB: 0x00A4, 0xF0: 0x00F0, 0xFB: 0x029A,
                        0xFD: 0x2033}.items():
        mac[byte] = value

    msdos = codec_table("cp437")
    for byte, value in {0xE0: 0x221D, 0xE3: 0x220F, 0xE4: 0x2211, 0xE7: 0x03D2,
                        0xED: 0x00F8, 0xEE: 0x2208, 0xF9: 0x2022, 0xFA: 0x2024,
                        0xFE: 0x220E, 0xFF: 0}.items():
        msdos[byte] = value

    windows = codec_table("cp1252")
    windows[0x88] = 0x005E
    windows[0x98] = 0x007E

    return [("amiga", amiga), ("atarist", atari), ("macintosh", mac),
            ("msdos", msdos), ("windows", windows)]


# ------------------------------------------------------ character-set files

# (name, user-interface name, aliases, IANA number, library id, newline, codec)
FILE_SETS = [
    ("ISO-8859-1", "ISO-8859-1 (Western European)", ["ISO_8859-1", "Latin1", "L1", "IBM819", "CP819"], 4, 10, "LF", "iso8859-1"),
    ("ISO-8859-2", "ISO-8859-2 (Central European)", ["ISO_8859-2", "Latin2", "L2"], 5, 11, "LF", "iso8859-2"),
    ("ISO-8859-3", "ISO-8859-3 (South European)", ["ISO_8859-3", "Latin3", "L3"], 6, 12, "LF", "iso8859-3"),
    ("ISO-8859-4", "ISO-8859-4 (North European)", ["ISO_8859-4", "Latin4", "L4"], 7, 13, "LF", "iso8859-4"),
    ("ISO-8859-5", "ISO-8859-5 (Cyrillic)", ["ISO_8859-5", "Cyrillic"], 8, 14, "LF", "iso8859-5"),
    ("ISO-8859-7", "ISO-8859-7 (Greek)", ["ISO_8859-7", "Greek", "ELOT_928", "ECMA-118"], 10, 15, "LF", "iso8859-7"),
    ("ISO-8859-9", "ISO-8859-9 (Turkish)", ["ISO_8859-9", "Latin5", "L5"], 12, 16, "LF", "iso8859-9"),
    ("ISO-8859-13", "ISO-8859-13 (Baltic)", ["ISO_8859-13", "Latin7", "L7"], 109, 17, "LF", "iso8859-13"),
    ("ISO-8859-15", "ISO-8859-15 (Western European, euro)", ["ISO_8859-15", "Latin9", "L9"], 111, 18, "LF", "iso8859-15"),
    ("ISO-8859-16", "ISO-8859-16 (South-East European)", ["ISO_8859-16", "Latin10", "L10"], 112, 19, "LF", "iso8859-16"),
    ("CP1250", "Windows-1250 (Central European)", ["windows-1250", "WinLatin2"], 2250, 30, "CRLF", "cp1250"),
    ("CP1251", "Windows-1251 (Cyrillic)", ["windows-1251", "WinCyrillic"], 2251, 31, "CRLF", "cp1251"),
    ("CP1252", "Windows-1252 (Western European)", ["windows-1252", "WinLatin1"], 2252, 32, "CRLF", "cp1252"),
    ("CP1253", "Windows-1253 (Greek)", ["windows-1253", "WinGreek"], 2253, 33, "CRLF", "cp1253"),
    ("CP1254", "Windows-1254 (Turkish)", ["windows-1254", "WinTurkish"], 2254, 34, "CRLF", "cp1254"),
    ("CP1255", "Windows-1255 (Hebrew)", ["windows-1255", "WinHebrew"], 2255, 35, "CRLF", "cp1255"),
    ("CP1256", "Windows-1256 (Arabic)", ["windows-1256", "WinArabic"], 2256, 36, "CRLF", "cp1256"),
    ("CP1257", "Windows-1257 (Baltic)", ["windows-1257", "WinBaltic"], 2257, 37, "CRLF", "cp1257"),
    ("CP1258", "Windows-1258 (Vietnamese)", ["windows-1258"], 2258, 38, "CRLF", "cp1258"),
    ("CP437", "DOS 437 (US)", ["IBM437", "437"], 2011, 50, "CRLF", "cp437"),
    ("CP850", "DOS 850 (Western European)", ["IBM850", "850"], 2009, 51, "CRLF", "cp850"),
    ("CP852", "DOS 852 (Central European)", ["IBM852", "852"], 2010, 52, "CRLF", "cp852"),
    ("CP866", "DOS 866 (Cyrillic)", ["IBM866", "866"], 2086, 53, "CRLF", "cp866"),
    ("KOI8-R", "KOI8-R (Russian)", ["csKOI8R"], 2084, 60, "LF", "koi8-r"),
    ("KOI8-U", "KOI8-U (Ukrainian)", [], 2088, 61, "LF", "koi8-u"),
]


def cset_file(name, guiname, aliases, mibenum, libid, newline, codec):
    assert len(name) <= 63 and len(guiname) <= 63 and len(aliases) <= 5
    lines = ["APP LIBRARY CHARACTER SET",
             "# Made by scripts/gen-unicode-tables.py from Python's %s codec." % codec,
             "NAME %s" % name,
             'GUINAME "%s"' % guiname]
    lines += ["ALIAS %s" % alias for alias in aliases]
    lines += ["IANAMIBENUM %d" % mibenum, "LIBID %d" % libid,
              "NEWLINETYPE %s" % newline, "BEGIN"]
    table = codec_table(codec)
    for byte in range(1, 256):
        if table[byte]:
            lines.append("0x%02X\t0x%04X" % (byte, table[byte]))
    return "\n".join(lines) + "\n"


# ------------------------------------------------------- shaper properties

# HarfBuzz's order of the general categories (hb_unicode_general_category_t).
GENERAL_CATEGORIES = ["Cc", "Cf", "Cn", "Co", "Cs", "Ll", "Lm", "Lo", "Lt", "Lu",
                      "Mc", "Me", "Mn", "Nd", "Nl", "No", "Pc", "Pd", "Pe", "Pf",
                      "Pi", "Po", "Ps", "Sc", "Sk", "Sm", "So", "Zl", "Zp", "Zs"]
LAST_CODE = 0x10FFFF
BEYOND = 0x110000   # every code above the last code point
END = 0x1FFFFF      # the range every table ends with


def ucd_lines(name):
    """(first, last, fields) of each data line of a file of the Unicode
    data, and of its "@missing" lines first, in the file's order."""
    missing, data = [], []
    with open(os.path.join(UCD, name), encoding="utf-8") as f:
        for line in f:
            target = data
            if line.startswith("# @missing:"):
                line = line[len("# @missing:"):]
                target = missing
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [field.strip() for field in line.split(";")]
            first, _, last = fields[0].partition("..")
            target.append((int(first, 16), int(last or first, 16), fields[1:]))
    return missing + data


def ucd_version():
    with open(os.path.join(UCD, "Scripts.txt"), encoding="utf-8") as f:
        return f.readline().strip().lstrip("# ").split("-", 1)[1].rsplit(".", 1)[0]


def value_aliases(prop):
    """Every name of a property's values mapped to its short name (the
    number, for the combining classes)."""
    names = {}
    with open(os.path.join(UCD, "PropertyValueAliases.txt"), encoding="utf-8") as f:
        for line in f:
            fields = [field.strip() for field in line.split("#", 1)[0].split(";")]
            if len(fields) < 3 or fields[0] != prop:
                continue
            for alias in fields[1:]:
                names[alias] = fields[1]
    return names


def property_values(name, prop, default):
    """The value of every code point, U+0000 to U+10FFFF, by a file's lines,
    its names made short."""
    aliases = value_aliases(prop)
    values = [default] * (LAST_CODE + 1)
    for first, last, fields in ucd_lines(name):
        value = aliases.get(fields[0], fields[0])
        values[first:last + 1] = [value] * (last - first + 1)
    return values


def ranges_of(values, mapping, beyond):
    """{first code point, value} of each run of equal values, then the codes
    past the last code point and the end range, both of `beyond`."""
    ranges = []
    for code, value in enumerate(values):
        value = mapping(value)
        if not ranges or ranges[-1][1] != value:
            ranges.append((code, value))
    if ranges[-1][1] != beyond:
        ranges.append((BEYOND, beyond))
    ranges.append((END, beyond))
    return ranges


def script_tag(short):
    return int.from_bytes(short.encode("ascii"), "big")


@functools.lru_cache(maxsize=None)
def shaper_properties():
    """(table, comment, value format, rows) of each of the six tables."""
    categories = property_values("extracted/DerivedGeneralCategory.txt", "gc", "Cn")
    classes = property_values("extracted/DerivedCombiningClass.txt", "ccc", "0")
    scripts = property_values("Scripts.txt", "sc", "Zzzz")
    widths = property_values("extracted/DerivedEastAsianWidth.txt", "ea", "N")
    bidi = property_values("extracted/DerivedBidiClass.txt", "bc", "L")
    mirrors = [(first, int(fields[0], 16)) for first, _, fields in ucd_lines("BidiMirroring.txt")
               if fields[0] != "<none>"]
    unassigned = GENERAL_CATEGORIES.index("Cn")
    return [
        ("general_category_data", "general category in HarfBuzz's order", "%d",
         ranges_of(categories, GENERAL_CATEGORIES.index, unassigned)),
        ("combining_class_data", "canonical combining class", "%d", ranges_of(classes, int, 0)),
        ("unicode_script_data", "ISO 15924 script tag, big-endian", "0x%08X",
         ranges_of(scripts, script_tag, script_tag("Zzzz"))),
        ("eastasian_width_data", "East Asian width: 2 wide or full width, 1 any other", "%d",
         ranges_of(widths, lambda w: 2 if w in ("W", "F") else 1, 1)),
        ("bidi_class_data", "bidirectional class: 1 strong left to right, 2 strong right to left"
         " (R and AL), 0 any other", "%d",
         ranges_of(bidi, lambda b: {"L": 1, "R": 2, "AL": 2}.get(b, 0), 0)),
        ("bidi_mirroring_data", "{code point, mirrored code point}, exact matches", "0x%04X",
         sorted(mirrors)),
    ]


def constant(name):
    return "k" + "".join(word.capitalize() for word in name.split("_"))


def shaper_tables():
    out = ["// Generated by scripts/gen-unicode-tables.py from the Unicode %s data of\n"
           "// Debian's unicode-data (%s); run it again rather than editing.\n" % (ucd_version(), UCD),
           "// Each property table holds ranges by their first code point, ascending,\n"
           "// and ends with a range at 0x%X.\n" % END,
           '#include "textshaper_internal.h"\n\n',
           "namespace talvenor::disp::shaper {\n\nnamespace {\n\n// clang-format off\n"]
    tables = shaper_properties()
    for name, comment, form, rows in tables:
        out.append("// %s\nconstexpr UnicodeRange %s[%d] = {\n" % (comment, constant(name), len(rows)))
        for i in range(0, len(rows), 6):
            out.append("    " + " ".join(("{0x%04X, " + form + "},") % row for row in rows[i:i + 6]) + "\n")
        out.append("};\n\n")
    out.append("// clang-format on\n\n}  // namespace\n\n")
    for name, _, _, _ in tables:
        out.append("const std::span<const UnicodeRange> %s{%s};\n" % (name, constant(name)))
    out.append("\n}  // namespace talvenor::disp::shaper\n")
    return "".join(out)


# ------------------------------------------------------------------ output

HEADER = ("// Generated by scripts/gen-unicode-tables.py from the Unicode %s data\n"
          "// and the codecs of Python %d.%d; run it again rather than editing.\n")


def pair_rows(pairs):
    rows = []
    for i in range(0, len(pairs), 4):
        rows.append("    " + " ".join("{0x%04X, 0x%04X}," % p for p in pairs[i:i + 4]))
    return "\n".join(rows)


def unicode_tables():
    cases = case_pairs()
    accents = accent_pairs()
    by_upper = sorted(cases)
    by_lower = sorted((lower, upper) for upper, lower in cases)
    out = [HEADER % (unicodedata.unidata_version, sys.version_info[0], sys.version_info[1]), "\n"]
    out.append("// {upper, lower}, sorted by the upper-case letter.\n")
    out.append("constexpr UnicodePair caseupper[%d] = {\n%s\n};\n\n" % (len(by_upper), pair_rows(by_upper)))
    out.append("// {lower, upper}, sorted by the lower-case letter.\n")
    out.append("constexpr UnicodePair caselower[%d] = {\n%s\n};\n\n" % (len(by_lower), pair_rows(by_lower)))
    out.append("// {letter, plain look-alike}, sorted by the letter.\n")
    out.append("constexpr UnicodePair accents[%d] = {\n%s\n};\n" % (len(accents), pair_rows(sorted(accents))))
    return "".join(out)


def charset_tables():
    out = [HEADER % (unicodedata.unidata_version, sys.version_info[0], sys.version_info[1])]
    for name, table in builtin_sets():
        out.append("\nconstexpr uint32_t %s_table[256] = {\n" % name)
        for i in range(0, 256, 8):
            out.append("    " + " ".join("0x%04X," % v for v in table[i:i + 8]) + "\n")
        out.append("};\n")
    return "".join(out)


def outputs():
    files = {os.path.join(APP, "unicode_tables.inc"): unicode_tables(),
             os.path.join(APP, "charset_tables.inc"): charset_tables()}
    for entry in FILE_SETS:
        files[os.path.join(CSETS, entry[0] + ".cset")] = cset_file(*entry)
    files[os.path.join(DISP, "textshaper_tables.cpp")] = shaper_tables()
    return files


def main(argv):
    check = "--check" in argv[1:]
    files = {path: text.encode("utf-8") for path, text in outputs().items()}
    status = generated.write_or_check(files, check, TOP)
    if not check:
        print("case pairs %d, accent pairs %d" % (len(case_pairs()), len(accent_pairs())))
        for name, _, _, rows in shaper_properties():
            print("%s %d" % (name, len(rows)))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
