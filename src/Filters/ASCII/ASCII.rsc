; ASCII.rsc: the texts and options panels of the plain text filter, read
; beside it. The filter does not start without table 102.

; The options panels: 0 names the codec list, 1 is its entry that uses no
; codec.
STRINGTABLE #101
STRINGITEM #1 :Text codec
STRINGITEM #2 :None

; The conversion alert: its buttons (keep what was read, or give the import
; up), then its message.
STRINGTABLE #102
STRINGITEM #1 :^Keep|~Cancel
STRINGITEM #2 :Some characters of this text do not exist in the chosen character set.|The text was read up to the first of them. Keep what was read, or cancel the import and choose another character set.

; The options panels of loading (100) and saving (101) in the choice
; requester: typographic quotes and dashes, whether every line ends with a
; line end (loading), the character set and the codec engine.
REQUESTER #100 L:Options
VBOX
 CHECKBOX #100 L:'Typographic quotes'
 CHECKBOX #101 L:'Typographic dashes'
 CHECKBOX #102 L:'Every line ends with a line end'
 POPUP #110 L:'Character set'
 POPUP #111 L:'Text codec'
END

REQUESTER #101 L:Options
VBOX
 CHECKBOX #100 L:'Typographic quotes'
 CHECKBOX #101 L:'Typographic dashes'
 POPUP #110 L:'Character set'
 POPUP #111 L:'Text codec'
END
