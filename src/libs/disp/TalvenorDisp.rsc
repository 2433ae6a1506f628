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

; Printer settings: 10 the printers, 5 the chosen printer's options (the
; driver's own sub-requester), 8 and 9 load and save them as a settings
; file; 1 uses them and keeps them in the settings file, 2 uses them, 3
; cancels.
REQUESTER #1001 L:'Printer settings' :'Chooses the printer and its options.'
VBOX
 HBOX
  LISTVIEW #10 W#24 H#10 L:Printers
  PARENT #5
 END
 BGROUP
  BUTTON #8 L:'Load...' :'Reads printer settings from a file.'
  BUTTON #9 L:'Save...' :'Writes these printer settings to a file.'
  BUTTON #3 L:Cancel ISCANCEL
  BUTTON #2 L:Use
  BUTTON #1 L:'Use and keep' ISOK
 END
END
