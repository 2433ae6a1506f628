; The PostScript driver's texts (table 101) and its options panel.
; 3 and 4: the alert when the file to print to cannot be written (3 takes the
; path). 5 the title of the print-to-file requester, 6 its action button;
; 7 the cancel button of both file requesters; 8 and 9 the title and action
; button of the PPD file requester; 10 the printer's name without a PPD;
; 11 to 19 the panel's entries and units.
STRINGTABLE #101
STRINGITEM #3 :The file "%s" cannot be written.|Check that its folder exists and can be written to.
STRINGITEM #4 :OK
STRINGITEM #5 :Print to File
STRINGITEM #6 :Save
STRINGITEM #7 :Cancel
STRINGITEM #8 :Select PPD file
STRINGITEM #9 :Open
STRINGITEM #10 :Generic PostScript printer
STRINGITEM #11 :Manual feed
STRINGITEM #12 :Printer's default
STRINGITEM #13 :Custom
STRINGITEM #14 :lpi
STRINGITEM #15 :deg
STRINGITEM #16 :PPD
STRINGITEM #17 :Printer
STRINGITEM #18 :Disk file
STRINGITEM #19 :EPS file

; The panel: 100 the printer's name, 101 chooses its PPD; 110 the screens
; and 111 shows or edits them; 130 input slot, 131 paper, 132 and 133 a
; custom size with its offsets 135 and 136, or 134 and 137 a PPD paper's
; size and imageable area; 138 orientation; 150 where the job goes, 151 an
; EPS preview (not made); 160 and 163 hold nothing; 161 the error handler;
; 165 font unloading; 166 duplex; 170 and 171 UCR and GCR.
REQUESTER #100 L:PostScript
VBOX
 HBOX
  STRING #100 L:Printer CHARS#63 W#24 READONLY
  BUTTON #101 L:'PPD…' :'Chooses the PPD file that describes the printer.'
 END
 GRID
  POPUP #130 L:'Paper source' L#1 T#0 R#4 B#1
  POPUP #131 L:Paper L#1 T#1 R#4 B#2
  STRING #132 L:Width CHARS#16 W#8 L#1 T#2 R#2 B#3
  STRING #133 L:Height CHARS#16 W#8 L#3 T#2 R#4 B#3
  STRING #135 L:'Width offset' CHARS#16 W#8 L#1 T#3 R#2 B#4
  STRING #136 L:'Height offset' CHARS#16 W#8 L#3 T#3 R#4 B#4
  STRING #134 L:Size CHARS#40 W#12 READONLY L#1 T#4 R#2 B#5
  STRING #137 L:'Printable area' CHARS#40 W#12 READONLY L#3 T#4 R#4 B#5
  POPUP #138 L:Orientation L#1 T#5 R#2 B#6
  LIST
   LISTITEM #0 :Portrait
   LISTITEM #1 :Landscape
  ENDLIST
  POPUP #166 L:'Two-sided' L#3 T#5 R#4 B#6
 END
 HBOX
  POPUP #110 L:Screens
  BUTTON #111 L:'Screens…' :'Shows or edits the halftone screens of the inks.'
 END
 HBOX
  POPUP #150 L:'Send to'
  CHECKBOX #151 L:'EPS preview'
  CHECKBOX #160 L:' '
  CHECKBOX #163 L:' '
 END
 HBOX
  CHECKBOX #161 L:'Include error handler'
  POPUP #165 L:'Unload fonts'
  LIST
   LISTITEM #0 :'After the document'
   LISTITEM #1 :'After each page'
   LISTITEM #2 :Never
  ENDLIST
 END
 HBOX
  STRING #170 L:UCR CHARS#8 W#6
  STRING #171 L:GCR CHARS#8 W#6
 END
END

; Custom screens: frequency and angle of cyan (10, 11), magenta (12, 13),
; yellow (14, 15), black (16, 17) and spot (18, 19).
REQUESTER #101 L:'Custom screens' :'Sets the halftone screen of each ink.'
VBOX
 GRID
  STRING #10 L:'Cyan frequency' CHARS#16 W#8 L#1 T#0 R#2 B#1
  STRING #11 L:Angle CHARS#16 W#8 L#3 T#0 R#4 B#1
  STRING #12 L:'Magenta frequency' CHARS#16 W#8 L#1 T#1 R#2 B#2
  STRING #13 L:Angle CHARS#16 W#8 L#3 T#1 R#4 B#2
  STRING #14 L:'Yellow frequency' CHARS#16 W#8 L#1 T#2 R#2 B#3
  STRING #15 L:Angle CHARS#16 W#8 L#3 T#2 R#4 B#3
  STRING #16 L:'Black frequency' CHARS#16 W#8 L#1 T#3 R#2 B#4
  STRING #17 L:Angle CHARS#16 W#8 L#3 T#3 R#4 B#4
  STRING #18 L:'Spot frequency' CHARS#16 W#8 L#1 T#4 R#2 B#5
  STRING #19 L:Angle CHARS#16 W#8 L#3 T#4 R#4 B#5
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; A PPD's screens, shown only: the fields of 101.
REQUESTER #102 L:'Printer screens' :'Shows the halftone screens the printer description gives.'
VBOX
 GRID
  STRING #10 L:'Cyan frequency' CHARS#16 W#8 READONLY L#1 T#0 R#2 B#1
  STRING #11 L:Angle CHARS#16 W#8 READONLY L#3 T#0 R#4 B#1
  STRING #12 L:'Magenta frequency' CHARS#16 W#8 READONLY L#1 T#1 R#2 B#2
  STRING #13 L:Angle CHARS#16 W#8 READONLY L#3 T#1 R#4 B#2
  STRING #14 L:'Yellow frequency' CHARS#16 W#8 READONLY L#1 T#2 R#2 B#3
  STRING #15 L:Angle CHARS#16 W#8 READONLY L#3 T#2 R#4 B#3
  STRING #16 L:'Black frequency' CHARS#16 W#8 READONLY L#1 T#3 R#2 B#4
  STRING #17 L:Angle CHARS#16 W#8 READONLY L#3 T#3 R#4 B#4
  STRING #18 L:'Spot frequency' CHARS#16 W#8 READONLY L#1 T#4 R#2 B#5
  STRING #19 L:Angle CHARS#16 W#8 READONLY L#3 T#4 R#4 B#5
 END
 BGROUP
  BUTTON #1 L:OK ISOK
 END
END
