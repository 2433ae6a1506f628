# Leaves a thread running when it ends.
import sys
import threading
import time

from Vellumet import *

threading.Thread(target=time.sleep, args=(3600,), daemon=True).start()
with open(sys.argv[1], "w") as out:
    out.write("started\n")
Quit()
