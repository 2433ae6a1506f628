; TalvenorDisp.rsc: the display library's resource file.
; Its string tables hold the texts of the library's alerts and requesters:
; table 101 the print set-up and print-file texts and the font preview text,
; table 102 file names and the default font. The font cache names take the
; application's name for their %s. A line whose first word is not a keyword
; is passed over.

STRINGTABLE #101
STRINGITEM #1 :"Printer settings"
STRINGITEM #2 :"Load"
STRINGITEM #3 :"Save"
STRINGITEM #4 :"123.AaBbCcDdEeFf"
STRINGITEM #5 :"PostScript printer"
STRINGITEM #6 :"Bitmap printer"
STRINGITEM #16 :"Many spool files are waiting|The temporary folder %s already holds the spool files tvps0 to tvps99. Printing goes on with higher numbers."
STRINGITEM #17 :"OK"
STRINGITEM #18 :"The spool file cannot be created|%s could not be created, so the job cannot be printed."
STRINGITEM #19 :"OK"
STRINGITEM #20 :"The job was not printed|The printer %s did not take the job: %s"
STRINGITEM #21 :"OK"

STRINGTABLE #102
STRINGITEM #1 :"Printer settings.prefs"
STRINGITEM #2 :"DejaVu Sans"
STRINGITEM #3 :"%s User Fonts.cache"
STRINGITEM #4 :"%s System Fonts.cache"
