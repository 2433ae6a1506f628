# pdfwidths.py <file.pdf> [password]: every width a font of the file states
# for a code that draws a glyph must be that glyph's advance in the font
# program the file embeds (TrueType or OpenType, read with fontTools).
# Simple fonts: each code the pages' text draws, through ToUnicode and the
# font's map to its glyph. CID fonts: each CID of /W that /CIDToGIDMap maps
# to a glyph (the file maps only the glyphs it draws). Prints
# each mismatch and the number of widths checked; exits 1 on a mismatch or
# when nothing could be checked.
import base64
import io
import json
import re
import subprocess
import sys

from fontTools.ttLib import TTFont

pdf = sys.argv[1]
password = sys.argv[2] if len(sys.argv) > 2 else ""
command = ["qpdf", "--json", "--json-stream-data=inline", "--decode-level=generalized"]
if password:
    command.append("--password=" + password)
objects = json.loads(subprocess.run(command + [pdf], check=True, capture_output=True).stdout)["qpdf"][1]


def get(ref):
    if isinstance(ref, str) and ref.endswith(" R"):
        return objects["obj:" + ref]
    return {"value": ref}


def value(ref):
    return get(ref).get("value", get(ref).get("stream", {}).get("dict"))


def data(ref):
    return base64.b64decode(get(ref)["stream"]["data"])


def program(descriptor):
    for key in ("/FontFile2", "/FontFile3"):
        if key in descriptor:
            return TTFont(io.BytesIO(data(descriptor[key])))
    return None


def advance(font, glyph):
    order = font.getGlyphOrder()
    if glyph <= 0 or glyph >= len(order):
        return None
    return font["hmtx"][order[glyph]][0] * 1000 / font["head"].unitsPerEm


def to_unicode(ref):
    text = data(ref).decode("latin-1")
    codes = {}
    for block in re.findall(r"beginbfchar(.*?)endbfchar", text, re.S):
        for code, uni in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
            codes[int(code, 16)] = uni
    for block in re.findall(r"beginbfrange(.*?)endbfrange", text, re.S):
        for low, high, uni in re.findall(r"<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>\s*<([0-9A-Fa-f]+)>", block):
            for code in range(int(low, 16), int(high, 16) + 1):
                codes[code] = "%04X" % (int(uni, 16) + code - int(low, 16))
    return codes


def literal(text, at):
    """The bytes of the literal string opening at `at`, and where it ends."""
    out, depth, i = bytearray(), 1, at + 1
    escapes = {"n": 10, "r": 13, "t": 9, "b": 8, "f": 12}
    while i < len(text) and depth:
        c = text[i]
        if c == "\\":
            i += 1
            d = text[i]
            if d in "01234567":
                digits = re.match(r"[0-7]{1,3}", text[i:]).group()
                out.append(int(digits, 8) & 255)
                i += len(digits)
                continue
            if d in escapes:
                out.append(escapes[d])
            elif d not in "\r\n":
                out.append(ord(d))
        elif c == "(":
            depth += 1
            out.append(40)
        elif c == ")":
            depth -= 1
            if depth:
                out.append(41)
        else:
            out.append(ord(c))
        i += 1
    return bytes(out), i


def used_codes():
    """The codes each font resource draws on the pages: {font ref: set}."""
    used = {}
    for page in objects_pages:
        resources = value(value(page["object"]).get("/Resources", {}))
        fonts = value(resources.get("/Font", {})) or {}
        text = b"".join(data(ref) for ref in page.get("contents", [])).decode("latin-1")
        current, last_name, i = None, None, 0
        while i < len(text):
            c = text[i]
            if c == "(":
                string, i = literal(text, i)
                if current:
                    used.setdefault(current, set()).update(string)
                continue
            if c == "<" and text[i + 1:i + 2] != "<":
                end = text.index(">", i)
                digits = re.sub(r"\s", "", text[i + 1:end])
                if current:
                    used.setdefault(current, set()).update(bytes.fromhex(digits + "0" * (len(digits) % 2)))
                i = end + 1
                continue
            token = re.match(r"/[^\s/\[\]()<>]+|[A-Za-z'\"]+|\S", text[i:])
            if not token:
                i += 1
                continue
            word = token.group()
            if word.startswith("/"):
                last_name = word
            elif word == "Tf" and last_name in fonts:
                current = fonts[last_name]
            i += len(word)
    return used


objects_pages = json.loads(subprocess.run(command + [pdf], check=True, capture_output=True).stdout)["pages"]
drawn = used_codes()
checked = 0
wrong = []


def compare(name, code, stated, expected):
    global checked
    if expected is None:
        return
    checked += 1
    if abs(stated - expected) > 1:
        wrong.append("%s code %d: /Widths says %s, the glyph advances %.1f" % (name, code, stated, expected))


for key, entry in objects.items():
    font = entry.get("value")
    if not isinstance(font, dict) or font.get("/Type") != "/Font":
        continue
    name = font.get("/BaseFont", "?")
    if font.get("/Subtype") == "/CIDFontType2":
        embedded = program(value(font["/FontDescriptor"]))
        mapping = font.get("/CIDToGIDMap", "/Identity")
        gids = None if mapping == "/Identity" else data(mapping)
        widths = font.get("/W", [])
        widths = value(widths) if isinstance(widths, str) else widths
        at = 0
        while embedded and at + 1 < len(widths):
            first, run = widths[at], widths[at + 1]
            if isinstance(run, list):
                for i, stated in enumerate(run):
                    cid = first + i
                    gid = cid if gids is None else int.from_bytes(gids[2 * cid:2 * cid + 2], "big")
                    compare(name, cid, stated, advance(embedded, gid))
                at += 2
            else:
                for cid in range(first, run + 1):
                    gid = cid if gids is None else int.from_bytes(gids[2 * cid:2 * cid + 2], "big")
                    compare(name, cid, widths[at + 2], advance(embedded, gid))
                at += 3
    elif "/Widths" in font and "/FontDescriptor" in font and "/ToUnicode" in font:
        embedded = program(value(font["/FontDescriptor"]))
        if not embedded:
            continue
        cmap = embedded.getBestCmap() or {}
        order = embedded.getGlyphOrder()
        unicodes = to_unicode(font["/ToUnicode"])
        widths = value(font["/Widths"]) if isinstance(font["/Widths"], str) else font["/Widths"]
        for i, stated in enumerate(widths):
            code = font["/FirstChar"] + i
            if code not in drawn.get(key[4:], ()):
                continue
            uni = unicodes.get(code)
            if not uni or len(uni) != 4 or int(uni, 16) not in cmap:
                continue
            compare(name, code, stated, advance(embedded, order.index(cmap[int(uni, 16)])))

for line in wrong:
    print(line)
print("%d widths checked, %d wrong" % (checked, len(wrong)))
sys.exit(1 if wrong or checked == 0 else 0)
