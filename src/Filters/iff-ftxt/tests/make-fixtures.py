#!/usr/bin/env python3
"""Writes the FTXT filter's fixtures from the form's layout: big-endian
lengths, every chunk padded to an even length, a FORM of type FTXT whose
CSET chunk is a 32-bit character-set identifier and 28 zero bytes. No
Debian tool writes FTXT, so these are made here and committed.

    python3 src/Filters/iff-ftxt/tests/make-fixtures.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent / "fixtures"


def chunk(ident: bytes, data: bytes) -> bytes:
    return ident + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")


def form(kind: bytes, kind_type: bytes, parts: bytes) -> bytes:
    return kind + struct.pack(">I", len(parts) + 4) + kind_type + parts


def cset(identifier: int) -> bytes:
    return chunk(b"CSET", struct.pack(">I", identifier) + bytes(28))


FIXTURES = {
    # Latin-1 text in the "Amiga" set with the four information chunks.
    "amiga.ftx": form(b"FORM", b"FTXT",
                      chunk(b"NAME", b"Fixture") + chunk(b"ANNO", b"Made from the layout") +
                      chunk(b"AUTH", b"Vellumet5") + chunk(b"(C) ", b"2026") + cset(0) +
                      chunk(b"CHRS", "Caf\u00e9 \"quoted\" -- and --- dash\n\tTab\x0cPage".encode("latin-1"))),
    # UTF-8 by its IANA number, with an odd-length chunk and its pad byte.
    "utf8.ftx": form(b"FORM", b"FTXT", cset(106) + chunk(b"CHRS", "\u0100 \u20ac \u2014!".encode("utf-8"))),
    # A UTF8 chunk between two CHRS chunks: its text alone is taken.
    "chrs-utf8-chrs.ftx": form(b"FORM", b"FTXT",
                               chunk(b"CHRS", b"before") + chunk(b"UTF8", "\u00e9t\u00e9".encode("utf-8")) +
                               chunk(b"CHRS", b"after")),
    # A CAT of two FTXT forms, the first behind an unknown chunk and a
    # nested form: the first form alone is read.
    "cat.ftx": form(b"CAT ", b"FTXT",
                    form(b"FORM", b"FTXT", chunk(b"JUNK", b"xyz") + form(b"FORM", b"ILBM", chunk(b"BMHD", bytes(20))) +
                         chunk(b"CHRS", b"first")) +
                    form(b"FORM", b"FTXT", chunk(b"CHRS", b"second"))),
    # What the writer makes of the text "Hello" and a paragraph end in a
    # document named "Doc": NAME, CSET 0, CHRS.
    "written.ftx": form(b"FORM", b"FTXT", chunk(b"NAME", b"Doc") + cset(0) + chunk(b"CHRS", b"Hello\n")),
}

for name, data in FIXTURES.items():
    (HERE / name).write_bytes(data)
