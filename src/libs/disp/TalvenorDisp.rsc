; TalvenorDisp.rsc: the display library's resource file.
; Its string tables hold the texts of the library's alerts and requesters:
; table 101 the print set-up and print-file texts, the font preview text and
; the texts of the font setup, the font menus and the collection requesters,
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
STRINGITEM #7 :"Choose the folder in which adding a font folder starts."
STRINGITEM #8 :"Choose"
STRINGITEM #9 :"Choose a folder of fonts to add to the catalogue."
STRINGITEM #11 :"Folder to start in"
STRINGITEM #12 :"Add a font folder"
STRINGITEM #16 :"Many spool files are waiting|The temporary folder %s already holds the spool files tvps0 to tvps99. Printing goes on with higher numbers."
STRINGITEM #17 :"OK"
STRINGITEM #18 :"The spool file cannot be created|%s could not be created, so the job cannot be printed."
STRINGITEM #19 :"OK"
STRINGITEM #20 :"Mixed"
STRINGITEM #21 :"None"
STRINGITEM #22 :"Grouping"
STRINGITEM #23 :"Every face"
STRINGITEM #24 :"Families with styles"
STRINGITEM #25 :"Show"
STRINGITEM #26 :"All fonts"
STRINGITEM #27 :"Favorites"
STRINGITEM #28 :"Recently used"
STRINGITEM #29 :"Most used"
STRINGITEM #30 :"New collection…"
STRINGITEM #31 :"Edit collection…"
STRINGITEM #32 :"Family: %s   Style: %s\nWeight: %d   Width: %d   Italic: %d"
STRINGITEM #33 :"New collection"
STRINGITEM #50 :"Convert to"
STRINGITEM #51 :"Display as"
STRINGITEM #40 :"The job was not printed|The printer %s did not take the job: %s"
STRINGITEM #41 :"OK"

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

; Font setup: 10 the user's font folders, 4 adds one, 5 removes the one
; chosen, 6 reads it again; 11 to 13 the glyph cache in KB, the tallest
; glyph cached in rows and the faces kept open; 14 the system's fonts; 18
; the folder adding starts in, 19 chooses it; 1 keeps the settings, 2 uses
; them for this run, 3 cancels.
REQUESTER #1034 L:'Font setup' :'Sets which font folders the catalogue reads and how much of the fonts it keeps at hand.'
VBOX
 HBOX
  LISTVIEW #10 W#40 H#10 L:'Font folders'
  VBOX
   BUTTON #4 L:'Add…' :'Adds a folder of fonts.'
   BUTTON #5 L:Remove :'Takes the chosen folder out of the catalogue.'
   BUTTON #6 L:Update :'Reads the chosen folder again.'
  END
 END
 GRID
  STRING #11 L:'Glyph cache (KB)' CHARS#7 W#8 L#1 T#0 R#2 B#1
  STRING #12 L:'Tallest cached glyph (rows)' CHARS#7 W#8 L#1 T#1 R#2 B#2
  STRING #13 L:'Open faces' CHARS#7 W#8 L#1 T#2 R#2 B#3
 END
 CHECKBOX #14 L:'Use the system fonts (from the next start)'
 HBOX
  STRING #18 L:'Add folders from' CHARS#255 W#30
  BUTTON #19 L:'Choose…'
 END
 BGROUP
  BUTTON #3 L:Cancel ISCANCEL
  BUTTON #2 L:'This run'
  BUTTON #1 L:Save ISOK
 END
END

; Collection editor: 10 the name, 11 the name of "Favorites", which cannot
; be renamed; 100 the catalogue's families and faces, a click on a row's
; icon takes it in or out; 1 keeps the changes, 2 cancels.
REQUESTER #3133 L:'Edit collection' :'Chooses the fonts and families of a collection.'
VBOX
 STRING #10 L:Name CHARS#40
 DISPLAY #11 L:Name W#35 LEFT
 LISTVIEW #100 W#45 H#18 L:Fonts
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Collections: 10 the collections; 5 makes one, 6 edits the one chosen, 7
; removes it; 1 and 2 close.
REQUESTER #3134 L:'Font collections' :'Makes, edits and removes collections of fonts.'
VBOX
 HBOX
  LISTVIEW #10 W#30 H#12 L:Collections
  VBOX
   BUTTON #5 L:'New…'
   BUTTON #6 L:'Edit…'
   BUTTON #7 L:Remove
  END
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Done ISOK
 END
END

; Font selection: 30 shows all fonts, the favourites, the recently or the
; most used fonts or one collection in the list 10; 31 edits the
; collections; 20 the sample line in the chosen font, 21 shows it, 22 edits
; its text; 23 stays hidden; 1 takes the font, 2 cancels.
REQUESTER #3131 L:'Choose a font' :'Chooses a font, with a sample line set in it.'
VBOX
 HBOX
  POPUP #30 L:Show
  BUTTON #31 L:'Collections…' :'Makes, edits and removes collections of fonts.'
 END
 FONTLIST #10 W#40 H#14 L:Font
 DRAWING #20 W#320 H#48
 HBOX
  CHECKBOX #21 L:'Show a sample'
  BUTTON #22 L:'Sample text…' :'Changes the text of the sample line.'
  BUTTON #23 L:More
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Sample text: 10 the text of the font selection's sample line; 1 takes
; it, 2 cancels.
REQUESTER #3132 L:'Sample text' :'Sets the text of the sample line of the font selection.'
VBOX
 STRING #10 L:Sample CHARS#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Font substitution, when a document names fonts this system lacks and in
; the editor of the substitutions: 10 the missing fonts with how each is
; replaced, a click on the current row's mode or icon changes it; 20 the
; mode, 21 the replacement, 22 whether the substitution holds for every
; document, 23 chooses the replacement in the font selection; 1 applies, 2
; cancels.
REQUESTER #3136 L:'Font substitution' :'Chooses the installed fonts that replace the fonts this system lacks.'
VBOX
 LISTVIEW #10 W#70 H#12 L:'Missing fonts'
 HBOX
  POPUP #20 L:Mode
  LIST
   LISTITEM #1 :'Convert to'
   LISTITEM #2 :'Display as'
  ENDLIST
  FONTPOPUP #21 L:Replacement
  BUTTON #23 L:'Choose…' :'Chooses the replacement in the font selection.'
 END
 CHECKBOX #22 L:'For every document'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Where a substitution holds: 242 every document, 243 this document.
ICON #242
ICONMASK 15 15
07C0
1FF0
3FF8
7FFC
7FFC
FFFE
FFFE
FFFE
FFFE
7FFC
7FFC
3FF8
1FF0
07C0
0000
ICONPART 1 15 15
07C0
1830
2108
4104
4104
8102
FFFE
8102
8102
4104
4104
2108
1830
07C0
0000
ICON #243
ICONMASK 15 15
3FC0
3FE0
3FF0
3FF8
3FF8
3FF8
3FF8
3FF8
3FF8
3FF8
3FF8
3FF8
3FF8
3FF8
3FF8
ICONPART 1 15 15
3FC0
2060
2050
2048
2078
2008
2008
2008
2008
2008
2008
2008
2008
2008
3FF8

; Kerning editor: 10 the font, 30 its description (kept hidden), 11 the
; font's kern pairs, 12 a pair typed, 14 its amount, 13 the sample; 1 and 2
; close.
REQUESTER #1058 L:'Kerning' :'Shows the kerning pairs of a font.'
VBOX
 FONTPOPUP #10 L:Font
 DISPLAY #30 L:Font LEFT
 HBOX
  LISTVIEW #11 W#25 H#15 L:Pairs
  VBOX
   STRING #12 L:Pair CHARS#8
   STRING #14 L:Amount CHARS#8
   DRAWING #13 W#260 H#160 RECESSED
  END
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Ligature editor: 10 the font, 30 its description (kept hidden), 11 the
; font's ligatures with a scroller, 13 the sample of the one chosen, 15 its
; characters; 1 and 2 close.
REQUESTER #1059 L:'Ligatures' :'Shows the ligatures of a font.'
VBOX
 FONTPOPUP #10 L:Font
 DISPLAY #30 L:Font LEFT
 HBOX
  DRAWING #11 W#260 H#240 VSCROLL RECESSED
  DRAWING #13 W#200 H#160 RECESSED
 END
 DISPLAY #15 W#57 LEFT
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Tracking editor: 10 the font, 30 its description (kept hidden), 11 the
; track table, 12 its ranges, 20 and 21 the size and amount of the one
; chosen, 5 adds a range to this run of the editor; 1 and 2 close.
REQUESTER #1131 L:'Tracking' :'Shows the track tables of a font.'
VBOX
 FONTPOPUP #10 L:Font
 DISPLAY #30 L:Font LEFT
 POPUP #11 L:Table
 LIST
  LISTITEM #0 :'Very loose'
  LISTITEM #1 :Loose
  LISTITEM #2 :Normal
  LISTITEM #3 :Tight
  LISTITEM #4 :'Very tight'
 ENDLIST
 HBOX
  LISTVIEW #12 W#27 H#10 L:Ranges
  VBOX
   STRING #20 L:Size CHARS#10
   STRING #21 L:Amount CHARS#8
   BUTTON #5 L:'Add range'
  END
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Collection membership in the editor's rows: 100 in the collection, 101
; out of it, 102 a face out of it whose family is in.
ICON #100
ICONMASK 15 15
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
ICONPART 1 15 15
FFFE
8002
8006
800A
8012
8022
C042
A082
9102
8A02
8402
8002
8002
8002
FFFE
ICON #101
ICONMASK 15 15
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
ICONPART 1 15 15
FFFE
8002
8002
8002
8002
8002
8002
8002
8002
8002
8002
8002
8002
8002
FFFE
ICON #102
ICONMASK 15 15
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
ICONPART 1 15 15
FFFE
8002
8002
8002
8002
8382
8382
8382
8382
8382
8002
8002
8002
8002
FFFE
