# Leaves a changed document and asks to quit: without a display nobody can
# answer the question about it. QUIT's answer goes into the report named
# first; the script then ends with the program still running.
import sys

from Vellumet import *

NewDocument("Changed")
NewMasterPage("Default", "8.5i", "11i", "SINGLE", "PORTRAIT")
answer = QUIT()
with open(sys.argv[1], "w") as out:
    out.write("QUIT %r\n" % answer.get(".error"))
