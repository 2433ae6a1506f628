# The path Boolean commands by script on two overlapping 1-inch squares and
# on two squares apart: each command's result read back with GetPathPoints
# and compared with the corners it should have (to the 1/16-unit snapping,
# read to a hundredth of an inch), then undone. One line a case goes into
# the report named first; the program quits in any case.
import sys

from Vellumet import *

report = open(sys.argv[1], "w")

OVERLAPPING = ([1, 1, 2, 2], [1.5, 1.5, 2.5, 2.5])
APART = ([1, 1, 2, 2], [3, 1, 4, 2])
BOTH = [{(1, 1), (1, 2), (1.5, 2), (1.5, 2.5), (2, 1), (2, 1.5), (2.5, 1.5), (2.5, 2.5)}]
OVERLAP = [{(1.5, 1.5), (1.5, 2), (2, 1.5), (2, 2)}]
CUT = [{(1, 1), (1, 2), (1.5, 1.5), (1.5, 2), (2, 1), (2, 1.5)}]
PIECES = [{(1, 1), (2, 1), (2, 1.5)}, {(1, 1), (1, 2), (1.5, 2)}, {(1.5, 1.5), (1.5, 2)}, {(1.5, 1.5), (2, 1.5)},
          {(1.5, 2), (1.5, 2.5), (2, 1.5), (2.5, 1.5), (2.5, 2.5)}, {(1.5, 2), (2, 1.5), (2, 2)}]
SEPARATE = [{(1, 1), (1, 2), (2, 1), (2, 2)}, {(3, 1), (3, 2), (4, 1), (4, 2)}]

# name, squares, command words, the result's contours (None: the command fails with 1010)
CASES = [
    ("OrPaths", OVERLAPPING, ["OrPaths"], BOTH),
    ("PathMath", OVERLAPPING, ["PathMath"], BOTH),
    ("PathMath-UNION", OVERLAPPING, ["PathMath", "UNION"], BOTH),
    ("AndPaths", OVERLAPPING, ["AndPaths"], OVERLAP),
    ("PathMath-INTERSECTION", OVERLAPPING, ["PathMath", "INTERSECTION"], OVERLAP),
    ("SubPaths", OVERLAPPING, ["SubPaths"], CUT),
    ("PathMath-SUBTRACTION", OVERLAPPING, ["PathMath", "SUBTRACTION"], CUT),
    ("XorPaths", OVERLAPPING, ["XorPaths"], PIECES),
    ("PathMath-XOR", OVERLAPPING, ["PathMath", "XOR"], PIECES),
    ("PathMath-UNCROSS", OVERLAPPING, ["PathMath", "UNCROSS"], PIECES),
    ("apart-AndPaths", APART, ["AndPaths"], []),
    ("apart-OrPaths", APART, ["OrPaths"], SEPARATE),
    ("one-OrPaths", OVERLAPPING[:1], ["OrPaths"], None),
]


def contours(answer):
    found = []
    for row in answer.get("points") or []:
        if row.get("type") == "MOVETO" or not found:
            found.append(set())
        found[-1].add((round(row["x"], 2), round(row["y"], 2)))
    return sorted(found, key=sorted)


def objects():
    answer = GetObjects("ids")
    return answer[".result"] if answer.get(".error") == 1 else -1


def case(name, squares, words, wanted):
    made = [DrawBox("%gi" % s[0], "%gi" % s[1], "%gi" % s[2], "%gi" % s[3]) for s in squares]
    ids = [str(m[".result"]) for m in made]
    before = objects()
    answer = globals()[words[0]](*(words[1:] + ["OBJECTIDLIST", str(len(ids))] + ids))
    if wanted is None:
        ok = answer.get(".error") == 0 and answer.get(".errno") == 1010 and objects() == before
        report.write("%s %s %r\n" % (name, "ok" if ok else "FAILED", answer.get(".errno")))
    else:
        got = contours(GetPathPoints("points")) if answer.get(".error") == 1 else None
        ok = answer.get(".error") == 1 and got == sorted(wanted, key=sorted) and objects() == before - len(ids) + 1
        undone = Undo().get(".error") == 1 and objects() == before
        report.write("%s %s %s %r\n" % (name, "ok" if ok else "FAILED", "undone" if undone else "NOT-UNDONE", got))
    report.flush()
    DeleteObject("OBJECTIDLIST", str(len(ids)), *ids)


try:
    if NewDocument("PATHS").get(".error") == 1 and \
            NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT").get(".error") == 1:
        for c in CASES:
            case(*c)
finally:
    report.close()
    Quit("FORCE")
