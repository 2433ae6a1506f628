# first-run.py <folder>: what Vellumet5 does without a display, as a first
# look. A two-page document on a master page: a text frame on each page,
# linked so that the text runs from the first into the second, and a filled
# box; saved in the program's own format and exported to PDF, both into the
# folder named. Each step is reported on standard output; the program quits
# in any case, dropping what a failed step left unsaved.
import os
import sys

from Vellumet import *

folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
os.makedirs(folder, exist_ok=True)
document = os.path.join(folder, "first-run.vlm")
pdf = os.path.join(folder, "first-run.pdf")

TEXT = ("Vellumet5 sets text in frames. This text starts in the frame on the first page and, when that "
        "frame is full, runs on into the frame on the second page, which is linked to it. ")


def step(name, answer):
    ok = answer.get(".error") == 1
    if not ok:
        print("first-run: %s failed: %s %s" % (name, answer.get(".errno"), answer.get(".errstr")))
    sys.stdout.flush()
    return ok


def frame(page):
    answer = DrawColumn("1i", "1i", "7.5i", "5i", "PAGE", str(page))
    return answer if step("DrawColumn on page %d" % page, answer) else None


def run():
    if not (step("NewDocument", NewDocument("First run")) and
            step("NewMasterPage", NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT")) and
            step("InsertPage", InsertPage("PAGE", "1", "AFTER"))):
        return False
    first, second = frame(1), frame(2)
    if not (first and second):
        return False
    if not step("SetTextRouting", SetTextRouting("FROM", "OBJECTID", str(first[".result"]), "TO", "OBJECTID",
                                                 str(second[".result"]))):
        return False
    if not (step("SelectText", SelectText("INOBJECT", str(first[".result"]))) and
            step("SetFont", SetFont("DejaVu Sans")) and step("SetTypeSize", SetTypeSize("14pt")) and
            step("Insert", Insert(TEXT * 24))):
        return False
    if not (step("DrawBox", DrawBox("1i", "6i", "7.5i", "10i", "PAGE", "1")) and step("Filled", Filled("ON"))):
        return False
    return (step("SaveDocument", SaveDocument("FILE", document, "FILTER", "iff-doc", "FORCE", "NOSTATUS")) and
            step("ExportPDF", ExportPDF("FILE", pdf)))


done = False
try:
    done = run()
    if done:
        print("first-run: the document is %s" % document)
        print("first-run: its PDF is %s" % pdf)
finally:
    sys.stdout.flush()
    # A document left changed by a failed step would hold Quit back.
    if not done:
        Quit("FORCE")
    Quit()
