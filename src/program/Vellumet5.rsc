; Vellumet5.rsc: the resources of the program, read at start-up beside the
; program. Lines beginning with ';' or '#' are remarks.

; Texts of the program: names of new things, the names of undo steps (the
; Undo and Redo menu items show them), alerts and their buttons.
STRINGTABLE #101
STRINGITEM #57 :OK
STRINGITEM #58 :Untitled
STRINGITEM #61 :Master Page
STRINGITEM #62 :Chapter
STRINGITEM #223 :Black
STRINGITEM #224 :White
STRINGITEM #235 :Text Wrap
STRINGITEM #236 :Duplicate
STRINGITEM #237 :Transform
STRINGITEM #238 :Rotate
STRINGITEM #239 :Move
STRINGITEM #240 :Nudge
STRINGITEM #241 :Scale
STRINGITEM #242 :Align
STRINGITEM #243 :Distribute
STRINGITEM #253 :Delete
STRINGITEM #255 :Paste
STRINGITEM #259 :°
STRINGITEM #264 :-1,-1,900,700
STRINGITEM #281 :^Delete|~Cancel
STRINGITEM #282 :%s: save the changes to "%s" before closing?
STRINGITEM #283 :^Save|Don't Save|~Cancel
STRINGITEM #287 :Some of the objects are locked.|Change them anyway, unlock them, or leave them alone?
STRINGITEM #288 :^Change|Unlock|~Cancel
STRINGITEM #291 :^Delete|Unlock|~Cancel
STRINGITEM #292 :Delete pages %ld to %ld?|The objects on them are deleted with them.
STRINGITEM #293 :Delete page %ld?|The objects on it are deleted with it.
STRINGITEM #294 :A group|A group holds other objects and moves, scales and turns them as one.
STRINGITEM #365 :Edit Object
STRINGITEM #367 :Dissolve
STRINGITEM #368 :Lock
STRINGITEM #369 :Unlock
STRINGITEM #370 :Bring to Front
STRINGITEM #371 :Bring Forward
STRINGITEM #372 :Send to Back
STRINGITEM #373 :Send Backward
STRINGITEM #374 :Move to Page
STRINGITEM #375 :Make Mask
STRINGITEM #376 :Release Mask
STRINGITEM #377 :Clear Mask
STRINGITEM #378 :Generate Mask
STRINGITEM #379 :Create Point
STRINGITEM #380 :Edit Point
STRINGITEM #381 :Delete Point
STRINGITEM #382 :Split Point
STRINGITEM #392 :Create Compound
STRINGITEM #393 :Dissolve Compound
STRINGITEM #399 :Draw Box
STRINGITEM #412 :Group
STRINGITEM #413 :Ungroup
STRINGITEM #416 :Delete Pages
STRINGITEM #417 :Move Pages
STRINGITEM #418 :Page Spread
STRINGITEM #419 :New Master Page
STRINGITEM #420 :Master Page Settings
STRINGITEM #421 :Move Master Page
STRINGITEM #422 :Delete Master Page
STRINGITEM #423 :Insert Pages
STRINGITEM #424 :Select Master Page
STRINGITEM #439 :New Chapter
STRINGITEM #440 :Delete Chapter
STRINGITEM #441 :Chapter Setup
STRINGITEM #442 :Move Chapter
STRINGITEM #443 :Document Setup
STRINGITEM #456 :see
STRINGITEM #457 :see also
STRINGITEM #458 :–
STRINGITEM #459 :Index
STRINGITEM #460 :Contents
STRINGITEM #461 :Page
STRINGITEM #462 :Table of Contents
STRINGITEM #463 :Figure
STRINGITEM #464 :Page
STRINGITEM #465 :List of Figures
STRINGITEM #478 :Caption
STRINGITEM #485 :Figure
STRINGITEM #486 :continued
STRINGITEM #539 :No group to dissolve|These objects are drawings: Dissolve Drawing takes them apart.
STRINGITEM #541 :US Letter
STRINGITEM #542 :US Legal
STRINGITEM #543 :US Tabloid
STRINGITEM #544 :US Poster
STRINGITEM #545 :US Letter Half
STRINGITEM #546 :US Legal Half
STRINGITEM #547 :US Business Card
STRINGITEM #548 :US Magazine
STRINGITEM #549 :US Magazine Narrow
STRINGITEM #550 :US Magazine Wide
STRINGITEM #551 :US Magazine Broad
STRINGITEM #552 :#10 Envelope
STRINGITEM #553 :Compact Disc
STRINGITEM #554 :A3
STRINGITEM #555 :A4
STRINGITEM #556 :A5
STRINGITEM #557 :B4
STRINGITEM #558 :B5
STRINGITEM #559 :C6 Envelope
STRINGITEM #560 :DL Envelope
STRINGITEM #561 :Custom
STRINGITEM #562 :Revision
STRINGITEM #563 :Delete Revision

; Default folders of the preferences (documents, texts, graphics, scripts,
; PDF files, mail-merge data, print files) and the external editors.
STRINGTABLE #152
STRINGITEM #1 :~/Documents
STRINGITEM #2 :~/Documents
STRINGITEM #3 :~/Pictures
STRINGITEM #4 :~/Documents/Scripts
STRINGITEM #7 :~/Documents
STRINGITEM #8 :~/Documents
STRINGITEM #9 :~/Documents
STRINGITEM #41 :%s Scripts.scr
STRINGITEM #42 :%s Text Styles.tag
STRINGITEM #43 :%s Colors.tag
STRINGITEM #44 :%s Object Styles.tag
STRINGITEM #60 :xdg-open
STRINGITEM #61 :xdg-open
STRINGITEM #62 :xdg-open
