; American.rsc: the American engine's texts. It starts only when both
; tables are here; no call reads them.

STRINGTABLE #102
STRINGITEM #1 :American
STRINGITEM #2 :English (United States)

STRINGTABLE #103
STRINGITEM #1 :Hyphenation by rules
