; iff-ilus.rsc: the texts of the drawing filter, read beside it.

; Alerts: the button, then what could not be done.
STRINGTABLE #102
STRINGITEM #1 :OK
STRINGITEM #2 :The drawing holds a picture, but the bitmap filter "iff-ilbm" is not installed.
STRINGITEM #3 :The picture cannot be saved: the bitmap filter "iff-ilbm" is not installed.
STRINGITEM #4 :The drawing was saved by a newer version of the program and cannot be read.
STRINGITEM #5 :The drawing holds text, but the text filter "iff-ctxt" is not installed.
STRINGITEM #6 :The text cannot be saved: the text filter "iff-ctxt" is not installed.
STRINGITEM #7 :The drawing holds EPS data, but the filter "EPS" is not installed.
STRINGITEM #8 :The EPS object cannot be saved: the filter "EPS" is not installed.
STRINGITEM #9 :The drawing holds PDF data, but the filter "PDF" is not installed.
