#!/usr/bin/env python3
"""language_data_test.py CONVERTER: converts two tiny hyphenation files and
one word list laid out as Debian installs them, and checks what it wrote."""

import os
import subprocess
import sys
import tempfile
import unittest

CONVERTER = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "scripts", "language-data.py")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def entries(data):
    """The words of a spelling file, decoded from their VNUMs."""
    words, i = [], 0
    while i < len(data):
        length = data[i]
        body, i = data[i + 1:i + 1 + length], i + 1 + length
        word, value = "", 0
        for byte in body:
            value = value << 7 | (byte & 0x7F)
            if not byte & 0x80:
                word += chr(value)
                value = 0
        words.append(word)
    return words


class Converter(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = os.path.join(self.folder.name, "root")
        self.out = os.path.join(self.folder.name, "Engines")
        # A Latin-1 file with minima and a pattern of the non-standard form.
        write(self.root + "/usr/share/hyphen/hyph_en_GB.dic",
              "ISO8859-1\nLEFTHYPHENMIN 2\nRIGHTHYPHENMIN 3\n% a comment\n.ab1c\nb1\xe9\nc/1d=c,1,1\n".encode("latin-1"))
        # Two levels: only the last one is kept.
        write(self.root + "/usr/share/hyphen/hyph_de_DE.dic",
              b"UTF-8\nNOHYPHEN -,'\n1x\nNEXTLEVEL\n1a\n2\xc3\xbc1\n")
        write(self.root + "/usr/share/dict/british-english",
              "zebra\nBerlin\nberlin\napple\n\u00e9t\u00e9\n{}\n".format("x" * 300).encode("utf-8"))
        write(self.root + "/usr/share/doc/wbritish/copyright", b"the word list's terms\n")

    def tearDown(self):
        self.folder.cleanup()

    def run_converter(self, *languages):
        return subprocess.run([sys.executable, CONVERTER, self.out, "--root", self.root, "--only", *languages],
                              capture_output=True, text=True, check=True).stdout

    def read(self, name):
        with open(os.path.join(self.out, name), "rb") as f:
            return f.read()

    def test_patterns(self):
        self.run_converter("British", "Deutsch")
        british = self.read("British.TextHPatterns").decode("utf-8").splitlines()
        self.assertEqual(british[1:5], [".", "aA", "bB", "cC"])
        self.assertEqual(british[5], "\u00e9\u00c9")
        self.assertEqual(british[6:], ["##", ".ab1c", "b1\u00e9"], "minima, comments and '/' patterns dropped")
        libhyphen = self.read("British.LibHyphen.dic").decode("utf-8").splitlines()
        self.assertEqual(libhyphen, ["UTF-8", "LEFTHYPHENMIN 2", "RIGHTHYPHENMIN 3", ".ab1c", "b1\u00e9"])
        german = self.read("Deutsch.TextHPatterns").decode("utf-8").splitlines()
        self.assertEqual(german[1:], [".-'", "aA", "\u00fc\u00dc", "##", "1a", "2\u00fc1"],
                         "the last level; NOHYPHEN's characters on the first class line")

    def test_words(self):
        output = self.run_converter("British")
        self.assertEqual(entries(self.read("British.Spelling")), ["apple", "Berlin", "berlin", "zebra", "\u00e9t\u00e9"],
                         "sorted without case, capitals first, the word over 255 bytes dropped")
        self.assertEqual(self.read("British.Spelling.copyright"), b"the word list's terms\n")
        self.assertEqual(output, "")

    def test_missing_packages(self):
        output = self.run_converter("Dansk", "American")
        self.assertIn("Dansk: hyphen-da is not installed: no patterns", output)
        self.assertIn("American: wamerican is not installed: no word list", output)
        self.assertFalse(os.path.exists(os.path.join(self.out, "Dansk.TextHPatterns")))


if __name__ == "__main__":
    unittest.main()
