; TextMorph.rsc: the texts and the edit-frame requester of the text-effect
; extension, read beside it.

; The extension starts only when it finds these texts.
STRINGTABLE #100
STRINGITEM #1 :TextMorph
STRINGITEM #2 :Sets the text of a text object between or along a preset shape.

; The edit-frame requester (100): 20 no shape and 21 to 119 the preset
; shapes, one group of which only the picked one is on; 10 to 12 the effect
; switches; 5 Apply keeps it open, 1 OK applies and closes, 2 Cancel closes.
REQUESTER #100 L:'Edit Frame' NOSIZE :'Picks the shape the text of the text object takes.'
VBOX
 GRID
  TOGGLE #20 L:'None' L#0 T#0 R#1 B#1
  TOGGLE #21 L:'21' L#1 T#0 R#2 B#1
  TOGGLE #22 L:'22' L#2 T#0 R#3 B#1
  TOGGLE #23 L:'23' L#3 T#0 R#4 B#1
  TOGGLE #24 L:'24' L#4 T#0 R#5 B#1
  TOGGLE #25 L:'25' L#5 T#0 R#6 B#1
  TOGGLE #26 L:'26' L#6 T#0 R#7 B#1
  TOGGLE #27 L:'27' L#7 T#0 R#8 B#1
  TOGGLE #28 L:'28' L#8 T#0 R#9 B#1
  TOGGLE #29 L:'29' L#9 T#0 R#10 B#1
  TOGGLE #30 L:'30' L#10 T#0 R#11 B#1
  TOGGLE #31 L:'31' L#11 T#0 R#12 B#1
  TOGGLE #32 L:'32' L#0 T#1 R#1 B#2
  TOGGLE #33 L:'33' L#1 T#1 R#2 B#2
  TOGGLE #34 L:'34' L#2 T#1 R#3 B#2
  TOGGLE #35 L:'35' L#3 T#1 R#4 B#2
  TOGGLE #36 L:'36' L#4 T#1 R#5 B#2
  TOGGLE #37 L:'37' L#5 T#1 R#6 B#2
  TOGGLE #38 L:'38' L#6 T#1 R#7 B#2
  TOGGLE #39 L:'39' L#7 T#1 R#8 B#2
  TOGGLE #40 L:'40' L#8 T#1 R#9 B#2
  TOGGLE #41 L:'41' L#9 T#1 R#10 B#2
  TOGGLE #42 L:'42' L#10 T#1 R#11 B#2
  TOGGLE #43 L:'43' L#11 T#1 R#12 B#2
  TOGGLE #44 L:'44' L#0 T#2 R#1 B#3
  TOGGLE #45 L:'45' L#1 T#2 R#2 B#3
  TOGGLE #46 L:'46' L#2 T#2 R#3 B#3
  TOGGLE #47 L:'47' L#3 T#2 R#4 B#3
  TOGGLE #48 L:'48' L#4 T#2 R#5 B#3
  TOGGLE #49 L:'49' L#5 T#2 R#6 B#3
  TOGGLE #50 L:'50' L#6 T#2 R#7 B#3
  TOGGLE #51 L:'51' L#7 T#2 R#8 B#3
  TOGGLE #52 L:'52' L#8 T#2 R#9 B#3
  TOGGLE #53 L:'53' L#9 T#2 R#10 B#3
  TOGGLE #54 L:'54' L#10 T#2 R#11 B#3
  TOGGLE #55 L:'55' L#11 T#2 R#12 B#3
  TOGGLE #56 L:'56' L#0 T#3 R#1 B#4
  TOGGLE #57 L:'57' L#1 T#3 R#2 B#4
  TOGGLE #58 L:'58' L#2 T#3 R#3 B#4
  TOGGLE #59 L:'59' L#3 T#3 R#4 B#4
  TOGGLE #60 L:'60' L#4 T#3 R#5 B#4
  TOGGLE #61 L:'61' L#5 T#3 R#6 B#4
  TOGGLE #62 L:'62' L#6 T#3 R#7 B#4
  TOGGLE #63 L:'63' L#7 T#3 R#8 B#4
  TOGGLE #64 L:'64' L#8 T#3 R#9 B#4
  TOGGLE #65 L:'65' L#9 T#3 R#10 B#4
  TOGGLE #66 L:'66' L#10 T#3 R#11 B#4
  TOGGLE #67 L:'67' L#11 T#3 R#12 B#4
  TOGGLE #68 L:'68' L#0 T#4 R#1 B#5
  TOGGLE #69 L:'69' L#1 T#4 R#2 B#5
  TOGGLE #80 L:'80' L#2 T#4 R#3 B#5
  TOGGLE #81 L:'81' L#3 T#4 R#4 B#5
  TOGGLE #82 L:'82' L#4 T#4 R#5 B#5
  TOGGLE #83 L:'83' L#5 T#4 R#6 B#5
  TOGGLE #84 L:'84' L#6 T#4 R#7 B#5
  TOGGLE #85 L:'85' L#7 T#4 R#8 B#5
  TOGGLE #86 L:'86' L#8 T#4 R#9 B#5
  TOGGLE #87 L:'87' L#9 T#4 R#10 B#5
  TOGGLE #88 L:'88' L#10 T#4 R#11 B#5
  TOGGLE #89 L:'89' L#11 T#4 R#12 B#5
  TOGGLE #95 L:'95' L#0 T#5 R#1 B#6
  TOGGLE #96 L:'96' L#1 T#5 R#2 B#6
  TOGGLE #97 L:'97' L#2 T#5 R#3 B#6
  TOGGLE #98 L:'98' L#3 T#5 R#4 B#6
  TOGGLE #99 L:'99' L#4 T#5 R#5 B#6
  TOGGLE #100 L:'100' L#5 T#5 R#6 B#6
  TOGGLE #101 L:'101' L#6 T#5 R#7 B#6
  TOGGLE #102 L:'102' L#7 T#5 R#8 B#6
  TOGGLE #103 L:'103' L#8 T#5 R#9 B#6
  TOGGLE #104 L:'104' L#9 T#5 R#10 B#6
  TOGGLE #105 L:'105' L#10 T#5 R#11 B#6
  TOGGLE #106 L:'106' L#11 T#5 R#12 B#6
  TOGGLE #107 L:'107' L#0 T#6 R#1 B#7
  TOGGLE #108 L:'108' L#1 T#6 R#2 B#7
  TOGGLE #109 L:'109' L#2 T#6 R#3 B#7
  TOGGLE #110 L:'110' L#3 T#6 R#4 B#7
  TOGGLE #111 L:'111' L#4 T#6 R#5 B#7
  TOGGLE #112 L:'112' L#5 T#6 R#6 B#7
  TOGGLE #113 L:'113' L#6 T#6 R#7 B#7
  TOGGLE #114 L:'114' L#7 T#6 R#8 B#7
  TOGGLE #115 L:'115' L#8 T#6 R#9 B#7
  TOGGLE #117 L:'117' L#9 T#6 R#10 B#7
  TOGGLE #118 L:'118' L#10 T#6 R#11 B#7
  TOGGLE #119 L:'119' L#11 T#6 R#12 B#7
 END
 HBOX
  CHECKBOX #10 L:'Scale to fit'
  CHECKBOX #11 L:'Distort horizontally'
  CHECKBOX #12 L:'Bend lines'
 END
 BGROUP
  BUTTON #5 L:Apply
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END
