; TIFF.rsc: the texts and the options panel of the TIFF filter, read beside
; it. The filter does not start without table 100.

; The filter's name and credit.
STRINGTABLE #100
STRINGITEM #1 :TIFF
STRINGITEM #2 :Reads and writes TIFF bitmaps.

; Alerts: the button, then why a file cannot be read.
STRINGTABLE #101
STRINGITEM #1 :Stop
STRINGITEM #2 :Missing WIDTH tag required to read this file.
STRINGITEM #3 :Missing HEIGHT tag required to read this file.
STRINGITEM #4 :Missing STRIPOFFSET or STRIPBYTECOUNT tag required to read this file.
STRINGITEM #5 :Unsupported tiled image in this file.
STRINGITEM #6 :Unsupported compression type: %d
STRINGITEM #7 :Unsupported predictor type: %d
STRINGITEM #8 :Unsupported planar type: %d
STRINGITEM #9 :Unsupported bits per sample: %d
STRINGITEM #10 :Unsupported samples per pixel: %d extra samples per pixel:%d (real:%d)
STRINGITEM #11 :Unsupported photometric interpretation type: %d
STRINGITEM #12 :Unsupported image size: %d x %d

; The options panel of saving: the compression (none, PackBits, LZW),
; horizontal differencing for LZW, and the byte order.
REQUESTER #100 L:Options
VBOX
 POPUP #100 L:Compression
 LIST
  LISTITEM #1 :None
  LISTITEM #2 :PackBits
  LISTITEM #3 :LZW
 ENDLIST
 CHECKBOX #101 L:'Horizontal differencing'
 POPUP #102 L:'Byte order'
 LIST
  LISTITEM #1 :'Big-endian (Motorola)'
  LISTITEM #2 :'Little-endian (Intel)'
 ENDLIST
END
