# Builds the sample border library that ships beside the Borders extension,
# with the extension's own commands: each part is drawn as an object on a
# scratch page and taken into its design with AddBorderPath, the part table
# is filled with SetBorder, and SaveBorders writes the library into the
# user's border folder, from where it is copied to the path named first.
#
#   XDG_CONFIG_HOME=$(mktemp -d) DISPLAY= build/release/run/Vellumet5 \
#     "STARTUP=resources/Engines/Borders/make-library.py resources/Engines/Borders/Sample.borders"
#
# A run with a fresh XDG_CONFIG_HOME starts from the shipped library alone;
# the designs made here replace any of the same name in it. The program
# quits in any case; a line per step goes to standard output.
import glob
import os
import shutil
import sys

from Vellumet import *

target = sys.argv[1] if len(sys.argv) > 1 else "Sample.borders"
failed = []


def step(what, answer):
    ok = answer.get(".error") == 1
    print("%s %s" % ("ok" if ok else "FAILED", what))
    if not ok:
        failed.append(what)
    return answer


def border(*words):
    return step(" ".join(words), Extension(*words))


def part(design, number, width, height, made):
    """Takes the object just drawn (`made`, a command's answer) into the
    design as part `number` of the given nominal size, then removes it."""
    ident = str(made.get(".result"))
    border("AddBorderPath", design, str(number), width, height, "OBJECTID", ident)
    DeleteObject("OBJECTID", ident)


def fresh(design):
    # A design already in the library (from an earlier run) is replaced.
    while Extension("DeleteBorder", design).get(".error") == 1:
        pass
    border("AddBorder", design)


# Each design: its parts drawn at a quarter inch, then its part table. A
# part is placed by the point (0, 0) of its own drawing: a corner's outer
# corner is there, a dash or middle piece is centred on x = 0 and runs down
# from y = 0 (the outer edge), so each is drawn about the page's origin.
def classic():
    fresh("Classic")
    part("Classic", 1, "0.25i", "0.25i", DrawBox("0i", "0i", "0.25i", "0.25i"))
    part("Classic", 2, "0.25i", "0.25i", DrawPolygon("0i", "0.125i", "0.125i", "0.125i", "SIDES", "4"))
    part("Classic", 3, "0.25i", "0.25i", DrawEllipse("0i", "0.125i", "0.0625i", "0.0625i"))
    part("Classic", 4, "0.25i", "0.25i", DrawEllipse("0.125i", "0.125i", "0.0625i", "0.0625i"))
    border("SetBorder", "Classic", "CORNER", "ALL", "1")
    border("SetBorder", "Classic", "DASH", "ALL", "2")
    border("SetBorder", "Classic", "MIDDLE", "ALL", "3", "DONTSCALE")
    border("SetBorder", "Classic", "CORNER2", "ALL", "4")


def rope():
    fresh("Rope")
    part("Rope", 1, "0.25i", "0.25i", DrawEllipse("0i", "0.125i", "0.125i", "0.0625i"))
    part("Rope", 2, "0.25i", "0.25i", DrawEllipse("0.125i", "0.125i", "0.125i", "0.125i"))
    border("SetBorder", "Rope", "DASH", "ALL", "1")
    border("SetBorder", "Rope", "CORNER", "ALL", "2")


def stars():
    fresh("Stars")
    part("Stars", 1, "0.25i", "0.25i", DrawPolygon("0.125i", "0.125i", "0.125i", "0.125i", "SIDES", "5", "STAR"))
    part("Stars", 2, "0.25i", "0.25i", DrawBox("-0.125i", "0.09375i", "0.125i", "0.15625i"))
    part("Stars", 3, "0.25i", "0.25i", DrawPolygon("0i", "0.125i", "0.0625i", "0.0625i", "SIDES", "5", "STAR"))
    border("SetBorder", "Stars", "CORNER", "ALL", "1", "DONTFLIP")
    border("SetBorder", "Stars", "DASH", "ALL", "2")
    border("SetBorder", "Stars", "MIDDLE", "ALL", "3", "DONTSCALE")


def double():
    fresh("Double Rule")
    part("Double Rule", 1, "0.25i", "0.25i", DrawBox("-0.125i", "0i", "0.125i", "0.0625i"))
    part("Double Rule", 2, "0.25i", "0.25i", DrawBox("-0.125i", "0.1875i", "0.125i", "0.25i"))
    border("SetBorder", "Double Rule", "DASH", "ALL", "1")
    border("SetBorder", "Double Rule", "DASH2", "ALL", "2")
    border("SetBorder", "Double Rule", "DEFAULTSIZE", "0.125i")


try:
    if step("NewDocument", NewDocument("BORDERS")).get(".error") == 1 and \
            step("NewMasterPage", NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT")).get(".error") == 1:
        for make in (classic, rope, stars, double):
            make()
        if border("SaveBorders").get(".error") == 1:
            config = os.environ.get("XDG_CONFIG_HOME", os.path.expanduser("~/.config"))
            saved = glob.glob(os.path.join(config, "*", "Borders", "Borders.library"))
            if saved:
                shutil.copyfile(saved[0], target)
                print("ok copied %s" % target)
            else:
                failed.append("the saved library")
                print("FAILED the saved library is not in %s" % config)
finally:
    print("%d failed" % len(failed))
    sys.stdout.flush()
    Quit("FORCE")
