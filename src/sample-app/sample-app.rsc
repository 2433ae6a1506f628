; sample-app.rsc: the resources of the sample program, read beside it.

; The menu bar: the About item (820) under Help.
MENU #2000
MTITLE #800 L:_Help
MITEM #820 L:'About sample-app'

; The About requester: 10 a greeting, 11 the counter that advances every
; 20 ticks, 20 a drawing, 1 closes it.
REQUESTER #1011 L:'About sample-app' NOSIZE :'Shows a greeting and a counter that follows the clock.'
VBOX
 STRING #10 CHARS#20 W#20 READONLY
 STRING #11 CHARS#6 W#6 READONLY
 DRAWING #20 W#120 H#60
 BGROUP
  BUTTON #1 L:OK ISOK ISCANCEL
 END
END
