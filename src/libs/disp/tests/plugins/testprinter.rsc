; The test printers' options sub-requester: 20 the value of the settings
; record it shows.
REQUESTER #1 L:Options
VBOX
 STRING #20 L:Value CHARS#6 W#6
END
