; pict-raster.rsc: the texts of the PICT bitmap filter, read beside it. The
; filter does not start without table 102.

; The name the filter is shown by, the alerts' button, and the two alerts
; of a load: a picture without a pixel image, and one that cannot be read.
STRINGTABLE #102
STRINGITEM #1 :PICT (Bitmap)
STRINGITEM #2 :OK
STRINGITEM #3 :This picture holds no bitmap image.
STRINGITEM #4 :This picture cannot be read.
