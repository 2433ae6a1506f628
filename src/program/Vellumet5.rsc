; Vellumet5.rsc: the resources of the program, read at start-up beside the
; program. Lines beginning with ';' or '#' are remarks.

; Texts of the program: names of new things, the names of undo steps (the
; Undo and Redo menu items show them), alerts and their buttons.
STRINGTABLE #101
STRINGITEM #1 :Right
STRINGITEM #2 :Inside
STRINGITEM #3 :Outside
STRINGITEM #4 :Left
STRINGITEM #35 :Yellow
STRINGITEM #30 :Red
STRINGITEM #31 :Green
STRINGITEM #32 :Blue
STRINGITEM #43 :Grey
STRINGITEM #44 :CMYK
STRINGITEM #45 :RGB
STRINGITEM #46 :HSV
STRINGITEM #47 :HLS
STRINGITEM #63 :New Colour
STRINGITEM #161 :Append Colour Styles
STRINGITEM #162 :Save Colour Styles
STRINGITEM #564 :RGB 0-255
STRINGITEM #565 :RGB Hexadecimal
STRINGITEM #566 :Other objects
STRINGITEM #39 :Left
STRINGITEM #40 :Centre
STRINGITEM #41 :Right
STRINGITEM #42 :%s%s by %s
STRINGITEM #48 :Starting
STRINGITEM #49 :Reading the filters
STRINGITEM #50 :Reading the languages
STRINGITEM #52 :Reading the preferences
STRINGITEM #54 :Reading the stored scripts
STRINGITEM #55 :Reading the colours
STRINGITEM #56 :Nothing was recorded.
STRINGITEM #57 :OK
STRINGITEM #58 :Untitled
STRINGITEM #59 :View
STRINGITEM #60 :Default
STRINGITEM #61 :Master Page
STRINGITEM #62 :Chapter
STRINGITEM #64 :Style
STRINGITEM #68 :New Script
STRINGITEM #72 :Choose the Folder for Documents
STRINGITEM #73 :Choose the Folder for Texts
STRINGITEM #74 :Choose the Folder for Graphics
STRINGITEM #75 :Choose the Folder for Scripts
STRINGITEM #77 :Choose the Folder for Backups
STRINGITEM #84 :Open Document
STRINGITEM #89 :Save Document
STRINGITEM #90 :Save as Template
STRINGITEM #91 :Insert Text
STRINGITEM #92 :Place Graphic
STRINGITEM #93 :Export Text
STRINGITEM #94 :Export Graphic
STRINGITEM #95 :Export Script
STRINGITEM #96 :Locate the Missing File
STRINGITEM #97 :Load Scripts
STRINGITEM #98 :Append Scripts
STRINGITEM #99 :Save Scripts
STRINGITEM #100 :Run a Script
STRINGITEM #113 :No Style
STRINGITEM #114 :None
STRINGITEM #116 :American
STRINGITEM #129 :Cancel
STRINGITEM #132 :Load
STRINGITEM #133 :Save
STRINGITEM #134 :Open
STRINGITEM #135 :Export
STRINGITEM #137 :Insert
STRINGITEM #498 :General
STRINGITEM #499 :Typographic
STRINGITEM #138 :Place
STRINGITEM #141 :%s.txt
STRINGITEM #142 :File format
STRINGITEM #157 :Append Style Tags
STRINGITEM #158 :Save Style Tags
STRINGITEM #159 :Append Object Styles
STRINGITEM #160 :Save Object Styles
STRINGITEM #223 :Black
STRINGITEM #224 :White
STRINGITEM #229 :Same Style
STRINGITEM #230 :of
STRINGITEM #235 :Text Wrap
STRINGITEM #236 :Duplicate
STRINGITEM #237 :Transform
STRINGITEM #238 :Rotate
STRINGITEM #239 :Move
STRINGITEM #240 :Nudge
STRINGITEM #241 :Scale
STRINGITEM #242 :Align
STRINGITEM #243 :Distribute
STRINGITEM #249 :'Welcome to Vellumet5. Start a new document, open one, or wait for a tip.'
STRINGITEM #250 :Text Edit
STRINGITEM #251 :Text Change
STRINGITEM #253 :Delete
STRINGITEM #255 :Paste
STRINGITEM #258 :Change Case
STRINGITEM #259 :°
STRINGITEM #260 :Mixed
STRINGITEM #263 :No Language
STRINGITEM #264 :-1,-1,900,700
STRINGITEM #268 :Other
STRINGITEM #279 :Other...
STRINGITEM #280 :The frame holds the article's only text.|Remove the frame and delete the article with its text?
STRINGITEM #281 :^Delete|~Cancel
STRINGITEM #282 :%s: save the changes to "%s" before closing?
STRINGITEM #283 :^Save|Don't Save|~Cancel
STRINGITEM #284 :%s: save the changes to "%s" before quitting?
STRINGITEM #287 :Some of the objects are locked.|Change them anyway, unlock them, or leave them alone?
STRINGITEM #288 :^Change|Unlock|~Cancel
STRINGITEM #289 :Revert "%s" to its saved version?|The changes made since it was saved are lost.
STRINGITEM #290 :^Revert|~Cancel
STRINGITEM #291 :^Delete|Unlock|~Cancel
STRINGITEM #292 :Delete pages %ld to %ld?|The objects on them are deleted with them.
STRINGITEM #293 :Delete page %ld?|The objects on it are deleted with it.
STRINGITEM #294 :Object information|The edit palette shows the selected object's shape, position and paint, and changes them.
STRINGITEM #298 :Reading the effects
STRINGITEM #300 :Full Pasteboard
STRINGITEM #301 :Default
STRINGITEM #303 :Actual Size
STRINGITEM #304 :Fit Page
STRINGITEM #305 :Fit Page Width
STRINGITEM #306 :Fit Page Height
STRINGITEM #307 :25%
STRINGITEM #308 :50%
STRINGITEM #309 :75%
STRINGITEM #310 :150%
STRINGITEM #311 :200%
STRINGITEM #312 :400%
STRINGITEM #334 :Saving a safety copy...
STRINGITEM #335 :Document: %s
STRINGITEM #336 :Description: %s
STRINGITEM #337 :Author: %s
STRINGITEM #338 :Copyright: %s
STRINGITEM #339 :File: %s
STRINGITEM #341 :Reported: %s
STRINGITEM #342 :Objects: %d
STRINGITEM #343 :Fonts
STRINGITEM #344 :Style tags
STRINGITEM #345 :Colour styles
STRINGITEM #346 :Linked objects
STRINGITEM #347 :Articles
STRINGITEM #348 :Revisions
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
STRINGITEM #394 :Draw Column
STRINGITEM #395 :Create Columns
STRINGITEM #396 :Text Frame
STRINGITEM #397 :Link Text Frames
STRINGITEM #398 :Break Text Link
STRINGITEM #399 :Draw Box
STRINGITEM #400 :Draw Line
STRINGITEM #401 :Draw Ellipse
STRINGITEM #402 :Draw Polygon
STRINGITEM #403 :Draw Grid
STRINGITEM #404 :Draw Path
STRINGITEM #405 :Draw Picture
STRINGITEM #406 :Draw EPS
STRINGITEM #407 :Draw Text Object
STRINGITEM #411 :Dissolve EPS
STRINGITEM #412 :Group
STRINGITEM #413 :Ungroup
STRINGITEM #408 :Create Drawing
STRINGITEM #409 :Dissolve Drawing
STRINGITEM #410 :Add to Drawing
STRINGITEM #429 :Make Drawing Mask
STRINGITEM #430 :Release Drawing Mask
STRINGITEM #431 :Clear Drawing Mask
STRINGITEM #285 :A linked drawing keeps its file's content only while it is linked. Dissolve it into objects of this document?
STRINGITEM #286 :^Dissolve|~Cancel
STRINGITEM #299 :Effects change embedded pictures only: this picture shows a linked file.
STRINGITEM #416 :Delete Pages
STRINGITEM #417 :Move Pages
STRINGITEM #418 :Page Spread
STRINGITEM #419 :New Master Page
STRINGITEM #420 :Master Page Settings
STRINGITEM #421 :Move Master Page
STRINGITEM #422 :Delete Master Page
STRINGITEM #423 :Insert Pages
STRINGITEM #424 :Select Master Page
STRINGITEM #425 :Convert to Path
STRINGITEM #426 :Merge Paths
STRINGITEM #427 :Split Paths
STRINGITEM #428 :Merge Subpaths
STRINGITEM #432 :Generate Picture Mask
STRINGITEM #433 :Make Picture Mask
STRINGITEM #434 :Release Picture Mask
STRINGITEM #435 :Clear Picture Mask
STRINGITEM #436 :Make EPS Mask
STRINGITEM #437 :Release EPS Mask
STRINGITEM #438 :Clear EPS Mask
STRINGITEM #439 :New Chapter
STRINGITEM #440 :Delete Chapter
STRINGITEM #441 :Chapter Setup
STRINGITEM #442 :Move Chapter
STRINGITEM #443 :Document Setup
STRINGITEM #444 :New Style
STRINGITEM #445 :Change Style
STRINGITEM #446 :Delete Style
STRINGITEM #447 :New Variable
STRINGITEM #448 :Change Variable
STRINGITEM #449 :Delete Variable
STRINGITEM #450 :Article
STRINGITEM #455 :Bookmark
STRINGITEM #456 :Index Title
STRINGITEM #457 :Index Heading
STRINGITEM #458 :Index Entry
STRINGITEM #459 :Index
STRINGITEM #460 :Contents Title
STRINGITEM #461 :Contents 
STRINGITEM #462 :Contents
STRINGITEM #463 :Figure List Title
STRINGITEM #464 :Figure List Entry
STRINGITEM #465 :List of Figures
STRINGITEM #466 :Export PDF
STRINGITEM #476 :Reading the engines
STRINGITEM #452 :Figure Type
STRINGITEM #453 :New Figure Type
STRINGITEM #468 :Edit Figure Type
STRINGITEM #469 :Delete Figure Type
STRINGITEM #481 :Generate Figure List
STRINGITEM #516 :Delete Figure
STRINGITEM #470 :New Index Topic
STRINGITEM #471 :Edit Index Topic
STRINGITEM #472 :Delete Index Topic
STRINGITEM #477 :Delete Index Mark
STRINGITEM #479 :Generate Index
STRINGITEM #480 :Generate Contents
STRINGITEM #478 :Figure List Heading
STRINGITEM #485 :Figure
STRINGITEM #486 :see also 
STRINGITEM #489 :Draw Table
STRINGITEM #490 :Set Cell
STRINGITEM #491 :Clear Cell
STRINGITEM #492 :Insert Row
STRINGITEM #493 :Insert Column
STRINGITEM #494 :Delete Row
STRINGITEM #495 :Delete Column
STRINGITEM #497 :Join or Break Cells
STRINGITEM #502 :View
STRINGITEM #505 :Toolbox
STRINGITEM #506 :'Tool bar'
STRINGITEM #539 :No group to dissolve|These objects are drawings: Dissolve Drawing takes them apart.
STRINGITEM #540 :This style-tag file comes from a newer version of the program and cannot be read.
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
STRINGITEM #474 :Edit Bookmark
STRINGITEM #475 :Delete Bookmark
STRINGITEM #117 :Attributes: 
STRINGITEM #118 :Paragraph style 
STRINGITEM #119 :Character style 
STRINGITEM #120 :Font 
STRINGITEM #121 :Style 
STRINGITEM #122 :Size 
STRINGITEM #123 :italic
STRINGITEM #163 :none
STRINGITEM #164 :on
STRINGITEM #165 :off
STRINGITEM #167 :bold
STRINGITEM #168 :underline
STRINGITEM #169 :outline
STRINGITEM #170 :shadow
STRINGITEM #171 :reverse
STRINGITEM #172 :small caps
STRINGITEM #173 :superscript
STRINGITEM #174 :subscript
STRINGITEM #175 :upper case
STRINGITEM #176 :lower case
STRINGITEM #177 :capitalised
STRINGITEM #178 :Angle 
STRINGITEM #179 :Baseline shift 
STRINGITEM #180 :Alignment 
STRINGITEM #181 :left
STRINGITEM #182 :centred
STRINGITEM #183 :right
STRINGITEM #184 :justified
STRINGITEM #185 :Last line flush 
STRINGITEM #186 :Tracking 
STRINGITEM #187 :Leading 
STRINGITEM #188 :loose
STRINGITEM #189 :normal
STRINGITEM #190 :tight
STRINGITEM #191 :very tight
STRINGITEM #192 :very loose
STRINGITEM #193 :range 
STRINGITEM #194 : relative
STRINGITEM #195 : automatic
STRINGITEM #196 : fixed
STRINGITEM #197 : grid
STRINGITEM #198 :maintain
STRINGITEM #199 :baseline grid
STRINGITEM #200 : fixed
STRINGITEM #201 : relative
STRINGITEM #202 :Paragraph space 
STRINGITEM #203 :Indents 
STRINGITEM #204 :First line 
STRINGITEM #205 :Minimum line 
STRINGITEM #206 :Widows and orphans 
STRINGITEM #207 :keep together
STRINGITEM #208 :keep lines 
STRINGITEM #209 :Bullet 
STRINGITEM #210 :Drop cap 
STRINGITEM #211 :Hyphenation 
STRINGITEM #212 :Kerning 
STRINGITEM #213 :Ligatures 
STRINGITEM #214 :Hanging punctuation 
STRINGITEM #215 :Optical alignment 
STRINGITEM #216 :Language 
STRINGITEM #217 :up
STRINGITEM #218 :down
STRINGITEM #219 :Tabs 
STRINGITEM #222 :Direction 
STRINGITEM #231 :Undo %s
STRINGITEM #232 :Redo %s
STRINGITEM #233 :Cannot Undo
STRINGITEM #234 :Cannot Redo
STRINGITEM #265 :Rulers
STRINGITEM #266 :Show %s
STRINGITEM #267 :Hide %s
STRINGITEM #269 :Other (%s)...
STRINGITEM #270 :Grid
STRINGITEM #271 :Guides
STRINGITEM #272 :Toolbox
STRINGITEM #273 :Edit Palette
STRINGITEM #274 :Colour Palette
STRINGITEM #275 :Style Palette
STRINGITEM #276 :Script Palette
STRINGITEM #277 :Page Palette
STRINGITEM #278 :Document Palette
STRINGITEM #297 :Tool Bar
STRINGITEM #302 :Width 
STRINGITEM #482 :Numbering 
STRINGITEM #483 :Rule above 
STRINGITEM #484 :Rule below 
STRINGITEM #517 :Object style 
STRINGITEM #518 :Stroked 
STRINGITEM #519 :Stroke 
STRINGITEM #520 :Filled 
STRINGITEM #521 :Fill 
STRINGITEM #522 :Linear blend 
STRINGITEM #523 :Radial blend 
STRINGITEM #524 :Shape blend 
STRINGITEM #525 :colour 
STRINGITEM #526 :from 
STRINGITEM #527 :to 
STRINGITEM #528 :White
STRINGITEM #529 :Registration
STRINGITEM #530 :Grey 
STRINGITEM #531 :CMYK 
STRINGITEM #532 :RGB 
STRINGITEM #533 :HSV 
STRINGITEM #534 :Lab 
STRINGITEM #535 :Library 
STRINGITEM #537 :stretch 
STRINGITEM #568 :The selection holds no text object to take the path.
STRINGITEM #569 :Embedded
STRINGITEM #570 :dpi
STRINGITEM #571 :with alpha
STRINGITEM #572 :Normalize Path
STRINGITEM #573 :%s cannot write the PDF file "%s".|Check that the folder exists and can be written to.
STRINGITEM #950 :The face "%s" has no font that the PDF file can hold.
STRINGITEM #360 :Colour table
STRINGITEM #361 :Black and white
STRINGITEM #362 :Greyscale
STRINGITEM #363 :RGB
STRINGITEM #364 :CMYK
STRINGITEM #451 :Layer Palette
STRINGITEM #930 :Processing...
; The credit texts of the About and start-up boxes, one every few seconds
; (a backslash-n breaks the line; a text starting with ! is passed over).
STRINGITEM #350 :Page layout for people who care about pages.
STRINGITEM #351 :Style tags, text variables and\nthe tags in use, kept by name.
STRINGITEM #352 :Every action is a command line:\nrecord it, replay it, script it.
STRINGITEM #353 :Filters read and write documents,\npictures and text.
STRINGITEM #354 :Master pages, spreads, chapters\nand revisions.
STRINGITEM #355 :Fills, strokes and colour styles\nfor objects and text alike.
STRINGITEM #356 :Indexes, tables of contents\nand tables of figures.
STRINGITEM #357 :PDF export with fonts, bookmarks\nand encryption.
STRINGITEM #358 :Mail merge with text variables.
STRINGITEM #359 :Thank you for reading the credits.
; Printing: the process colours' plate names, the progress of laying out
; sheets and thumbnails.
STRINGITEM #33 :Cyan
STRINGITEM #34 :Magenta
STRINGITEM #349 :Process %s
STRINGITEM #227 :Laying out thumbnails
STRINGITEM #228 :Laying out sheets
; Printing: the progress of opening the printer and of printing, and the
; file requester of mail merge (its cancel button is 129).
STRINGITEM #225 :Preparing the printer
STRINGITEM #226 :Printing
STRINGITEM #487 :Mail Merge
STRINGITEM #488 :Choose the file of records to merge

; The text dialogs: the kern dialog's labels, the name a new text mark is
; offered, the built-in date formats' names and the character selector's
; button while it inserts.
STRINGITEM #152 :Mark
STRINGITEM #247 :'Automatic kern of the font'
STRINGITEM #248 :'Manual kern'
STRINGITEM #574 :'Month/Day/Year'
STRINGITEM #575 :'Day/Month/Year'
STRINGITEM #576 :'Month Day, Year'
STRINGITEM #577 :'Day-Mon-Year'
STRINGITEM #578 :'Year-Month-Day'
STRINGITEM #589 :Close
; The line and fill dialog: the line ends (313 to 326) and the spot
; functions of the screens (327 to 333).
STRINGITEM #313 :Flat
STRINGITEM #314 :Round
STRINGITEM #315 :'Arrow 1'
STRINGITEM #316 :'Arrow 2'
STRINGITEM #317 :'Arrow 3'
STRINGITEM #318 :'Arrow 4'
STRINGITEM #319 :'Spike 1'
STRINGITEM #320 :'Spike 2'
STRINGITEM #321 :'Feather 1'
STRINGITEM #322 :'Feather 2'
STRINGITEM #323 :Box
STRINGITEM #324 :Diamond
STRINGITEM #325 :Ball
STRINGITEM #326 :Ellipse
STRINGITEM #327 :Default
STRINGITEM #328 :Dot
STRINGITEM #329 :Line
STRINGITEM #330 :Ring
STRINGITEM #331 :Donut
STRINGITEM #332 :Triangle
STRINGITEM #333 :Propeller
STRINGITEM #148 :Columns
STRINGITEM #149 :Rows
STRINGITEM #150 :Gutter

; The help book every help button opens (1, a folder of the resources),
; then a page of it and the place in that page for each Help menu item:
; 2 and 3 the contents, 4 and 5 scripting (the script editor's too), 6 and
; 7 technical help, 8 and 9 the index, 10 and 11 the tutorials, 12 and 13
; the addresses on the web, 14 and 15 the quick reference, 16 and 17 how to
; use the help.
STRINGTABLE #103
STRINGITEM #1 :Help
STRINGITEM #2 :vellumet5.html
STRINGITEM #3 :contents
STRINGITEM #4 :scripts.html
STRINGITEM #5 :editor
STRINGITEM #6 :technical.html
STRINGITEM #7 :support
STRINGITEM #8 :index.html
STRINGITEM #9 :index
STRINGITEM #10 :tutorials.html
STRINGITEM #11 :first-steps
STRINGITEM #12 :web.html
STRINGITEM #13 :links
STRINGITEM #14 :quickref.html
STRINGITEM #15 :keys
STRINGITEM #16 :howtouse.html
STRINGITEM #17 :reading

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
STRINGITEM #30 :Documents
STRINGITEM #31 :Texts
STRINGITEM #32 :Graphics
STRINGITEM #33 :Scripts
STRINGITEM #41 :%s Scripts.scr
STRINGITEM #42 :%s Text Styles.tag
STRINGITEM #43 :%s Colors.tag
STRINGITEM #44 :%s Object Styles.tag
STRINGITEM #60 :xdg-open
STRINGITEM #61 :xdg-open
STRINGITEM #62 :xdg-open

; The About box, and the start-up box (SHOWSTARTUP): 20 the program's
; picture, the program's name and version, 30 the credit text that changes
; every few seconds, and 15 the version, the credit lines or the step
; start-up has come to; 1 closes the About box (hidden in the start-up box).
REQUESTER #1011 L:Vellumet5 NOSIZE NOCLOSE :'Shows the program, its makers and how far it has come in starting.'
VBOX
 DRAWING #20 W#307 H#286
 DISPLAY #10 W#40 S:'Vellumet5 5.0.6'
 DISPLAY #30 W#40 H#2
 DISPLAY #15 W#40 LEFT
 BGROUP
  BUTTON #1 L:OK ISOK ISCANCEL
 END
END

; What scripts ask for: 3051 stays beside the page while a script waits
; for a point or a region (10 the script's message, 1 gives the pick up);
; 3093 asks for a text (10 the text, labelled with the script's title; 1
; and 2 the buttons); 3094 asks for a choice (10 the message, 1 to 3 the
; buttons, those the script does not name hidden).
REQUESTER #3051 L:'Script' NOSIZE :'A script waits for a point or a region on the page.'
VBOX
 DISPLAY #10 W#40 LEFT
 BGROUP
  BUTTON #1 L:Cancel ISCANCEL
 END
END

REQUESTER #3093 L:'Script' NOSIZE :'A script asks for a text.'
VBOX
 STRING #10 W#40 L:Text
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

REQUESTER #3094 L:'Script' NOSIZE :'A script asks for a choice.'
VBOX
 DISPLAY #10 W#40 LEFT
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #3 L:Other
 END
END

; The document report: 18 the document and its chapters, 10 the report;
; the sections' boxes 11 fonts, 16 style tags, 12 colours, 13 linked
; objects, 19 other objects, 14 articles, 15 revisions; 5 saves the
; report as text, 1 closes.
REQUESTER #1024 L:'Document Report' NOSIZE :'What the document or one of its chapters is made of.'
VBOX
 HBOX
  VBOX
   LISTVIEW #18 W#20 H#6 L:'Document and chapters'
   CHECKBOX #11 L:Fonts
   CHECKBOX #16 L:'Style tags'
   CHECKBOX #12 L:'Colour styles'
   CHECKBOX #13 L:'Linked objects'
   CHECKBOX #19 L:'Other objects'
   CHECKBOX #14 L:Articles
   CHECKBOX #15 L:Revisions
  END
  MULTILINE #10 W#50 H#20 READONLY
 END
 BGROUP
  BUTTON #5 L:'Save...'
  BUTTON #1 L:Close ISOK ISCANCEL
 END
END

; The user scale of a document window: 10 the scale as a percentage (an
; expression), 1 and 2 the buttons.
REQUESTER #1026 L:'Scale' NOSIZE :'Sets the scale of the document window.'
VBOX
 STRING #10 W#12 L:Scale
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

; Go To Page: 10 the document's layout elements with their master pages,
; 11 the page number of a document or chapter, 12 the side of a master
; page, 13 the pages the chosen element numbers; 1 and 2 the buttons.
REQUESTER #1098 L:'Go To Page' NOSIZE :'Shows a page of the document or a master-page page.'
VBOX
 LISTVIEW #10 W#30 H#8 L:'Document, chapters and master pages'
 HBOX
  STRING #11 W#8 L:Page
  POPUP #12 L:Side
  LIST
   LISTITEM #1 :Left
   LISTITEM #2 :Centre
   LISTITEM #3 :Right
  ENDLIST
  DISPLAY #13 W#10 LEFT
 END
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

; Bookmarks: 10 the document's bookmarks; 3 goes to the chosen one, 5
; makes a new one, 6 renames the chosen one, 7 deletes it, 1 closes.
REQUESTER #3155 L:Bookmarks NOSIZE :'The bookmarks of the document: go to one, make, rename or delete one.'
VBOX
 LISTVIEW #10 W#30 H#8 L:Bookmarks
 BGROUP
  BUTTON #3 L:'Go To'
  BUTTON #5 L:'New'
  BUTTON #6 L:'Edit'
  BUTTON #7 L:'Delete'
  BUTTON #1 L:Done ISOK ISCANCEL
 END
END

; A bookmark: 10 its name, 11 the page that holds it; 1 and 2 the buttons.
REQUESTER #3156 L:Bookmark NOSIZE :'Names a bookmark.'
VBOX
 STRING #10 W#30 L:Name
 DISPLAY #11 W#12 LEFT L:Page
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

; A window's name and output: 10 its document, 11 its name, 12 the
; output, 13 the plate shown, 14 overprint; 1 and 2 the buttons.
REQUESTER #3068 L:'View' NOSIZE :'Names a view of the document and chooses what it shows of the print.'
VBOX
 DISPLAY #10 W#30 LEFT L:Document
 STRING #11 W#30 L:Name
 POPUP #12 L:Output
 LIST
  LISTITEM #1 :Grayscale
  LISTITEM #2 :Colour
  LISTITEM #3 :Separations
  LISTITEM #4 :'Process colours'
  LISTITEM #5 :'Spot colours'
 ENDLIST
 LISTVIEW #13 W#30 H#5 L:Plate
 CHECKBOX #14 L:Overprint
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

; The requester a script builds control by control, every control hidden
; until the script places it: 10 to 18 buttons that close it, 20 to 28
; check boxes, 30 to 38 text fields, 40 to 48 pop-ups, 50 to 53 cycling
; pop-ups, 60 to 63 sliders, 70 to 73 lists, 80 to 83 text areas and 90 to
; 98 texts. Each starts in a cell of its own: row by kind, column by number.
REQUESTER #101 L:'Script' NOSIZE :'A requester a script builds control by control.'
GRID
 BUTTON #10 L:'Button 1' L#0 T#0 R#1 B#1
 BUTTON #11 L:'Button 2' L#1 T#0 R#2 B#1
 BUTTON #12 L:'Button 3' L#2 T#0 R#3 B#1
 BUTTON #13 L:'Button 4' L#3 T#0 R#4 B#1
 BUTTON #14 L:'Button 5' L#4 T#0 R#5 B#1
 BUTTON #15 L:'Button 6' L#5 T#0 R#6 B#1
 BUTTON #16 L:'Button 7' L#6 T#0 R#7 B#1
 BUTTON #17 L:'Button 8' L#7 T#0 R#8 B#1
 BUTTON #18 L:'Button 9' L#8 T#0 R#9 B#1
 CHECKBOX #20 L:'Box 1' L#0 T#1 R#1 B#2
 CHECKBOX #21 L:'Box 2' L#1 T#1 R#2 B#2
 CHECKBOX #22 L:'Box 3' L#2 T#1 R#3 B#2
 CHECKBOX #23 L:'Box 4' L#3 T#1 R#4 B#2
 CHECKBOX #24 L:'Box 5' L#4 T#1 R#5 B#2
 CHECKBOX #25 L:'Box 6' L#5 T#1 R#6 B#2
 CHECKBOX #26 L:'Box 7' L#6 T#1 R#7 B#2
 CHECKBOX #27 L:'Box 8' L#7 T#1 R#8 B#2
 CHECKBOX #28 L:'Box 9' L#8 T#1 R#9 B#2
 STRING #30 CHARS#80 W#6 L#0 T#2 R#1 B#3
 STRING #31 CHARS#80 W#6 L#1 T#2 R#2 B#3
 STRING #32 CHARS#80 W#6 L#2 T#2 R#3 B#3
 STRING #33 CHARS#80 W#6 L#3 T#2 R#4 B#3
 STRING #34 CHARS#80 W#6 L#4 T#2 R#5 B#3
 STRING #35 CHARS#80 W#6 L#5 T#2 R#6 B#3
 STRING #36 CHARS#80 W#6 L#6 T#2 R#7 B#3
 STRING #37 CHARS#80 W#6 L#7 T#2 R#8 B#3
 STRING #38 CHARS#80 W#6 L#8 T#2 R#9 B#3
 POPUP #40 L#0 T#3 R#1 B#4
 POPUP #41 L#1 T#3 R#2 B#4
 POPUP #42 L#2 T#3 R#3 B#4
 POPUP #43 L#3 T#3 R#4 B#4
 POPUP #44 L#4 T#3 R#5 B#4
 POPUP #45 L#5 T#3 R#6 B#4
 POPUP #46 L#6 T#3 R#7 B#4
 POPUP #47 L#7 T#3 R#8 B#4
 POPUP #48 L#8 T#3 R#9 B#4
 POPUP #50 L#0 T#4 R#1 B#5
 POPUP #51 L#1 T#4 R#2 B#5
 POPUP #52 L#2 T#4 R#3 B#5
 POPUP #53 L#3 T#4 R#4 B#5
 SLIDER #60 W#8 L#0 T#5 R#1 B#6
 SLIDER #61 W#8 L#1 T#5 R#2 B#6
 SLIDER #62 W#8 L#2 T#5 R#3 B#6
 SLIDER #63 W#8 L#3 T#5 R#4 B#6
 LISTVIEW #70 W#8 H#3 L#0 T#6 R#1 B#7
 LISTVIEW #71 W#8 H#3 L#1 T#6 R#2 B#7
 LISTVIEW #72 W#8 H#3 L#2 T#6 R#3 B#7
 LISTVIEW #73 W#8 H#3 L#3 T#6 R#4 B#7
 MULTILINE #80 W#8 H#3 L#0 T#7 R#1 B#8
 MULTILINE #81 W#8 H#3 L#1 T#7 R#2 B#8
 MULTILINE #82 W#8 H#3 L#2 T#7 R#3 B#8
 MULTILINE #83 W#8 H#3 L#3 T#7 R#4 B#8
 DISPLAY #90 W#6 LEFT L#0 T#8 R#1 B#9
 DISPLAY #91 W#6 LEFT L#1 T#8 R#2 B#9
 DISPLAY #92 W#6 LEFT L#2 T#8 R#3 B#9
 DISPLAY #93 W#6 LEFT L#3 T#8 R#4 B#9
 DISPLAY #94 W#6 LEFT L#4 T#8 R#5 B#9
 DISPLAY #95 W#6 LEFT L#5 T#8 R#6 B#9
 DISPLAY #96 W#6 LEFT L#6 T#8 R#7 B#9
 DISPLAY #97 W#6 LEFT L#7 T#8 R#8 B#9
 DISPLAY #98 W#6 LEFT L#8 T#8 R#9 B#9
END

; The script editor: 10 the name, 11 the command lines, 12 the script has
; an item in the Scripts menu, 13 it runs on a key, 14 the key's qualifiers
; and 15 the function key; 1 keeps, 2 drops the changes, 5 opens help.
REQUESTER #1090 L:'Stored Script' :'Names a stored script, holds its command lines and chooses where it runs from.'
VBOX
 STRING #10 W#40 L:Name
 MULTILINE #11 W#40 H#12 L:Commands
 CHECKBOX #12 L:'In the Scripts menu'
 HBOX
  CHECKBOX #13 L:'On a key'
  POPUP #14 L:Qualifiers
  LIST
   LISTITEM #1 :None
   LISTITEM #2 :Shift
   LISTITEM #3 :Control
   LISTITEM #4 :Alt
   LISTITEM #5 :Shift+Control
   LISTITEM #6 :Shift+Alt
   LISTITEM #7 :Control+Alt
   LISTITEM #8 :Shift+Control+Alt
  ENDLIST
  POPUP #15 L:Key
  LIST
   LISTITEM #1 :F1
   LISTITEM #2 :F2
   LISTITEM #3 :F3
   LISTITEM #4 :F4
   LISTITEM #5 :F5
   LISTITEM #6 :F6
   LISTITEM #7 :F7
   LISTITEM #8 :F8
   LISTITEM #9 :F9
   LISTITEM #10 :F10
   LISTITEM #11 :F11
   LISTITEM #12 :F12
   LISTITEM #13 :F13
   LISTITEM #14 :F14
   LISTITEM #15 :F15
   LISTITEM #16 :F16
   LISTITEM #17 :F17
   LISTITEM #18 :F18
   LISTITEM #19 :F19
   LISTITEM #20 :F20
  ENDLIST
 END
 BGROUP
  HELP #5
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

; The New dialog: 10 the document's name, 14 the page size by name (the
; last item: none of them), 15 and 16 the width and height as the page is
; seen, 17 and 18 the bleed, 21 to 24 the margins (inside or left,
; outside or right, top, bottom), 25 the columns and 26 their gutter, 40
; double-sided, 41 landscape, 42 facing spreads; 3 keeps the page as the
; defaults, 1 makes the document, 2 makes none.
REQUESTER #1000 L:'New Document' NOSIZE :'Names a new document and sets up its page.'
VBOX
 STRING #10 W#30 L:Name
 POPUP #14 L:'Page size'
 LIST
  LISTITEM #1 :'US Letter'
  LISTITEM #2 :'US Legal'
  LISTITEM #3 :'US Tabloid'
  LISTITEM #4 :'US Poster'
  LISTITEM #5 :'US Letter Half'
  LISTITEM #6 :'US Legal Half'
  LISTITEM #7 :'US Business Card'
  LISTITEM #8 :'US Magazine'
  LISTITEM #9 :'US Magazine Narrow'
  LISTITEM #10 :'US Magazine Wide'
  LISTITEM #11 :'US Magazine Broad'
  LISTITEM #12 :'#10 Envelope'
  LISTITEM #13 :'Compact Disc'
  LISTITEM #14 :'A3'
  LISTITEM #15 :'A4'
  LISTITEM #16 :'A5'
  LISTITEM #17 :'B4'
  LISTITEM #18 :'B5'
  LISTITEM #19 :'C6 Envelope'
  LISTITEM #20 :'DL Envelope'
  LISTITEM #21 :'Other'
 ENDLIST
 GRID
  STRING #15 CHARS#16 W#10 L:Width L#1 T#0 R#2 B#1
  STRING #16 CHARS#16 W#10 L:Height L#3 T#0 R#4 B#1
  STRING #17 CHARS#16 W#10 L:'Bleed across' L#1 T#1 R#2 B#2
  STRING #18 CHARS#16 W#10 L:'Bleed down' L#3 T#1 R#4 B#2
  STRING #21 CHARS#16 W#10 L:Inside L#1 T#2 R#2 B#3
  STRING #22 CHARS#16 W#10 L:Outside L#3 T#2 R#4 B#3
  STRING #23 CHARS#16 W#10 L:Top L#1 T#3 R#2 B#4
  STRING #24 CHARS#16 W#10 L:Bottom L#3 T#3 R#4 B#4
  STRING #25 CHARS#4 W#10 L:Columns L#1 T#4 R#2 B#5
  STRING #26 CHARS#16 W#10 L:Gutter L#3 T#4 R#4 B#5
 END
 HBOX
  CHECKBOX #40 L:'Double-sided'
  CHECKBOX #41 L:Landscape
  CHECKBOX #42 L:'Facing spreads'
 END
 BGROUP
  BUTTON #3 L:'Keep as Defaults'
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The Document dialog (1103) and the Chapter and New Chapter dialogs
; (1105): 10 the name, 11 the description, 12 the chapter's number (1105
; only); 20 and 21 how chapters are numbered from, 22 and 23 pages from,
; 24 and 25 how many pages are counted, each number used only beside
; Custom; 26 the master page of the element's pages; 30 and 32 the page
; numbers' format and prefix, 34 and 36 the chapter numbers'.
REQUESTER #1103 L:Document NOSIZE :'Names the document and sets how its chapters and pages are numbered.'
VBOX
 STRING #10 W#30 L:Name
 STRING #11 W#30 L:Description
 GRID
  POPUP #20 L:'Chapters from' L#1 T#0 R#2 B#1
  LIST
   LISTITEM #1 :Automatic
   LISTITEM #2 :Custom
  ENDLIST
  STRING #21 W#6 L#2 T#0 R#3 B#1
  POPUP #22 L:'Pages from' L#1 T#1 R#2 B#2
  LIST
   LISTITEM #1 :Automatic
   LISTITEM #2 :'Automatic, even'
   LISTITEM #3 :'Automatic, odd'
   LISTITEM #4 :Custom
  ENDLIST
  STRING #23 W#6 L#2 T#1 R#3 B#2
  POPUP #24 L:'Pages counted' L#1 T#2 R#2 B#3
  LIST
   LISTITEM #1 :Automatic
   LISTITEM #2 :'Automatic, even'
   LISTITEM #3 :'Automatic, odd'
   LISTITEM #4 :Custom
  ENDLIST
  STRING #25 W#6 L#2 T#2 R#3 B#3
  POPUP #30 L:'Page numbers' L#1 T#3 R#2 B#4
  LIST
   LISTITEM #1 :Long
   LISTITEM #2 :Arabic
   LISTITEM #3 :'Roman, lower case'
   LISTITEM #4 :'Roman, upper case'
   LISTITEM #5 :'Letters, lower case'
   LISTITEM #6 :'Letters, upper case'
  ENDLIST
  STRING #32 W#6 L:'Page number prefix' L#1 T#4 R#2 B#5
  POPUP #34 L:'Chapter numbers' L#1 T#5 R#2 B#6
  LIST
   LISTITEM #1 :Long
   LISTITEM #2 :Arabic
   LISTITEM #3 :'Roman, lower case'
   LISTITEM #4 :'Roman, upper case'
   LISTITEM #5 :'Letters, lower case'
   LISTITEM #6 :'Letters, upper case'
  ENDLIST
  STRING #36 W#6 L:'Chapter number prefix' L#1 T#6 R#2 B#7
 END
 LISTVIEW #26 W#30 H#5 L:'Master page'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

REQUESTER #1105 L:Chapter NOSIZE :'Names a chapter and sets how its sub-chapters and pages are numbered.'
VBOX
 STRING #10 W#30 L:Name
 STRING #11 W#30 L:Description
 DISPLAY #12 W#6 LEFT L:Chapter
 GRID
  POPUP #20 L:'Chapters from' L#1 T#0 R#2 B#1
  LIST
   LISTITEM #1 :Automatic
   LISTITEM #2 :Custom
  ENDLIST
  STRING #21 W#6 L#2 T#0 R#3 B#1
  POPUP #22 L:'Pages from' L#1 T#1 R#2 B#2
  LIST
   LISTITEM #1 :Automatic
   LISTITEM #2 :'Automatic, even'
   LISTITEM #3 :'Automatic, odd'
   LISTITEM #4 :Custom
  ENDLIST
  STRING #23 W#6 L#2 T#1 R#3 B#2
  POPUP #24 L:'Pages counted' L#1 T#2 R#2 B#3
  LIST
   LISTITEM #1 :Automatic
   LISTITEM #2 :'Automatic, even'
   LISTITEM #3 :'Automatic, odd'
   LISTITEM #4 :Custom
  ENDLIST
  STRING #25 W#6 L#2 T#2 R#3 B#3
  POPUP #30 L:'Page numbers' L#1 T#3 R#2 B#4
  LIST
   LISTITEM #1 :Long
   LISTITEM #2 :Arabic
   LISTITEM #3 :'Roman, lower case'
   LISTITEM #4 :'Roman, upper case'
   LISTITEM #5 :'Letters, lower case'
   LISTITEM #6 :'Letters, upper case'
  ENDLIST
  STRING #32 W#6 L:'Page number prefix' L#1 T#4 R#2 B#5
  POPUP #34 L:'Chapter numbers' L#1 T#5 R#2 B#6
  LIST
   LISTITEM #1 :Long
   LISTITEM #2 :Arabic
   LISTITEM #3 :'Roman, lower case'
   LISTITEM #4 :'Roman, upper case'
   LISTITEM #5 :'Letters, lower case'
   LISTITEM #6 :'Letters, upper case'
  ENDLIST
  STRING #36 W#6 L:'Chapter number prefix' L#1 T#6 R#2 B#7
 END
 LISTVIEW #26 W#30 H#5 L:'Master page'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The Master Page and New Master Page dialogs: 12 the name, 13 the
; description, and the page geometry controls of the New dialog (1000).
REQUESTER #1142 L:'Master Page' NOSIZE :'Names a master page and sets up its page.'
VBOX
 STRING #12 W#30 L:Name
 STRING #13 W#30 L:Description
 POPUP #14 L:'Page size'
 LIST
  LISTITEM #1 :'US Letter'
  LISTITEM #2 :'US Legal'
  LISTITEM #3 :'US Tabloid'
  LISTITEM #4 :'US Poster'
  LISTITEM #5 :'US Letter Half'
  LISTITEM #6 :'US Legal Half'
  LISTITEM #7 :'US Business Card'
  LISTITEM #8 :'US Magazine'
  LISTITEM #9 :'US Magazine Narrow'
  LISTITEM #10 :'US Magazine Wide'
  LISTITEM #11 :'US Magazine Broad'
  LISTITEM #12 :'#10 Envelope'
  LISTITEM #13 :'Compact Disc'
  LISTITEM #14 :'A3'
  LISTITEM #15 :'A4'
  LISTITEM #16 :'A5'
  LISTITEM #17 :'B4'
  LISTITEM #18 :'B5'
  LISTITEM #19 :'C6 Envelope'
  LISTITEM #20 :'DL Envelope'
  LISTITEM #21 :'Other'
 ENDLIST
 GRID
  STRING #15 CHARS#16 W#10 L:Width L#1 T#0 R#2 B#1
  STRING #16 CHARS#16 W#10 L:Height L#3 T#0 R#4 B#1
  STRING #17 CHARS#16 W#10 L:'Bleed across' L#1 T#1 R#2 B#2
  STRING #18 CHARS#16 W#10 L:'Bleed down' L#3 T#1 R#4 B#2
  STRING #21 CHARS#16 W#10 L:Inside L#1 T#2 R#2 B#3
  STRING #22 CHARS#16 W#10 L:Outside L#3 T#2 R#4 B#3
  STRING #23 CHARS#16 W#10 L:Top L#1 T#3 R#2 B#4
  STRING #24 CHARS#16 W#10 L:Bottom L#3 T#3 R#4 B#4
  STRING #25 CHARS#4 W#10 L:Columns L#1 T#4 R#2 B#5
  STRING #26 CHARS#16 W#10 L:Gutter L#3 T#4 R#4 B#5
 END
 HBOX
  CHECKBOX #40 L:'Double-sided'
  CHECKBOX #41 L:Landscape
  CHECKBOX #42 L:'Facing spreads'
 END
 BGROUP
  BUTTON #3 L:'Keep as Defaults'
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The Page dialog: 10 the document and its chapters, 11 the page (or a
; range: "3-6", or "3-" to the end), 20 and 21 its name and description,
; 30 its master page, 31 how the master page shows, 5 opens the master
; page chosen in 30.
REQUESTER #1019 L:Page NOSIZE :'Names a page and chooses its master page.'
VBOX
 LISTVIEW #10 W#30 H#5 L:'Document and chapters'
 STRING #11 W#10 L:Page
 STRING #20 W#30 L:Name
 STRING #21 W#30 L:Description
 LISTVIEW #30 W#30 H#5 L:'Master page'
 HBOX
  POPUP #31 L:'Master page shows'
  LIST
   LISTITEM #1 :'In front'
   LISTITEM #2 :Behind
   LISTITEM #3 :Hidden
  ENDLIST
  BUTTON #5 L:'Master Page...'
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The rulers of the current window: 10 shown, 11 and 12 their offset in
; pixels, 13 and 14 the zero point, 15 and 16 the directions, 20 and 21
; the units.
REQUESTER #1108 L:Rulers NOSIZE :'Sets the rulers of the current window.'
VBOX
 CHECKBOX #10 L:'Show rulers'
 GRID
  STRING #11 W#8 L:'Offset across' L#1 T#0 R#2 B#1
  STRING #12 W#8 L:'Offset down' L#3 T#0 R#4 B#1
  STRING #13 W#8 L:'Zero across' L#1 T#1 R#2 B#2
  STRING #14 W#8 L:'Zero down' L#3 T#1 R#4 B#2
  POPUP #15 L:Across L#1 T#2 R#2 B#3
  LIST
   LISTITEM #1 :'Right to left'
   LISTITEM #2 :'Left to right'
  ENDLIST
  POPUP #16 L:Down L#3 T#2 R#4 B#3
  LIST
   LISTITEM #1 :'Bottom to top'
   LISTITEM #2 :'Top to bottom'
  ENDLIST
  POPUP #20 L:'Unit across' L#1 T#3 R#2 B#4
  LIST
   LISTITEM #1 :'Same as the program'
   LISTITEM #2 :Inches
   LISTITEM #3 :Centimetres
   LISTITEM #4 :Millimetres
   LISTITEM #5 :Picas
   LISTITEM #6 :Points
   LISTITEM #7 :'Printer picas'
   LISTITEM #8 :'Printer points'
   LISTITEM #9 :Ciceros
   LISTITEM #10 :'Didot points'
   LISTITEM #11 :Feet
   LISTITEM #12 :Metres
  ENDLIST
  POPUP #21 L:'Unit down' L#3 T#3 R#4 B#4
  LIST
   LISTITEM #1 :'Same as across'
   LISTITEM #2 :Inches
   LISTITEM #3 :Centimetres
   LISTITEM #4 :Millimetres
   LISTITEM #5 :Picas
   LISTITEM #6 :Points
   LISTITEM #7 :'Printer picas'
   LISTITEM #8 :'Printer points'
   LISTITEM #9 :Ciceros
   LISTITEM #10 :'Didot points'
   LISTITEM #11 :Feet
   LISTITEM #12 :Metres
  ENDLIST
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Insert Pages: 10 the document and its chapters, 11 how many, 12 before
; or after, 13 the page, 14 the master page of the new pages.
REQUESTER #1016 L:'Insert Pages' NOSIZE :'Inserts pages before or after a page.'
VBOX
 LISTVIEW #10 W#30 H#5 L:'Document and chapters'
 HBOX
  STRING #11 W#6 L:Insert
  POPUP #12 L:'pages'
  LIST
   LISTITEM #1 :Before
   LISTITEM #2 :After
  ENDLIST
  STRING #13 W#8 L:Page
 END
 LISTVIEW #14 W#30 H#5 L:'Master page'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Delete Pages: 10 the document and its chapters, 11 and 12 the first and
; the last page.
REQUESTER #1017 L:'Delete Pages' NOSIZE :'Deletes a range of pages.'
VBOX
 LISTVIEW #10 W#30 H#5 L:'Document and chapters'
 HBOX
  STRING #11 W#8 L:'From page'
  STRING #12 W#8 L:To
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Move Pages: 10 where the pages are, 11 and 12 the first and the last, 13
; before or after, 15 where they go and 14 the page there.
REQUESTER #1018 L:'Move Pages' NOSIZE :'Moves a range of pages before or after a page.'
VBOX
 LISTVIEW #10 W#30 H#5 L:'From'
 HBOX
  STRING #11 W#8 L:Pages
  STRING #12 W#8 L:To
  POPUP #13 L:Go
  LIST
   LISTITEM #1 :Before
   LISTITEM #2 :After
  ENDLIST
  STRING #14 W#8 L:Page
 END
 LISTVIEW #15 W#30 H#5 L:'To'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The Grid dialog: 10 the master pages, 11 the named spacings, 12 and 13
; the spacing, 14 and 15 the offset, 16 where the grid snaps, 17 and 18
; its range, 19 and 20 every how many points are shown, 25 the preview at
; 150 % with its rulers; 3 keeps the grid as the default, 5 applies it.
REQUESTER #1028 L:Grid NOSIZE :'Sets the snap grid of a master page.'
VBOX
 LISTVIEW #10 W#30 H#4 L:'Master page'
 HBOX
  VBOX
   POPUP #11 L:Spacing
   LIST
    LISTITEM #1 :'1 in'
    LISTITEM #2 :'0.5 in'
    LISTITEM #3 :'0.25 in'
    LISTITEM #4 :'0.2 in'
    LISTITEM #5 :'0.125 in'
    LISTITEM #6 :'0.1 in'
    LISTITEM #7 :'0.0625 in'
    LISTITEM #8 :'0.05 in'
    LISTITEM #9 :'12 pt'
    LISTITEM #10 :'6 pt'
    LISTITEM #11 :'30 mm'
    LISTITEM #12 :'20 mm'
    LISTITEM #13 :'10 mm'
    LISTITEM #14 :'5 mm'
    LISTITEM #15 :Other
   ENDLIST
   GRID
    STRING #12 CHARS#16 W#8 L:Across L#1 T#0 R#2 B#1
    STRING #13 CHARS#16 W#8 L:Down L#3 T#0 R#4 B#1
    STRING #14 CHARS#16 W#8 L:'Offset across' L#1 T#1 R#2 B#2
    STRING #15 CHARS#16 W#8 L:'Offset down' L#3 T#1 R#4 B#2
    STRING #17 CHARS#16 W#8 L:'Range across' L#1 T#2 R#2 B#3
    STRING #18 CHARS#16 W#8 L:'Range down' L#3 T#2 R#4 B#3
    STRING #19 CHARS#4 W#8 L:'Show every' L#1 T#3 R#2 B#4
    STRING #20 CHARS#4 W#8 L:'and every' L#3 T#3 R#4 B#4
   END
   POPUP #16 L:Snap
   LIST
    LISTITEM #1 :Everywhere
    LISTITEM #2 :'Within the range'
   ENDLIST
  END
  DRAWING #25 W#160 H#160
 END
 BGROUP
  BUTTON #3 L:'Keep as Default'
  BUTTON #5 L:Apply
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The Guides dialog: 10 the master pages, 11 the side shown, 12 the guides
; across the page on a ruler of their own, 13 those down the page, 14 the
; chosen guide's place from the window's zero point, 15 where guides
; snap, 16 and 17 their range, 22 and 23 step the rulers; 5 applies, 6
; deletes the chosen guide, 7 every guide of the side.
REQUESTER #1029 L:Guides NOSIZE :'Sets the ruler guides of a master page.'
VBOX
 LISTVIEW #10 W#30 H#4 L:'Master page'
 POPUP #11 L:Side
 LIST
  LISTITEM #1 :Left
  LISTITEM #2 :Centre
  LISTITEM #3 :Right
 ENDLIST
 HBOX
  DRAWING #12 W#300 H#40 HSCROLL
  ARROW #22 LEFTRIGHT
 END
 HBOX
  DRAWING #13 W#40 H#200 VSCROLL
  ARROW #23 UPDOWN
  VBOX
   STRING #14 CHARS#16 W#10 L:Position
   BUTTON #6 L:Delete
   BUTTON #7 L:'Delete All'
   POPUP #15 L:Snap
   LIST
    LISTITEM #1 :Everywhere
    LISTITEM #2 :'Within the range'
   ENDLIST
   STRING #16 CHARS#16 W#10 L:'Range across'
   STRING #17 CHARS#16 W#10 L:'Range down'
  END
 END
 BGROUP
  BUTTON #5 L:Apply
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The first-run set-up: for each of documents, texts, graphics and scripts
; (rows 0 to 3), 10 + 10 row copies the shipped samples into the folder,
; 11 + 10 row is the folder and 12 + 10 row chooses it; 1 keeps the
; answer, 2 asks again at the next start, 3 never asks again.
REQUESTER #3175 L:'Welcome to Vellumet5' NOSIZE :'Chooses the folders for documents, texts, graphics and scripts.'
VBOX
 DISPLAY #5 W#50 LEFT S:'Choose where your documents, texts, graphics and scripts live. Ticked folders get the samples that come with the program.'
 HBOX
  STRING #11 L:Documents W#36
  BUTTON #12 L:'Choose...'
  CHECKBOX #10 L:'Copy the samples'
 END
 HBOX
  STRING #21 L:Texts W#36
  BUTTON #22 L:'Choose...'
  CHECKBOX #20 L:'Copy the samples'
 END
 HBOX
  STRING #31 L:Graphics W#36
  BUTTON #32 L:'Choose...'
  CHECKBOX #30 L:'Copy the samples'
 END
 HBOX
  STRING #41 L:Scripts W#36
  BUTTON #42 L:'Choose...'
  CHECKBOX #40 L:'Copy the samples'
 END
 BGROUP
  BUTTON #3 L:'Never Ask'
  BUTTON #2 L:'Ask Later' ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The revision entry, asked before a save and by the history's Add and
; Edit: 10 what changed, 11 who changed it, 12 when (year/month/day
; hour:minute), 20 the version (next major, next minor, custom) with 21
; and 22 its numbers. Before a save 1 logs the entry, 2 saves without one
; and 3 cancels the save; in the history 1 is OK and 2 Cancel.
REQUESTER #1025 L:'Log Revision' NOSIZE :'Describes the change and chooses its version.'
VBOX
 STRING #10 W#40 L:Description
 STRING #11 W#30 L:User
 STRING #12 W#20 L:'Date and time'
 HBOX
  POPUP #20 L:Version
  LIST
   LISTITEM #1 :'Next major'
   LISTITEM #2 :'Next minor'
   LISTITEM #3 :Custom
  ENDLIST
  STRING #21 W#5 L:Major
  STRING #22 W#5 L:Minor
 END
 BGROUP
  BUTTON #1 L:Log ISOK
  BUTTON #2 L:'Save Without Logging'
  BUTTON #3 L:Cancel ISCANCEL
 END
END

; The revision history: 10 the revisions, 20 the chosen one's description;
; 5 adds an entry, 6 edits the chosen one, 7 deletes it; 1 writes the
; changes into the document, 2 drops them.
REQUESTER #3170 L:'Revision History' NOSIZE :'Lists the revisions of the document: add, edit or delete one.'
VBOX
 LISTVIEW #10 W#50 H#8 L:Revisions
 DISPLAY #20 W#50 LEFT L:Description
 BGROUP
  BUTTON #5 L:'Add'
  BUTTON #6 L:'Edit'
  BUTTON #7 L:'Delete'
 END
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

; The window bar of a document window (3125, below the view; 3133 beside it
; with the top-bar interface): 50 the scale as text, 52 the scale pop-up, 53
; the fit icon, 60 and 61 the previous and next page, 62 the page shown, 70
; the proof-mode switch. 3132, the top bar above the view, is further on.
REQUESTER #3125 L:'Window bar' :'The scale and the page a document window shows.'
HBOX
 STRING #50 CHARS#6 W#6
 POPUP #52 L:Scale
 BUTTON #53 L:Fit
 BUTTON #60 L:Previous
 STRING #62 CHARS#8 W#8
 BUTTON #61 L:Next
 BUTTON #70 L:Proof
END

REQUESTER #3133 L:'Window bar' :'The scale and the page a document window shows.'
VBOX
 STRING #50 CHARS#6 W#6
 POPUP #52 L:Scale
 BUTTON #53 L:Fit
 BUTTON #60 L:Previous
 STRING #62 CHARS#8 W#8
 BUTTON #61 L:Next
 BUTTON #70 L:Proof
END

; Plug-ins whose internal names are taken twice: 10 lists them; the program
; ends when 1 closes the requester.
REQUESTER #3138 L:'Plug-ins named twice' NOSIZE :'Lists the plug-ins whose names another plug-in has taken.'
VBOX
 DISPLAY #20 W#40 LEFT S:'These plug-ins have the name of another one. Remove one of each pair and start again.'
 LISTVIEW #10 W#40 H#8 L:Plug-ins
 BGROUP
  BUTTON #1 L:Quit ISOK ISCANCEL
 END
END

; Beside a filter's options: 200 keeps an imported picture (3089), EPS
; object (3090) or drawing (3091) linked to its file.
REQUESTER #3089 L:Picture :'Whether the picture stays linked to its file.'
VBOX
 CHECKBOX #200 L:'Link to the file'
END

REQUESTER #3090 L:EPS :'Whether the EPS object stays linked to its file.'
VBOX
 CHECKBOX #200 L:'Link to the file'
END

REQUESTER #3091 L:Drawing :'Whether the drawing stays linked to its file.'
VBOX
 CHECKBOX #200 L:'Link to the file'
END

; Beside a bitmap or EPS filter's options when the export is rendered: 200
; the colour model, 201 and 202 the dots per inch across and down, 210 an
; alpha channel; 205 stays hidden.
REQUESTER #3092 L:Rendering :'How the export is rendered.'
VBOX
 POPUP #200 L:'Colour model'
 GRID
  STRING #201 L:Across CHARS#5 W#6 L#1 T#0 R#2 B#1
  STRING #202 L:Down CHARS#5 W#6 L#1 T#1 R#2 B#2
 END
 CHECKBOX #210 L:'Alpha channel'
 DISPLAY #205 W#25 LEFT
END

; The menu bar: File 100, Edit 200, Layout 300, Type 400, Objects 500,
; Scripts 600, View 700, Help 800. Each command the tool bar can carry is an
; item (an item of 4 digits is a sub-item of the item its first 3 digits
; name); shift picks 10000 more. Start-up removes what the plug-ins and the
; arguments leave no use for (items 120 to 124, 520 and 4333).
MENU #2000
MTITLE #100 L:_File
MITEM #101 L:New K:<menu>N
MITEM #102 L:'Open...' K:<menu>O
MITEM #103 L:'Append...'
MITEM #104 L:'Open Recent' SUBITEMS
MITEM #0
MITEM #110 L:'Close View' K:<menu>W
MITEM #111 L:Save K:<menu>S
MITEM #112 L:'Save As...'
MITEM #113 L:'Save as Template...'
MITEM #114 L:Revert
MITEM #0
MITEM #120 L:'Insert Text...'
MITEM #121 L:'Place Graphic...'
MITEM #122 L:'Export Text...'
MITEM #123 L:'Export Graphic...'
MITEM #124 L:'Formats...'
MITEM #125 L:'Import...'
MITEM #126 L:'Export...'
MITEM #115 L:'Save as PDF...'
MITEM #116 L:'Collect for Output...'
MITEM #0
MITEM #130 L:'Preferences...'
MITEM #131 L:Setup
MSUB #1310 L:'Print Setup...'
MSUB #1312 L:'Font Setup...'
MSUB #1314 L:'Screen Mode...'
MITEM #140 L:'Print...' K:<menu>P
MITEM #0
MITEM #160 L:Quit K:<menu>Q
MTITLE #200 L:_Edit
MITEM #201 L:Undo K:<menu>Z
MITEM #202 L:Redo K:<shift><menu>Z
MITEM #0
MITEM #210 L:Cut K:<menu>X
MITEM #211 L:Copy K:<menu>C
MITEM #212 L:Paste K:<menu>V
MITEM #213 L:Delete
MITEM #214 L:'Select All' K:<menu>A
MITEM #0
MITEM #220 L:'Find and Replace...' K:<menu>F
MITEM #221 L:'Find Again'
MITEM #222 L:'Replace Again'
MITEM #223 L:'Replace Attributes...'
MITEM #230 L:'Check Spelling...'
MITEM #231 L:'Look Up Spelling...'
MITEM #0
MITEM #240 L:'Information...'
MITEM #241 L:'Send to Editor'
MITEM #299 L:'Line and Fill...'
MITEM #0
MITEM #250 L:Define
MSUB #2500 L:'Text Styles...'
MSUB #2501 L:'Object Styles...'
MSUB #2502 L:'Colours...'
MSUB #2503 L:'Kerning...'
MSUB #2504 L:'Hyphenation...'
MSUB #2505 L:'Font Substitution...'
MSUB #2506 L:'Tracking...'
MSUB #2507 L:'Variables...'
MSUB #2508 L:'Figure Types...'
MSUB #2509 L:'Index Topics...'
MSUB #2510 L:'Ligatures...'
MITEM #270 L:Generate
MSUB #2700 L:'Index...'
MSUB #2701 L:'Table of Contents...'
MSUB #2702 L:'Table of Figures...'
MTITLE #300 L:_Layout
MITEM #301 L:'Master Page Setup...'
MITEM #302 L:'Document Setup...'
MITEM #303 L:'Chapter Setup...'
MITEM #304 L:'Page Setup...'
MITEM #0
MITEM #310 L:'Insert Pages...'
MITEM #311 L:'Delete Pages...'
MITEM #312 L:'Move Pages...'
MITEM #0
MITEM #320 L:'Document Report...'
MITEM #321 L:'Revision Log...'
MITEM #0
MITEM #330 L:'Grid...'
MITEM #331 L:'Show Grid' CHECK
MITEM #332 L:'Snap to Grid' CHECK
MITEM #333 L:'Guides...'
MITEM #334 L:'Show Guides' CHECK
MITEM #335 L:'Snap to Guides' CHECK
MITEM #340 L:'Rulers...'
MITEM #341 L:'Show Rulers' CHECK
MITEM #0
MITEM #350 L:'Create Columns...'
MITEM #351 L:'Link Text'
MITEM #352 L:'Break Text Routing'
MTITLE #400 L:_Type
MITEM #401 L:Font
MITEM #4009 L:'Choose Font...'
MITEM #402 L:Size
MSUB #4021 L:7 RADIO
MSUB #4022 L:8 RADIO
MSUB #4023 L:9 RADIO
MSUB #4024 L:10 RADIO
MSUB #4025 L:11 RADIO
MSUB #4026 L:12 RADIO
MSUB #4027 L:13 RADIO
MSUB #4028 L:14 RADIO
MSUB #4029 L:15 RADIO
MSUB #4030 L:16 RADIO
MSUB #4031 L:18 RADIO
MSUB #4032 L:20 RADIO
MSUB #4033 L:24 RADIO
MSUB #4034 L:30 RADIO
MSUB #4035 L:36 RADIO
MSUB #4036 L:42 RADIO
MSUB #4037 L:48 RADIO
MSUB #4038 L:56 RADIO
MSUB #4039 L:64 RADIO
MSUB #4040 L:72 RADIO
MSUB #4041 L:108 RADIO
MSUB #4042 L:144 RADIO
MSUB #0
MSUB #4020 L:'Other...' RADIO
MITEM #405 L:Width
MSUB #4051 L:50% RADIO
MSUB #4052 L:75% RADIO
MSUB #4053 L:80% RADIO
MSUB #4054 L:85% RADIO
MSUB #4055 L:90% RADIO
MSUB #4056 L:95% RADIO
MSUB #4057 L:100% RADIO
MSUB #4058 L:105% RADIO
MSUB #4059 L:110% RADIO
MSUB #4060 L:115% RADIO
MSUB #4061 L:120% RADIO
MSUB #4062 L:125% RADIO
MSUB #4063 L:150% RADIO
MSUB #4064 L:200% RADIO
MSUB #0
MSUB #4050 L:'Other...' RADIO
MITEM #410 L:Style
MSUB #4100 L:'Set Style...'
MSUB #0
MSUB #4101 L:Normal CHECK
MSUB #4102 L:Bold CHECK K:<menu>B
MSUB #4103 L:Italic CHECK K:<menu>I
MSUB #4104 L:Underline CHECK K:<menu>U
MSUB #4105 L:Outline CHECK
MSUB #4106 L:Reverse CHECK
MSUB #4107 L:Shadow CHECK
MSUB #4108 L:'Small Caps' CHECK
MSUB #4109 L:Superscript CHECK
MSUB #4110 L:Subscript CHECK
MITEM #0
MITEM #412 L:'Attributes...'
MITEM #413 L:'Type Line and Fill...'
MITEM #414 L:'Tracking...'
MITEM #415 L:'Leading...'
MITEM #420 L:'Tabs...'
MITEM #421 L:'Paragraph...'
MITEM #440 L:'Paragraph Style' SUBITEMS
MITEM #441 L:'Character Style' SUBITEMS
MITEM #425 L:'Rules...'
MITEM #422 L:Alignment
MSUB #4220 L:Left RADIO
MSUB #4221 L:Centre RADIO
MSUB #4222 L:Right RADIO
MSUB #4223 L:Justify RADIO
MITEM #497 L:'Indent Left'
MITEM #498 L:'Indent Right'
MITEM #499 L:'Hanging Indent'
MITEM #442 L:Language SUBITEMS
MITEM #0
MITEM #423 L:Hyphenation
MSUB #4230 L:'Hyphenation...'
MSUB #4231 L:'Automatic Hyphenation' CHECK
MSUB #4232 L:'Insert Soft Hyphen'
MSUB #4233 L:'Remove Hyphenation'
MITEM #424 L:Kerning
MSUB #4240 L:'Kerning...'
MSUB #4241 L:'Automatic Kerning' CHECK
MSUB #4242 L:'Set Pair Kern...'
MSUB #4243 L:'Remove Pair Kern'
MITEM #430 L:Case
MSUB #4300 L:Uppercase
MSUB #4301 L:Lowercase
MSUB #4302 L:Capitalized
MITEM #431 L:Insert
MSUB #4310 L:'Special Character...'
MSUB #4311 L:'Page Number'
MSUB #4312 L:'Previous Page Number'
MSUB #4313 L:'Next Page Number'
MSUB #4314 L:'Page Count'
MSUB #4315 L:'Chapter Number'
MSUB #4316 L:'Chapter Count'
MSUB #4317 L:'Document Name'
MSUB #4318 L:'Chapter Name'
MSUB #4326 L:'Master Page Name'
MSUB #4327 L:'Page Name'
MSUB #4334 L:'Article Name'
MSUB #4319 L:Date
MSUB #4320 L:Time
MSUB #4321 L:'Revision Number'
MSUB #0
MSUB #4322 L:'Text Mark...'
MSUB #4323 L:'Text Mark Page...'
MSUB #4324 L:'Text Mark Name...'
MSUB #4328 L:'Figure...'
MSUB #4329 L:'Figure Number...'
MSUB #4330 L:'Figure Page...'
MSUB #4331 L:'Figure Name...'
MSUB #4325 L:'Variable...'
MSUB #4332 L:'Index Mark...'
MSUB #4333 L:'Formula...'
MSUB #0
MSUB #4340 L:'Column Break'
MSUB #4341 L:'Page Break'
MTITLE #500 L:_Objects
MITEM #501 L:'Line and Fill...'
MITEM #502 L:'Text Wrap...'
MITEM #0
MITEM #510 L:Duplicate K:<menu>D
MITEM #511 L:'Transform...'
MITEM #512 L:'Rotate...'
MITEM #513 L:'Align...'
MITEM #514 L:'Distribute...'
MITEM #515 L:'Move...'
MITEM #516 L:'Move to Page...'
MITEM #0
MITEM #531 L:Group K:<menu>G
MITEM #532 L:Ungroup
MITEM #520 L:'Create Compound'
MITEM #533 L:Lock
MITEM #534 L:Unlock
MITEM #535 L:Arrange
MSUB #5350 L:'Bring to Front'
MSUB #5351 L:'Bring Forward'
MSUB #5352 L:'Send to Back'
MSUB #5353 L:'Send Backward'
MITEM #0
MITEM #524 L:Path
MSUB #5240 L:'Merge Paths'
MSUB #5241 L:'Split Object'
MSUB #5242 L:'Convert to Path'
MSUB #5243 L:'Flatten Path'
MSUB #5244 L:'Smooth Path'
MSUB #5245 L:'Reverse Path'
MSUB #0
MSUB #5246 L:'Or Paths'
MSUB #5247 L:'And Paths'
MSUB #5248 L:'Xor Paths'
MSUB #5249 L:'Subtract Paths'
MITEM #530 L:Drawing
MSUB #5300 L:'Create Drawing'
MSUB #5301 L:'Dissolve Drawing'
MSUB #5302 L:'Add to Drawing'
MITEM #540 L:'Text Frame'
MSUB #5400 L:'No Frame' RADIO
MSUB #5401 L:'Text Frame' RADIO
MSUB #5402 L:'Edit Text Frame...'
MITEM #541 L:Mask
MSUB #5410 L:'Make Mask'
MSUB #5411 L:'Release Mask'
MSUB #5412 L:'Clear Mask'
MSUB #5413 L:'Generate Mask'
MSUB #5414 L:'Mask Options...'
MITEM #550 L:'Object Style' SUBITEMS
MTITLE #600 L:_Scripts
MITEM #601 L:'Execute Script...'
MITEM #602 L:'Start Recording'
MITEM #603 L:'Stop Recording'
MTITLE #700 L:_View
MITEM #701 L:Scale
MSUB #7010 L:'Actual Size' RADIO
MSUB #7011 L:'Fit Page' RADIO
MSUB #7012 L:'Full Pasteboard' RADIO
MSUB #7013 L:'Fit Page Width' RADIO
MSUB #7014 L:'Fit Page Height' RADIO
MSUB #0
MSUB #7015 L:25% RADIO
MSUB #7016 L:50% RADIO
MSUB #7017 L:75% RADIO
MSUB #7018 L:150% RADIO
MSUB #7019 L:200% RADIO
MSUB #7020 L:400% RADIO
MSUB #7021 L:'Other...' RADIO
MITEM #702 L:Zoom
MSUB #7025 L:'Zoom In'
MSUB #7026 L:'Zoom Out'
MITEM #703 L:Show
MSUB #7030 L:Pictures CHECK
MSUB #7031 L:Drawings CHECK
MSUB #7032 L:Outlines CHECK
MSUB #7033 L:'Text Links' CHECK
MSUB #7034 L:Invisibles CHECK
MSUB #7035 L:Wireframe CHECK
MITEM #705 L:'Bookmarks...'
MITEM #0
MITEM #710 L:Toolbox CHECK
MITEM #718 L:'Tool Bar' CHECK
MITEM #711 L:'Edit Palette' CHECK
MITEM #712 L:'Colour Palette' CHECK
MITEM #713 L:'Style Palette' CHECK
MITEM #714 L:'Script Palette' CHECK
MITEM #719 L:'Layer Palette' CHECK
MITEM #715 L:'Page Palette' CHECK
MITEM #716 L:'Document Palette' CHECK
MITEM #717 L:'Save Palette Layout...'
MITEM #0
MITEM #730 L:'New View'
MITEM #731 L:Hide
MSUB #7310 L:'Hide This View'
MSUB #7311 L:'Hide Other Views'
MSUB #7312 L:'Hide All Views'
MITEM #732 L:Reveal
MSUB #7320 L:'Reveal All Views'
MTITLE #800 L:_Help
MITEM #801 L:'Vellumet5 Help'
MITEM #802 L:'Help Index'
MITEM #810 L:Tutorials
MITEM #811 L:Scripting
MITEM #812 L:'On the Web'
MITEM #813 L:'Quick Reference'
MITEM #814 L:'How to Use Help'
MITEM #0
MITEM #820 L:'About Vellumet5'

; The context menus of text (100) and of objects (101): items of the menu
; bar, picked as they are.
MENU #100
MTITLE #1 L:Text
MITEM #210 L:Cut
MITEM #211 L:Copy
MITEM #212 L:Paste
MITEM #0
MITEM #412 L:'Attributes...'
MITEM #421 L:'Paragraph...'

MENU #101
MTITLE #1 L:Objects
MITEM #210 L:Cut
MITEM #211 L:Copy
MITEM #212 L:Paste
MITEM #213 L:Delete
MITEM #0
MITEM #5350 L:'Bring to Front'
MITEM #5352 L:'Send to Back'
MITEM #240 L:'Information...'

; The overflow marker beside the last frame of an article whose text does
; not fit its frames.
ICON #274
ICONMASK 10 10
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
ICONPART 24 10 10
000000000000000000000000000000000000000000000000000000000000
000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFFCC0000CC0000FFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFFCC0000CC0000FFFFFFFFFFFFFFFFFF000000
000000FFFFFFCC0000CC0000CC0000CC0000CC0000CC0000FFFFFF000000
000000FFFFFFCC0000CC0000CC0000CC0000CC0000CC0000FFFFFF000000
000000FFFFFFFFFFFFFFFFFFCC0000CC0000FFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFFCC0000CC0000FFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000
000000000000000000000000000000000000000000000000000000000000
; The edit palette's icon of a text object: a letter T.
ICON #275
ICONMASK 16 16
0000
7FFE
7FFE
7FFE
7FFE
03C0
03C0
03C0
03C0
03C0
03C0
03C0
03C0
07E0
07E0
0000
ICONPART 1 16 16
0000
7FFE
4182
4182
0180
0180
0180
0180
0180
0180
0180
0180
0180
03C0
0000
0000
; The mark of an overset article in the document report.
ICON #527
ICONMASK 10 10
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
ICONPART 24 10 10
000000000000000000000000000000000000000000000000000000000000
000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFFFFFFFF000000
000000FFFFFF000000000000000000000000000000000000FFFFFF000000
000000FFFFFF000000000000000000000000000000000000FFFFFF000000
000000FFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFFFFFFFF000000
000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000
000000000000000000000000000000000000000000000000000000000000
; The overflow marker in the right-bottom corner of a table cell whose
; text does not fit the cell.
ICON #582
ICONMASK 6 6
FC
FC
FC
FC
FC
FC
ICONPART 24 6 6
000000000000000000000000000000000000
000000FFFFFFCC0000CC0000FFFFFF000000
000000CC0000CC0000CC0000CC0000000000
000000CC0000CC0000CC0000CC0000000000
000000FFFFFFCC0000CC0000FFFFFF000000
000000000000000000000000000000000000
; Markers of invisible characters, drawn in the invisibles colour with
; their baseline on row 7 (the space's on row 6): 207 paragraph end,
; 208 indent here, 209 tab, 210 column break, 211 page break, 212 line
; break, 213 space, 214 mark, index mark, figure mark and bookmark.
ICON #207
ICONMASK 8 10
3E
74
74
34
0A
0A
0A
0A
00
00
ICONPART 1 8 10
3E
74
74
34
0A
0A
0A
0A
00
00
ICON #208
ICONMASK 8 10
00
80
C0
E0
F0
E0
C0
80
00
00
ICONPART 1 8 10
00
80
C0
E0
F0
E0
C0
80
00
00
ICON #209
ICONMASK 8 10
00
00
00
04
02
FE
02
04
00
00
ICONPART 1 8 10
00
00
00
04
02
FE
02
04
00
00
ICON #210
ICONMASK 8 10
00
10
10
10
10
92
54
38
10
00
ICONPART 1 8 10
00
10
10
10
10
92
54
38
10
00
ICON #211
ICONMASK 8 10
FE
00
10
10
10
54
38
10
00
FE
ICONPART 1 8 10
FE
00
10
10
10
54
38
10
00
FE
ICON #212
ICONMASK 8 10
00
02
02
02
22
42
FE
40
20
00
ICONPART 1 8 10
00
02
02
02
22
42
FE
40
20
00
ICON #213
ICONMASK 8 10
00
00
00
00
18
18
00
00
00
00
ICONPART 1 8 10
00
00
00
00
18
18
00
00
00
00
ICON #214
ICONMASK 8 10
00
00
00
10
38
7C
FE
00
00
00
ICONPART 1 8 10
00
00
00
10
38
7C
FE
00
00
00

; The main toolbox (1100; 3137 as a horizontal strip): its buttons and
; fly-outs are made from the toolbox items when it opens, into grid 1000.
REQUESTER #1100 L:Tools NOSIZE :'The tools of the document windows.'
GRID #1000
 SPACE #999 L#0 T#0 R#1 B#1
END

REQUESTER #3137 L:Tools NOSIZE :'The tools of the document windows.'
GRID #1000
 SPACE #999 L#0 T#0 R#1 B#1
END

; The edit palette: 5 the icon of the tool or object shown, 1 the page of
; the tool, the selection or the text.
REQUESTER #1113 L:Edit NOSIZE :'What the tool or the selection of the current window edits.'
HBOX
 BUTTON #5 L:Tool
 PARENT #1
END

; The page of the drawing tools: 10 and 12 where the pointer is.
REQUESTER #3016 L:Position :'Where the pointer is.'
HBOX
 STRING #10 L:X CHARS#12 W#8 READONLY
 STRING #12 L:Y CHARS#12 W#8 READONLY
END

; The page of a group or a compound: 10 and 12 its left and top, 14 and
; 16 its width and height, 18 and 20 the scales across and down; 11, 13,
; 15 and 17 step the fields beside them; 40 to 47 and 50 to 52 the
; rotation and the lock, constrain and print toggles; 53 opens a text
; object's effects or a picture's, and is hidden for the other kinds.
; Tables show their place on it too, with icon 568.
REQUESTER #3031 L:Group :'The selected group or compound.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:Width CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:Height CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'Scale across' CHARS#12 W#6
  STRING #20 L:'Scale down' CHARS#12 W#6
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6
  ARROW #41 RUPDOWN
  STRING #42 L:Slant CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:Twist CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #46 L:'Flip across'
  BUTTON #47 L:'Flip down'
  TOGGLE #50 L:Lock
  TOGGLE #51 L:Constrain
  TOGGLE #52 L:'No print'
  BUTTON #53 L:Effects
 END
END

; The page of a drag: where it is and how far it went (10 and 12 the left
; and top or the point, 14 and 16 the right and bottom, 18 and 20 the
; width and height, 40 to 44 the angles of a rotation).
REQUESTER #3017 L:Drag :'Where the drag is.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8 READONLY
  STRING #12 L:Y CHARS#12 W#8 READONLY
  STRING #14 L:Right CHARS#12 W#8 READONLY
  STRING #16 L:Bottom CHARS#12 W#8 READONLY
  STRING #18 L:Width CHARS#12 W#8 READONLY
  STRING #20 L:Height CHARS#12 W#8 READONLY
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6 READONLY
  STRING #42 L:Slant CHARS#12 W#6 READONLY
  STRING #44 L:Twist CHARS#12 W#6 READONLY
 END
END

; The crop tool's page of a picture: 10 and 12 the frame's left and top,
; 14 and 16 its width and height, 18 and 20 the frame's scales (100 % as
; shown), 32 and 34 the content's offset from the frame, 42 and 44 the
; content's scales; 11, 13, 15, 17, 33, 35, 43 and 45 step the fields
; before them; 5 applies the page.
REQUESTER #3058 L:Crop :'The frame and content of the selected picture.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:Width CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:Height CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'Scale across' CHARS#12 W#6
  STRING #20 L:'Scale down' CHARS#12 W#6
 END
 HBOX
  STRING #32 L:'Content X' CHARS#12 W#8
  ARROW #33 RUPDOWN
  STRING #34 L:'Content Y' CHARS#12 W#8
  ARROW #35 RUPDOWN
  STRING #42 L:'Content across' CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:'Content down' CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #5 L:Apply
 END
END

; The type page of characters: 10 and 11 the paragraph and character
; switches, 20 the character style, 21 the font (22 the font chooser), 30
; plain and 31 to 39 the type styles, 40 and 41 the size menu and field (42
; its arrows), 44 and 45 the width (46), 50 the track table, 51 the
; tracking (52), 54 and 55 the leading (56); 5 applies the fields.
REQUESTER #3040 L:Characters :'The type of the selected text.'
VBOX
 HBOX
  TOGGLE #10 L:Paragraph
  TOGGLE #11 L:Characters
  POPUP #20 L:Style
  FONTPOPUP #21 L:Font
  BUTTON #22 L:Fonts
 END
 HBOX
  TOGGLE #30 L:Plain
  TOGGLE #31 L:Bold
  TOGGLE #32 L:Italic
  TOGGLE #33 L:Underline
  TOGGLE #34 L:Outline
  TOGGLE #35 L:Reverse
  TOGGLE #36 L:Shadow
  TOGGLE #37 L:'Small caps'
  TOGGLE #38 L:Superscript
  TOGGLE #39 L:Subscript
 END
 HBOX
  POPUP #40 L:Size
  STRING #41 CHARS#12 W#6
  ARROW #42 UPDOWN
  POPUP #44 L:Width
  STRING #45 CHARS#12 W#6
  ARROW #46 UPDOWN
  POPUP #50 L:Track
  LIST
   LISTITEM #0 :'-'
   LISTITEM #1 :None
   LISTITEM #2 :'Very loose'
   LISTITEM #3 :Loose
   LISTITEM #4 :Normal
   LISTITEM #5 :Tight
   LISTITEM #6 :'Very tight'
   LISTITEM #7 :Monospaced
  ENDLIST
  STRING #51 CHARS#12 W#6
  ARROW #52 UPDOWN
  POPUP #54 L:Leading
  LIST
   LISTITEM #0 :'-'
   LISTITEM #1 :Automatic
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
   LISTITEM #4 :'Local grid'
   LISTITEM #5 :'Global grid'
  ENDLIST
  STRING #55 CHARS#12 W#6
  ARROW #56 UPDOWN
  BUTTON #5 L:Apply
 END
END

; The type page of paragraphs: 10 and 11 the switches, 20 the paragraph
; style, 22 widows and orphans with 23 and 24 the lines, 30 to 33 the
; alignments, 40, 42 and 44 the indents and first line, 50 and 51 the space
; before, 52 and 53 the space after; 5 applies the fields.
REQUESTER #3041 L:Paragraphs :'The paragraphs of the selected text.'
VBOX
 HBOX
  TOGGLE #10 L:Paragraph
  TOGGLE #11 L:Characters
  POPUP #20 L:Style
  POPUP #22 L:Keep
  LIST
   LISTITEM #0 :'-'
   LISTITEM #1 :Off
   LISTITEM #2 :'Keep paragraph'
   LISTITEM #3 :'Keep lines'
  ENDLIST
  STRING #23 L:Widows CHARS#4 W#3
  STRING #24 L:Orphans CHARS#4 W#3
 END
 HBOX
  TOGGLE #30 L:Left
  TOGGLE #31 L:Right
  TOGGLE #32 L:Centre
  TOGGLE #33 L:Justify
  STRING #40 L:Left CHARS#12 W#6
  STRING #42 L:Right CHARS#12 W#6
  STRING #44 L:First CHARS#12 W#6
 END
 HBOX
  POPUP #50 L:Before
  LIST
   LISTITEM #0 :'-'
   LISTITEM #1 :None
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #51 CHARS#12 W#6
  POPUP #52 L:After
  LIST
   LISTITEM #0 :'-'
   LISTITEM #1 :None
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #53 CHARS#12 W#6
  BUTTON #5 L:Apply
 END
END

; The welcome navigator, while no document window is shown: 10 the welcome
; text or a tip, 36 which tip of how many, 11 the program's version; 20 new
; document, 21 open, 22 preferences, 23 and 24 the previous and next tip, 25
; quit.
REQUESTER #3014 L:Welcome :'Starts a document, or shows a tip.'
VBOX
 DISPLAY #11 W#40 LEFT
 MULTILINE #10 W#40 H#6 READONLY
 HBOX
  BUTTON #23 L:Previous
  DISPLAY #36 W#12
  BUTTON #24 L:Next
 END
 BGROUP
  BUTTON #20 L:New
  BUTTON #21 L:Open
  BUTTON #22 L:Preferences
  BUTTON #25 L:Quit
 END
END

; The script palette: 1 the stored scripts, 2 play, 3 record, 4 stop, 50
; the scripts menu.
REQUESTER #1125 L:Scripts SIZE :'The stored scripts.'
VBOX
 LISTVIEW #1 W#20 H#8 L:Scripts
 HBOX
  TOGGLE #2 L:Play
  TOGGLE #3 L:Record
  BUTTON #4 L:Stop
  POPUP #50 L:Scripts
  LIST
   LISTITEM #0 :New
   LISTITEM #1 :Edit
   LISTITEM #2 :Delete
   LISTITEM #3 :'-'
   LISTITEM #4 :Load
   LISTITEM #5 :Append
   LISTITEM #6 :'-'
   LISTITEM #7 :Save
   LISTITEM #8 :'Save as'
   LISTITEM #9 :Export
  ENDLIST
 END
END

; The page palette: 20 the pages, 10 the master page of the selected pages,
; 22 the pages menu.
REQUESTER #1132 L:Pages SIZE :'The pages of the document or chapter of the current window.'
VBOX
 DRAWING #20 W#200 H#160 VSCROLL
 HBOX
  POPUP #10 L:'Master page'
  POPUP #22 L:Pages
  LIST
   LISTITEM #0 :'Page...'
   LISTITEM #1 :'Delete pages...'
   LISTITEM #2 :'-'
   LISTITEM #3 :'Insert pages...'
   LISTITEM #4 :'Move pages...'
   LISTITEM #5 :'-'
   LISTITEM #6 :'Master page...'
  ENDLIST
 END
END

; The style palette: 11 to 13 paragraph, character or object styles, 15
; all styles or those in use, 20 the styles, 50 the styles menu.
REQUESTER #1101 L:Styles SIZE :'The styles of the current document.'
VBOX
 HBOX
  TOGGLE #11 L:Paragraph
  TOGGLE #12 L:Character
  TOGGLE #13 L:Object
  BUTTON #15 L:'In use'
 END
 LISTVIEW #20 W#20 H#10 L:Styles
 POPUP #50 L:Styles
 LIST
  LISTITEM #0 :New
  LISTITEM #1 :'New from selection'
  LISTITEM #2 :Edit
  LISTITEM #3 :Delete
  LISTITEM #4 :'-'
  LISTITEM #5 :Append
  LISTITEM #6 :'-'
  LISTITEM #7 :Save
  LISTITEM #8 :'Save as'
 ENDLIST
END

; The colour palette: 10 the colour styles, 15 all styles or those in use,
; 21 to 23 fill, stroke or both, 24 and 25 the first or second colour, 32
; the tint, 50 the colours menu.
REQUESTER #1115 L:Colours SIZE :'The colour styles of the current document.'
VBOX
 HBOX
  TOGGLE #21 L:Fill
  TOGGLE #22 L:Stroke
  TOGGLE #23 L:Both
 END
 HBOX
  TOGGLE #24 L:'Colour 1'
  TOGGLE #25 L:'Colour 2'
  STRING #32 CHARS#8 W#6 L:Tint
  BUTTON #15 L:'In use'
 END
 DRAWING #10 W#200 H#150 VSCROLL
 POPUP #50 L:Colours
 LIST
  LISTITEM #0 :New
  LISTITEM #1 :Edit
  LISTITEM #2 :Delete
  LISTITEM #3 :'-'
  LISTITEM #4 :Append
  LISTITEM #5 :'-'
  LISTITEM #6 :Save
  LISTITEM #7 :'Save as'
 ENDLIST
END

; The document palette: 10 the document's master pages and chapters, under
; the new-chapter, new-master-page and delete icons.
REQUESTER #1023 L:Document SIZE :'The master pages and chapters of the current document.'
VBOX
 DRAWING #10 W#200 H#220 VSCROLL
END

; The layer palette: 20 the drawings of the page and of the pasteboard, 10
; a new layer of the selection, 11 the chosen drawing's information, 12
; dissolves it, 15 and 16 bring it forward and send it backward.
REQUESTER #3142 L:Layers SIZE :'The drawings of the current page and of its pasteboard as layers.'
VBOX
 LISTVIEW #20 W#24 H#12 L:Layers
 HBOX
  BUTTON #10 L:New :'A new layer of the selected objects.'
  BUTTON #11 L:Info :'The information of the chosen drawing.'
  BUTTON #12 L:Dissolve :'Dissolves the chosen drawing.'
  BUTTON #15 L:Forward :'Brings the chosen drawing forward.'
  BUTTON #16 L:Backward :'Sends the chosen drawing backward.'
 END
END

; The layer palette's row titles: a page that is none of the others, a page
; or master-page page (its number, or its side), a spread (its first and
; last page), the pasteboard, and the plain objects between drawings.
STRINGTABLE #101
STRINGITEM #510 :Page
STRINGITEM #511 :'Page %s'
STRINGITEM #512 :'Pages %s-%s'
STRINGITEM #513 :Pasteboard
STRINGITEM #514 :'1 object'
STRINGITEM #515 :'%s objects'

; The layer palette's row images, 12 by 16 pixels: the marks of the active
; layer, of open and closed pages, drawings and the pasteboard, the tree's
; lines and branches, and the lock and visibility of a drawing.
; the layer palette: a visible drawing
ICON #553
ICONMASK 12 16
0000
0000
0000
0000
0F00
3FC0
7FE0
FFF0
7FE0
3FC0
0F00
0000
0000
0000
0000
0000
ICONPART 1 12 16
0000
0000
0000
0000
0F00
30C0
4620
8F10
4620
30C0
0F00
0000
0000
0000
0000
0000
; an invisible drawing
ICON #554
ICONMASK 12 16
0000
0000
0000
0000
0000
0000
0000
8010
6060
1F80
2520
0000
0000
0000
0000
0000
ICONPART 1 12 16
0000
0000
0000
0000
0000
0000
0000
8010
6060
1F80
2520
0000
0000
0000
0000
0000
; an editable drawing
ICON #557
ICONMASK 12 16
0000
0000
0060
00F0
01E0
03C0
0780
0F00
1E00
3C00
3C00
3800
2000
0000
0000
0000
ICONPART 1 12 16
0000
0000
0060
0090
0120
0240
0480
0900
1200
2400
3400
3800
2000
0000
0000
0000
; a drawing that cannot be edited
ICON #558
ICONMASK 12 16
0000
0000
0000
0F00
1080
1080
1080
3FC0
3FC0
3FC0
3FC0
3FC0
3FC0
3FC0
0000
0000
ICONPART 1 12 16
0000
0000
0000
0F00
1080
1080
1080
3FC0
2040
2640
2640
2240
2040
3FC0
0000
0000
; the active layer
ICON #559
ICONMASK 12 16
0000
0000
0000
0000
1000
1800
1C00
1E00
1F00
1E00
1C00
1800
1000
0000
0000
0000
ICONPART 1 12 16
0000
0000
0000
0000
1000
1800
1C00
1E00
1F00
1E00
1C00
1800
1000
0000
0000
0000
; a closed page
ICON #560
ICONMASK 12 16
0000
7E00
7F00
7F80
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
0000
0000
0000
ICONPART 1 12 16
0000
7E00
4300
4280
43C0
4040
4440
4440
5F40
4440
4440
4040
7FC0
0000
0000
0000
; a closed drawing or pasteboard
ICON #561
ICONMASK 12 16
0000
0000
0000
0000
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
0000
0000
0000
ICONPART 1 12 16
0000
0000
0000
0000
7FC0
4040
4440
4440
5F40
4440
4440
4040
7FC0
0000
0000
0000
; an open page
ICON #562
ICONMASK 12 16
0000
7E00
7F00
7F80
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
0000
0000
0000
ICONPART 1 12 16
0000
7E00
4300
4280
43C0
4040
4040
4040
5F40
4040
4040
4040
7FC0
0000
0000
0000
; an open drawing or pasteboard
ICON #563
ICONMASK 12 16
0000
0000
0000
0000
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
7FC0
0000
0000
0000
ICONPART 1 12 16
0000
0000
0000
0000
7FC0
4040
4040
4040
5F40
4040
4040
4040
7FC0
0000
0000
0000
; the tree: a branch with a row after it
ICON #564
ICONMASK 12 16
0400
0400
0400
0400
0400
0400
0400
0400
07F0
0400
0400
0400
0400
0400
0400
0400
ICONPART 1 12 16
0400
0400
0400
0400
0400
0400
0400
0400
07F0
0400
0400
0400
0400
0400
0400
0400
; the last branch
ICON #565
ICONMASK 12 16
0400
0400
0400
0400
0400
0400
0400
0400
07F0
0000
0000
0000
0000
0000
0000
0000
ICONPART 1 12 16
0400
0400
0400
0400
0400
0400
0400
0400
07F0
0000
0000
0000
0000
0000
0000
0000
; the tree line past a row
ICON #566
ICONMASK 12 16
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
ICONPART 1 12 16
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400
0400

; The tools' hints, by the tool table of the tool bar.
STRINGTABLE #102
STRINGITEM #211 :Object
STRINGITEM #212 :Reshape
STRINGITEM #213 :Crop
STRINGITEM #214 :Rotate
STRINGITEM #215 :Lasso
STRINGITEM #216 :Text
STRINGITEM #217 :Magnify
STRINGITEM #218 :Eyedropper
STRINGITEM #219 :'One column'
STRINGITEM #220 :'Two columns'
STRINGITEM #221 :'Three columns'
STRINGITEM #222 :Note
STRINGITEM #224 :Line
STRINGITEM #225 :Box
STRINGITEM #226 :'Rounded box'
STRINGITEM #227 :'Scalloped box'
STRINGITEM #228 :'Bevelled box'
STRINGITEM #229 :'Inset box'
STRINGITEM #230 :Ellipse
STRINGITEM #231 :Arc
STRINGITEM #232 :Pie
STRINGITEM #233 :Polygon
STRINGITEM #234 :Star
STRINGITEM #235 :Scallop
STRINGITEM #236 :Puffy
STRINGITEM #237 :Wavy
STRINGITEM #238 :Pen
STRINGITEM #239 :Freehand
STRINGITEM #240 :Grid
STRINGITEM #242 :'Script: %s'
STRINGITEM #243 :Script
STRINGITEM #244 :Space
STRINGITEM #245 :Table
STRINGITEM #246 :'Route text'

; The tools' icons, the type page's icon (129) and the plain, bold and
; italic buttons' icons (69 to 71), with the looks of bold and italic for
; mixed text (219, 220).
ICON #42
ICONMASK 16 16
0000
1000
1800
1600
1100
1080
1060
1010
10F8
1240
1540
1920
10A0
0090
0060
0000
ICONPART 1 16 16
0000
1000
1800
1600
1100
1080
1060
1010
10F8
1240
1540
1920
10A0
0090
0060
0000
ICON #54
ICONMASK 16 16
0000
1000
1800
1600
1100
1080
1060
1010
10F8
1240
1540
193E
10BE
009E
007E
0000
ICONPART 1 16 16
0000
1000
1800
1600
1100
1080
1060
1010
10F8
1240
1540
193E
10BE
009E
007E
0000
ICON #383
ICONMASK 16 16
0000
0800
0800
0800
3FF0
0810
0810
0810
0810
0810
0810
0FFE
0010
0010
0010
0000
ICONPART 1 16 16
0000
0800
0800
0800
3FF0
0810
0810
0810
0810
0810
0810
0FFE
0010
0010
0010
0000
ICON #541
ICONMASK 16 16
0000
0000
0FF0
1818
300C
2004
2004
203C
2000
2000
2000
300C
1818
0FF0
0100
0000
ICONPART 1 16 16
0000
0000
0FF0
1818
300C
2004
2004
203C
2000
2000
2000
300C
1818
0FF0
0100
0000
ICON #552
ICONMASK 16 16
0000
0000
07F0
1C1C
3006
2002
2002
2002
3006
1C1C
0FF0
0800
1000
1000
1000
0000
ICONPART 1 16 16
0000
0000
07F0
1C1C
3006
2002
2002
2002
3006
1C1C
0FF0
0800
1000
1000
1000
0000
ICON #41
ICONMASK 16 16
0000
0000
1FF8
1FF8
0180
0180
0180
0180
0180
0180
0180
0180
0180
07E0
0000
0000
ICONPART 1 16 16
0000
0000
1FF8
1FF8
0180
0180
0180
0180
0180
0180
0180
0180
0180
07E0
0000
0000
ICON #43
ICONMASK 16 16
0000
0000
0F80
18C0
3060
2020
2020
2020
3060
18E0
0FB0
0018
000C
0006
0002
0000
ICONPART 1 16 16
0000
0000
0F80
18C0
3060
2020
2020
2020
3060
18E0
0FB0
0018
000C
0006
0002
0000
ICON #382
ICONMASK 16 16
0000
0000
003C
003C
003C
003C
0060
00C0
0180
0300
0600
0C00
1800
3000
0000
0000
ICONPART 1 16 16
0000
0000
003C
003C
003C
003C
0060
00C0
0180
0300
0600
0C00
1800
3000
0000
0000
ICON #537
ICONMASK 16 16
0000
0000
7FFE
4002
4002
4002
4002
4002
4002
4002
4002
4002
4002
7FFE
0000
0000
ICONPART 1 16 16
0000
0000
7FFE
4002
4002
4002
4002
4002
4002
4002
4002
4002
4002
7FFE
0000
0000
ICON #44
ICONMASK 16 16
0000
0000
7FFE
4182
4182
4182
4182
4182
4182
4182
4182
4182
4182
7FFE
0000
0000
ICONPART 1 16 16
0000
0000
7FFE
4182
4182
4182
4182
4182
4182
4182
4182
4182
4182
7FFE
0000
0000
ICON #538
ICONMASK 16 16
0000
0000
7FF8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
7FF8
0000
0000
ICONPART 1 16 16
0000
0000
7FF8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
4CC8
7FF8
0000
0000
ICON #548
ICONMASK 16 16
0000
0000
3FFC
2004
2004
2FF4
2004
2004
2FF4
2004
2004
2F84
2004
3FFC
0000
0000
ICONPART 1 16 16
0000
0000
3FFC
2004
2004
2FF4
2004
2004
2FF4
2004
2004
2F84
2004
3FFC
0000
0000
ICON #45
ICONMASK 16 16
0000
0000
0004
0008
0010
0020
0040
0080
0100
0200
0400
0800
1000
2000
0000
0000
ICONPART 1 16 16
0000
0000
0004
0008
0010
0020
0040
0080
0100
0200
0400
0800
1000
2000
0000
0000
ICON #46
ICONMASK 16 16
0000
0000
0000
3FFC
2004
2004
2004
2004
2004
2004
2004
2004
3FFC
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
3FFC
2004
2004
2004
2004
2004
2004
2004
2004
3FFC
0000
0000
0000
; The edit palette's icons of a group (135) and a compound (273).
ICON #135
ICONMASK 16 16
0000
7F00
4100
4100
4100
41FC
4104
7F04
0104
0104
0104
01FC
0000
0000
0000
0000
ICONPART 1 16 16
0000
7F00
4100
4100
4100
41FC
4104
7F04
0104
0104
0104
01FC
0000
0000
0000
0000
ICON #273
ICONMASK 16 16
0000
7F00
7F00
7F00
7F00
7FFC
7FFC
7FFC
01FC
01FC
01FC
01FC
0000
0000
0000
0000
ICONPART 1 16 16
0000
7F00
7F00
7F00
7F00
7FFC
7FFC
7FFC
01FC
01FC
01FC
01FC
0000
0000
0000
0000
ICON #47
ICONMASK 16 16
0000
0000
0000
0FF0
1008
2004
2004
2004
2004
2004
2004
1008
0FF0
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
0FF0
1008
2004
2004
2004
2004
2004
2004
1008
0FF0
0000
0000
0000
ICON #530
ICONMASK 16 16
0000
0000
0000
07E0
1818
2004
27E4
2424
2424
27E4
2004
1818
07E0
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
07E0
1818
2004
27E4
2424
2424
27E4
2004
1818
07E0
0000
0000
0000
ICON #531
ICONMASK 16 16
0000
0000
0000
0FF0
0810
381C
2004
2004
2004
2004
381C
0810
0FF0
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
0FF0
0810
381C
2004
2004
2004
2004
381C
0810
0FF0
0000
0000
0000
ICON #532
ICONMASK 16 16
0000
0000
0000
07E0
0420
3C3C
23C4
2244
2244
23C4
3C3C
0420
07E0
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
07E0
0420
3C3C
23C4
2244
2244
23C4
3C3C
0420
07E0
0000
0000
0000
ICON #48
ICONMASK 16 16
0000
0000
0080
0FF0
1818
300C
2004
2004
2006
2004
300C
1818
0FF0
0000
0000
0000
ICONPART 1 16 16
0000
0000
0080
0FF0
1818
300C
2004
2004
2006
2004
300C
1818
0FF0
0000
0000
0000
ICON #49
ICONMASK 16 16
0000
0000
0000
07E0
0C30
1008
300C
2004
2004
2006
0000
0000
0000
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
07E0
0C30
1008
300C
2004
2004
2006
0000
0000
0000
0000
0000
0000
ICON #542
ICONMASK 16 16
0000
0000
0FF0
1818
300C
2004
2004
2004
20FE
2080
2080
3080
1880
0F80
0180
0000
ICONPART 1 16 16
0000
0000
0FF0
1818
300C
2004
2004
2004
20FE
2080
2080
3080
1880
0F80
0180
0000
ICON #100
ICONMASK 16 16
0000
0000
0080
0340
0430
1808
2004
2004
1008
1008
1008
0810
0FF0
0000
0000
0000
ICONPART 1 16 16
0000
0000
0080
0340
0430
1808
2004
2004
1008
1008
1008
0810
0FF0
0000
0000
0000
ICON #533
ICONMASK 16 16
0080
0080
0180
0140
0240
7E7E
300C
0810
0420
0420
0890
0B50
1C38
1008
0000
0000
ICONPART 1 16 16
0080
0080
0180
0140
0240
7E7E
300C
0810
0420
0420
0890
0B50
1C38
1008
0000
0000
ICON #534
ICONMASK 16 16
0080
0180
0140
1E78
1008
1008
1008
6004
C006
3008
1008
1008
1E78
0180
0080
0000
ICONPART 1 16 16
0080
0180
0140
1E78
1008
1008
1008
6004
C006
3008
1008
1008
1E78
0180
0080
0000
ICON #535
ICONMASK 16 16
0080
0180
0240
0220
7C3E
2002
2004
1008
0808
1004
2004
7E3E
0140
0140
0080
0000
ICONPART 1 16 16
0080
0180
0240
0220
7C3E
2002
2004
1008
0808
1004
2004
7E3E
0140
0140
0080
0000
ICON #536
ICONMASK 16 16
0000
0000
0000
0810
362C
4142
0080
0000
0000
0810
362C
4142
0080
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
0810
362C
4142
0080
0000
0000
0810
362C
4142
0080
0000
0000
0000
ICON #93
ICONMASK 16 16
0000
0100
0380
0380
0540
0920
1110
1110
2108
2108
1010
0820
0820
0820
07C0
0000
ICONPART 1 16 16
0000
0100
0380
0380
0540
0920
1110
1110
2108
2108
1010
0820
0820
0820
07C0
0000
ICON #94
ICONMASK 16 16
0000
0000
0000
0020
0030
0048
0848
0C84
1282
2300
2100
2000
4000
0000
0000
0000
ICONPART 1 16 16
0000
0000
0000
0020
0030
0048
0848
0C84
1282
2300
2100
2000
4000
0000
0000
0000
ICON #567
ICONMASK 16 16
0000
0000
7FFE
4202
4202
7FFE
4202
4202
4202
7FFE
4202
4202
4202
7FFE
0000
0000
ICONPART 1 16 16
0000
0000
7FFE
4202
4202
7FFE
4202
4202
4202
7FFE
4202
4202
4202
7FFE
0000
0000
ICON #568
ICONMASK 16 16
0000
0000
7FFE
7FFE
7FFE
7FFE
7FFE
7FFE
7FFE
7FFE
7FFE
7FFE
7FFE
7FFE
0000
0000
ICONPART 1 16 16
0000
0000
7FFE
4202
4202
7FFE
43FE
43FE
43FE
7FFE
4202
4202
4202
7FFE
0000
0000
ICON #278
ICONMASK 16 16
0000
7FFE
4422
4422
4422
7FFE
4422
4422
4422
4422
7FFE
4422
4422
4422
7FFE
0000
ICONPART 1 16 16
0000
7FFE
4422
4422
4422
7FFE
4422
4422
4422
4422
7FFE
4422
4422
4422
7FFE
0000
ICON #129
ICONMASK 16 16
0000
0000
1FF8
1FF8
0180
0180
0180
0180
0180
0180
0180
0180
0180
07E0
0000
0000
ICONPART 1 16 16
0000
0000
1FF8
1FF8
0180
0180
0180
0180
0180
0180
0180
0180
0180
07E0
0000
0000
ICON #69
ICONMASK 16 16
0000
0000
0080
0080
0140
0140
0140
0220
0220
07F0
0410
0410
0808
0808
0000
0000
ICONPART 1 16 16
0000
0000
0080
0080
0140
0140
0140
0220
0220
07F0
0410
0410
0808
0808
0000
0000
ICON #70
ICONMASK 16 16
0000
0000
0FE0
0C10
0C10
0C10
0C10
0FE0
0C08
0C08
0C08
0C08
0C08
0FE0
0000
0000
ICONPART 1 16 16
0000
0000
0FE0
0C10
0C10
0C10
0C10
0FE0
0C08
0C08
0C08
0C08
0C08
0FE0
0000
0000
ICON #71
ICONMASK 16 16
0000
0000
01F8
0060
00C0
00C0
00C0
0180
0180
0300
0300
0300
0600
1F80
0000
0000
ICONPART 1 16 16
0000
0000
01F8
0060
00C0
00C0
00C0
0180
0180
0300
0300
0300
0600
1F80
0000
0000
ICON #219
ICONMASK 16 16
0000
0000
0AA0
0C10
0410
0C10
0800
0FE0
0400
0C08
0808
0C08
0400
0FE0
0000
0000
ICONPART 1 16 16
0000
0000
0AA0
0C10
0410
0C10
0800
0FE0
0400
0C08
0808
0C08
0400
0FE0
0000
0000
ICON #220
ICONMASK 16 16
0000
0000
00A8
0060
0040
00C0
0080
0180
0100
0300
0200
0300
0400
1F80
0000
0000
ICONPART 1 16 16
0000
0000
00A8
0060
0040
00C0
0080
0180
0100
0300
0200
0300
0400
1F80
0000
0000
; The page palette: a page (357 portrait, 362 landscape), the left and right
; pages of facing spreads (358, 359; landscape 363, 364), the new-page icon
; 360 and the delete icon 361 (365 while a drag lies over it).
ICON #357
ICONMASK 21 25
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
ICONPART 1 21 25
FFFFF8
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
800008
FFFFF8
ICON #358
ICONMASK 21 25
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
ICONPART 1 21 25
FFFFF8
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
C00008
FFFFF8
ICON #359
ICONMASK 21 25
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
FFFFF8
ICONPART 1 21 25
FFFFF8
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
800018
FFFFF8
ICON #360
ICONMASK 14 17
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
FFFC
ICONPART 1 14 17
FFFC
8004
8004
8004
8304
8304
8304
8304
9FE4
9FE4
8304
8304
8304
8004
8004
8004
FFFC
ICON #361
ICONMASK 14 17
0780
0480
7FF8
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
ICONPART 1 14 17
0780
0480
7FF8
2010
2010
2490
2490
2490
2490
2490
2490
2490
2490
2490
2010
2010
3FF0
ICON #362
ICONMASK 25 21
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
ICONPART 1 25 21
FFFFFF80
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
80000080
FFFFFF80
ICON #363
ICONMASK 25 21
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
ICONPART 1 25 21
FFFFFF80
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
C0000080
FFFFFF80
ICON #364
ICONMASK 25 21
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
FFFFFF80
ICONPART 1 25 21
FFFFFF80
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
80000180
FFFFFF80
ICON #365
ICONMASK 14 17
0780
0480
7FF8
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
ICONPART 1 14 17
0780
0480
7FF8
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0
3FF0

; The document palette's rows: a chapter (also its header's new-chapter
; icon), a master page, a master page of both sides, the document.
ICON #366
ICONMASK 14 17
3FF8
7FF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF0
FFE0
ICONPART 1 14 17
3FF8
4008
8018
FFE8
8028
8028
9F28
8028
9F28
8028
9F28
8028
8028
8028
8028
8030
FFE0
ICON #367
ICONMASK 14 17
0000
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
0000
ICONPART 1 14 17
0000
FFC0
8040
AAC0
8040
BF40
8040
BF40
8040
BF40
8040
BF40
8040
8040
8040
FFC0
0000
ICON #368
ICONMASK 14 17
0000
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
0000
ICONPART 1 14 17
0000
FDF8
8508
ADA8
8508
B568
8508
B568
8508
B568
8508
B568
8508
8508
8508
FDF8
0000
ICON #370
ICONMASK 14 17
FF80
FFC0
FFE0
FFF0
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
FFF8
ICONPART 1 14 17
FF80
80C0
80A0
8090
80F8
8008
9FC8
8008
9FC8
8008
9FC8
8008
9FC8
8008
8008
8008
FFF8

; The colour palette: a locked colour style, all styles listed, only the
; styles in use listed, a style for drawings.
ICON #549
ICONMASK 10 9
3C00
7E00
7E00
FF00
FF00
FF00
FF00
FF00
FF00
ICONPART 1 10 9
3C00
4200
4200
FF00
FF00
E700
E700
FF00
FF00
ICON #550
ICONMASK 10 9
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
ICONPART 1 10 9
FFC0
8040
B640
8040
B640
8040
B640
8040
FFC0
ICON #551
ICONMASK 10 9
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
FFC0
ICONPART 1 10 9
FFC0
8040
BF40
8040
8040
8040
8040
8040
FFC0
ICON #326
ICONMASK 10 9
00C0
0180
0300
0600
0C00
1800
3000
6000
C000
ICONPART 1 10 9
00C0
0180
0300
0600
0C00
1800
3000
6000
C000

; The pair kern at the caret: 10 the amount in per cent of the em with 11
; its arrows, 20 the pair's preview, 30 whether the kern is the font's or
; a manual one; 3 removes the manual kern.
REQUESTER #1056 L:'Pair Kern' NOSIZE :'Kerns the two characters at the caret.'
VBOX
 DRAWING #20 W#200 H#60
 DISPLAY #30 W#30 LEFT
 HBOX
  STRING #10 CHARS#12 W#8 L:Kern
  ARROW #11 RUPDOWN
 END
 BGROUP
  BUTTON #3 L:Remove
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; A number field's format: 10 the language (only for the long format), 11
; the format, 12 the level with 13 its divider.
REQUESTER #1049 L:'Insert Number' NOSIZE :'Inserts a number field in the chosen format.'
VBOX
 POPUP #11 L:Format
 LIST
  LISTITEM #0 :Default
  LISTITEM #1 :'In words'
  LISTITEM #2 :'1, 2, 3'
  LISTITEM #3 :'i, ii, iii'
  LISTITEM #4 :'I, II, III'
  LISTITEM #5 :'a, b, c'
  LISTITEM #6 :'A, B, C'
 ENDLIST
 POPUP #10 L:Language
 HBOX
  POPUP #12 L:Level
  LIST
   LISTITEM #0 :Default
   LISTITEM #1 :Current
   LISTITEM #2 :Full
  ENDLIST
  STRING #13 CHARS#8 W#4 L:Divider
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; The page of a text mark: 20 the marks, the rest as in 1049.
REQUESTER #3099 L:'Insert Mark Page' NOSIZE :'Inserts the page number of a text mark.'
VBOX
 LISTVIEW #20 W#30 H#6 L:Marks
 POPUP #11 L:Format
 LIST
  LISTITEM #0 :Default
  LISTITEM #1 :'In words'
  LISTITEM #2 :'1, 2, 3'
  LISTITEM #3 :'i, ii, iii'
  LISTITEM #4 :'I, II, III'
  LISTITEM #5 :'a, b, c'
  LISTITEM #6 :'A, B, C'
 ENDLIST
 POPUP #10 L:Language
 HBOX
  POPUP #12 L:Level
  LIST
   LISTITEM #0 :Default
   LISTITEM #1 :Current
   LISTITEM #2 :Full
  ENDLIST
  STRING #13 CHARS#8 W#4 L:Divider
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; A text mark's name: 10 the marks.
REQUESTER #3100 L:'Insert Mark Name' NOSIZE :'Inserts the name of a text mark.'
VBOX
 LISTVIEW #10 W#30 H#6 L:Marks
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; A new text mark: 10 its name, 11 the number it gets.
REQUESTER #1147 L:'Insert Mark' NOSIZE :'Marks the selection with a named text mark.'
VBOX
 STRING #10 W#30 L:Name
 DISPLAY #11 W#8 LEFT
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; A date field: 10 the language, 11 the formats with 12 the format text, 13
; the date it shows.
REQUESTER #1050 L:'Insert Date' NOSIZE :'Inserts a date field.'
VBOX
 POPUP #10 L:Language
 POPUP #11 L:Format
 STRING #12 CHARS#32 W#20 L:'Format text'
 POPUP #13 L:Date
 LIST
  LISTITEM #0 :Today
  LISTITEM #1 :Printed
  LISTITEM #2 :Saved
 ENDLIST
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; A time field: as the date field, 11 the built-in formats and a custom one.
REQUESTER #1051 L:'Insert Time' NOSIZE :'Inserts a time field.'
VBOX
 POPUP #10 L:Language
 POPUP #11 L:Format
 LIST
  LISTITEM #0 :'1:30 PM'
  LISTITEM #1 :'13:30'
  LISTITEM #2 :'1:30:45 PM'
  LISTITEM #3 :'13:30:45'
  LISTITEM #4 :Custom
 ENDLIST
 STRING #12 CHARS#32 W#20 L:'Format text'
 POPUP #13 L:Time
 LIST
  LISTITEM #0 :Now
  LISTITEM #1 :Printed
  LISTITEM #2 :Saved
 ENDLIST
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; A revision field: 10 major and minor with 11 between them, minor or major
; alone.
REQUESTER #1150 L:'Insert Revision' NOSIZE :'Inserts the document revision number.'
VBOX
 HBOX
  POPUP #10 L:Format
  LIST
   LISTITEM #0 :'Major, text, minor'
   LISTITEM #1 :'Major only'
   LISTITEM #2 :'Minor only'
  ENDLIST
  STRING #11 CHARS#8 W#4
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; The character selector: 10 the font, 30 the blocks, 11 the grid of the
; block's characters, 20 the chosen one large with 15 its name, 12 itself,
; 13 its compose keys and 14 its code; 1 chooses (or inserts), 2 closes.
REQUESTER #1036 L:Characters SIZE :'Shows the characters of a font and chooses one.'
VBOX
 HBOX
  FONTPOPUP #10 L:Font
  POPUP #30 L:Block
 END
 DRAWING #11 W#400 H#240 VSCROLL
 HBOX
  DRAWING #20 W#96 H#96
  VBOX
   DISPLAY #15 W#30 LEFT
   DISPLAY #12 W#4 LEFT
   DISPLAY #13 W#6 LEFT
   DISPLAY #14 W#10 LEFT
  END
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; The text variables: 15 the layout elements New makes a variable in, 10
; every variable under its element; 5 New, 6 Edit, 7 Delete, 1 Insert.
REQUESTER #3101 L:Variables NOSIZE :'The text variables of the document and its chapters.'
VBOX
 POPUP #15 L:'New in'
 LISTVIEW #10 W#30 H#8 L:Variables
 HBOX
  BUTTON #5 L:New
  BUTTON #6 L:Edit
  BUTTON #7 L:Delete
 END
 BGROUP
  BUTTON #2 L:Close ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; A text variable's name (10) and value (11).
REQUESTER #3073 L:Variable NOSIZE :'Names a text variable and sets its value.'
VBOX
 STRING #10 W#30 L:Name
 STRING #11 W#30 L:Value
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Create Columns: 10 the document and its chapters, 11 to 14 the inside,
; top, outside and bottom margins, 20 the column count and 21 the gutter,
; 22 one frame per column, 30 and 31 the first and last page (a leading
; "#" counts the pages of the chapter from 1), 32 the frames linked.
REQUESTER #1021 L:'Create Columns' NOSIZE :'Lays out column frames over a range of pages.'
VBOX
 LISTVIEW #10 W#30 H#5 L:'Document and chapters'
 HBOX
  STRING #11 W#8 L:Inside
  STRING #12 W#8 L:Top
  STRING #13 W#8 L:Outside
  STRING #14 W#8 L:Bottom
 END
 HBOX
  STRING #20 W#5 L:Columns
  STRING #21 W#8 L:Gutter
  CHECKBOX #22 L:'A frame per column'
 END
 HBOX
  STRING #30 W#6 L:'From page'
  STRING #31 W#6 L:'To page'
  CHECKBOX #32 L:'Link the frames'
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Break Link: the chain of the selected frames breaks before them (3),
; after them (4) or both.
REQUESTER #1022 L:'Break Link' NOSIZE :'Breaks the text chain before or after the selected frames.'
VBOX
 CHECKBOX #3 L:'Before the frame'
 CHECKBOX #4 L:'After the frame'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Text Frame: 30 the column count, 31 the gutter (of the column chosen in
; 33 when 32 gives custom widths), 32 custom widths, 33 the columns' widths
; and gutters, 34 the width of the column chosen; 41 and 42 the left and
; right margins, 43 and 44 the top and bottom ones.
REQUESTER #1144 L:'Text Frame' NOSIZE :'Sets the columns, their widths and the margins of the selected text frame.'
VBOX
 HBOX
  STRING #30 W#5 L:Columns
  STRING #31 W#8 L:Gutter
 END
 CHECKBOX #32 L:'Custom widths'
 LISTVIEW #33 W#24 H#6 L:'Width and gutter'
 STRING #34 W#8 L:Width
 HBOX
  STRING #41 W#8 L:Left
  STRING #43 W#8 L:Top
  STRING #42 W#8 L:Right
  STRING #44 W#8 L:Bottom
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Article: 10 the name and 11 the description of the article of the
; selected text, 13 the words in it.
REQUESTER #1145 L:Article NOSIZE :'Names and describes the article of the selected text.'
VBOX
 STRING #10 W#30 L:Name
 STRING #11 W#30 CHARS#1024 L:Description
 DISPLAY #13 W#10 LEFT L:Words
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Find and Replace, a palette that stays open: 10 the text to find and 11
; a character added to it, 20 the replacement and 21 a character added to
; it; 30 where to look, 31 the direction, 32 whole words, 33 case
; sensitive, 34 ignore accents; 1 finds the next, 2 replaces it, 3
; replaces every one.
REQUESTER #1013 L:'Find and Replace' SIZE :'Finds text and replaces it.'
VBOX
 HBOX
  STRING #10 W#30 CHARS#1024 L:Find
  BUTTON #11 L:'Character...'
 END
 HBOX
  STRING #20 W#30 CHARS#1024 L:'Replace with'
  BUTTON #21 L:'Character...'
 END
 HBOX
  POPUP #30 L:In
  LIST
   LISTITEM #1 :Article
   LISTITEM #2 :Chapter
   LISTITEM #3 :Document
  ENDLIST
  POPUP #31 L:Direction
  LIST
   LISTITEM #1 :Forward
   LISTITEM #2 :Backward
  ENDLIST
 END
 HBOX
  CHECKBOX #32 L:'Whole words'
  CHECKBOX #33 L:'Case sensitive'
  CHECKBOX #34 L:'Ignore accents'
 END
 HBOX
  BUTTON #3 L:'Replace All'
  BUTTON #2 L:Replace
  BUTTON #1 L:Find
 END
END

; Check Spelling, a palette that stays open while it walks the document:
; 10 the language, 15 the word stopped at or its replacement, 11 the
; suggestions, 13 a message in the list's place; 1 replaces the word, 2
; replaces it everywhere, 3 skips it, 4 ignores it everywhere, 5 learns
; the word in 15, 6 checks it.
REQUESTER #1052 L:'Check Spelling' SIZE :'Checks the spelling of the document word by word.'
VBOX
 POPUP #10 L:Language
 STRING #15 W#24 CHARS#64 L:Word
 LISTVIEW #11 W#24 H#5 L:Suggestions
 DISPLAY #13 W#24 H#2 LEFT
 HBOX
  BUTTON #1 L:Replace
  BUTTON #2 L:'Replace All'
  BUTTON #6 L:Check
 END
 HBOX
  BUTTON #3 L:Skip
  BUTTON #4 L:'Ignore All'
  BUTTON #5 L:Learn
 END
END

; Look Up Spelling, a palette that stays open: 10 the language, 15 the
; word, 11 its suggestions in a short palette and 12 in a tall one, 13 a
; message in their place; 1 looks the word up, 2 learns it, 3 forgets it,
; 20 imports or exports a list of words.
REQUESTER #1053 L:'Look Up Spelling' SIZE :'Looks words up, learns and forgets them.'
VBOX
 POPUP #10 L:Language
 STRING #15 W#24 CHARS#64 L:Word
 LISTVIEW #11 W#24 H#3 L:Suggestions
 LISTVIEW #12 W#24 H#8 L:'All suggestions'
 DISPLAY #13 W#24 H#2 LEFT
 HBOX
  BUTTON #1 L:'Look Up'
  BUTTON #2 L:Learn
  BUTTON #3 L:Forget
  POPUP #20 L:Words
  LIST
   LISTITEM #1 :'Import...'
   LISTITEM #2 :'Export...'
  ENDLIST
 END
END

; The spelling palettes' messages and the name of the spell check's undo
; step.
STRINGTABLE #101
STRINGITEM #383 :'No dictionary is installed for this language.'
STRINGITEM #384 :'The word could not be added to the dictionary.'
STRINGITEM #385 :'The dictionary could not be changed.'
STRINGITEM #386 :'The word is in the dictionary.'
STRINGITEM #387 :'Checking...'
STRINGITEM #388 :'The spelling check is complete.'
STRINGITEM #390 :'No suggestions.'
STRINGITEM #391 :'Spelling'

; Replace Attributes: 30 where to look, 10 the attributes to find (11 sets
; them, 12 clears them), 20 those to put in their place (21 sets them, 22
; clears them).
REQUESTER #3148 L:'Replace Attributes' NOSIZE :'Finds text by its attributes and gives it others.'
VBOX
 POPUP #30 L:In
 LIST
  LISTITEM #1 :Article
  LISTITEM #2 :Chapter
  LISTITEM #3 :Document
 ENDLIST
 MULTILINE #10 W#40 H#5 READONLY L:Find
 HBOX
  BUTTON #11 L:'Set...'
  BUTTON #12 L:Clear
 END
 MULTILINE #20 W#40 H#5 READONLY L:'Replace with'
 HBOX
  BUTTON #21 L:'Set...'
  BUTTON #22 L:Clear
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Replace ISOK
 END
END

; Insert Formula: 10 the formula, 11 lays it out again, 12 shows the boxes
; of its parts, 13 its text attributes, 14 reads its operators; 20 the
; formula as it will be placed.
REQUESTER #3169 L:'Insert Formula' SIZE :'Lays out a typed formula and puts it into the document.'
VBOX
 STRING #10 W#50 CHARS#2048 L:Formula
 HBOX
  BUTTON #11 L:Format
  CHECKBOX #12 L:'Show boxes'
  CHECKBOX #14 L:Operators
  BUTTON #13 L:'Text Attributes...'
 END
 DRAWING #20 W#400 H#160
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Mask options: 10 the mask type, 11 and 12 the first and second blend
; levels, 130 the ramp with its label 135, 131 the gradient angle, 132 the
; shape size, 133 and 134 the radial centre; 1 and 2 the buttons.
REQUESTER #1148 L:'Transparency Mask' NOSIZE :'Sets the transparency mask of the selected objects.'
VBOX
 POPUP #10 L:Type
 LIST
  LISTITEM #1 :None
  LISTITEM #2 :Basic
  LISTITEM #3 :Gradient
  LISTITEM #4 :Radial
  LISTITEM #5 :Shape
 ENDLIST
 STRING #11 W#10 L:'First level'
 STRING #12 W#10 L:'Second level'
 HBOX
  DISPLAY #135 W#6 LEFT S:Ramp
  POPUP #130
  LIST
   LISTITEM #1 :Linear
   LISTITEM #2 :'Inverse linear'
   LISTITEM #3 :Log
   LISTITEM #4 :'Inverse log'
   LISTITEM #5 :Sine
   LISTITEM #6 :'Inverse sine'
   LISTITEM #7 :Saw
   LISTITEM #8 :'Inverse saw'
  ENDLIST
 END
 STRING #131 W#10 L:Angle
 STRING #132 W#10 L:Size
 STRING #133 W#10 L:'Centre x'
 STRING #134 W#10 L:'Centre y'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The colour editor: 10 the name of a colour style (11 stands in its place
; for a colour of its own), 12 the model, 13 spot, 14 overprint, 15 the
; tint of the definition, 20 the page of the model, 30 the swatch; 1 and 2
; the buttons. Each component of a page is a slider, its up and down
; arrows (id + 1) and its text (id + 2).
REQUESTER #1074 L:Colour NOSIZE :'Defines a colour in grey, CMYK, RGB, HSV, HLS or from a colour library.'
VBOX
 HBOX
  STRING #10 W#24 CHARS#64 L:Name
  DISPLAY #11 W#24 LEFT S:'A colour of its own'
 END
 HBOX
  POPUP #12 L:Model
  CHECKBOX #13 L:Spot
  CHECKBOX #14 L:Overprint
 END
 HBOX
  PARENT #20
  DRAWING #30 W#64 H#64
 END
 STRING #15 W#8 CHARS#12 L:Tint
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The grey page of the colour editor: 100 to 102 the amount of black.
REQUESTER #1075 L:Grey :'A colour as an amount of black.'
HBOX
 SLIDER #100 W#16 M#100 L:Black
 ARROW #101 RUPDOWN
 STRING #102 W#8 CHARS#12
END

; The CMYK page: cyan 200, magenta 210, yellow 220, black 230.
REQUESTER #1076 L:CMYK :'A colour as cyan, magenta, yellow and black inks.'
VBOX
 HBOX
  SLIDER #200 W#16 M#100 L:Cyan
  ARROW #201 RUPDOWN
  STRING #202 W#8 CHARS#12
 END
 HBOX
  SLIDER #210 W#16 M#100 L:Magenta
  ARROW #211 RUPDOWN
  STRING #212 W#8 CHARS#12
 END
 HBOX
  SLIDER #220 W#16 M#100 L:Yellow
  ARROW #221 RUPDOWN
  STRING #222 W#8 CHARS#12
 END
 HBOX
  SLIDER #230 W#16 M#100 L:Black
  ARROW #231 RUPDOWN
  STRING #232 W#8 CHARS#12
 END
END

; The RGB page: red 300, green 310, blue 320, as percentages, 0 to 255 or
; hexadecimal as the model chosen says.
REQUESTER #1077 L:RGB :'A colour as red, green and blue light.'
VBOX
 HBOX
  SLIDER #300 W#16 M#100 L:Red
  ARROW #301 RUPDOWN
  STRING #302 W#8 CHARS#12
 END
 HBOX
  SLIDER #310 W#16 M#100 L:Green
  ARROW #311 RUPDOWN
  STRING #312 W#8 CHARS#12
 END
 HBOX
  SLIDER #320 W#16 M#100 L:Blue
  ARROW #321 RUPDOWN
  STRING #322 W#8 CHARS#12
 END
END

; The HSV page: hue 400 (degrees), saturation 410, value 420.
REQUESTER #1078 L:HSV :'A colour as hue, saturation and value.'
VBOX
 HBOX
  SLIDER #400 W#16 M#360 L:Hue
  ARROW #401 RUPDOWN
  STRING #402 W#8 CHARS#12
 END
 HBOX
  SLIDER #410 W#16 M#100 L:Saturation
  ARROW #411 RUPDOWN
  STRING #412 W#8 CHARS#12
 END
 HBOX
  SLIDER #420 W#16 M#100 L:Value
  ARROW #421 RUPDOWN
  STRING #422 W#8 CHARS#12
 END
END

; The HLS page: hue 500 (degrees), lightness 510, saturation 520.
REQUESTER #3087 L:HLS :'A colour as hue, lightness and saturation.'
VBOX
 HBOX
  SLIDER #500 W#16 M#360 L:Hue
  ARROW #501 RUPDOWN
  STRING #502 W#8 CHARS#12
 END
 HBOX
  SLIDER #510 W#16 M#100 L:Lightness
  ARROW #511 RUPDOWN
  STRING #512 W#8 CHARS#12
 END
 HBOX
  SLIDER #520 W#16 M#100 L:Saturation
  ARROW #521 RUPDOWN
  STRING #522 W#8 CHARS#12
 END
END

; The library page: 600 the colours of the library, 610 to 613 the chosen
; colour's components, 620 and 621 the library's notices.
REQUESTER #1079 L:Library :'A colour chosen from a colour library.'
VBOX
 LISTVIEW #600 W#24 H#8 L:Colours
 HBOX
  STRING #610 W#7 CHARS#12 L:Red READONLY
  STRING #611 W#7 CHARS#12 L:Green READONLY
  STRING #612 W#7 CHARS#12 L:Blue READONLY
  STRING #613 W#7 CHARS#12 L:Black READONLY
 END
 DISPLAY #620 W#32 LEFT
 DISPLAY #621 W#32 LEFT
END

; The colour styles: 10 the styles of the document, 15 the document or
; chapter new styles go into, 30 the swatch of the style chosen; 5 new, 6
; edit, 7 delete, 8 append from a file, 9 save to a file, 11 save to the
; default file, 2 close.
REQUESTER #3086 L:'Colour Styles' NOSIZE :'Makes, edits and deletes the colour styles of the document and keeps them in files.'
VBOX
 HBOX
  LISTVIEW #10 W#24 H#10 L:Styles MULTISELECT
  VBOX
   BUTTON #5 L:New
   BUTTON #6 L:Edit
   BUTTON #7 L:Delete
   BUTTON #8 L:Append
   BUTTON #9 L:'Save As'
   BUTTON #11 L:Save
   DRAWING #30 W#48 H#48
  END
 END
 POPUP #15 L:'New styles in'
 BGROUP
  BUTTON #2 L:Close ISOK
 END
END


; The line and fill dialog: 1 OK, 2 Cancel, 3 Apply; 10 to 13 the page
; buttons of the line, fill, screen and trapping pages, which take turns in
; the page host 90.
REQUESTER #3067 L:'Line and Fill' NOSIZE :'Sets the fill, the strokes, the screens and the trapping.'
VBOX
 HBOX
  TOGGLE #10 L:Line
  TOGGLE #11 L:Fill
  TOGGLE #12 L:Screens
  TOGGLE #13 L:Trapping
 END
 TAB #90
 LIST
  LISTITEM #1 :Line
  LISTITEM #2 :Fill
  LISTITEM #3 :Screens
  LISTITEM #4 :Trapping
 ENDLIST
 BGROUP
  BUTTON #3 L:Apply
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The line page: 100 stroked; 101 the stroke count, 102 the stroke shown
; and 110 its offset (several strokes only); 111 and 112 the weight, 113
; the dash with 114 its editor, 120 the cap, 121 the join with 122 its
; miter limit, 123 and 124 the line ends; 130 the colour with 131 its
; tint, 132 its editor, 135 and 136 its blend; 133 the sample of the
; stroke's pattern and 134 its editor.
REQUESTER #3126 L:Line NOSIZE :'The strokes.'
VBOX
 CHECKBOX #100 L:Stroked
 HBOX
  POPUP #101 L:Strokes
  POPUP #102 L:Stroke
  STRING #110 W#8 L:Offset
 END
 HBOX
  POPUP #111 L:Weight
  LIST
   LISTITEM #1 :'0.3 pt'
   LISTITEM #2 :'0.5 pt'
   LISTITEM #3 :'1 pt'
   LISTITEM #4 :'2 pt'
   LISTITEM #5 :'3 pt'
   LISTITEM #6 :'4 pt'
   LISTITEM #7 :'5 pt'
   LISTITEM #8 :'6 pt'
   LISTITEM #9 :'7 pt'
   LISTITEM #10 :Custom
  ENDLIST
  STRING #112 W#8
 END
 HBOX
  POPUP #113 L:Dash
  BUTTON #114 L:'Edit...'
 END
 HBOX
  POPUP #120 L:Cap
  LIST
   LISTITEM #1 :Plain
   LISTITEM #2 :Square
   LISTITEM #3 :Round
  ENDLIST
  POPUP #121 L:Join
  LIST
   LISTITEM #1 :Miter
   LISTITEM #2 :Round
   LISTITEM #3 :Bevel
  ENDLIST
  STRING #122 W#8 L:Limit
 END
 HBOX
  POPUP #123 L:Start
  POPUP #124 L:End
 END
 HBOX
  POPUP #130 L:Colour
  BUTTON #132 L:'Edit...'
  STRING #131 W#8 L:Tint
 END
 HBOX
  CHECKBOX #135 L:Blend
  STRING #136 W#8
 END
 HBOX
  DRAWING #133 W#120 H#24
  BUTTON #134 L:'Pattern...'
 END
END

; The fill page: 100 filled, 101 the fill type, 110 the sample of the
; pattern and 111 its editor; 120 to 122 the first colour, its editor and
; tint, 123 to 125 the second; 126 and 127, 128 and 129 their blends; 130
; the ramp, 131 the angle of a linear gradient, 132 the distance of a shape
; gradient, 133 and 134 the centre of a radial one; 135 the gradient's
; caption.
REQUESTER #3127 L:Fill NOSIZE :'The fill.'
VBOX
 CHECKBOX #100 L:Filled
 HBOX
  POPUP #101 L:Type
  LIST
   LISTITEM #1 :Solid
   LISTITEM #2 :Linear
   LISTITEM #3 :Radial
   LISTITEM #4 :Shape
  ENDLIST
 END
 HBOX
  POPUP #120 L:Colour
  BUTTON #121 L:'Edit...'
  STRING #122 W#8 L:Tint
 END
 HBOX
  CHECKBOX #126 L:Blend
  STRING #127 W#8
 END
 DISPLAY #135 W#20 LEFT S:Gradient
 HBOX
  POPUP #123 L:'To colour'
  BUTTON #124 L:'Edit...'
  STRING #125 W#8 L:Tint
 END
 HBOX
  CHECKBOX #128 L:Blend
  STRING #129 W#8
 END
 HBOX
  POPUP #130 L:Ramp
  LIST
   LISTITEM #1 :Linear
   LISTITEM #2 :'Inverse linear'
   LISTITEM #3 :Log
   LISTITEM #4 :'Inverse log'
   LISTITEM #5 :Sine
   LISTITEM #6 :'Inverse sine'
   LISTITEM #7 :Saw
   LISTITEM #8 :'Inverse saw'
  ENDLIST
  STRING #131 W#8 L:Angle
  STRING #132 W#8 L:Distance
  STRING #133 W#8 L:'Centre x'
  STRING #134 W#8 L:'Centre y'
 END
 HBOX
  DRAWING #110 W#120 H#24
  BUTTON #111 L:'Pattern...'
 END
END

; The screens page: 110 the plate shown, 111 and 112 its frequency or the
; default, 113 and 114 its angle or the default, 115 its spot function.
REQUESTER #1162 L:Screens NOSIZE :'The halftone screens of the four plates.'
VBOX
 POPUP #110 L:Plate
 LIST
  LISTITEM #1 :Cyan
  LISTITEM #2 :Magenta
  LISTITEM #3 :Yellow
  LISTITEM #4 :Black
 ENDLIST
 HBOX
  STRING #111 W#10 L:Frequency
  CHECKBOX #112 L:Default
 END
 HBOX
  STRING #113 W#10 L:Angle
  CHECKBOX #114 L:Default
 END
 POPUP #115 L:Spot
END

; The trapping page: 110 and 111 the fill's trapping and amount, 112 and
; 113 the first stroke's.
REQUESTER #1081 L:Trapping NOSIZE :'The trapping of the fill and of the stroke.'
VBOX
 HBOX
  POPUP #110 L:Fill
  LIST
   LISTITEM #1 :Default
   LISTITEM #2 :Knockout
   LISTITEM #3 :Overprint
   LISTITEM #4 :Choke
   LISTITEM #5 :Spread
  ENDLIST
  STRING #111 W#8 L:Amount
 END
 HBOX
  POPUP #112 L:Stroke
  LIST
   LISTITEM #1 :Default
   LISTITEM #2 :Knockout
   LISTITEM #3 :Overprint
   LISTITEM #4 :Choke
   LISTITEM #5 :Spread
  ENDLIST
  STRING #113 W#8 L:Amount
 END
END

; The dash editor: 10 the mode (dash lengths or a bit pattern), whose page
; shows in 90; 20 the sample; 5 invert, 6 clear.
REQUESTER #3039 L:Dash NOSIZE :'Edits the dash of a stroke.'
VBOX
 POPUP #10 L:Dash
 LIST
  LISTITEM #1 :Lengths
  LISTITEM #2 :'Bit pattern'
 ENDLIST
 PARENT #90
 DRAWING #20 W#200 H#24
 HBOX
  BUTTON #5 L:Invert
  BUTTON #6 L:Clear
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The dash lengths: 100 the offset, 110 to 115 the lengths.
REQUESTER #3140 L:Lengths NOSIZE :'The lengths of a dash.'
VBOX
 STRING #100 W#8 L:Offset
 HBOX
  STRING #110 W#8 L:'On'
  STRING #111 W#8 L:'Off'
 END
 HBOX
  STRING #112 W#8 L:'On'
  STRING #113 W#8 L:'Off'
 END
 HBOX
  STRING #114 W#8 L:'On'
  STRING #115 W#8 L:'Off'
 END
END

; The bit pattern: sixteen cells in 200.
REQUESTER #3141 L:Bits NOSIZE :'The sixteen positions of a dash.'
VBOX
 DRAWING #200 W#192 H#14
END

; The fill-pattern editor: 10 the eight by eight cells, 11 the strip of
; ready-made patterns, 20 the sample; 5 invert, 6 clear.
REQUESTER #1122 L:Pattern NOSIZE :'Edits an eight by eight fill pattern.'
VBOX
 HBOX
  DRAWING #10 W#128 H#128
  DRAWING #20 W#64 H#64
 END
 DRAWING #11 W#260 H#48 HSCROLL
 HBOX
  BUTTON #5 L:Invert
  BUTTON #6 L:Clear
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The dashes of the line and fill dialog: 260 the solid stroke, 261 to 269
; the nine ready-made bit patterns, each bit two pixels wide.
ICON #260
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #261
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF
000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF
000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000FFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #262
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #263
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #264
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #265
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #266
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #267
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #268
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
ICON #269
ICONMASK 32 5
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
FFFFFFFF
ICONPART 24 32 5
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF
000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFF
000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFF
000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFF000000000000000000000000000000000000000000000000FFFFFFFFFFFFFFFFFFFFFFFF000000000000FFFFFFFFFFFF
FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF

; The Objects menu's dialogs. Text Wrap: 10 the shape the text keeps off,
; 11 and 12 the standoffs across and down, 20 to 25 the wrap modes (none,
; left, right, jump, around, inside) with their check boxes 30 to 35.
REQUESTER #1087 L:'Text Wrap' NOSIZE :'Sets how text flows around the selected objects.'
VBOX
 POPUP #10 L:'Wrap around'
 LIST
  LISTITEM #1 :Shape
  LISTITEM #2 :'Bounding box'
  LISTITEM #3 :Fence
 ENDLIST
 HBOX
  STRING #11 W#8 L:'Standoff across'
  STRING #12 W#8 L:'Standoff down'
 END
 HBOX
  TOGGLE #20 L:None
  TOGGLE #21 L:Left
  TOGGLE #22 L:Right
  TOGGLE #23 L:Jump
  TOGGLE #24 L:Around
  TOGGLE #25 L:Inside
 END
 GRID
  CHECKBOX #30 L:'No wrap' L#0 T#0 R#1 B#1
  CHECKBOX #31 L:'Wrap left' L#1 T#0 R#2 B#1
  CHECKBOX #32 L:'Wrap right' L#2 T#0 R#3 B#1
  CHECKBOX #33 L:'Jump over' L#0 T#1 R#1 B#2
  CHECKBOX #34 L:'Wrap around' L#1 T#1 R#2 B#2
  CHECKBOX #35 L:'Wrap inside' L#2 T#1 R#3 B#2
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Transform: 10 the copies, 11 and 12 the offset of each, 13 and 14 the
; scales, 15 the rotation, 16 and 17 what the axes turn beyond it, 21 the
; page offset, 22 in front or behind, 23 fade with 24 the paint faded to,
; 30 and 31 what the object's width and height add to the offset.
REQUESTER #1082 L:Transform NOSIZE :'Repeats a move, scale, turn or skew of the selected objects in copies.'
VBOX
 HBOX
  STRING #10 W#6 L:Copies
  STRING #21 W#6 L:'Page offset'
  POPUP #22 L:Place
  LIST
   LISTITEM #1 :'In front'
   LISTITEM #2 :Behind
  ENDLIST
 END
 HBOX
  STRING #11 W#8 L:'Offset across'
  STRING #12 W#8 L:'Offset down'
 END
 HBOX
  POPUP #30 L:'Add width'
  LIST
   LISTITEM #1 :No
   LISTITEM #2 :Grow
   LISTITEM #3 :Shrink
  ENDLIST
  POPUP #31 L:'Add height'
  LIST
   LISTITEM #1 :No
   LISTITEM #2 :Grow
   LISTITEM #3 :Shrink
  ENDLIST
 END
 HBOX
  STRING #13 W#8 L:'Scale across'
  STRING #14 W#8 L:'Scale down'
 END
 HBOX
  STRING #15 W#8 L:Rotation
  STRING #16 W#8 L:'x axis'
  STRING #17 W#8 L:'y axis'
 END
 HBOX
  CHECKBOX #23 L:Fade
  BUTTON #24 L:'Fade to...'
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Rotate: 10 the rotation, 12 and 14 the skews of the x and y axes, each
; stepped by its arrows (11, 13, 15); 5 and 6 flip across and down, 16 to
; 19 turn to 0, 90, 180 and 270 degrees; 25 shows the outline turned.
REQUESTER #1086 L:Rotate NOSIZE :'Turns or skews the selected objects.'
VBOX
 HBOX
  VBOX
   HBOX
    STRING #10 W#8 L:Rotation
    ARROW #11 RUPDOWN
   END
   HBOX
    STRING #12 W#8 L:'x axis'
    ARROW #13 RUPDOWN
   END
   HBOX
    STRING #14 W#8 L:'y axis'
    ARROW #15 RUPDOWN
   END
   HBOX
    BUTTON #5 L:'Flip across'
    BUTTON #6 L:'Flip down'
   END
   HBOX
    BUTTON #16 L:'0°'
    BUTTON #17 L:'90°'
    BUTTON #18 L:'180°'
    BUTTON #19 L:'270°'
   END
  END
  DRAWING #25 W#160 H#160
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Move: 10 and 11 the offset across and down, 12 snap.
REQUESTER #1083 L:Move NOSIZE :'Moves the selected objects by an offset.'
VBOX
 HBOX
  STRING #10 W#8 L:Across
  STRING #11 W#8 L:Down
 END
 CHECKBOX #12 L:'Snap to guides'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Align: 10 what the objects align to, 11 and 12 the point of the
; coordinates; 20 to 22 left, centre and right with their check boxes 30
; to 32, 25 to 27 top, middle and bottom with 35 to 37. The keys 1 to 6
; choose them too.
REQUESTER #1085 L:Align NOSIZE :'Aligns the selected objects to each other, the page or a point.'
VBOX
 POPUP #10 L:'Align to'
 LIST
  LISTITEM #1 :Objects
  LISTITEM #2 :Page
  LISTITEM #3 :'Point picked with the mouse'
  LISTITEM #4 :Coordinates
 ENDLIST
 HBOX
  STRING #11 W#8 L:X
  STRING #12 W#8 L:Y
 END
 HBOX
  TOGGLE #20 L:Left
  TOGGLE #21 L:Centre
  TOGGLE #22 L:Right
  TOGGLE #25 L:Top
  TOGGLE #26 L:Middle
  TOGGLE #27 L:Bottom
 END
 GRID
  CHECKBOX #30 L:'Left edges' L#0 T#0 R#1 B#1
  CHECKBOX #31 L:Centres L#0 T#1 R#1 B#2
  CHECKBOX #32 L:'Right edges' L#0 T#2 R#1 B#3
  CHECKBOX #35 L:'Top edges' L#1 T#0 R#2 B#1
  CHECKBOX #36 L:Middles L#1 T#1 R#2 B#2
  CHECKBOX #37 L:'Bottom edges' L#1 T#2 R#2 B#3
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Distribute: across, 11 by the bounding boxes or a spacing, 12 the
; spacing, 24 to 27 gap, left, centre and right with their check boxes 34
; to 37; down, 21, 22 and 28 to 31 gap, top, middle and bottom with 38 to
; 41.
REQUESTER #1084 L:Distribute NOSIZE :'Spreads the selected objects evenly across or down.'
VBOX
 HBOX
  TOGGLE #24 L:Gap
  TOGGLE #25 L:Left
  TOGGLE #26 L:Centre
  TOGGLE #27 L:Right
  POPUP #11 L:Across
  LIST
   LISTITEM #1 :'Bounding boxes'
   LISTITEM #2 :Spacing
  ENDLIST
  STRING #12 W#8 L:Spacing
 END
 HBOX
  CHECKBOX #34 L:'Even gaps across'
  CHECKBOX #35 L:'Left edges'
  CHECKBOX #36 L:Centres
  CHECKBOX #37 L:'Right edges'
 END
 HBOX
  TOGGLE #28 L:Gap
  TOGGLE #29 L:Top
  TOGGLE #30 L:Middle
  TOGGLE #31 L:Bottom
  POPUP #21 L:Down
  LIST
   LISTITEM #1 :'Bounding boxes'
   LISTITEM #2 :Spacing
  ENDLIST
  STRING #22 W#8 L:Spacing
 END
 HBOX
  CHECKBOX #38 L:'Even gaps down'
  CHECKBOX #39 L:'Top edges'
  CHECKBOX #40 L:Middles
  CHECKBOX #41 L:'Bottom edges'
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Move to Page: 10 the document's layout elements with their master
; pages, 11 the page number (after any of ! # $ % @ the page's place in
; its chapter), 12 the side of a master page, 13 the pages the chosen
; element numbers.
REQUESTER #1020 L:'Move to Page' NOSIZE :'Moves the selected objects to another page or master-page page.'
VBOX
 LISTVIEW #10 W#30 H#8 L:'Document, chapters and master pages'
 HBOX
  STRING #11 W#8 L:Page
  POPUP #12 L:Side
  LIST
   LISTITEM #1 :Left
   LISTITEM #2 :Centre
   LISTITEM #3 :Right
  ENDLIST
  DISPLAY #13 W#10 LEFT
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END
; ---------------------------------------------------------------------------
; Where the selection is, how large and how turned, outside the document.
; Page 3031 (above, shared with groups and compounds) serves several
; selected objects with icon 137.
;
; The top bar of a document window, above its view: 75 and 77 the left and
; top of the selection, 79 and 81 its width and height, 88 its rotation, 91
; and 94 its slant and twist; 76, 78, 80, 82, 89, 92 and 95 step the field
; before them. Return in a field applies the bar.
REQUESTER #3132 L:'Top bar' :'What the selection in a document window holds.'
HBOX
 STRING #75 L:X CHARS#16 W#6
 ARROW #76 RUPDOWN
 STRING #77 L:Y CHARS#16 W#6
 ARROW #78 RUPDOWN
 STRING #79 L:W CHARS#16 W#6
 ARROW #80 RUPDOWN
 STRING #81 L:H CHARS#16 W#6
 ARROW #82 RUPDOWN
 STRING #88 L:Rotation CHARS#16 W#5
 ARROW #89 RUPDOWN
 STRING #91 L:Slant CHARS#16 W#5
 ARROW #92 RUPDOWN
 STRING #94 L:Twist CHARS#16 W#5
 ARROW #95 RUPDOWN
END

; The rotate tool's page: 60 keeps the rotation centre where 10 and 12 put
; it (11 and 13 step them), 40 to 47 and 50 to 52 the angles and toggles as
; on page 3031; 53 stays hidden.
REQUESTER #3139 L:Rotate :'The rotation of the selected objects and its centre.'
VBOX
 HBOX
  TOGGLE #60 L:'Fixed centre'
  STRING #10 L:'Centre X' CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:'Centre Y' CHARS#12 W#8
  ARROW #13 RUPDOWN
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6
  ARROW #41 RUPDOWN
  STRING #42 L:Slant CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:Twist CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #46 L:'Flip across'
  BUTTON #47 L:'Flip down'
  TOGGLE #50 L:Lock
  TOGGLE #51 L:Constrain
  TOGGLE #52 L:'No print'
  TOGGLE #53 L:Frame
 END
END

; The edit palette's icon of several selected objects.
ICON #137
ICONMASK 16 16
0000
FF00
FF00
FF00
FF00
FFFC
FFFC
FFFC
FFFC
07FC
07FC
07FC
0000
0000
0000
0000
ICONPART 1 16 16
0000
FF00
8100
8100
8100
87FC
8504
8504
FD04
0504
0504
07FC
0000
0000
0000
0000

; The edit palette's icon of a picture: hills under the sun in a frame.
ICON #138
ICONMASK 16 16
0000
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
FFFE
0000
0000
0000
ICONPART 1 16 16
0000
FFFE
8002
8002
8C02
8C02
8012
8032
8472
8EF2
9FFA
BFFE
FFFE
0000
0000
0000

; ------------------------------------------------ figures, index, generating

; A figure mark: 10 the figure types, 11 defines them, 20 the figure's name.
REQUESTER #3149 L:'Insert Figure' NOSIZE :'Marks a figure of a type at the selection.'
VBOX
 STRING #20 W#30 L:Name
 LISTVIEW #10 W#30 H#6 L:Type
 HBOX
  BUTTON #11 L:'Figure Types...'
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; The page of a figure: 20 the figures, the rest as in 1049.
REQUESTER #3150 L:'Insert Figure Page' NOSIZE :'Inserts the page number of a figure.'
VBOX
 LISTVIEW #20 W#30 H#6 L:Figures
 POPUP #11 L:Format
 LIST
  LISTITEM #0 :Default
  LISTITEM #1 :'In words'
  LISTITEM #2 :'1, 2, 3'
  LISTITEM #3 :'i, ii, iii'
  LISTITEM #4 :'I, II, III'
  LISTITEM #5 :'a, b, c'
  LISTITEM #6 :'A, B, C'
 ENDLIST
 POPUP #10 L:Language
 HBOX
  POPUP #12 L:Level
  LIST
   LISTITEM #0 :Default
   LISTITEM #1 :Current
   LISTITEM #2 :Full
  ENDLIST
  STRING #13 CHARS#8 W#4 L:Divider
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; A figure's name: 10 the figures.
REQUESTER #3151 L:'Insert Figure Name' NOSIZE :'Inserts the name of a figure.'
VBOX
 LISTVIEW #10 W#30 H#6 L:Figures
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; The number of a figure: 20 the figures, the rest as in 1049.
REQUESTER #3152 L:'Insert Figure Number' NOSIZE :'Inserts the number of a figure.'
VBOX
 LISTVIEW #20 W#30 H#6 L:Figures
 POPUP #11 L:Format
 LIST
  LISTITEM #0 :Default
  LISTITEM #1 :'In words'
  LISTITEM #2 :'1, 2, 3'
  LISTITEM #3 :'i, ii, iii'
  LISTITEM #4 :'I, II, III'
  LISTITEM #5 :'a, b, c'
  LISTITEM #6 :'A, B, C'
 ENDLIST
 POPUP #10 L:Language
 HBOX
  POPUP #12 L:Level
  LIST
   LISTITEM #0 :Default
   LISTITEM #1 :Current
   LISTITEM #2 :Full
  ENDLIST
  STRING #13 CHARS#8 W#4 L:Divider
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Insert ISOK
 END
END

; The figure types: 10 the types, 20 the name a new figure is offered; 5
; new, 6 rename, 7 delete, 8 the figures of a type.
REQUESTER #3153 L:'Figure Types' NOSIZE :'Makes, renames and deletes the figure types of the document.'
VBOX
 LISTVIEW #10 W#30 H#8 L:Types
 DISPLAY #20 W#30 LEFT L:'New figures'
 HBOX
  BUTTON #5 L:New
  BUTTON #6 L:Rename
  BUTTON #7 L:Delete
  BUTTON #8 L:'Figures...'
 END
 BGROUP
  BUTTON #1 L:Done ISOK ISCANCEL
 END
END

; A figure type's name (10).
REQUESTER #3154 L:'Figure Type' NOSIZE :'Names a figure type.'
VBOX
 STRING #10 W#30 L:Name
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The figure marks of a type: 10 the type, 11 the marks, 5 deletes one.
REQUESTER #3168 L:'Figures' SIZE :'Lists the figures of a type and deletes some of them.'
VBOX
 DISPLAY #10 W#30 LEFT L:Type
 LISTVIEW #11 W#40 H#10 L:Figures
 HBOX
  BUTTON #5 L:Delete
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; An index mark, or a topic's name: 10 the topic, 11 the topics, 20 the
; page of the selection.
REQUESTER #3158 L:'Index Topic' NOSIZE :'Names an index topic, or marks the selection for one.'
VBOX
 STRING #10 W#30 L:Topic
 LISTVIEW #11 W#30 H#6 L:Topics
 DISPLAY #20 W#12 LEFT L:Page
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; A cross-reference: 10 the topic it starts from, 20 the topics it may
; refer to.
REQUESTER #3159 L:'Cross-Reference' NOSIZE :'Chooses the topic a cross-reference refers to.'
VBOX
 DISPLAY #10 W#30 LEFT L:Topic
 LISTVIEW #20 W#30 H#8 L:'See also'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The index topics: 10 the topics with their cross-references; 5 new (a
; cross-reference of the chosen topic, else a topic), 8 new topic, 9 new
; cross-reference, 6 edit, 7 delete, 4 the marks of a topic.
REQUESTER #3163 L:'Index Topics' NOSIZE :'Makes, edits and deletes the index topics and their cross-references.'
VBOX
 LISTVIEW #10 W#36 H#10 L:Topics
 HBOX
  BUTTON #5 L:New
  BUTTON #8 L:'New Topic'
  BUTTON #9 L:'New Cross-Reference'
 END
 HBOX
  BUTTON #6 L:Edit
  BUTTON #7 L:Delete
  BUTTON #4 L:'Marks...'
 END
 BGROUP
  BUTTON #1 L:Done ISOK ISCANCEL
 END
END

; The index marks of a topic: 10 the topic, 11 the marks, 5 deletes one.
REQUESTER #3167 L:'Index Marks' SIZE :'Lists the index marks of a topic and deletes some of them.'
VBOX
 DISPLAY #10 W#30 LEFT L:Topic
 LISTVIEW #11 W#36 H#10 L:Marks
 HBOX
  BUTTON #5 L:Delete
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The index settings: 20 the title, 21 and 22 the headings; 30 to 35 the
; styles, each a pop-up and its text; 40 the language; 41 to 43 the
; separators; 5 sets and generates.
REQUESTER #3157 L:'Generate Index' NOSIZE :'Sets up the index of the document and generates it.'
VBOX
 STRING #20 W#30 L:Title
 CHECKBOX #21 L:'Include headings'
 CHECKBOX #22 L:'Include empty headings'
 HBOX
  POPUP #30 L:'Title style'
  STRING #31 W#16
 END
 HBOX
  POPUP #32 L:'Heading style'
  STRING #33 W#16
 END
 HBOX
  POPUP #34 L:'Topic style'
  STRING #35 W#16
 END
 POPUP #40 L:Language
 STRING #41 W#16 L:'After topic'
 STRING #42 W#16 L:'Between page numbers'
 STRING #43 W#16 L:'Before cross-references'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
  BUTTON #5 L:Generate
 END
END

; The contents settings: 10 the title, 20 and 21 its style, 22 the prefix
; of the styles listed; 5 sets and generates.
REQUESTER #3160 L:'Generate Table of Contents' NOSIZE :'Sets up the table of contents and generates it.'
VBOX
 STRING #10 W#30 L:Title
 HBOX
  POPUP #20 L:'Title style'
  STRING #21 W#16
 END
 STRING #22 W#16 L:'Style prefix'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
  BUTTON #5 L:Generate
 END
END

; The figure-list settings: 11 the title, 12 and 13 the headings, 20 to 25
; the styles; 5 sets and generates.
REQUESTER #3161 L:'Generate Table of Figures' NOSIZE :'Sets up the table of figures and generates it.'
VBOX
 STRING #11 W#30 L:Title
 CHECKBOX #12 L:'Include headings'
 CHECKBOX #13 L:'Include empty headings'
 HBOX
  POPUP #20 L:'Title style'
  STRING #21 W#16
 END
 HBOX
  POPUP #22 L:'Heading style'
  STRING #23 W#16
 END
 HBOX
  POPUP #24 L:'Item style'
  STRING #25 W#16
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
  BUTTON #5 L:Generate
 END
END

; The name a new figure is offered.
STRINGTABLE #101
STRINGITEM #454 :'New Figure'

; ------------------------------------------------ preference pages

; The general page: 120 and 121 the undo levels, 130 revision tracking,
; 131 to 133 job numbering (hidden), 140 and 141 automatic saving and its
; interval, 143 and 144 backups and how many, 146 their folder chosen with
; 147, 152 to 155 the interface switches, 150 the interface language.
REQUESTER #3122 L:General NOSIZE :'Undo, revisions, backups and the interface.'
VBOX
 HBOX
  CHECKBOX #120 L:Undo
  STRING #121 W#5 CHARS#5 L:Levels
 END
 CHECKBOX #130 L:'Track revisions'
 HBOX
  CHECKBOX #131 L:'Number jobs'
  STRING #132 W#12 CHARS#63 L:Name
  STRING #133 W#6 CHARS#10 L:Next
 END
 HBOX
  CHECKBOX #140 L:'Save automatically'
  STRING #141 W#5 CHARS#5 L:'Every (minutes)'
 END
 HBOX
  CHECKBOX #143 L:'Keep backups'
  STRING #144 W#5 CHARS#2 L:Copies
 END
 HBOX
  STRING #146 W#30 CHARS#1023 L:'Backup folder'
  BUTTON #147 L:'Choose...'
 END
 CHECKBOX #152 L:'Top bar in document windows'
 CHECKBOX #153 L:'Show Ctrl key equivalents'
 CHECKBOX #154 L:'Print through the system dialog'
 CHECKBOX #155 L:'Remember window positions'
 POPUP #150 L:Language
END

; The typographic page: 110, 112, 113 and 114 smart dashes, bullets,
; single and double quotes; 130 the character set; 120 the default text
; attributes, changed with 121.
REQUESTER #3055 L:Typographic NOSIZE :'Smart typing, the character set and the default text attributes.'
VBOX
 CHECKBOX #110 L:'Smart dashes'
 CHECKBOX #112 L:'Smart bullets'
 CHECKBOX #113 L:'Smart single quotes'
 CHECKBOX #114 L:'Smart double quotes'
 POPUP #130 L:'Character set'
 MULTILINE #120 W#40 H#6 READONLY L:'Default text attributes'
 BUTTON #121 L:'Text Attributes...'
END

; ------------------------------------------------ PDF export

; Export PDF: the tab control 90 shows one page at a time, 1 exports, 2
; cancels.
REQUESTER #3162 L:'Export PDF' NOSIZE :'Writes the document as a PDF file.'
VBOX
 TAB #90
 LIST
  LISTITEM #1 :General
  LISTITEM #2 :Compression
  LISTITEM #3 :Security
  LISTITEM #4 :Fonts
 ENDLIST
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Export ISOK
 END
END

; The general page: 100 the output, 101 which pages with 102 the range
; typed, 110 to 112 the bookmarks, 113 full screen.
REQUESTER #3171 L:General NOSIZE :'What the file holds.'
VBOX
 POPUP #100 L:Output
 LIST
  LISTITEM #1 :Greyscale
  LISTITEM #2 :Colour
 ENDLIST
 POPUP #101 L:Pages
 LIST
  LISTITEM #1 :Document
  LISTITEM #2 :Chapter
  LISTITEM #3 :Page
  LISTITEM #4 :'Page range'
 ENDLIST
 STRING #102 W#20 CHARS#63 L:Range
 CHECKBOX #110 L:Bookmarks
 CHECKBOX #111 L:'With the table of contents'
 CHECKBOX #112 L:'With the bookmarks'
 CHECKBOX #113 L:'Open full screen'
END

; The compression page: 200 text and drawings, 201 pictures, 202 the
; armour; 210 to 212 down-sampling; 220 the JPEG quality shown in 221
; between the ends 227 and 228.
REQUESTER #3172 L:Compression NOSIZE :'How the pages and pictures are packed.'
VBOX
 POPUP #200 L:'Text and drawings'
 LIST
  LISTITEM #1 :None
  LISTITEM #2 :Flate
  LISTITEM #3 :JPEG
  LISTITEM #4 :'JPEG 2000'
 ENDLIST
 POPUP #201 L:Pictures
 LIST
  LISTITEM #1 :None
  LISTITEM #2 :Flate
  LISTITEM #3 :JPEG
  LISTITEM #4 :'JPEG 2000'
 ENDLIST
 POPUP #202 L:Encoding
 LIST
  LISTITEM #1 :Binary
  LISTITEM #2 :ASCII85
  LISTITEM #3 :'ASCII hex'
 ENDLIST
 CHECKBOX #210 L:'Down-sample pictures'
 HBOX
  STRING #211 W#6 CHARS#5 L:'Above (dpi)'
  STRING #212 W#6 CHARS#5 L:'To (dpi)'
 END
 HBOX
  DISPLAY #227 S:Smaller
  SLIDER #220 W#16 M#100 L:Quality
  DISPLAY #228 S:Better
  DISPLAY #221 W#6
 END
END

; The security page: 300 the encryption, 301 and 302 the passwords, 310 to
; 313 what the reader may not do.
REQUESTER #3173 L:Security NOSIZE :'Passwords and permissions.'
VBOX
 POPUP #300 L:Encryption
 LIST
  LISTITEM #1 :None
  LISTITEM #2 :'40-bit RC4'
  LISTITEM #3 :'128-bit RC4'
 ENDLIST
 STRING #301 W#20 CHARS#63 L:'Owner password'
 STRING #302 W#20 CHARS#63 L:'User password'
 CHECKBOX #310 L:'No printing'
 CHECKBOX #311 L:'No changes'
 CHECKBOX #312 L:'No copying'
 CHECKBOX #313 L:'No form filling'
END

; The fonts page: 400 which fonts go into the file.
REQUESTER #3174 L:Fonts NOSIZE :'The fonts the file carries.'
VBOX
 POPUP #400 L:'Embed fonts'
 LIST
  LISTITEM #1 :None
  LISTITEM #2 :'Those used'
  LISTITEM #3 :All
 ENDLIST
END

; ------------------------------------------------ preferences: the view page

; The view page: 110 the scale new windows open at, 111 its own value
; (used with the last item); 112 and 113 are kept hidden; 121 to 125 what
; new windows show, 160 and 161 grid and guides in front of the objects or
; behind them; 126 to 130 and 150 what every window draws. The swatches 140
; to 154 (even ids) show seven colours, each edited with the button after
; it; the page and page-border colours have none.
REQUESTER #3047 L:View NOSIZE :'How new document windows open and what every window shows.'
GRID
 POPUP #110 L:Scale L#0 T#0 R#1 B#1
 LIST
  LISTITEM #1 :'100 %'
  LISTITEM #2 :'Full page'
  LISTITEM #3 :'Full page width'
  LISTITEM #4 :'25 %'
  LISTITEM #5 :'50 %'
  LISTITEM #6 :'75 %'
  LISTITEM #7 :'200 %'
  LISTITEM #8 :'400 %'
  LISTITEM #9 :Other
 ENDLIST
 STRING #111 W#8 CHARS#12 L#1 T#0 R#2 B#1
 DISPLAY #112 W#10 L#0 T#1 R#1 B#2
 DISPLAY #113 W#10 L#1 T#1 R#2 B#2
 CHECKBOX #125 L:'Show rulers' L#0 T#2 R#1 B#3
 CHECKBOX #121 L:'Show grid' L#0 T#3 R#1 B#4
 CHECKBOX #122 L:'Snap to grid' L#1 T#3 R#2 B#4
 POPUP #160 L:Grid L#0 T#4 R#1 B#5
 LIST
  LISTITEM #1 :'In front'
  LISTITEM #2 :Behind
 ENDLIST
 CHECKBOX #123 L:'Show guides' L#0 T#5 R#1 B#6
 CHECKBOX #124 L:'Snap to guides' L#1 T#5 R#2 B#6
 POPUP #161 L:Guides L#0 T#6 R#1 B#7
 LIST
  LISTITEM #1 :'In front'
  LISTITEM #2 :Behind
 ENDLIST
 CHECKBOX #126 L:Pictures L#2 T#0 R#3 B#1
 CHECKBOX #127 L:Drawings L#2 T#1 R#3 B#2
 CHECKBOX #128 L:Outlines L#2 T#2 R#3 B#3
 CHECKBOX #129 L:'Text links' L#2 T#3 R#3 B#4
 CHECKBOX #130 L:Invisibles L#2 T#4 R#3 B#5
 CHECKBOX #150 L:Wireframe L#2 T#5 R#3 B#6
 DRAWING #148 W#40 H#20 L#3 T#0 R#4 B#1
 BUTTON #149 L:'Page shadow...' L#4 T#0 R#5 B#1
 DRAWING #146 W#40 H#20 L#3 T#1 R#4 B#2
 BUTTON #147 L:'Pasteboard...' L#4 T#1 R#5 B#2
 DRAWING #140 W#40 H#20 L#3 T#2 R#4 B#3
 BUTTON #141 L:'Grid...' L#4 T#2 R#5 B#3
 DRAWING #142 W#40 H#20 L#3 T#3 R#4 B#4
 BUTTON #143 L:'Page guides...' L#4 T#3 R#5 B#4
 DRAWING #144 W#40 H#20 L#3 T#4 R#4 B#5
 BUTTON #145 L:'Ruler guides...' L#4 T#4 R#5 B#5
 DRAWING #152 W#40 H#20 L#3 T#5 R#4 B#6
 BUTTON #153 L:'Invisibles...' L#4 T#5 R#5 B#6
 DRAWING #154 W#40 H#20 L#3 T#6 R#4 B#7
 BUTTON #155 L:'Column outlines...' L#4 T#6 R#5 B#7
END

; The RGB colour editor of the view page: red 10, green 13, blue 16, each a
; slider from 0 to 255, its arrows (id + 1) and its number (id + 2); 20
; shows the colour.
REQUESTER #3124 L:Colour NOSIZE :'A colour of the interface as red, green and blue from 0 to 255.'
VBOX
 HBOX
  SLIDER #10 W#16 M#255 L:Red
  ARROW #11 RUPDOWN
  STRING #12 W#5 CHARS#5
 END
 HBOX
  SLIDER #13 W#16 M#255 L:Green
  ARROW #14 RUPDOWN
  STRING #15 W#5 CHARS#5
 END
 HBOX
  SLIDER #16 W#16 M#255 L:Blue
  ARROW #17 RUPDOWN
  STRING #18 W#5 CHARS#5
 END
 DRAWING #20 W#120 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; ------------------------------------------------ printing

; The print dialog: 20 names the printer, 6 opens the printer setup, the
; tab control 90 shows one page at a time, 1 prints (or saves, for a
; printer that writes files), 2 cancels.
REQUESTER #1002 L:Print NOSIZE :'Prints the document.'
VBOX
 HBOX
  DISPLAY #20 W#30 LEFT
  BUTTON #6 L:'Printer Setup'
 END
 TAB #90
 LIST
  LISTITEM #1 :General
  LISTITEM #2 :Plates
  LISTITEM #3 :Imposition
  LISTITEM #4 :'Mail Merge'
 ENDLIST
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Print ISOK
 END
END

; The general page: 120 copies; 121 which pages, 122 their sides, 123 the
; range typed; 125 the scale mode with 126 the scale, 127 tiling with 128
; its overlap; 130 the output, 131 pictures; 140 to 145 the switches; 149
; the printer marks' size.
REQUESTER #3143 L:General NOSIZE :'What is printed and how.'
VBOX
 STRING #120 W#5 CHARS#5 L:Copies
 HBOX
  POPUP #121 L:Pages
  LIST
   LISTITEM #1 :Document
   LISTITEM #2 :Chapter
   LISTITEM #3 :Page
   LISTITEM #4 :'Page range'
  ENDLIST
  POPUP #122 L:Sides
  LIST
   LISTITEM #1 :Both
   LISTITEM #2 :Odd
   LISTITEM #3 :Even
  ENDLIST
 END
 STRING #123 W#20 CHARS#63 L:Range
 HBOX
  POPUP #125 L:Scale
  LIST
   LISTITEM #1 :'Actual size'
   LISTITEM #2 :Custom
   LISTITEM #3 :'Full page'
   LISTITEM #4 :Thumbnails
  ENDLIST
  STRING #126 W#8 CHARS#12
 END
 HBOX
  CHECKBOX #127 L:Tiling
  STRING #128 W#8 CHARS#20 L:Overlap
 END
 HBOX
  POPUP #130 L:Output
  LIST
   LISTITEM #1 :Greyscale
   LISTITEM #2 :Colour
   LISTITEM #3 :Separations
   LISTITEM #4 :Process
   LISTITEM #5 :Spot
  ENDLIST
  CHECKBOX #131 L:Pictures
 END
 GRID
  CHECKBOX #140 L:Collate L#0 T#0 R#1 B#1
  CHECKBOX #141 L:'Reverse order' L#1 T#0 R#2 B#1
  CHECKBOX #142 L:'Blank pages' L#0 T#1 R#1 B#2
  CHECKBOX #143 L:'Printer marks' L#1 T#1 R#2 B#2
  CHECKBOX #144 L:Mirror L#0 T#2 R#1 B#3
  CHECKBOX #145 L:Negative L#1 T#2 R#2 B#3
 END
 BUTTON #149 L:'Marks...'
END

; The plates page: 210 the plates of the pages printed; the selected
; plate's 211 print, 212 overprint, 213 own screen with 214 its frequency
; and 215 its angle.
REQUESTER #3144 L:Plates NOSIZE :'The separation plates of each page.'
VBOX
 LISTVIEW #210 W#40 H#8 L:Plates
 HBOX
  CHECKBOX #211 L:Print
  CHECKBOX #212 L:Overprint
  CHECKBOX #213 L:'Own screen'
 END
 HBOX
  STRING #214 W#8 CHARS#12 L:Frequency
  STRING #215 W#8 CHARS#12 L:Angle
 END
END

; The printer marks: 10 their distance from the page, 11 their length.
REQUESTER #3145 L:'Printer Marks' NOSIZE :'Where the crop marks stand.'
VBOX
 STRING #10 W#8 CHARS#20 L:Offset
 STRING #11 W#8 CHARS#20 L:Length
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The imposition page: 400 the kind; 401 and 402 the signature's numbers
; or the columns and rows, 403 the signature's offset, 404 and 405 the
; gaps of repeated pages; 420 a preview of the sheet.
REQUESTER #3146 L:Imposition NOSIZE :'Several pages on one sheet.'
HBOX
 VBOX
  POPUP #400 L:Imposition
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Signature
   LISTITEM #3 :Repeating
  ENDLIST
  STRING #401 W#6 CHARS#5 L:Across
  STRING #402 W#6 CHARS#5 L:Down
  STRING #403 W#8 CHARS#20 L:Offset
  STRING #404 W#8 CHARS#20 L:'Horizontal gap'
  STRING #405 W#8 CHARS#20 L:'Vertical gap'
 END
 DRAWING #420 W#160 H#160
END

; The mail merge page: 600 merging; 601 the file's columns and the
; variables bound to them, 605 to 608 binding, 609 the variables; 602 and
; 603 the records printed; 610 the file, 611 chooses it.
REQUESTER #3164 L:'Mail Merge' NOSIZE :'Prints once for each record of a file.'
VBOX
 CHECKBOX #600 L:'Mail merge'
 HBOX
  LISTVIEW #601 W#30 H#6 L:Columns
  VBOX
   BUTTON #605 L:'Assign Next'
   BUTTON #606 L:'Insert Column'
   BUTTON #607 L:'Delete Column'
   POPUP #608 L:Variable
   BUTTON #609 L:'Variables...'
  END
 END
 HBOX
  STRING #602 W#6 CHARS#9 L:'First record'
  STRING #603 W#6 CHARS#9 L:'Last record'
 END
 HBOX
  STRING #610 W#30 CHARS#1023 L:File
  BUTTON #611 L:'Choose...'
 END
END

; The plates page's marks: 240 knocks out, 241 overprints, 242 prints,
; 243 does not print.
; knocks out: an empty square
ICON #240
ICONMASK 8 8
00
7E
42
42
42
42
7E
00
ICONPART 1 8 8
00
7E
42
42
42
42
7E
00
; overprints: a full square
ICON #241
ICONMASK 8 8
00
7E
7E
7E
7E
7E
7E
00
ICONPART 1 8 8
00
7E
7E
7E
7E
7E
7E
00
; prints: a tick
ICON #242
ICONMASK 8 8
00
01
03
86
CC
78
30
00
ICONPART 1 8 8
00
01
03
86
CC
78
30
00
; does not print: a cross
ICON #243
ICONMASK 8 8
00
C3
66
3C
3C
66
C3
00
ICONPART 1 8 8
00
C3
66
3C
3C
66
C3
00

; The print dialog's texts.
STRINGTABLE #101
STRINGITEM #143 :Print
STRINGITEM #567 :'(none)'

; ------------------------------------------------ preferences: toolbox and tool bar

; The toolbox page: 111 the toolbox's orientation, 120 the magnify step
; and 141 where a drag zooms to, 121 and 123 the text columns, 125 and 126
; the box corner, 128 and 129 the arc, 131 to 134 the polygon.
REQUESTER #1126 L:Toolbox NOSIZE :'The main toolbox and the defaults of the drawing tools.'
VBOX
 POPUP #111 L:'Toolbox layout'
 LIST
  LISTITEM #1 :Vertical
  LISTITEM #2 :Horizontal
  LISTITEM #3 :'Vertical block'
  LISTITEM #4 :'Horizontal block'
 ENDLIST
 HBOX
  STRING #120 W#8 CHARS#12 L:'Magnify step'
  POPUP #141 L:'Drag zooms to'
  LIST
   LISTITEM #1 :Centre
   LISTITEM #2 :Corner
  ENDLIST
 END
 HBOX
  POPUP #121 L:'Text columns'
  LIST
   LISTITEM #1 :Transparent
   LISTITEM #2 :Opaque
  ENDLIST
  STRING #123 W#8 CHARS#20 L:Gutter
 END
 HBOX
  STRING #125 W#8 CHARS#20 L:'Box corner across'
  STRING #126 W#8 CHARS#20 L:Down
 END
 HBOX
  STRING #128 W#8 CHARS#20 L:'Arc from'
  STRING #129 W#8 CHARS#20 L:To
 END
 HBOX
  STRING #131 W#4 CHARS#6 L:'Polygon sides'
  STRING #132 W#8 CHARS#20 L:'Offset angle'
 END
 HBOX
  STRING #133 W#8 CHARS#12 L:Deflection
  STRING #134 W#8 CHARS#12 L:'Angle deflection'
 END
END

; The tool-bar page: 120 every item the tool bar can hold, 121 the tool
; bar, 110 to 115 add, remove, add a space, move up, move down and the
; defaults, 122 the stored script of a script item, 123 how the bar shows
; its items.
REQUESTER #3134 L:'Tool bar' NOSIZE :'What the tool bar holds and how it shows it.'
VBOX
 HBOX
  LISTVIEW #120 W#20 H#10 L:Items
  VBOX
   BUTTON #110 L:Add
   BUTTON #111 L:Remove
   BUTTON #112 L:'Add space'
   BUTTON #113 L:'Move up'
   BUTTON #114 L:'Move down'
   BUTTON #115 L:Defaults
  END
  LISTVIEW #121 W#20 H#10 L:'Tool bar'
 END
 POPUP #122 L:Script
 POPUP #123 L:Show
 LIST
  LISTITEM #1 :'Icons and text'
  LISTITEM #2 :'Icons only'
  LISTITEM #3 :'Text only'
 ENDLIST
END

; ------------------------------------------------ preferences

; The preferences dialog: 10 chooses the page that 100 shows; 1 saves the
; preferences, 3 uses them for this run, 4 loads a settings file, 5 saves
; the settings under a new name, 2 cancels.
REQUESTER #1093 L:Preferences NOSIZE :'Sets the preferences of the program.'
VBOX
 HBOX
  LISTVIEW #10 W#14 H#12 L:Pages
  PARENT #100
 END
 BGROUP
  BUTTON #4 L:'Load...'
  BUTTON #5 L:'Save As...'
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #3 L:Use
  BUTTON #1 L:Save ISOK
 END
END

; The measurement page: 120 to 123 the horizontal, vertical, relative and
; text units (the horizontal unit is never the same as itself), 110 where
; coordinates are measured from, 111 angles turning the other way.
REQUESTER #1095 L:Measurement :'The units in which coordinates are typed and shown.'
VBOX
 POPUP #120 L:Horizontal
 LIST
  LISTITEM #1 :Inches
  LISTITEM #2 :Centimetres
  LISTITEM #3 :Millimetres
  LISTITEM #4 :Picas
  LISTITEM #5 :Points
  LISTITEM #6 :'Printer picas'
  LISTITEM #7 :'Printer points'
  LISTITEM #8 :Ciceros
  LISTITEM #9 :'Didot points'
  LISTITEM #10 :Feet
  LISTITEM #11 :Metres
 ENDLIST
 POPUP #121 L:Vertical
 LIST
  LISTITEM #1 :'Same as horizontal'
  LISTITEM #2 :Inches
  LISTITEM #3 :Centimetres
  LISTITEM #4 :Millimetres
  LISTITEM #5 :Picas
  LISTITEM #6 :Points
  LISTITEM #7 :'Printer picas'
  LISTITEM #8 :'Printer points'
  LISTITEM #9 :Ciceros
  LISTITEM #10 :'Didot points'
  LISTITEM #11 :Feet
  LISTITEM #12 :Metres
 ENDLIST
 POPUP #122 L:Relative
 LIST
  LISTITEM #1 :'Same as horizontal'
  LISTITEM #2 :Inches
  LISTITEM #3 :Centimetres
  LISTITEM #4 :Millimetres
  LISTITEM #5 :Picas
  LISTITEM #6 :Points
  LISTITEM #7 :'Printer picas'
  LISTITEM #8 :'Printer points'
  LISTITEM #9 :Ciceros
  LISTITEM #10 :'Didot points'
  LISTITEM #11 :Feet
  LISTITEM #12 :Metres
 ENDLIST
 POPUP #123 L:Text
 LIST
  LISTITEM #1 :'Same as horizontal'
  LISTITEM #2 :Inches
  LISTITEM #3 :Centimetres
  LISTITEM #4 :Millimetres
  LISTITEM #5 :Picas
  LISTITEM #6 :Points
  LISTITEM #7 :'Printer picas'
  LISTITEM #8 :'Printer points'
  LISTITEM #9 :Ciceros
  LISTITEM #10 :'Didot points'
  LISTITEM #11 :Feet
  LISTITEM #12 :Metres
 ENDLIST
 POPUP #110 L:'Measure from'
 LIST
  LISTITEM #1 :Page
  LISTITEM #2 :Spread
 ENDLIST
 CHECKBOX #111 L:'Angles turn the other way'
END

; The files page: 142 text that overflows gets frames of its own, laid
; out (143) like the master page or the previous page; 141 pasting into
; the middle of the view, 144 keeping pasted text selected; 140 showing
; every file rather than those the filters read, 146 leaving extensions
; off; 145 is kept hidden.
REQUESTER #1110 L:Files :'How files are chosen and what pasting and importing do.'
VBOX
 CHECKBOX #142 L:'Add text frames for overflowing text'
 POPUP #143 L:Like
 LIST
  LISTITEM #1 :'The master page'
  LISTITEM #2 :'The previous page'
 ENDLIST
 CHECKBOX #141 L:'Paste in the centre of the view'
 CHECKBOX #144 L:'Select pasted and imported text'
 CHECKBOX #140 L:'Show every file in file requesters'
 CHECKBOX #146 L:'Leave file extensions off'
 CHECKBOX #145 L:'Preview files'
END

; The preferences dialog's titles: the file requesters of Load and Save
; As, and the names of the measurement and files pages.
STRINGTABLE #101
STRINGITEM #79 :Load Settings
STRINGITEM #80 :Save Settings As
STRINGITEM #500 :Measurement
STRINGITEM #503 :Files

; ------------------------------------------------ edit-palette toggles

; The constrained toggle, on: a box held square by its diagonal.
ICON #104
ICONMASK 16 16
0000
0000
3FFC
300C
280C
240C
220C
210C
208C
204C
202C
201C
3FFC
3FFC
0000
0000
ICONPART 1 16 16
0000
0000
3FFC
300C
280C
240C
220C
210C
208C
204C
202C
201C
3FFC
3FFC
0000
0000

; The not-printed toggle, on: a sheet struck through.
ICON #105
ICONMASK 16 16
0000
1FF1
1012
1014
1798
1010
17B0
1050
1710
1110
1210
1410
1810
1FF0
2000
0000
ICONPART 1 16 16
0000
1FF1
1012
1014
1798
1010
17B0
1050
1710
1110
1210
1410
1810
1FF0
2000
0000

; The edit palettes' locked toggle, on: a closed padlock.
ICON #120
ICONMASK 16 16
0000
0000
03C0
0420
0810
0810
0810
1FF8
1FF8
1E78
1E78
1F78
1FF8
1FF8
0000
0000
ICONPART 1 16 16
0000
0000
03C0
0420
0810
0810
0810
1FF8
1FF8
1E78
1E78
1F78
1FF8
1FF8
0000
0000

; The locked toggle, off: an open padlock.
ICON #121
ICONMASK 16 16
0000
0000
0078
0084
0102
0102
0100
1FF8
1008
1188
1188
1088
1008
1FF8
0000
0000
ICONPART 1 16 16
0000
0000
0078
0084
0102
0102
0100
1FF8
1008
1188
1188
1088
1008
1FF8
0000
0000

; The not-printed toggle, off: a printed sheet.
ICON #122
ICONMASK 16 16
0000
1FF0
1010
1010
1790
1010
1790
1010
1710
1010
1790
1010
1010
1FF0
0000
0000
ICONPART 1 16 16
0000
1FF0
1010
1010
1790
1010
1790
1010
1710
1010
1790
1010
1010
1FF0
0000
0000

; The constrained toggle, off: a free box.
ICON #123
ICONMASK 16 16
0000
0000
3FFC
2004
2004
2004
2004
2004
2004
2004
2004
2004
3FFC
0000
0000
0000
ICONPART 1 16 16
0000
0000
3FFC
2004
2004
2004
2004
2004
2004
2004
2004
2004
3FFC
0000
0000
0000

; The fixed-centre toggle, off: cross hairs on an open centre.
ICON #539
ICONMASK 16 16
0000
0100
0100
0100
0100
07C0
0440
FC7F
0440
07C0
0100
0100
0100
0100
0100
0000
ICONPART 1 16 16
0000
0100
0100
0100
0100
07C0
0440
FC7F
0440
07C0
0100
0100
0100
0100
0100
0000

; The rotate page's fixed-centre toggle, on: cross hairs on a filled centre.
ICON #540
ICONMASK 16 16
0000
0100
0100
0100
0100
07C0
07C0
FFFF
07C0
07C0
0100
0100
0100
0100
0100
0000
ICONPART 1 16 16
0000
0100
0100
0100
0100
07C0
07C0
FFFF
07C0
07C0
0100
0100
0100
0100
0100
0000

; ------------------------------------------------ type and style-tag dialogs

; The names a new paragraph and character style tag are offered, the name
; of a tag made from another (the other's name in place of %s), and the
; line of the style dialogs' samples.
STRINGTABLE #101
STRINGITEM #65 :'New Paragraph Style'
STRINGITEM #66 :'New Character Style'
STRINGITEM #538 :'%s copy'
STRINGITEM #101 :'The quick brown fox'

; The italic style: 10 the kind (0 leaves it), 11 the slant, 20 the sample.
REQUESTER #1037 L:Italic NOSIZE :'Sets how italic type slants.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Standard
  LISTITEM #2 :Backslant
  LISTITEM #3 :Custom
 ENDLIST
 STRING #11 L:Angle CHARS#12 W#8
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The underline style: 10 the kind, 11 what is underlined, 12 the position,
; 5 the strokes, 20 the sample.
REQUESTER #1038 L:Underline NOSIZE :'Sets how type is underlined.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Single
  LISTITEM #2 :Double
  LISTITEM #3 :Strikethrough
  LISTITEM #4 :Custom
 ENDLIST
 POPUP #11 L:Underline
 LIST
  LISTITEM #0 :Continuous
  LISTITEM #1 :'Word by word'
  LISTITEM #2 :'Character by character'
 ENDLIST
 STRING #12 L:Position CHARS#12 W#8
 BUTTON #5 L:'Line and Fill'
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The outline style: 10 the kind, 5 the outline's paint, 20 the sample.
REQUESTER #1133 L:Outline NOSIZE :'Sets how outlined type is drawn.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Standard
  LISTITEM #2 :Custom
 ENDLIST
 BUTTON #5 L:'Line and Fill'
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The shadow style: 10 the kind, 11 and 12 the offsets, 13 the angle, 5 the
; shadow's paint, 20 the sample.
REQUESTER #1039 L:Shadow NOSIZE :'Sets how the shadow of type falls.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Standard
  LISTITEM #2 :Custom
 ENDLIST
 HBOX
  STRING #11 L:Across CHARS#12 W#6
  STRING #12 L:Down CHARS#12 W#6
  STRING #13 L:Angle CHARS#12 W#6
 END
 BUTTON #5 L:'Line and Fill'
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The reverse style: 10 the kind, 11 to 14 how far the block reaches, 5 the
; block's paint, 20 the sample.
REQUESTER #1141 L:Reverse NOSIZE :'Sets the block behind reversed type.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Standard
  LISTITEM #2 :Custom
 ENDLIST
 HBOX
  STRING #11 L:Left CHARS#12 W#6
  STRING #12 L:Top CHARS#12 W#6
  STRING #13 L:Right CHARS#12 W#6
  STRING #14 L:Bottom CHARS#12 W#6
 END
 BUTTON #5 L:'Line and Fill'
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The small-capitals style: 10 the kind, 11 and 12 the sizes, 14 the
; letters made small (13 is not used), 20 the sample.
REQUESTER #1040 L:'Small Capitals' NOSIZE :'Sets which letters become small capitals and how large.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Standard
  LISTITEM #2 :'Standard, all letters'
  LISTITEM #3 :Custom
 ENDLIST
 HBOX
  STRING #11 L:Capitals CHARS#12 W#6
  STRING #12 L:'Small capitals' CHARS#12 W#6
  STRING #13 L:Spare CHARS#12 W#6
 END
 POPUP #14 L:Letters
 LIST
  LISTITEM #0 :All
  LISTITEM #1 :'Lower case only'
  LISTITEM #2 :'Upper case only'
  LISTITEM #3 :'Not lower case'
  LISTITEM #4 :'Not upper case'
 ENDLIST
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The superscript and subscript styles: 10 the kind, 11 and 12 the width and
; size, 13 the offset, 20 the sample.
REQUESTER #1041 L:Superscript NOSIZE :'Sets how superscript type is raised and scaled.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Standard
  LISTITEM #2 :Custom
 ENDLIST
 HBOX
  STRING #11 L:Width CHARS#12 W#6
  STRING #12 L:Size CHARS#12 W#6
  STRING #13 L:Offset CHARS#12 W#6
 END
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

REQUESTER #1042 L:Subscript NOSIZE :'Sets how subscript type is lowered and scaled.'
VBOX
 POPUP #10 L:Kind
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Standard
  LISTITEM #2 :Custom
 ENDLIST
 HBOX
  STRING #11 L:Width CHARS#12 W#6
  STRING #12 L:Size CHARS#12 W#6
  STRING #13 L:Offset CHARS#12 W#6
 END
 DRAWING #20 W#440 H#40
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The type size and width: 10 and 12 the menus' sizes and widths, 11 and 13
; any size and width.
REQUESTER #1116 L:'Size and Width' NOSIZE :'Sets the size and width of the selected type.'
VBOX
 HBOX
  POPUP #10 L:Size
  STRING #11 CHARS#16 W#8
 END
 HBOX
  POPUP #12 L:Width
  STRING #13 CHARS#16 W#8
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The type styles: 20 plain, 22 to 38 the styles (a style checked,
; unchecked or left as it is), 25 to 39 the dialogs of the styles.
REQUESTER #1117 L:'Type Style' NOSIZE :'Sets the styles of the selected type.'
VBOX
 GRID
  CHECKBOX #20 L:Normal L#0 T#0 R#1 B#1
  CHECKBOX #22 L:Bold L#0 T#1 R#1 B#2
  CHECKBOX #24 L:Italic L#0 T#2 R#1 B#3
  BUTTON #25 L:'Italic...' L#1 T#2 R#2 B#3
  CHECKBOX #26 L:Underline L#0 T#3 R#1 B#4
  BUTTON #27 L:'Underline...' L#1 T#3 R#2 B#4
  CHECKBOX #28 L:Outline L#0 T#4 R#1 B#5
  BUTTON #29 L:'Outline...' L#1 T#4 R#2 B#5
  CHECKBOX #30 L:Shadow L#0 T#5 R#1 B#6
  BUTTON #31 L:'Shadow...' L#1 T#5 R#2 B#6
  CHECKBOX #32 L:Reverse L#0 T#6 R#1 B#7
  BUTTON #33 L:'Reverse...' L#1 T#6 R#2 B#7
  CHECKBOX #34 L:'Small caps' L#0 T#7 R#1 B#8
  BUTTON #35 L:'Small caps...' L#1 T#7 R#2 B#8
  CHECKBOX #36 L:Superscript L#0 T#8 R#1 B#9
  BUTTON #37 L:'Superscript...' L#1 T#8 R#2 B#9
  CHECKBOX #38 L:Subscript L#0 T#9 R#1 B#10
  BUTTON #39 L:'Subscript...' L#1 T#9 R#2 B#10
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The text attributes: 10 and 12 the paragraph and character styles, 15 the
; font (60 the font chooser), 16 the size, 17 the width, 18 the language, 19
; the paint of the text, 20 to 39 the styles and their dialogs, 50 the
; alignment, 51 to 57 the paragraph dialogs.
REQUESTER #1155 L:'Text Attributes' NOSIZE :'Sets every attribute of the selected text.'
VBOX
 HBOX
  POPUP #10 L:'Paragraph style'
  POPUP #12 L:'Character style'
 END
 HBOX
  VBOX
   FONTPOPUP #15 L:Font
   BUTTON #60 L:'Fonts...'
   STRING #16 L:Size CHARS#16 W#8
   STRING #17 L:Width CHARS#16 W#8
   POPUP #18 L:Language
   BUTTON #19 L:'Line and Fill...'
  END
  GRID
   CHECKBOX #20 L:Normal L#0 T#0 R#1 B#1
   CHECKBOX #22 L:Bold L#0 T#1 R#1 B#2
   CHECKBOX #24 L:Italic L#0 T#2 R#1 B#3
   BUTTON #25 L:'Italic...' L#1 T#2 R#2 B#3
   CHECKBOX #26 L:Underline L#0 T#3 R#1 B#4
   BUTTON #27 L:'Underline...' L#1 T#3 R#2 B#4
   CHECKBOX #28 L:Outline L#0 T#4 R#1 B#5
   BUTTON #29 L:'Outline...' L#1 T#4 R#2 B#5
   CHECKBOX #30 L:Shadow L#0 T#5 R#1 B#6
   BUTTON #31 L:'Shadow...' L#1 T#5 R#2 B#6
   CHECKBOX #32 L:Reverse L#0 T#6 R#1 B#7
   BUTTON #33 L:'Reverse...' L#1 T#6 R#2 B#7
   CHECKBOX #34 L:'Small caps' L#0 T#7 R#1 B#8
   BUTTON #35 L:'Small caps...' L#1 T#7 R#2 B#8
   CHECKBOX #36 L:Superscript L#0 T#8 R#1 B#9
   BUTTON #37 L:'Superscript...' L#1 T#8 R#2 B#9
   CHECKBOX #38 L:Subscript L#0 T#9 R#1 B#10
   BUTTON #39 L:'Subscript...' L#1 T#9 R#2 B#10
  END
  VBOX
   POPUP #50 L:Alignment
   LIST
    LISTITEM #0 :'No change'
    LISTITEM #1 :Left
    LISTITEM #2 :Centre
    LISTITEM #3 :Right
    LISTITEM #4 :Justified
   ENDLIST
   BUTTON #51 L:'Paragraph...'
   BUTTON #52 L:'Tabs...'
   BUTTON #53 L:'Leading...'
   BUTTON #54 L:'Tracking...'
   BUTTON #55 L:'Hyphenation...'
   BUTTON #56 L:'Kerning...'
   BUTTON #57 L:'Rules...'
  END
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The text or object styles of the document: 4 a tag from the selection, 5 a new tag
; (with shift based on the current one), 6 edit, 7 delete, 8 append from a
; file, 9 save to a file, 10 save to the default file, 11 which kind is
; listed, 12 the tags, 15 where new tags are made, 20 what the tag sets.
REQUESTER #1044 L:Styles NOSIZE :'Makes, edits, deletes, appends and saves the styles of the document.'
VBOX
 HBOX
  POPUP #11 L:Show
  LIST
   LISTITEM #0 :'Character styles'
   LISTITEM #1 :'Paragraph styles'
  ENDLIST
  POPUP #15 L:'New tags in'
 END
 HBOX
  LISTVIEW #12 W#30 H#12 MULTISELECT
  VBOX
   BUTTON #4 L:'From Selection'
   BUTTON #5 L:New
   BUTTON #6 L:Edit
   BUTTON #7 L:Delete
   BUTTON #8 L:'Append...'
   BUTTON #9 L:'Save As...'
   BUTTON #10 L:Save
  END
 END
 DISPLAY #20 W#60 H#4 LEFT
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:Done ISOK
 END
END

; A paragraph style tag: 10 its name, 11 the tag it is based on, 12 the
; next style; the type and styles as in the text attributes, 50 to 57 the
; alignment and the paragraph dialogs, 80 the table-of-contents switch.
REQUESTER #1045 L:'Paragraph Style' NOSIZE :'Sets the name and the attributes of a paragraph style tag.'
VBOX
 STRING #10 L:Name CHARS#64 W#24
 HBOX
  POPUP #11 L:'Based on'
  POPUP #12 L:'Next style'
 END
 HBOX
  VBOX
   FONTPOPUP #15 L:Font
   BUTTON #60 L:'Fonts...'
   STRING #16 L:Size CHARS#16 W#8
   STRING #17 L:Width CHARS#16 W#8
   POPUP #18 L:Language
   BUTTON #19 L:'Line and Fill...'
  END
  GRID
   CHECKBOX #20 L:Normal L#0 T#0 R#1 B#1
   CHECKBOX #22 L:Bold L#0 T#1 R#1 B#2
   CHECKBOX #24 L:Italic L#0 T#2 R#1 B#3
   BUTTON #25 L:'Italic...' L#1 T#2 R#2 B#3
   CHECKBOX #26 L:Underline L#0 T#3 R#1 B#4
   BUTTON #27 L:'Underline...' L#1 T#3 R#2 B#4
   CHECKBOX #28 L:Outline L#0 T#4 R#1 B#5
   BUTTON #29 L:'Outline...' L#1 T#4 R#2 B#5
   CHECKBOX #30 L:Shadow L#0 T#5 R#1 B#6
   BUTTON #31 L:'Shadow...' L#1 T#5 R#2 B#6
   CHECKBOX #32 L:Reverse L#0 T#6 R#1 B#7
   BUTTON #33 L:'Reverse...' L#1 T#6 R#2 B#7
   CHECKBOX #34 L:'Small caps' L#0 T#7 R#1 B#8
   BUTTON #35 L:'Small caps...' L#1 T#7 R#2 B#8
   CHECKBOX #36 L:Superscript L#0 T#8 R#1 B#9
   BUTTON #37 L:'Superscript...' L#1 T#8 R#2 B#9
   CHECKBOX #38 L:Subscript L#0 T#9 R#1 B#10
   BUTTON #39 L:'Subscript...' L#1 T#9 R#2 B#10
  END
  VBOX
   POPUP #50 L:Alignment
   LIST
    LISTITEM #0 :'No change'
    LISTITEM #1 :Left
    LISTITEM #2 :Centre
    LISTITEM #3 :Right
    LISTITEM #4 :Justified
   ENDLIST
   BUTTON #51 L:'Paragraph...'
   BUTTON #52 L:'Tabs...'
   BUTTON #53 L:'Leading...'
   BUTTON #54 L:'Tracking...'
   BUTTON #55 L:'Hyphenation...'
   BUTTON #56 L:'Kerning...'
   BUTTON #57 L:'Rules...'
   CHECKBOX #80 L:'In the table of contents'
  END
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; A character style tag: as a paragraph tag without the paragraph's
; attributes.
REQUESTER #1154 L:'Character Style' NOSIZE :'Sets the name and the attributes of a character style tag.'
VBOX
 STRING #10 L:Name CHARS#64 W#24
 HBOX
  POPUP #11 L:'Based on'
  POPUP #12 L:'Next style'
 END
 HBOX
  VBOX
   FONTPOPUP #15 L:Font
   BUTTON #60 L:'Fonts...'
   STRING #16 L:Size CHARS#16 W#8
   STRING #17 L:Width CHARS#16 W#8
   POPUP #18 L:Language
   BUTTON #19 L:'Line and Fill...'
  END
  GRID
   CHECKBOX #20 L:Normal L#0 T#0 R#1 B#1
   CHECKBOX #22 L:Bold L#0 T#1 R#1 B#2
   CHECKBOX #24 L:Italic L#0 T#2 R#1 B#3
   BUTTON #25 L:'Italic...' L#1 T#2 R#2 B#3
   CHECKBOX #26 L:Underline L#0 T#3 R#1 B#4
   BUTTON #27 L:'Underline...' L#1 T#3 R#2 B#4
   CHECKBOX #28 L:Outline L#0 T#4 R#1 B#5
   BUTTON #29 L:'Outline...' L#1 T#4 R#2 B#5
   CHECKBOX #30 L:Shadow L#0 T#5 R#1 B#6
   BUTTON #31 L:'Shadow...' L#1 T#5 R#2 B#6
   CHECKBOX #32 L:Reverse L#0 T#6 R#1 B#7
   BUTTON #33 L:'Reverse...' L#1 T#6 R#2 B#7
   CHECKBOX #34 L:'Small caps' L#0 T#7 R#1 B#8
   BUTTON #35 L:'Small caps...' L#1 T#7 R#2 B#8
   CHECKBOX #36 L:Superscript L#0 T#8 R#1 B#9
   BUTTON #37 L:'Superscript...' L#1 T#8 R#2 B#9
   CHECKBOX #38 L:Subscript L#0 T#9 R#1 B#10
   BUTTON #39 L:'Subscript...' L#1 T#9 R#2 B#10
  END
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The label of the paragraph dialog's character field: the bullet, or the
; lines a drop cap spans.
STRINGTABLE #101
STRINGITEM #37 :Bullet
STRINGITEM #38 :Lines

; Tracking: 10 the tracking table (0 leaves it), 11 the amount, 12 how far
; from the right edge a last line stays unjustified, 20 to 22 the spacing
; and 23 to 25 the scaling that justification may use (least, best, most),
; 30 to 32 the track stretch.
REQUESTER #1046 L:Tracking NOSIZE :'Sets the tracking of the selected text.'
VBOX
 HBOX
  POPUP #10 L:Table
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :None
   LISTITEM #2 :'Very loose'
   LISTITEM #3 :Loose
   LISTITEM #4 :Normal
   LISTITEM #5 :Tight
   LISTITEM #6 :'Very tight'
   LISTITEM #7 :Monospaced
  ENDLIST
  STRING #11 L:Tracking CHARS#16 W#6
 END
 STRING #12 L:'Last line flush' CHARS#16 W#8
 HBOX
  STRING #20 L:'Spacing least' CHARS#16 W#6
  STRING #21 L:Best CHARS#16 W#6
  STRING #22 L:Most CHARS#16 W#6
 END
 HBOX
  STRING #23 L:'Scaling least' CHARS#16 W#6
  STRING #24 L:Best CHARS#16 W#6
  STRING #25 L:Most CHARS#16 W#6
 END
 HBOX
  STRING #30 L:'Stretch least' CHARS#16 W#6
  STRING #31 L:Best CHARS#16 W#6
  STRING #32 L:Most CHARS#16 W#6
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Leading: 10 the mode (0 leaves it), 11 its value, 12 the baseline
; leading (3: none beyond the type's own), 13 its other percentage, 15
; whether the leading is kept when the type size changes.
REQUESTER #1047 L:Leading NOSIZE :'Sets the leading of the selected paragraphs.'
VBOX
 HBOX
  POPUP #10 L:Leading
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :Automatic
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
   LISTITEM #4 :'Local grid'
  ENDLIST
  STRING #11 CHARS#16 W#8
 END
 HBOX
  POPUP #12 L:'Baseline leading'
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :80%
   LISTITEM #2 :100%
   LISTITEM #3 :'Type only'
   LISTITEM #4 :Other
  ENDLIST
  STRING #13 CHARS#16 W#6
 END
 CHECKBOX #15 L:'Maintain leading'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; A paragraph's format: 10, 11 and 13 the left, right and first-line
; indents; 20 and 22 the space before and after (0 leaves it) with their
; values 21 and 23; 30 widows and orphans with 31 and 32 the lines kept;
; 40 the decoration with 41 its font (45 the font chooser), 42 the bullet
; or the drop cap's lines, 43 the drop cap's characters, 44 the bullet
; from the character chooser, 46 the outdent and 47 its paint; 50 the
; alignment.
REQUESTER #1048 L:Paragraph NOSIZE :'Sets the indents, spacing, decoration and alignment of the selected paragraphs.'
VBOX
 HBOX
  STRING #10 L:'Left indent' CHARS#16 W#8
  STRING #11 L:'Right indent' CHARS#16 W#8
  STRING #13 L:'First line' CHARS#16 W#8
 END
 HBOX
  POPUP #20 L:'Space before'
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :None
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #21 CHARS#16 W#8
  POPUP #22 L:'Space after'
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :None
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #23 CHARS#16 W#8
 END
 HBOX
  POPUP #30 L:'Widows and orphans'
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :Off
   LISTITEM #2 :'Keep paragraph together'
   LISTITEM #3 :'Keep lines'
  ENDLIST
  STRING #31 L:'At the start' CHARS#6 W#4
  STRING #32 L:'At the end' CHARS#6 W#4
 END
 HBOX
  POPUP #40 L:Decoration
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :None
   LISTITEM #2 :Bullet
   LISTITEM #3 :'Drop cap'
   LISTITEM #4 :Numbered
  ENDLIST
  FONTPOPUP #41 L:Font
  BUTTON #45 L:'Fonts...'
 END
 HBOX
  STRING #42 L:Bullet CHARS#8 W#4
  BUTTON #44 L:'Character...'
  STRING #43 L:Characters CHARS#6 W#4
  CHECKBOX #46 L:Outdent
  BUTTON #47 L:'Line and Fill...'
 END
 POPUP #50 L:Alignment
 LIST
  LISTITEM #0 :'No change'
  LISTITEM #1 :Left
  LISTITEM #2 :Centre
  LISTITEM #3 :Right
  LISTITEM #4 :Justified
 ENDLIST
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; A paragraph's rules, above from 60 and below from 70: the offset (0
; leaves the rule, 1 no rule) with its value, the insets with the left and
; right one, the width, and the paint of a custom rule.
REQUESTER #1151 L:Rules NOSIZE :'Sets the rules above and below the selected paragraphs.'
VBOX
 HBOX
  POPUP #60 L:'Rule above'
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :'No rule'
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #61 L:Offset CHARS#16 W#8
  POPUP #64 L:Width
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :Thin
   LISTITEM #2 :Thick
   LISTITEM #3 :Custom
  ENDLIST
  BUTTON #65 L:'Line and Fill...'
 END
 HBOX
  POPUP #62 L:Insets
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :None
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #63 L:Left CHARS#16 W#8
  STRING #66 L:Right CHARS#16 W#8
 END
 HBOX
  POPUP #70 L:'Rule below'
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :'No rule'
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #71 L:Offset CHARS#16 W#8
  POPUP #74 L:Width
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :Thin
   LISTITEM #2 :Thick
   LISTITEM #3 :Custom
  ENDLIST
  BUTTON #75 L:'Line and Fill...'
 END
 HBOX
  POPUP #72 L:Insets
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :None
   LISTITEM #2 :Relative
   LISTITEM #3 :Fixed
  ENDLIST
  STRING #73 L:Left CHARS#16 W#8
  STRING #76 L:Right CHARS#16 W#8
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END


; The hyphenation of the selected paragraphs: 10 on or off, 15 the hyphens
; in a row and 16 the zone (used when on), 11 the hyphenation language,
; 12 to 14 and 17 the language's settings (the shortest word, the letters
; kept before and after a hyphen, capitalised words left whole).
REQUESTER #1054 L:Hyphenation NOSIZE :'Sets how the selected paragraphs are hyphenated.'
VBOX
 HBOX
  POPUP #10 L:Hyphenation
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :Off
   LISTITEM #2 :On
  ENDLIST
  STRING #15 L:'Hyphens in a row' CHARS#8 W#4
  STRING #16 L:Zone CHARS#16 W#8
 END
 POPUP #11 L:Language
 HBOX
  STRING #12 L:'Shortest word' CHARS#8 W#4
  STRING #13 L:'Letters before' CHARS#8 W#4
  STRING #14 L:'Letters after' CHARS#8 W#4
 END
 CHECKBOX #17 L:'Leave capitalised words whole'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The kerning of the selected paragraphs: 10 automatic kerning from the
; size in 11, 12 the ligatures with the tracking range of 13 and 14 in
; which they stay, 15 hanging punctuation, 16 optical margins.
REQUESTER #1057 L:Kerning NOSIZE :'Sets the automatic kerning, the ligatures and the margins of the selected paragraphs.'
VBOX
 HBOX
  POPUP #10 L:'Automatic kerning'
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :Off
   LISTITEM #2 :On
  ENDLIST
  STRING #11 L:'From size' CHARS#16 W#8
 END
 HBOX
  POPUP #12 L:Ligatures
  LIST
   LISTITEM #0 :'No change'
   LISTITEM #1 :Off
   LISTITEM #2 :Any
   LISTITEM #3 :'Not ff, ffi, ffl'
  ENDLIST
  STRING #13 L:'Tracking from' CHARS#16 W#6
  STRING #14 L:to CHARS#16 W#6
 END
 CHECKBOX #15 L:'Hanging punctuation'
 CHECKBOX #16 L:'Optical margins'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The hyphenation exceptions of the languages: 10 the language, 11 the word
; with its hyphens as tildes; 2 hyphenates it, 3 finds its exception, 4
; adds it as one, 5 deletes it; 20 imports a word list, exports the
; exceptions or hyphenates a word list into a file. 1 keeps the changes, 6
; drops them. The word lists' file dialogs: their title and open button.
STRINGTABLE #101
STRINGITEM #131 :Read
STRINGITEM #389 :'Choose a Word List'

REQUESTER #1055 L:'Define Hyphenation' NOSIZE :'Looks up, tests, adds and deletes the hyphenation exceptions of the languages.'
VBOX
 POPUP #10 L:Language
 STRING #11 L:Word CHARS#1000 W#24
 HBOX
  BUTTON #2 L:Hyphenate
  BUTTON #3 L:Find
  BUTTON #4 L:Add
  BUTTON #5 L:Delete
 END
 POPUP #20 L:'Word lists'
 LIST
  LISTITEM #0 :'Import...'
  LISTITEM #1 :'Export...'
  LISTITEM #2 :'Hyphenate a List...'
 ENDLIST
 BGROUP
  BUTTON #6 L:Cancel ISCANCEL
  BUTTON #1 L:Done ISOK
 END
END

; The tab ruler: 10 the ruler with the strip of stops below it, 17 scrolls
; it; the chosen stop's 11 kind, 12 position, 13 decimal character (16
; chooses it), 14 leader character (15 chooses it), 6 deletes it; 20 the
; default interval; 5 applies.
REQUESTER #1059 L:Tabs NOSIZE :'Sets the tab stops and the default tab interval of the selected paragraphs.'
VBOX
 HBOX
  DRAWING #10 W#440 H#40
  ARROW #17 LEFTRIGHT
 END
 HBOX
  POPUP #11 L:Kind
  LIST
   LISTITEM #0 :Left
   LISTITEM #1 :Centre
   LISTITEM #2 :Right
   LISTITEM #3 :'Decimal point'
   LISTITEM #4 :'Decimal comma'
   LISTITEM #5 :'Decimal character'
  ENDLIST
  STRING #12 L:Position CHARS#16 W#8
 END
 HBOX
  STRING #13 L:'Decimal character' CHARS#8 W#3
  BUTTON #16 L:'Choose...'
  STRING #14 L:Leader CHARS#8 W#3
  BUTTON #15 L:'Choose...'
  BUTTON #6 L:Delete
 END
 STRING #20 L:'Default interval' CHARS#16 W#8
 BGROUP
  BUTTON #5 L:Apply
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The tab ruler's stops, a stem on the stop with the foot of its kind: 4
; left, 3 centre, 2 right, 5 on a decimal point, 205 on a decimal comma,
; 206 on a character of its own.
ICON #4
ICONMASK 7 7
10
10
10
10
10
10
1E
ICONPART 1 7 7
10
10
10
10
10
10
1E
ICON #3
ICONMASK 7 7
10
10
10
10
10
10
FE
ICONPART 1 7 7
10
10
10
10
10
10
FE
ICON #2
ICONMASK 7 7
10
10
10
10
10
10
F0
ICONPART 1 7 7
10
10
10
10
10
10
F0
ICON #5
ICONMASK 7 7
10
10
10
14
10
10
FE
ICONPART 1 7 7
10
10
10
14
10
10
FE
ICON #205
ICONMASK 7 7
10
10
10
14
14
18
FE
ICONPART 1 7 7
10
10
10
14
14
18
FE
ICON #206
ICONMASK 7 7
10
10
16
16
10
10
FE
ICONPART 1 7 7
10
10
16
16
10
10
FE
; The shape kinds' pages of the edit palette, the corner dialog of boxes
; and their icons.

; The page of a box: 10 and 12 its left and top, 14 and 16 its width and
; height, 18 and 20 the scales across and down; 11, 13, 15 and 17 step the
; fields beside them; 30 the corner type (the sixth item, mixed, shows
; corners that differ), 32 and 34 the corner radii across and down, 53
; opens the corner dialog; 40 to 47 and 50 to 52 the rotation and the lock,
; constrain and print toggles; 5 applies the fields.
REQUESTER #3015 L:Box :'The selected box.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:Width CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:Height CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'Scale across' CHARS#12 W#6
  STRING #20 L:'Scale down' CHARS#12 W#6
 END
 HBOX
  POPUP #30 L:Corners
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Round
   LISTITEM #3 :Scallop
   LISTITEM #4 :Bevel
   LISTITEM #5 :Inset
   LISTITEM #6 :Mixed
  ENDLIST
  STRING #32 L:'Radius across' CHARS#12 W#6
  STRING #34 L:'Radius down' CHARS#12 W#6
  BUTTON #53 L:'Corners...'
  BUTTON #5 L:Apply
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6
  ARROW #41 RUPDOWN
  STRING #42 L:Slant CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:Twist CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #46 L:'Flip across'
  BUTTON #47 L:'Flip down'
  TOGGLE #50 L:Lock
  TOGGLE #51 L:Constrain
  TOGGLE #52 L:'No print'
 END
END

; The page of a line: 10 and 12 its start, 14 and 16 how far its end lies
; across and down, 18 its length and 20 its angle (shown only); 11, 13, 15
; and 17 step the fields beside them; 40 to 47 and 50 to 52 the rotation
; and the toggles; 5 applies the fields.
REQUESTER #3020 L:Line :'The selected line.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:Width CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:Height CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:Length CHARS#12 W#8 READONLY
  STRING #20 L:Angle CHARS#12 W#6 READONLY
  BUTTON #5 L:Apply
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6
  ARROW #41 RUPDOWN
  STRING #42 L:Slant CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:Twist CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #46 L:'Flip across'
  BUTTON #47 L:'Flip down'
  TOGGLE #50 L:Lock
  TOGGLE #51 L:Constrain
  TOGGLE #52 L:'No print'
 END
END

; The page of a line being drawn or dragged, and of the pen's segment: 10
; and 12 its start, 14 and 16 its end, 18 its length, 20 its angle.
REQUESTER #3021 L:Line :'Where the line or segment being drawn lies.'
HBOX
 STRING #10 L:X CHARS#12 W#8 READONLY
 STRING #12 L:Y CHARS#12 W#8 READONLY
 STRING #14 L:'End X' CHARS#12 W#8 READONLY
 STRING #16 L:'End Y' CHARS#12 W#8 READONLY
 STRING #18 L:Length CHARS#12 W#8 READONLY
 STRING #20 L:Angle CHARS#12 W#6 READONLY
END

; The page of an ellipse or a polygon being drawn: 10 and 12 its centre, 14
; and 16 its radii, 18 and 20 its width and height, 22 and 24 the angles
; an ellipse starts and ends at.
REQUESTER #3023 L:Ellipse :'Where the shape being drawn lies.'
HBOX
 STRING #10 L:X CHARS#12 W#8 READONLY
 STRING #12 L:Y CHARS#12 W#8 READONLY
 STRING #14 L:'Radius across' CHARS#12 W#8 READONLY
 STRING #16 L:'Radius down' CHARS#12 W#8 READONLY
 STRING #18 L:Width CHARS#12 W#8 READONLY
 STRING #20 L:Height CHARS#12 W#8 READONLY
 STRING #22 L:Begin CHARS#12 W#6 READONLY
 STRING #24 L:End CHARS#12 W#6 READONLY
END

; The page of an ellipse: 10 and 12 its centre, 14 and 16 its radii, 18
; and 20 the scales; 11, 13, 15 and 17 step the fields beside them; 30 its
; type, 32 and 34 the angles of an arc or pie; 40 to 47 and 50 to 52 the
; rotation and the toggles; 5 applies the fields.
REQUESTER #3024 L:Ellipse :'The selected ellipse.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:'Radius across' CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:'Radius down' CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'Scale across' CHARS#12 W#6
  STRING #20 L:'Scale down' CHARS#12 W#6
 END
 HBOX
  POPUP #30 L:Type
  LIST
   LISTITEM #1 :Ellipse
   LISTITEM #2 :Arc
   LISTITEM #3 :Pie
  ENDLIST
  STRING #32 L:Begin CHARS#12 W#6
  STRING #34 L:End CHARS#12 W#6
  BUTTON #5 L:Apply
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6
  ARROW #41 RUPDOWN
  STRING #42 L:Slant CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:Twist CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #46 L:'Flip across'
  BUTTON #47 L:'Flip down'
  TOGGLE #50 L:Lock
  TOGGLE #51 L:Constrain
  TOGGLE #52 L:'No print'
 END
END

; The page of a grid or a column frame: 10 and 12 the left and top, 14 and
; 16 the width and height, 18 and 20 the scales; 11, 13, 15 and 17 step the
; fields beside them; 30 and 32 the grid's columns and rows, or the frame's
; column count and gutter (each kind names them); 53 opens a frame's Text
; Frame dialog (hidden for a grid); 40 to 47 and 50 to 52 the rotation and
; the toggles; 5 applies the fields.
REQUESTER #3027 L:Grid :'The selected grid or column frame.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:Width CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:Height CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'Scale across' CHARS#12 W#6
  STRING #20 L:'Scale down' CHARS#12 W#6
 END
 HBOX
  STRING #30 L:Columns CHARS#5 W#4
  STRING #32 L:Rows CHARS#12 W#6
  BUTTON #53 L:'Text Frame...'
  BUTTON #5 L:Apply
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6
  ARROW #41 RUPDOWN
  STRING #42 L:Slant CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:Twist CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #46 L:'Flip across'
  BUTTON #47 L:'Flip down'
  TOGGLE #50 L:Lock
  TOGGLE #51 L:Constrain
  TOGGLE #52 L:'No print'
 END
END

; The page of a grid under the reshape tool: its four corners, 10 and 12
; the first to 22 and 24 the fourth, each field stepped by the arrow after
; it (11 to 25); 5 applies the fields.
REQUESTER #3123 L:Grid :'The corners of the selected grid.'
VBOX
 HBOX
  STRING #10 L:'X 1' CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:'Y 1' CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:'X 2' CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:'Y 2' CHARS#12 W#8
  ARROW #17 RUPDOWN
 END
 HBOX
  STRING #18 L:'X 3' CHARS#12 W#8
  ARROW #19 RUPDOWN
  STRING #20 L:'Y 3' CHARS#12 W#8
  ARROW #21 RUPDOWN
  STRING #22 L:'X 4' CHARS#12 W#8
  ARROW #23 RUPDOWN
  STRING #24 L:'Y 4' CHARS#12 W#8
  ARROW #25 RUPDOWN
  BUTTON #5 L:Apply
 END
END

; The page of a table under the reshape tool, for its selected cells: 10
; the reference of a single cell, 11 its value, 12 and 14 the width and
; height the cells share (13 and 15 step them); 50 the fill, 51 to 54 the
; top, right, bottom and left borders; 60 inserts a column (shift: after),
; 61 deletes the columns, 62 inserts a row (shift: after), 63 deletes the
; rows, 64 joins the cells, 65 breaks them; 5 applies the fields.
REQUESTER #3165 L:Cells :'The selected cells of the table.'
VBOX
 HBOX
  STRING #10 L:Cell CHARS#12 W#4 READONLY
  STRING #11 L:Value W#16
  STRING #12 L:Width CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:Height CHARS#12 W#8
  ARROW #15 RUPDOWN
  BUTTON #5 L:Apply
 END
 HBOX
  BUTTON #50 L:'Fill...'
  BUTTON #51 L:'Top...'
  BUTTON #52 L:'Right...'
  BUTTON #53 L:'Bottom...'
  BUTTON #54 L:'Left...'
 END
 HBOX
  BUTTON #60 L:'Insert column'
  BUTTON #61 L:'Delete column'
  BUTTON #62 L:'Insert row'
  BUTTON #63 L:'Delete row'
  BUTTON #64 L:Join
  BUTTON #65 L:Break
 END
END

; The page of a polygon: 10 and 12 its centre, 14 and 16 its radii, 18 and
; 20 the scales; 11, 13, 15 and 17 step the fields beside them; 30 its
; shape, 32 its sides, 34 its deflection; 40 to 47 and 50 to 52 the
; rotation and the toggles; 5 applies the fields.
REQUESTER #3028 L:Polygon :'The selected polygon.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:'Radius across' CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:'Radius down' CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'Scale across' CHARS#12 W#6
  STRING #20 L:'Scale down' CHARS#12 W#6
 END
 HBOX
  POPUP #30 L:Shape
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Star
   LISTITEM #3 :Puffy
   LISTITEM #4 :Scallop
   LISTITEM #5 :Wavy
   LISTITEM #6 :Gear
  ENDLIST
  STRING #32 L:Sides CHARS#4 W#4
  STRING #34 L:Deflection CHARS#12 W#6
  BUTTON #5 L:Apply
 END
 HBOX
  STRING #40 L:Rotation CHARS#12 W#6
  ARROW #41 RUPDOWN
  STRING #42 L:Slant CHARS#12 W#6
  ARROW #43 RUPDOWN
  STRING #44 L:Twist CHARS#12 W#6
  ARROW #45 RUPDOWN
  BUTTON #46 L:'Flip across'
  BUTTON #47 L:'Flip down'
  TOGGLE #50 L:Lock
  TOGGLE #51 L:Constrain
  TOGGLE #52 L:'No print'
 END
END

; The page of a polygon under the reshape tool: as 3028 without the
; rotation, with 36 the angle deflection and 38 the offset angle.
REQUESTER #3130 L:Polygon :'The shape of the selected polygon.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:'Radius across' CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:'Radius down' CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'Scale across' CHARS#12 W#6
  STRING #20 L:'Scale down' CHARS#12 W#6
 END
 HBOX
  POPUP #30 L:Shape
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Star
   LISTITEM #3 :Puffy
   LISTITEM #4 :Scallop
   LISTITEM #5 :Wavy
   LISTITEM #6 :Gear
  ENDLIST
  STRING #32 L:Sides CHARS#4 W#4
  STRING #34 L:Deflection CHARS#12 W#6
  STRING #36 L:'Angle deflection' CHARS#12 W#6
  STRING #38 L:Offset CHARS#12 W#6
  BUTTON #5 L:Apply
 END
END

; The information of a picture: 5 its name, 6 its description, 7 the
; format that read it, 8 its bitmap (colour model, pixels, resolution and
; size), 9 its file, 10 whether it is linked, 11 chooses another file, 30
; the screen copy's level, 31 and 32 the custom level's resolutions.
REQUESTER #3147 L:'Picture information' NOSIZE :'What the selected picture is and where its file is.'
VBOX
 GRID
  STRING #5 L:Name CHARS#63 W#30 L#1 T#0 R#4 B#1
  STRING #6 L:Description CHARS#255 W#30 L#1 T#1 R#4 B#2
  DISPLAY #7 W#30 LEFT L#1 T#2 R#4 B#3
  DISPLAY #8 W#30 H#2 LEFT L#1 T#3 R#4 B#4
  STRING #9 L:File CHARS#1023 W#30 L#1 T#4 R#3 B#5
  BUTTON #11 L:'Choose...' L#3 T#4 R#4 B#5
  CHECKBOX #10 L:Linked L#1 T#5 R#2 B#6
  POPUP #30 L:'Screen copy' L#1 T#6 R#2 B#7
  LIST
   LISTITEM #1 :Default
   LISTITEM #2 :Fine
   LISTITEM #3 :Medium
   LISTITEM #4 :Coarse
   LISTITEM #5 :Custom
  ENDLIST
  STRING #31 L:'Across dpi' CHARS#5 W#5 L#1 T#7 R#2 B#8
  STRING #32 L:'Down dpi' CHARS#5 W#5 L#3 T#7 R#4 B#8
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The corners of a box one by one: for the top-left corner 10 its type, 11
; and 12 its radii across and down; the top-right 20 to 22, the bottom-
; left 30 to 32, the bottom-right 40 to 42; 1 and 2 the buttons.
REQUESTER #3176 L:Corners NOSIZE :'Sets each corner of the box.'
VBOX
 GRID
  POPUP #10 L:'Top left' L#1 T#0 R#2 B#1
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Round
   LISTITEM #3 :Scallop
   LISTITEM #4 :Bevel
   LISTITEM #5 :Inset
  ENDLIST
  STRING #11 L:Across CHARS#12 W#6 L#3 T#0 R#4 B#1
  STRING #12 L:Down CHARS#12 W#6 L#5 T#0 R#6 B#1
  POPUP #20 L:'Top right' L#1 T#1 R#2 B#2
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Round
   LISTITEM #3 :Scallop
   LISTITEM #4 :Bevel
   LISTITEM #5 :Inset
  ENDLIST
  STRING #21 L:Across CHARS#12 W#6 L#3 T#1 R#4 B#2
  STRING #22 L:Down CHARS#12 W#6 L#5 T#1 R#6 B#2
  POPUP #40 L:'Bottom right' L#1 T#2 R#2 B#3
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Round
   LISTITEM #3 :Scallop
   LISTITEM #4 :Bevel
   LISTITEM #5 :Inset
  ENDLIST
  STRING #41 L:Across CHARS#12 W#6 L#3 T#2 R#4 B#3
  STRING #42 L:Down CHARS#12 W#6 L#5 T#2 R#6 B#3
  POPUP #30 L:'Bottom left' L#1 T#3 R#2 B#4
  LIST
   LISTITEM #1 :Normal
   LISTITEM #2 :Round
   LISTITEM #3 :Scallop
   LISTITEM #4 :Bevel
   LISTITEM #5 :Inset
  ENDLIST
  STRING #31 L:Across CHARS#12 W#6 L#3 T#3 R#4 B#4
  STRING #32 L:Down CHARS#12 W#6 L#5 T#3 R#6 B#4
 END
 BGROUP
  BUTTON #1 L:OK ISOK
  BUTTON #2 L:Cancel ISCANCEL
 END
END

; The edit palette's icons of a box (113), a line (118), an ellipse (119),
; a grid (272) and a polygon (125).
ICON #113
ICONMASK 16 16
0000
0000
3FFC
2004
2004
2004
2004
2004
2004
2004
2004
2004
3FFC
0000
0000
0000
ICONPART 1 16 16
0000
0000
3FFC
2004
2004
2004
2004
2004
2004
2004
2004
2004
3FFC
0000
0000
0000
ICON #118
ICONMASK 16 16
0000
0000
0004
0008
0010
0020
0040
0080
0100
0200
0400
0800
1000
2000
0000
0000
ICONPART 1 16 16
0000
0000
0004
0008
0010
0020
0040
0080
0100
0200
0400
0800
1000
2000
0000
0000
ICON #119
ICONMASK 16 16
0000
03C0
0C30
1008
2004
2004
4002
4002
4002
4002
2004
2004
1008
0C30
03C0
0000
ICONPART 1 16 16
0000
03C0
0C30
1008
2004
2004
4002
4002
4002
4002
2004
2004
1008
0C30
03C0
0000
ICON #272
ICONMASK 16 16
0000
3FFC
2224
2224
3FFC
2224
2224
3FFC
2224
2224
3FFC
0000
0000
0000
0000
0000
ICONPART 1 16 16
0000
3FFC
2224
2224
3FFC
2224
2224
3FFC
2224
2224
3FFC
0000
0000
0000
0000
0000
ICON #125
ICONMASK 16 16
0000
0180
0240
0420
0810
1008
2004
2004
1008
1008
0810
0810
07F8
0000
0000
0000
ICONPART 1 16 16
0000
0180
0240
0420
0810
1008
2004
2004
1008
1008
0810
0810
07F8
0000
0000
0000

; The edit palette's icon of a column frame (157), which the placement and
; position pages show too: a frame holding lines of text.
ICON #157
ICONMASK 16 16
0000
0000
3FFC
2004
2FF4
2004
2FF4
2004
2FF4
2004
2F84
2004
3FFC
0000
0000
0000
ICONPART 1 16 16
0000
0000
3FFC
2004
2FF4
2004
2FF4
2004
2FF4
2004
2F84
2004
3FFC
0000
0000
0000

; ------------------------------------------------ object styles

; An object style: 10 its name, 20 opens the line and fill dialog on the
; style's fill and strokes; 1 keeps, 2 drops the changes.
REQUESTER #3038 L:'Object Style' NOSIZE :'Names an object style and sets its line and fill.'
VBOX
 STRING #10 W#30 L:Name
 BUTTON #20 L:'Line and Fill...'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; A style file whose path is too long to be kept.
STRINGTABLE #101
STRINGITEM #960 :'The style file was not used: its path is longer than 255 bytes.|Choose a file in a folder with a shorter path.'

; ---------------------------------------------------------------------------
; Paths under the tools (the pen's page is the line's, 3021): the reshape page of a path, the
; Path menu's requesters and the information of a path.
;
; The reshape page of a path: 10 and 12 the selected point's anchor, 14 and
; 16 the control point before it, 18 and 20 the one after it (11, 13, 15,
; 17, 19 and 21 step the field before them); 52 deletes the point, 53
; splits the path there, 60 and 61 select the previous and next point; 5
; applies the fields.
REQUESTER #3033 L:Points :'The selected point of the path and its control points.'
VBOX
 HBOX
  STRING #10 L:X CHARS#12 W#8
  ARROW #11 RUPDOWN
  STRING #12 L:Y CHARS#12 W#8
  ARROW #13 RUPDOWN
  STRING #14 L:'Before X' CHARS#12 W#8
  ARROW #15 RUPDOWN
  STRING #16 L:'Before Y' CHARS#12 W#8
  ARROW #17 RUPDOWN
  STRING #18 L:'After X' CHARS#12 W#8
  ARROW #19 RUPDOWN
  STRING #20 L:'After Y' CHARS#12 W#8
  ARROW #21 RUPDOWN
 END
 HBOX
  BUTTON #60 L:Previous
  BUTTON #61 L:Next
  BUTTON #52 L:Delete
  BUTTON #53 L:Split
  BUTTON #5 L:Apply
 END
END

; Convert to path: 10 normalizes the new paths too.
REQUESTER #3177 L:'Convert to Path' NOSIZE :'Turns the selected objects into paths.'
VBOX
 CHECKBOX #10 L:'Normalize the paths'
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; Flatten: 10 how far the lines may stray from the curves.
REQUESTER #1149 L:'Flatten Path' NOSIZE :'Replaces the curves of the selected paths by lines.'
VBOX
 STRING #10 W#10 L:Tolerance
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The information of an object: 5 its name, 6 its description; 7 to 11
; are what some objects show beside them: 7 the format that read its file,
; 8 its content's size, 9 the file, 10 whether it stays linked to it, 11
; chooses another file.
REQUESTER #1072 L:'Object Information' NOSIZE :'The name and description of the object.'
VBOX
 STRING #5 W#30 L:Name
 STRING #6 W#30 L:Description
 STRING #7 W#30 L:Format READONLY
 STRING #8 W#30 L:Size READONLY
 HBOX
  STRING #9 W#30 L:File
  BUTTON #11 L:Choose
 END
 CHECKBOX #10 L:Linked
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The page of PDF data an EPS object places: 10 the page's number, 11
; the slider over the pages, 12 its arrows.
REQUESTER #3128 L:'PDF Page' NOSIZE :'Which page of the PDF data the object shows.'
VBOX
 HBOX
  STRING #10 L:Page CHARS#12 W#6
  SLIDER #11 W#16
  ARROW #12 RUPDOWN
 END
 BGROUP
  BUTTON #2 L:Cancel ISCANCEL
  BUTTON #1 L:OK ISOK
 END
END

; The edit palette's icons of a drawing (134) and an EPS object (136).
ICON #134
ICONMASK 16 16
0000
7FFE
4002
4002
4F02
4902
4902
4F02
4002
40F2
4092
4092
40F2
4002
7FFE
0000
ICONPART 1 16 16
0000
7FFE
4002
4002
4F02
4902
4902
4F02
4002
40F2
4092
4092
40F2
4002
7FFE
0000
ICON #136
ICONMASK 16 16
0000
7FFE
4002
47C2
4462
4452
447A
440A
440A
440A
440A
440A
47FA
4002
7FFE
0000
ICONPART 1 16 16
0000
7FFE
4002
47C2
4462
4452
447A
440A
440A
440A
440A
440A
47FA
4002
7FFE
0000
; The icon of a path's page: a curve between two points.
ICON #139
ICONMASK 16 16
0000
0000
6000
6000
1000
0800
0800
0400
0200
0100
0080
0040
0030
0006
0006
0000
ICONPART 1 16 16
0000
0000
6000
6000
1000
0800
0800
0400
0200
0100
0080
0040
0030
0006
0006
0000

; ------------------------------------------------ preferences: drawing, folders, editors

; The names of the drawing, folders and editors pages, and the titles of
; the file dialogs of the editors page (69 also for the Python library)
; and of the folder dialogs of the folders page that no other table holds.
STRINGTABLE #101
STRINGITEM #69 :'Choose the Text Editor or Library'
STRINGITEM #70 :'Choose the Bitmap Editor'
STRINGITEM #71 :'Choose the Drawing Editor'
STRINGITEM #295 :'Choose the Folder for Scratch Files'
STRINGITEM #501 :Drawing
STRINGITEM #504 :Folders
STRINGITEM #507 :'Choose the Folder for PDF Files'
STRINGITEM #508 :'Choose the Folder for Mail Merge Data'
STRINGITEM #509 :'Choose the Folder for Print Files'
STRINGITEM #536 :Editors

; The drawing page: 110 what a double-click on an object does, with 111
; the stored script or 112 the menu item it runs (one of them shown); 113
; and 114 the offset of a duplicate; 120 and 121 the nudge steps, 124
; their scaling by the view; 122 and 123 the rotate steps; 130 and 131
; live scrolling and dragging. 112 lists the double-click table's rows in
; its order.
REQUESTER #1094 L:Drawing NOSIZE :'How objects are double-clicked, duplicated, nudged, rotated and dragged.'
VBOX
 HBOX
  POPUP #110 L:'Double-click'
  LIST
   LISTITEM #1 :'Does nothing'
   LISTITEM #2 :'Runs a menu item'
   LISTITEM #3 :'Runs a script'
  ENDLIST
  POPUP #111 L:Script
  POPUP #112 L:Item
  LIST
   LISTITEM #1 :Information
   LISTITEM #2 :'Line and Fill'
   LISTITEM #3 :'Text Wrap'
   LISTITEM #4 :Duplicate
   LISTITEM #5 :Transform
   LISTITEM #6 :Rotate
   LISTITEM #7 :Move
   LISTITEM #8 :'Move to Page'
   LISTITEM #9 :Align
   LISTITEM #10 :Distribute
   LISTITEM #11 :Lock
   LISTITEM #12 :Unlock
   LISTITEM #13 :'Bring to Front'
   LISTITEM #14 :'Bring Forward'
   LISTITEM #15 :'Send to Back'
   LISTITEM #16 :'Send Backward'
   LISTITEM #17 :Group
   LISTITEM #18 :Ungroup
   LISTITEM #19 :'Create Drawing'
   LISTITEM #20 :'Dissolve Drawing'
   LISTITEM #21 :'Add to Drawing'
   LISTITEM #22 :'Make Mask'
   LISTITEM #23 :'Release Mask'
   LISTITEM #24 :'Clear Mask'
   LISTITEM #25 :'Generate Mask'
   LISTITEM #26 :'No Frame'
   LISTITEM #27 :'Text Frame'
   LISTITEM #28 :'Edit Text Frame'
   LISTITEM #29 :'Join Compound'
   LISTITEM #30 :'Split Object'
   LISTITEM #31 :'Merge Paths'
   LISTITEM #32 :'Convert to Path'
  ENDLIST
 END
 HBOX
  STRING #113 W#10 CHARS#30 L:'Duplicate across'
  STRING #114 W#10 CHARS#30 L:Down
 END
 HBOX
  STRING #120 W#10 CHARS#30 L:Nudge
  STRING #121 W#10 CHARS#30 L:Alternate
  CHECKBOX #124 L:'Scale by view'
 END
 HBOX
  STRING #122 W#10 CHARS#30 L:Rotate
  STRING #123 W#10 CHARS#30 L:Alternate
 END
 HBOX
  CHECKBOX #130 L:'Live scrolling'
  CHECKBOX #131 L:'Live dragging'
 END
END

; The folders page: the fields 110, 112, ... 124 hold the folders of
; documents, texts, graphics, scripts, scratch files, PDF files, mail-merge
; data and print files; the button after each field chooses its folder.
REQUESTER #3166 L:Folders NOSIZE :'The folders the file dialogs start in.'
VBOX
 HBOX
  STRING #110 W#36 CHARS#1023 L:Documents
  BUTTON #111 L:'Choose...'
 END
 HBOX
  STRING #112 W#36 CHARS#1023 L:Texts
  BUTTON #113 L:'Choose...'
 END
 HBOX
  STRING #114 W#36 CHARS#1023 L:Graphics
  BUTTON #115 L:'Choose...'
 END
 HBOX
  STRING #116 W#36 CHARS#1023 L:Scripts
  BUTTON #117 L:'Choose...'
 END
 HBOX
  STRING #118 W#36 CHARS#1023 L:'Scratch files'
  BUTTON #119 L:'Choose...'
 END
 HBOX
  STRING #120 W#36 CHARS#1023 L:PDF
  BUTTON #121 L:'Choose...'
 END
 HBOX
  STRING #122 W#36 CHARS#1023 L:'Mail merge'
  BUTTON #123 L:'Choose...'
 END
 HBOX
  STRING #124 W#36 CHARS#1023 L:Printing
  BUTTON #125 L:'Choose...'
 END
END

; The editors page: 110, 112 and 114 the text, bitmap and drawing editors,
; 120 the Python library with 122 its interface version; the button after
; each path chooses the file.
REQUESTER #1123 L:Editors NOSIZE :'The programs that edit texts, bitmaps and drawings, and the Python library.'
VBOX
 HBOX
  STRING #110 W#36 CHARS#1023 L:'Text editor'
  BUTTON #111 L:'Choose...'
 END
 HBOX
  STRING #112 W#36 CHARS#1023 L:'Bitmap editor'
  BUTTON #113 L:'Choose...'
 END
 HBOX
  STRING #114 W#36 CHARS#1023 L:'Drawing editor'
  BUTTON #115 L:'Choose...'
 END
 HBOX
  STRING #120 W#36 CHARS#1023 L:'Python library'
  BUTTON #121 L:'Choose...'
 END
 STRING #122 W#6 CHARS#10 L:'Interface version'
END
