#!/usr/bin/env python3
"""check-includes.py [--fix] [--list] [--self-test] [root [files...]]

Holds the program's files to the area headers they use. Every folder of
src/program (root) is an area with one header, <area>/<area>.h; the common
folder has two, common.h and global.h. The names a header declares
(functions, types, enumerators, macros, typedefs, variables; a member of an
area's own namespace as `area::name`) are read from it, and a file uses a
header when it names one of them. The files are every source and header of
the program (the test plug-ins aside), and every file of bench/, fuzz/ and
src/Filters that includes an area header; or the files given.

It fails when a file
  - includes an area header it names nothing from (unused), or
  - names something of an area header it does not include itself
    (missing: it would build only through another header's includes).

A name written only as `struct X *` or `struct X &` does not need X's header
(headers point to other areas' records so), but it counts as a use of an
include that is there. A record reached through a global pointer
(CurDWindow->window) or through a pointer field of its record
(gd->objectkinds[i]) needs its header. An include whose use the names
cannot show says so: `#include "area/area.h"  // for Name` keeps it when
Name is one of the header's names.

--list prints each file's area headers against the names it uses from each;
--fix rewrites each file's area includes to what it uses (new ones go after
the last quoted include, kept sorted); --self-test checks the check on a
small tree of its own.
"""

import os
import re
import sys

KEYWORDS = set("""
alignas alignof asm auto bool break case catch char char16_t char32_t char8_t class
const consteval constexpr constinit const_cast continue decltype default delete do
double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept nullptr operator private protected
public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try
typedef typeid typename union unsigned using virtual void volatile wchar_t while
override final
""".split())

TAG_KEYWORDS = ("struct", "union", "class", "enum")

TOKEN = re.compile(r"""
    (?P<str>""|'')
  | (?P<id>[A-Za-z_]\w*)
  | (?P<num>\.?\d(?:[\w.]|[eEpP][+-])*)
  | (?P<op>->|::|[{}()\[\];,=*&<>.:~!?+\-/%^|#])
  | (?P<other>\S)
""", re.X)


LEXEME = re.compile(r"""
    (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
  | (?P<raw>R"(?P<delimiter>[^(\s]*)\(.*?\)(?P=delimiter)")
  | (?P<string>"(?:\\.|[^"\\\n])*")
  | (?P<number>\b\d(?:[\w.]|'(?=\w)|[eEpP][+-])*)
  | (?P<char>'(?:\\.|[^'\\\n])*')
""", re.S | re.X)


def strip_comments_and_literals(text):
    """Comments become a space (line ends kept), string and character
    literals become empty ones, digit separators go."""

    def plain(m):
        if m.group("comment") is not None:
            return " " + "\n" * m.group(0).count("\n")
        if m.group("raw") is not None or m.group("string") is not None:
            return '""' + "\n" * m.group(0).count("\n")
        if m.group("number") is not None:
            return m.group(0).replace("'", "")
        return "''"

    return LEXEME.sub(plain, text)


def split_preprocessor(text):
    """Answers (directives, code): the directive lines (continuations
    joined) and the code with them blanked."""
    directives, code = [], []
    lines = text.replace("\\\n", " ").split("\n")
    for line in lines:
        if line.lstrip().startswith("#"):
            directives.append(line.strip())
            code.append("")
        else:
            code.append(line)
    return directives, "\n".join(code)


def tokens(code):
    return [m.group(0) for m in TOKEN.finditer(code)]


def is_id(tok):
    return bool(tok) and (tok[0].isalpha() or tok[0] == "_")


def macro_names(directives):
    names = set()
    for line in directives:
        m = re.match(r"#\s*define\s+(\w+)(\(([^)]*)\))?\s*(.*)", line)
        if not m:
            continue
        names.add(m.group(1))
        # An X-macro list: the first argument of every use of its one
        # parameter is a name the list declares.
        params = [p.strip() for p in (m.group(3) or "").split(",") if p.strip()]
        if len(params) == 1:
            names.update(re.findall(r"\b%s\(\s*(\w+)" % re.escape(params[0]), m.group(4)))
    return names


def statement_name(stmt):
    """The name a declaration statement (tokens, no final ';') declares, or
    None."""
    while stmt and stmt[0] == "template":
        depth, k = 0, 1
        while k < len(stmt):
            depth += {"<": 1, ">": -1}.get(stmt[k], 0)
            k += 1
            if depth == 0:
                break
        stmt = stmt[k:]
    if not stmt or stmt[0] in ("using", "friend", "static_assert", "namespace"):
        if len(stmt) >= 3 and stmt[0] == "using" and stmt[2] == "=":
            return stmt[1]
        return None
    if stmt[0] in TAG_KEYWORDS and len(stmt) <= 2:
        return None  # a forward declaration
    if stmt[0] == "typedef":
        if "(" in stmt:
            k = stmt.index("(")
            if k + 2 < len(stmt) and stmt[k + 1] == "*":
                return stmt[k + 2]
        ids = [t for t in stmt if is_id(t) and t not in KEYWORDS]
        return ids[-1] if ids else None
    depth = 0
    for k, t in enumerate(stmt):
        if t in "([" and depth == 0:
            if t == "(" and k + 2 < len(stmt) and stmt[k + 1] == "*":
                return stmt[k + 2]
            if k > 0 and is_id(stmt[k - 1]) and stmt[k - 1] not in KEYWORDS:
                return stmt[k - 1]
            return None
        if t == "=" and depth == 0:
            break
        depth += {"<": 1, ">": -1}.get(t, 0)
    ids = [t for t in stmt[: stmt.index("=")] if is_id(t)] if "=" in stmt else [t for t in stmt if is_id(t)]
    ids = [t for t in ids if t not in KEYWORDS]
    return ids[-1] if ids else None


def is_function_head(head):
    """Whether the tokens before a '{' begin a function's body: a '(' comes
    before any '=' outside brackets."""
    for t in head:
        if t == "(":
            return True
        if t == "=":
            return False
    return False


# Namespaces whose members are named plainly: the program's own and the
# ones a header opens only to stay out of the global scope.
PLAIN_NAMESPACES = {"", "talvenor", "vlm", "std"}


def namespace_of(head):
    """The last component of a `namespace a::b {` head; "" for none."""
    ids = [x for x in head[1:] if is_id(x)]
    return ids[-1] if ids else ""


def declared_names(text):
    """Every name a header declares at namespace scope. A member of an
    area's own namespace (talvenor::vlm::group) is named `group::member`."""
    directives, code = split_preprocessor(strip_comments_and_literals(text))
    names = macro_names(directives)
    toks = tokens(code)
    stack = []  # ("ns", name), ("skip",), ("enum",)
    stmt = []
    stmt_after_body = []

    def add(name):
        if not name or name in KEYWORDS:
            return
        spaces = [e[1] for e in stack if e[0] == "ns" and e[1] not in PLAIN_NAMESPACES]
        names.add("::".join(spaces[-1:] + [name]))

    i = 0
    while i < len(toks):
        t = toks[i]
        top = stack[-1][0] if stack else "ns"
        i += 1
        if top == "enum":
            if t == "}" and enum_depth == 0:
                stack.pop()
                stmt = stmt_after_body
            elif t in "([":
                enum_depth += 1
            elif t in ")]":
                enum_depth -= 1
            elif enum_depth == 0 and t == "=":
                enum_value = True
            elif enum_depth == 0 and t == ",":
                enum_value = False
            elif enum_depth == 0 and not enum_value and is_id(t):
                add(t)
            continue
        if top == "skip":
            if t == "{":
                stack.append(("skip",))
            elif t == "}":
                stack.pop()
                if not stack or stack[-1][0] != "skip":
                    stmt = stmt_after_body
            continue
        if t == "{":
            head = [x for x in stmt if x not in ("inline", "static", "constexpr")]
            if head[:1] == ["extern"] and len(head) == 2 or head[:1] == ["namespace"]:
                stack.append(("ns", namespace_of(head) if head[0] == "namespace" else ""))
                stmt = []
            elif head[:1] == ["enum"] or head[:2] == ["typedef", "enum"]:
                named = [x for x in head if is_id(x) and x not in KEYWORDS]
                if named:
                    add(named[0])
                stack.append(("enum",))
                enum_depth, enum_value = 0, False
                stmt_after_body = ["enum"] if head[0] == "enum" else ["typedef", "enum"]
                stmt = []
            elif is_function_head(head):
                add(statement_name(head))
                stack.append(("skip",))
                stmt_after_body = []
                stmt = []
            else:
                tagged = [k for k, x in enumerate(head) if x in TAG_KEYWORDS]
                if tagged and "=" not in head:
                    after = [x for x in head[tagged[0] + 1:] if is_id(x) and x not in KEYWORDS]
                    if after:
                        add(after[0])
                    stmt_after_body = head[: tagged[0] + 1] + ["<body>"]
                else:
                    add(statement_name(head))
                    stmt_after_body = ["<initialised>"]
                stack.append(("skip",))
            continue
        if t == "}":
            if stack:
                stack.pop()
            stmt = []
            continue
        if t == ";":
            if stmt and stmt[0] != "<initialised>":
                if "<body>" in stmt:
                    if stmt[0] == "typedef" and is_id(stmt[-1]):
                        add(stmt[-1])
                else:
                    add(statement_name(stmt))
            stmt = []
            continue
        stmt.append(t)
    return names


def opened_namespaces(code):
    """The area namespaces a file opens or uses, and its aliases of them."""
    opened = set(re.findall(r"\bnamespace\s+[\w:]*?(\w+)\s*\{", code))
    opened |= set(re.findall(r"\busing\s+namespace\s+[\w:]*?(\w+)\s*;", code))
    aliases = dict(re.findall(r"\bnamespace\s+(\w+)\s*=\s*[\w:]*?(\w+)\s*;", code))
    return opened - PLAIN_NAMESPACES, aliases


def uses(text):
    """The names a file mentions: (strong, weak). Weak are the tag names
    written only as `struct X *` or `struct X &`. What a declaration
    declares (members, enumerators, parameters, variables) and member names
    after . and -> are no uses; neither is a name in an area namespace the
    file neither opens nor qualifies."""
    directives, code = split_preprocessor(strip_comments_and_literals(text))
    opened, aliases = opened_namespaces(code)
    toks = tokens(code)
    strong, weak = set(), set()
    stack = []  # "record", "enum", "body"
    stmt = []

    def declarator(k):
        """Whether toks[k] is the name a declaration declares."""
        context = stack[-1] if stack else "scope"
        before = toks[k - 1] if k else ""
        after = toks[k + 1] if k + 1 < len(toks) else ""
        if context == "enum":
            return before in ("{", ",") and "=" not in stmt
        if context == "body":
            return False
        if "=" in stmt or (context == "record" and "(" in stmt):
            return False
        typed = is_id(before) and before not in ("return", "case") or before in ("*", "&", ">")
        if context == "record":
            return typed and after in (";", ",", "[", "=", ":", "(")
        # Parameters and variables at namespace scope.
        return typed and after in (",", ")", "=", "[", ";")

    for k, t in enumerate(toks):
        if t == "{":
            head = stmt
            if any(x in ("struct", "class", "union") for x in head) and "(" not in head and "=" not in head:
                stack.append("record")
            elif "enum" in head and "=" not in head:
                stack.append("enum")
            elif head[:1] == ["namespace"] or head[:1] == ["extern"] and len(head) == 2:
                stack.append("scope")
            else:
                stack.append("body")
            stmt = []
            continue
        if t == "}":
            if stack:
                stack.pop()
            stmt = []
            continue
        if t == ";":
            stmt = []
            continue
        if is_id(t) and t not in KEYWORDS:
            before = toks[k - 1] if k else ""
            after = toks[k + 1] if k + 1 < len(toks) else ""
            if before not in (".", "->") and not declarator(k):
                if before == "::" and k >= 2 and is_id(toks[k - 2]):
                    space = aliases.get(toks[k - 2], toks[k - 2])
                    strong.add(space + "::" + t)
                if before in TAG_KEYWORDS and after in ("*", "&"):
                    weak.add(t)
                else:
                    strong.add(t)
                    strong.update(space + "::" + t for space in opened)
        stmt.append(t)
    # Macros: names in conditions and in the bodies of macros a header
    # defines are uses.
    for line in directives:
        if re.match(r"#\s*(if|elif|ifdef|ifndef)\b", line):
            strong.update(x for x in re.findall(r"[A-Za-z_]\w*", line)[1:])
        m = re.match(r"#\s*define\s+\w+(?:\(([^)]*)\))?(.*)", line)
        if m:
            params = set(re.findall(r"\w+", m.group(1) or ""))
            strong.update(x for x in re.findall(r"[A-Za-z_]\w*", m.group(2)) if x not in params and x not in KEYWORDS)
    return strong, weak


def local_names(text):
    """The names a file keeps to itself: declared static or in an anonymous
    namespace. They hide any area header's name of the same spelling."""
    _, code = split_preprocessor(strip_comments_and_literals(text))
    found = set()
    for m in re.finditer(r"\bnamespace\s*\{", code):
        found |= declared_names(code[m.end():body_end(code, m.end())])
    for m in re.finditer(r"^static\b[^;{]*?(\w+)\s*\(", code, re.M):
        found.add(m.group(1))
    return found


def named(reasons, names):
    """The reasons (plain names) that name one of `names`."""
    return {r for r in reasons if r in names or any(n.endswith("::" + r) for n in names)}


def body_end(code, start):
    """Where the braces opened just before `start` close."""
    depth = 1
    for m in re.compile(r"[{}]").finditer(code, start):
        depth += 1 if m.group(0) == "{" else -1
        if not depth:
            return m.start()
    return len(code)


def record_pointers(code, start):
    """The fields `struct T *name` of the record whose body starts at
    `start`: {name: T}."""
    fields = {}
    body = code[start:body_end(code, start)]
    for m in re.finditer(r"\bstruct\s+(\w+)\s*((?:\*\s*\w+\s*(?:\[[^]]*\])?\s*,?\s*)+);", body):
        for name in re.findall(r"\*\s*(\w+)", m.group(2)):
            fields[name] = m.group(1)
    return fields


INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"\s*(?://\s*for\s+(.*))?$')


class Tree:
    """The area headers of a program tree and the names each declares."""

    def __init__(self, root):
        self.root = os.path.abspath(root)
        self.headers = {}  # include path -> declared names
        self.pointees = {}  # a global record pointer -> its record's name
        self.records = {}  # a record -> {its pointer field: the record it points to}
        for area in sorted(os.listdir(self.root)):
            folder = os.path.join(self.root, area)
            if area == "tests" or not os.path.isdir(folder):
                continue
            for name in sorted(os.listdir(folder)):
                if name.endswith(".h"):
                    with open(os.path.join(folder, name)) as f:
                        text = f.read()
                    self.headers[area + "/" + name] = declared_names(text)
                    code = strip_comments_and_literals(text)
                    for m in re.finditer(r"\bextern\s+struct\s+(\w+)\s*\*\s*(\w+)\s*;", code):
                        self.pointees[m.group(2)] = m.group(1)
                    for m in re.finditer(r"\bstruct\s+(\w+)\s*\{", code):
                        self.records[m.group(1)] = record_pointers(code, m.end())

    def own_header(self, path):
        rel = os.path.relpath(os.path.abspath(path), self.root)
        return rel if rel in self.headers else None

    def files(self):
        """Every source and header of the tree but the test plug-ins."""
        for folder, dirs, names in os.walk(self.root):
            dirs[:] = sorted(d for d in dirs if not (d == "plugins" and folder.endswith("tests")))
            for name in sorted(names):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(folder, name)


def examine(tree, path):
    """(included, wanted, report) for one file: the area headers it includes,
    the ones it should, and its problems as lines."""
    with open(path) as f:
        text = f.read()
    own = tree.own_header(path)
    strong, weak = uses(text)
    strong -= local_names(text)
    # A record reached through a global pointer (CurDWindow->toppage) needs
    # its record's header.
    code = strip_comments_and_literals(text)
    for pointer, field, further in re.findall(r"\b(\w+)\s*->\s*(\w+)\s*(->|\[)?", code):
        record = tree.pointees.get(pointer)
        if record:
            strong.add(record)
            # And a record reached through one of its fields (gd->objectkinds[i].name).
            target = tree.records.get(record, {}).get(field)
            if target and further:
                strong.add(target)
    included, kept = {}, {}
    for line in text.split("\n"):
        m = INCLUDE.match(line)
        if m and m.group(1) in tree.headers:
            included[m.group(1)] = line
            if m.group(2):
                kept[m.group(1)] = {n.strip() for n in m.group(2).split(",")}
    report, wanted = [], set()
    for header, names in tree.headers.items():
        if header == own:
            continue
        needed = strong & names
        mentioned = (strong | weak) & names
        if header in included:
            reasons = kept.get(header, set())
            if reasons - named(reasons, names):
                unknown = ", ".join(sorted(reasons - named(reasons, names)))
                report.append("%s: %s declares no %s" % (path, header, unknown))
            if mentioned or named(reasons, names):
                wanted.add(header)
            else:
                report.append("%s: includes %s but uses nothing it declares" % (path, header))
        elif needed:
            wanted.add(header)
            report.append("%s: uses %s of %s without including it" % (path, ", ".join(sorted(needed)[:4]), header))
    return included, wanted, report, text


def rewrite(text, included, wanted):
    """The text with its block of area includes made `wanted`."""
    lines = text.split("\n")
    keep = [i for i, line in enumerate(lines) if not (INCLUDE.match(line) and INCLUDE.match(line).group(1) in included
                                                       and INCLUDE.match(line).group(1) not in wanted)]
    lines = [lines[i] for i in keep]
    present = {INCLUDE.match(line).group(1) for line in lines if INCLUDE.match(line)}
    new = ['#include "%s"' % h for h in sorted(wanted - present)]
    quoted = [i for i, line in enumerate(lines) if INCLUDE.match(line)]
    if quoted:
        at = quoted[-1] + 1
        lines[at:at] = new
    elif new:
        angled = [i for i, line in enumerate(lines) if line.lstrip().startswith("#include")]
        guard = [i for i, line in enumerate(lines) if line.startswith("#define VELLUMET_")]
        at = (angled[-1] + 1) if angled else (guard[0] + 1 if guard else 0)
        lines[at:at] = [""] + new
    # One blank line at most between the include blocks.
    last = max(i for i, line in enumerate(lines) if line.lstrip().startswith("#include"))
    lines = [line for i, line in enumerate(lines) if not (i <= last + 2 and i and not line.strip()
                                                          and not lines[i - 1].strip())]
    # Keep the run of quoted includes sorted, as clang-format would.
    i = 0
    while i < len(lines):
        if INCLUDE.match(lines[i]):
            j = i
            while j < len(lines) and INCLUDE.match(lines[j]):
                j += 1
            lines[i:j] = sorted(lines[i:j], key=lambda line: INCLUDE.match(line).group(1))
            i = j
        else:
            i += 1
    return "\n".join(lines)


def users_outside(tree, top):
    """The benchmarks', fuzz targets' and filters' files that include an
    area header of the program."""
    found = []
    for part in ("bench", "fuzz", os.path.join("src", "Filters")):
        for folder, dirs, names in os.walk(os.path.join(top, part)):
            dirs.sort()
            for name in sorted(names):
                if not name.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, name)
                with open(path, errors="replace") as f:
                    if any(INCLUDE.match(line) and INCLUDE.match(line).group(1) in tree.headers for line in f):
                        found.append(path)
    return found


def self_test():
    """The check on a tree of two areas: unused and missing includes are
    found (names, namespace members, records reached through a global
    pointer), used ones and pointers without their record pass, and --fix
    mends what it finds."""
    import tempfile
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "alpha"))
        os.makedirs(os.path.join(root, "beta"))
        with open(os.path.join(root, "alpha", "alpha.h"), "w") as f:
            f.write("#define ALPHA_ONE 1\nextern \"C\" {\nint alphaCount(void);\n"
                    "struct Book { struct Page *page; };\nextern struct Book *book;\n}\n")
        with open(os.path.join(root, "beta", "beta.h"), "w") as f:
            f.write("struct Page { int number; };\n"
                    "namespace talvenor::vlm::beta {\nstruct Record { int count; };\nint event(int x);\n}\n")
        cases = [
            ('#include "alpha/alpha.h"\nint f() { return alphaCount(); }\n', []),
            ('#include "alpha/alpha.h"\n#include "beta/beta.h"\nint f() { return ALPHA_ONE; }\n', ["uses nothing"]),
            ('int f() { return alphaCount(); }\n', ["without including"]),
            ('#include "beta/beta.h"  // for Record\nint f(int event) { return event; }\n', []),
            ('#include "beta/beta.h"  // for Nothing\nint f() { return 0; }\n',
             ["declares no Nothing", "uses nothing"]),
            ('int f() { return beta::event(1); }\n', ["without including"]),
            ('namespace { int alphaCount() { return 2; } }\nint f() { return alphaCount(); }\n', []),
            ('struct S { int alphaCount; };\nint f(struct S *s) { return s->alphaCount; }\n', []),
            ('#include "alpha/alpha.h"\nint f() { return book->page->number; }\n', ["without including"]),
            ('#include "alpha/alpha.h"\nint f(struct Page *page) { return page != 0 && book; }\n', []),
        ]
        tree = Tree(root)
        failed = 0
        for number, (source, expected) in enumerate(cases):
            path = os.path.join(root, "alpha", "case%d.cpp" % number)
            with open(path, "w") as f:
                f.write(source)
            included, wanted, report, text = examine(tree, path)
            got = all(any(e in r for r in report) for e in expected) and len(report) == len(expected)
            if got and report and "declares no" not in report[0]:
                with open(path, "w") as f:
                    f.write(rewrite(text, included, wanted))
                got = not examine(tree, path)[2]
            if not got:
                print("self-test case %d: expected %s, got %s" % (number, expected, report))
                failed += 1
            os.remove(path)
        return failed == 0


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    flags = {a for a in argv if a.startswith("--")}
    if "--self-test" in flags:
        ok = self_test()
        print("check-includes self-test: %s" % ("passed" if ok else "FAILED"))
        return 0 if ok else 1
    top = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    tree = Tree(args[0] if args else os.path.join(top, "src", "program"))
    files = list(tree.files()) + args[1:]
    if not args:
        files += users_outside(tree, top)
    problems = []
    for path in files:
        included, wanted, report, text = examine(tree, path)
        if "--list" in flags and included:
            print(os.path.relpath(path, top) + ":")
            strong, weak = uses(text)
            for header in sorted(included):
                names = sorted((strong | weak) & tree.headers[header])
                print("  %-24s %s" % (header, " ".join(names[:8]) + (" ..." if len(names) > 8 else "")))
        if "--fix" in flags and set(included) != wanted:
            with open(path, "w") as f:
                f.write(rewrite(text, included, wanted))
            report = examine(tree, path)[2]
        problems += report
    for line in problems:
        print(os.path.relpath(line.split(":")[0], top) + ":" + line.split(":", 1)[1])
    if problems:
        print("check-includes: %d problem(s); scripts/check-includes.py --fix mends unused and missing includes"
              % len(problems))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
