; iff-ftxt.rsc: the texts and options panels of the IFF FTXT filter, read
; beside it.

; The options panels: 0 is the entry of the codec list that uses no codec.
STRINGTABLE #101
STRINGITEM #1 :None

; The options panels of loading (100) and saving (101) in the choice
; requester: typographic quotes and dashes, whether every line ends with a
; line feed (loading), whether the text keeps its formatting, and the codec
; engine. The save panel's format list offers the one form there is.
REQUESTER #100 L:Options
VBOX
 CHECKBOX #100 L:'Typographic quotes'
 CHECKBOX #101 L:'Typographic dashes'
 CHECKBOX #102 L:'Every line ends with a line feed'
 CHECKBOX #103 L:'Keep formatting'
 POPUP #111 L:'Text codec'
END

REQUESTER #101 L:Options
VBOX
 CHECKBOX #100 L:'Typographic quotes'
 CHECKBOX #101 L:'Typographic dashes'
 CHECKBOX #103 L:'Keep formatting'
 POPUP #110 L:Format
 LIST
  LISTITEM #1 :FTXT
 ENDLIST
 POPUP #111 L:'Text codec'
END
