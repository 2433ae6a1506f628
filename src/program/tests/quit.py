# What a script leaves when it quits, or ends, without a display: each
# answer goes into the report named first, as "NAME error errno".
#   plain   a changed document, then Quit: nobody can answer the question
#   force   a changed document, then Quit FORCE
#   font    the document named third, whose text names a font that is not
#           installed, opened as a user would and with NOSTATUS
#   dialogs a text, a choice, a point and a region asked of nobody
#   libraries  the drawing and font libraries the start mapped, one
#           "MAPPED path" line each, then "LIBRARIES"
# The script then ends with whatever it left open.
import sys

from Vellumet import *

report = open(sys.argv[1], "w")
mode = sys.argv[2]


def note(name, answer):
    report.write("%s %r %r\n" % (name, answer.get(".error"), answer.get(".errno", 0)))
    report.flush()


if mode == "libraries":
    drawing = ("libcairo", "libpango", "libfontconfig", "libharfbuzz")
    with open("/proc/self/maps") as maps:
        mapped = {line.split()[-1] for line in maps if len(line.split()) >= 6}
    for path in sorted(mapped):
        if any(name in path.rsplit("/", 1)[-1] for name in drawing):
            report.write("MAPPED %s\n" % path)
    report.write("LIBRARIES\n")
elif mode == "dialogs":
    note("GETSTRING", GetString("STRING", "start"))
    note("GETCHOICE", GetChoice("MESSAGE", "Go on?", "BUTTON1", "Yes"))
    NewDocument("Asked")
    NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT")
    note("OPENWINDOW", OpenWindow("Asked"))
    note("GETCOORD", GetCoord("spot", "MESSAGE", "Click a point"))
    note("GETREGION", GetRegion("area"))
    Quit("FORCE")
elif mode == "font":
    note("OPEN", OpenDocument("FILE", sys.argv[3], "FILTER", "iff-doc"))
    note("OPENQUIET", OpenDocument("FILE", sys.argv[3], "FILTER", "iff-doc", "NOSTATUS"))
else:
    NewDocument("Changed")
    NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT")
    if mode == "force":
        report.write("FORCE\n")
        report.flush()
        Quit("FORCE")
    else:
        note("QUIT", Quit())
report.close()
