; EPS.rsc: the texts and the options panel of the EPS filter, read beside
; it. The filter does not start without table 100.

; The filter's name and credit, the alerts' button and the alerts about a
; DOS EPS file's TIFF preview.
STRINGTABLE #100
STRINGITEM #1 :EPS
STRINGITEM #2 :Places Encapsulated PostScript files and writes them out again.
STRINGITEM #3 :Continue
STRINGITEM #4 :Unable to create EPS TIFF preview due to insufficient memory
STRINGITEM #5 :Unable to create EPS TIFF preview due to incorrect TIFF data

; The options panel of saving: the layout of the file written.
REQUESTER #100 L:Options
VBOX
 POPUP #101 L:Format
 LIST
  LISTITEM #1 :ASCII
  LISTITEM #2 :DOS
  LISTITEM #3 :IFF
  LISTITEM #4 :MacBinary
 ENDLIST
END
