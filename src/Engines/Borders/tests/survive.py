# Two borders through a save in the native format and back: one turned by
# 10 degrees, one whose secondary colour is a custom RGB red. The document
# is exported as PDF, saved, closed, opened and exported again, and saved
# once more so that the borders' stored forms can be compared. Each step's
# answer and each border's position go into the report named first; the
# program quits in any case.
import os
import sys

from Vellumet import *

report = open(sys.argv[1], "w")
os.chdir(os.path.dirname(os.path.abspath(sys.argv[1])))


def step(name, answer):
    ok = answer.get(".error") == 1
    report.write("%s %s %r %r\n" % (name, "ok" if ok else "FAILED", answer.get(".result"), answer.get(".errno")))
    report.flush()
    return answer if ok else None


def positions(tag):
    listed = step("GetObjects-" + tag, GetObjects("ids"))
    ids = listed.get("ids") if listed else None
    for ident in (ids or []):
        got = step("GetBorder-" + tag, Extension("GetBorder", "POSITION", "where", "OBJECTID", str(ident)))
        if got:
            where = {key.upper(): value for key, value in got["where"].items()}
            report.write("position %s %s %s %s %s\n" % (tag, where["LEFT"], where["TOP"], where["RIGHT"],
                                                        where["BOTTOM"]))
    report.flush()


def run():
    if not step("NewDocument", NewDocument("BORDERS")) or \
            not step("NewMasterPage", NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT")):
        return False
    turned = step("DrawBorder-turned", Extension("DrawBorder", "1i", "1i", "4i", "3i", "PAGE", "1",
                                                 "BORDERSTYLE", "Classic", "ROTATE", "10"))
    red = step("DrawBorder-red", Extension("DrawBorder", "1i", "5i", "7i", "8i", "PAGE", "1",
                                           "BORDERSTYLE", "Classic"))
    if not turned or not red:
        return False
    if not step("SetBorderColor", Extension("SetBorderColor", "SECONDARY", "CUSTOM", "RGB", "100", "0", "0",
                                            "OBJECTID", str(red[".result"]))):
        return False
    positions("before")
    if not step("ExportPDF-a", ExportPDF("FILE", "a.pdf")) or \
            not step("SaveDocument-a", SaveDocument("FILE", "a.vlm", "FILTER", "iff-doc", "FORCE", "NOSTATUS")) or \
            not step("CloseDocument", CloseDocument("FORCE")) or \
            not step("OpenDocument", OpenDocument("FILE", "a.vlm", "FILTER", "iff-doc", "NOSTATUS")):
        return False
    positions("after")
    return step("ExportPDF-b", ExportPDF("FILE", "b.pdf")) and \
        step("SaveDocument-b", SaveDocument("FILE", "b.vlm", "FILTER", "iff-doc", "FORCE", "NOSTATUS"))


try:
    run()
finally:
    report.close()
    Quit("FORCE")
