# The program's first job without a display: a measurement and the port name
# into a file, then Quit.
import sys
import ctypes

from Vellumet import *

inch = GetCoordFromString("1", "INCHES")[".result"]
port = GetPortName()[".result"]
with open(sys.argv[1], "w") as out:
    out.write("%d %s %d\n" % (inch, port, ctypes.c_int(7).value))
Quit()
