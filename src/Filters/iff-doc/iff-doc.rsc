; iff-doc.rsc: the texts of the document filter, read beside it.

; Alerts: the button, then what could not be done.
STRINGTABLE #102
STRINGITEM #0 :OK
STRINGITEM #1 :The document holds drawings, but the drawing filter "iff-ilus" is not installed.
STRINGITEM #3 :The document was saved by a newer version of the program and cannot be read.
STRINGITEM #4 :The document holds text, but the text filter "iff-ctxt" is not installed.
STRINGITEM #5 :The text cannot be saved: the text filter "iff-ctxt" is not installed.
