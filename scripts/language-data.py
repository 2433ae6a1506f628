#!/usr/bin/env python3
"""language-data.py OUTPUT [--root ROOT] [--only LANG ...]

Converts the installed Debian hyphenation patterns and word lists into the
language engines' files in OUTPUT (the run tree's Engines folder):

  <Lang>.TextHPatterns   the pattern source: class lines, "##", patterns
  <Lang>.LibHyphen.dic   the same patterns as a single-level libhyphen file
                         (for the comparison tests and benchmarks)
  <Lang>.Spelling        the sorted word list: {u8 length, characters as
                         VNUMs} per word
  <Lang>.*.copyright     the source package's copyright file

A language whose package is missing gets no file; the script says which.
ROOT (default "/") is prefixed to every source path, so that tests can
convert files of their own.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys

HYPHEN = "/usr/share/hyphen"
DICT = "/usr/share/dict"
HUNSPELL = "/usr/share/hunspell"
HYPH_UTF8 = "/usr/share/texlive/texmf-dist/tex/generic/hyph-utf8/patterns/txt"

# Language: (patterns: (kind, path, package) or None, words: (kind, path(s), package) or None)
LANGUAGES = {
    "Deutsch": (("dic", "hyph_de_DE.dic", "hyphen-de"), ("list", "ngerman", "wngerman")),
    "Dansk": (("dic", "hyph_da_DK.dic", "hyphen-da"), ("list", "danish", "wdanish")),
    "Francais": (("dic", "hyph_fr.dic", "hyphen-fr"), ("list", "french", "wfrench")),
    "Nederlands": (("dic", "hyph_nl_NL.dic", "hyphen-nl"), ("list", "dutch", "wdutch")),
    "Portuguese": (("dic", "hyph_pt_PT.dic", "hyphen-pt-pt"), ("list", "portuguese", "wportuguese")),
    "British": (("dic", "hyph_en_GB.dic", "hyphen-en-gb"), ("list", "british-english", "wbritish")),
    "Italiano": (("dic", "hyph_it_IT.dic", "hyphen-it"), ("list", "italian", "witalian")),
    "Norsk": (("dic", "hyph_nb_NO.dic", "hyphen-no"), ("list", "bokmaal", "wnorwegian")),
    "Espanol": (("dic", "hyph_es_ES.dic", "hyphen-es"), ("list", "spanish", "wspanish")),
    "Polski": (("dic", "hyph_pl_PL.dic", "hyphen-pl"), ("list", "polish", "wpolish")),
    "Svenska": (("dic", "hyph_sv_SE.dic", "hyphen-sv"), ("list", "swedish", "wswedish")),
    "Srpski": (("dic", "hyph_sr-Latn_RS.dic", "hyphen-sr"), ("hunspell", "sr_Latn_RS", "hunspell-sr")),
    "Slovenian": (("dic", "hyph_sl_SI.dic", "hyphen-sl"), ("hunspell", "sl_SI", "hunspell-sl")),
    "Greek": (("dic", "hyph_el_GR.dic", "hyphen-el"), ("hunspell", "el_GR", "hunspell-el")),
    "Slovak": (("dic", "hyph_sk_SK.dic", "hyphen-sk"), ("hunspell", "sk_SK", "hunspell-sk")),
    "Magyar": (("dic", "hyph_hu_HU.dic", "hyphen-hu"), ("hunspell", "hu_HU", "hunspell-hu")),
    "Cestina": (("dic", "hyph_cs_CZ.dic", "hyphen-cs"), ("hunspell", "cs_CZ", "hunspell-cs")),
    "Suomi": (("tex", "hyph-fi.pat.txt", "texlive-lang-european"), None),
    "Esperanto": (("tex", "hyph-eo.pat.txt", "texlive-lang-european"), ("list", "esperanto", "wesperanto")),
    "American": (None, ("list", "american-english", "wamerican")),
}

MAX_ENTRY_BYTES = 255
DROPPED_KEYWORDS = ("LEFTHYPHENMIN", "RIGHTHYPHENMIN", "COMPOUNDLEFTHYPHENMIN", "COMPOUNDRIGHTHYPHENMIN", "NOHYPHEN")


def vnum(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append(value & 0x7F)
        value >>= 7
    groups.reverse()
    return bytes([g | 0x80 for g in groups[:-1]] + [groups[-1]])


def lower(c):
    small = c.lower()
    return small if len(small) == 1 else c


def upper(c):
    big = c.upper()
    return big if len(big) == 1 else c


# ------------------------------------------------------------------ patterns


def read_dic(path):
    """The patterns of a libhyphen file (last level only), its minima and its
    separators (NOHYPHEN's single characters)."""
    with open(path, "rb") as f:
        raw = f.read()
    first, _, rest = raw.partition(b"\n")
    charset = first.strip().decode("ascii", "replace") or "ISO8859-1"
    codec = {"ISO8859-1": "latin-1", "ISO8859-2": "iso8859-2", "ISO8859-7": "iso8859-7", "KOI8-R": "koi8-r"}.get(
        charset.upper(), charset)
    try:
        text = rest.decode(codec)
    except (LookupError, UnicodeDecodeError):
        text = rest.decode("utf-8", "replace")
    levels, minima, separators = [[]], {}, []
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in "%#":
            continue
        word = line.split()[0]
        if word == "NEXTLEVEL":
            levels.append([])
            continue
        if word in DROPPED_KEYWORDS:
            parts = line.split()
            if word == "NOHYPHEN" and len(parts) > 1:
                separators += [s for s in parts[1].split(",") if len(s) == 1]
            elif len(parts) > 1 and parts[1].isdigit():
                minima[word] = int(parts[1])
            continue
        if "/" in line:
            continue
        levels[-1].extend(line.split())
    return first_of_equal(levels[-1]), minima, separators


def first_of_equal(patterns):
    """Of patterns with the same letters the engines keep the first: so do
    both files written from them."""
    seen, kept = set(), []
    for pattern in patterns:
        letters = "".join(c for c in pattern if not c.isdigit())
        if letters not in seen:
            seen.add(letters)
            kept.append(pattern)
    return kept


def read_tex(path):
    with open(path, encoding="utf-8") as f:
        return first_of_equal(f.read().split()), {}, []


def escaped(c):
    """A character as the pattern source writes it: escaped when it would be
    read as something else."""
    if c in "%#\\" or c.isspace() or ord(c) < 0x20:
        return "\\%05d" % ord(c)
    return c


def pattern_source(patterns, separators):
    letters = []
    seen = set()
    for pattern in patterns:
        for c in pattern:
            if c.isdigit() or c == ".":
                continue
            key = lower(c)
            if key not in seen:
                seen.add(key)
                letters.append(key)
    # The engines give classes to U+0000 to U+00FF and to one window of 256
    # characters above, opened by the first such character: letters outside
    # it, and the patterns that use them, are left out.
    high = sorted(c for c in letters if ord(c) > 0xFF)
    base = ord(high[0]) & ~0xFF if high else 0

    def fits(c):
        return ord(lower(c)) <= 0xFF or (ord(lower(c)) & ~0xFF) == base and (ord(upper(c)) <= 0xFF or (ord(upper(c)) & ~0xFF) == base)

    letters = [c for c in letters if fits(c)]
    seen = set(letters)
    patterns = [p for p in patterns if all(c.isdigit() or c == "." or lower(c) in seen for c in p)]
    first = "." + "".join(escaped(s) for s in separators if s not in seen and s != ".")
    lines = ["% Converted from the Debian hyphenation patterns by scripts/language-data.py.", first]
    for small in sorted(letters):
        big = upper(small)
        fitting = ord(big) <= 0xFF or (ord(big) & ~0xFF) == base
        lines.append(escaped(small) + (escaped(big) if big != small and fitting else ""))
    lines.append("##")
    lines.extend("".join(escaped(c) for c in p) for p in patterns)
    return "\n".join(lines) + "\n"


def libhyphen_file(patterns, minima):
    lines = ["UTF-8"]
    for key in ("LEFTHYPHENMIN", "RIGHTHYPHENMIN"):
        if key in minima:
            lines.append("%s %d" % (key, minima[key]))
    lines.extend(patterns)
    return "\n".join(lines) + "\n"


# ------------------------------------------------------------------ words


def read_list(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return [line.strip() for line in f if line.strip()]


def read_hunspell(stem):
    aff = stem + ".aff"
    encoding = "utf-8"
    with open(aff, "rb") as f:
        for line in f:
            if line.startswith(b"SET "):
                encoding = line.split()[1].decode("ascii", "replace")
                break
    out = subprocess.run(["unmunch", stem + ".dic", aff], capture_output=True, check=False).stdout
    try:
        text = out.decode(encoding)
    except (LookupError, UnicodeDecodeError):
        text = out.decode("utf-8", "replace")
    return [line.split("/")[0].strip() for line in text.splitlines() if line.strip()]


def spelling_file(words):
    """The words in dictionary order (without case; of words equal but for
    case the capitals first), each {u8 length, VNUMs}; longer entries are
    dropped.

    The lists run to millions of words, so the work per character is left
    to str.translate: each character maps to its VNUM bytes as Latin-1
    characters, and to its lower case for the order. Strings compare by
    code point, as the lists of code points did."""
    unique = set(words)
    letters = set().union(*unique) if unique else set()
    as_vnum = {ord(c): vnum(ord(c)).decode("latin-1") for c in letters if ord(c) >= 0x80}
    as_lower = {ord(c): lower(c) for c in letters if lower(c) != c}
    entries = {}
    for word in unique:
        data = word.translate(as_vnum).encode("latin-1")
        if 0 < len(data) <= MAX_ENTRY_BYTES:
            entries[word] = data
    # Sorted by the word, then (stable) by its lower case: the order of the
    # pairs, without a pair made for each word.
    order = sorted(entries)
    order.sort(key=lambda w: w.translate(as_lower))
    return b"".join(bytes([len(entries[w])]) + entries[w] for w in order)


# ------------------------------------------------------------------ driver


def copy_copyright(root, package, target):
    source = root + "/usr/share/doc/%s/copyright" % package
    if os.path.exists(source):
        shutil.copyfile(source, target)


def convert(language, root, output):
    patterns, words = LANGUAGES[language]
    made = []
    if patterns:
        kind, name, package = patterns
        path = root + (HYPHEN if kind == "dic" else HYPH_UTF8) + "/" + name
        if os.path.exists(path):
            found, minima, separators = read_dic(path) if kind == "dic" else read_tex(path)
            with open(os.path.join(output, language + ".TextHPatterns"), "w", encoding="utf-8") as f:
                f.write(pattern_source(found, separators))
            with open(os.path.join(output, language + ".LibHyphen.dic"), "w", encoding="utf-8") as f:
                f.write(libhyphen_file(found, minima))
            copy_copyright(root, package, os.path.join(output, language + ".TextHPatterns.copyright"))
            made.append("patterns")
        else:
            print("%s: %s is not installed: no patterns" % (language, package), flush=True)
    if words:
        kind, name, package = words
        if kind == "list":
            path = root + DICT + "/" + name
            listed = read_list(path) if os.path.exists(path) else None
        else:
            stem = root + HUNSPELL + "/" + name
            listed = read_hunspell(stem) if os.path.exists(stem + ".dic") and shutil.which("unmunch") else None
        if listed is not None:
            with open(os.path.join(output, language + ".Spelling"), "wb") as f:
                f.write(spelling_file(listed))
            copy_copyright(root, package, os.path.join(output, language + ".Spelling.copyright"))
            made.append("words")
        else:
            print("%s: %s is not installed: no word list" % (language, package), flush=True)
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--root", default="")
    parser.add_argument("--only", nargs="*")
    args = parser.parse_args()
    os.makedirs(args.output, exist_ok=True)
    languages = args.only or list(LANGUAGES)
    unknown = [language for language in languages if language not in LANGUAGES]
    if unknown:
        parser.error("unknown languages: " + " ".join(unknown))
    # Each language on its own, one at a time a processor this process may
    # use (not every processor of the machine: a large list takes gigabytes).
    workers = min(len(languages), len(os.sched_getaffinity(0)))
    with concurrent.futures.ProcessPoolExecutor(max_workers=workers) as pool:
        list(pool.map(convert, languages, [args.root.rstrip("/")] * len(languages), [args.output] * len(languages)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
