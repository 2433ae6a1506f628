; PostScript.rsc: the texts of the PostScript printer driver, read beside it.

; 3 and 4: the alert when the file to print to cannot be written (3 takes
; the path). 5 to 7: the save requester of printing to a file. 10: the
; options panel's entry for a printer without a description.
STRINGTABLE #101
STRINGITEM #3 :The file "%s" cannot be written.|Check that its folder exists and can be written to.
STRINGITEM #4 :OK
STRINGITEM #5 :Print to File
STRINGITEM #6 :Choose where the PostScript file is written.
STRINGITEM #7 :Save
STRINGITEM #10 :Generic PostScript printer
