# From a new document to a PDF by script: a text frame with one line, saved
# in the native format, closed, opened again and exported. Each step's
# answer goes into the report named first; the program quits in any case,
# dropping what a failed step left unsaved.
import os
import sys

from Vellumet import *

report = open(sys.argv[1], "w")
os.chdir(os.path.dirname(os.path.abspath(sys.argv[1])))


def step(name, answer, wanted=None):
    ok = answer.get(".error") == 1 and (wanted is None or answer.get(".result") == wanted)
    report.write("%s %s %r %r %r\n" % (name, "ok" if ok else "FAILED", answer.get(".result"),
                                       answer.get(".errno"), answer.get(".errstr")))
    report.flush()
    return ok


def run():
    if not step("NewDocument", NewDocument("E2E")):
        return False
    if not step("NewMasterPage", NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT")):
        return False
    column = DrawColumn("1i", "1i", "7.5i", "10i", "PAGE", "1")
    if not step("DrawColumn", column):
        return False
    if not step("SelectText", SelectText("INOBJECT", str(column[".result"]))):
        return False
    if not step("SetFont", SetFont("DejaVu Sans")):
        return False
    if not step("Insert", Insert("Hello, world.")):
        return False
    if not step("GetArticleOverset", GetArticleOverset(), "FALSE"):
        return False
    if not step("SaveDocument", SaveDocument("FILE", "e2e.vlm", "FILTER", "iff-doc", "FORCE", "NOSTATUS")):
        return False
    if not step("CloseDocument", CloseDocument("FORCE")):
        return False
    if not step("OpenDocument", OpenDocument("FILE", "e2e.vlm", "FILTER", "iff-doc", "NOSTATUS")):
        return False
    return step("ExportPDF", ExportPDF("FILE", "e2e.pdf"))


done = False
try:
    done = run()
finally:
    report.close()
    # A document left changed by a failed step would hold Quit back.
    if not done:
        Quit("FORCE")
    Quit()
