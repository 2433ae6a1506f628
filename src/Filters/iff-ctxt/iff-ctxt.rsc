; iff-ctxt.rsc: the texts of the text filter, read beside it.

; Alerts: the button, then what could not be done.
STRINGTABLE #102
STRINGITEM #1 :OK
STRINGITEM #2 :The text holds inline objects, but the drawing filter "iff-ilus" is not installed.
STRINGITEM #3 :The inline objects cannot be saved: the drawing filter "iff-ilus" is not installed.
STRINGITEM #4 :The text was saved by a newer version of the program and cannot be read.

; The options panel: 1 is the entry of the codec list that uses no codec.
STRINGTABLE #101
STRINGITEM #1 :None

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
 CHECKBOX #103 L:'Keep formatting'
 POPUP #111 L:'Text codec'
END
