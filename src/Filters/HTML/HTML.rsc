; HTML.rsc: the texts and options panels of the HTML filter, read beside it.

; The filter's texts: it starts only when it finds them.
STRINGTABLE #100
STRINGITEM #1 :HTML

; The options panels of loading (100) and saving (101): whether the text
; keeps its formatting, and the paragraph style each HTML block stands for.
REQUESTER #100 L:Options
VBOX
 CHECKBOX #130 L:'Keep formatting'
 STRING #114 W#16 L:'H1'
 STRING #115 W#16 L:'H2'
 STRING #116 W#16 L:'H3'
 STRING #117 W#16 L:'H4'
 STRING #118 W#16 L:'H5'
 STRING #119 W#16 L:'H6'
 STRING #112 W#16 L:'P'
 STRING #113 W#16 L:'PRE'
 STRING #120 W#16 L:'ADDRESS'
 STRING #121 W#16 L:'UL'
 STRING #122 W#16 L:'DIR'
 STRING #123 W#16 L:'MENU'
 STRING #124 W#16 L:'OL'
 STRING #125 W#16 L:'DL DD'
 STRING #126 W#16 L:'DL DT'
END

REQUESTER #101 L:Options
VBOX
 STRING #114 W#16 L:'H1'
 STRING #115 W#16 L:'H2'
 STRING #116 W#16 L:'H3'
 STRING #117 W#16 L:'H4'
 STRING #118 W#16 L:'H5'
 STRING #119 W#16 L:'H6'
 STRING #112 W#16 L:'P'
 STRING #113 W#16 L:'PRE'
 STRING #120 W#16 L:'ADDRESS'
 STRING #121 W#16 L:'UL'
 STRING #122 W#16 L:'DIR'
 STRING #123 W#16 L:'MENU'
 STRING #124 W#16 L:'OL'
 STRING #125 W#16 L:'DL DD'
 STRING #126 W#16 L:'DL DT'
END
