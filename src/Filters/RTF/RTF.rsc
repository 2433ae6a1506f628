; RTF.rsc: the texts and options panels of the RTF filter, read beside it.

; The filter's texts: it starts only when it finds them.
STRINGTABLE #100
STRINGITEM #1 :Rich Text Format

; The options panels of loading (100) and saving (101) in the choice
; requester: whether the text keeps its formatting, and the codec engine
; that reads or writes it in place of the program.
REQUESTER #100 L:Options
VBOX
 CHECKBOX #103 L:'Keep formatting'
 POPUP #111 L:'Text codec'
END

REQUESTER #101 L:Options
VBOX
 POPUP #111 L:'Text codec'
END
