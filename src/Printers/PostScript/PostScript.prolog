%%BeginResource: procset CobbleDict 1.0 0
%%Title: (Vellumet5 PostScript procedure set)
%%LanguageLevel: 2
% The procedures every job of the driver calls, in CobbleDict. Numbers come
% in points, y upward from the tile's bottom left.
/CobbleDict 300 dict def
CobbleDict begin
% The document: the copies of every page.
/BeginDocument{dup 1 gt{/#copies exch def}{pop}ifelse}bind def
/EndDocument{}bind def
% A sheet: tile width and height, landscape, x and y scale, paper width and
% height. A landscape tile lies turned on the paper.
/BeginTile{/Tph exch def/Tpw exch def/Tsy exch def/Tsx exch def/Tland exch def/Th exch def/Tw exch def
gsave Tland{Tpw 0 translate 90 rotate}if Tsx Tsy scale}bind def
% A sheet that unloads its fonts saved the printer's state after BeginTile:
% its end gives it back before the sheet's own graphics state.
/EndTile{count 0 gt{dup type/savetype eq{restore}if}if grestore}bind def
% Marks of a thumbnail: its label, its far corner and its near corner.
/ThumbnailMarks{gsave/Ty2 exch def/Tx2 exch def/Ty1 exch def/Tx1 exch def/Tlab exch def
0 setgray 0.25 setlinewidth newpath Tx2 Ty2 moveto Tx1 Ty2 lineto Tx1 Ty1 lineto Tx2 Ty1 lineto closepath stroke
/Helvetica findfont 6 scalefont setfont Tx2 Ty1 7 sub moveto Tlab show grestore}bind def
% Printer marks of a sheet: its text, the plate name, the tile's width and
% height, the marks' distance from the tile and their length.
/PrintersMarks{gsave/Mlen exch def/Min exch def/Mh exch def/Mw exch def/Mplate exch def/Mtext exch def
0 setgray 0.25 setlinewidth newpath
[[0 0 -1 0][0 0 0 -1][Mw 0 1 0][Mw 0 0 -1][0 Mh -1 0][0 Mh 0 1][Mw Mh 1 0][Mw Mh 0 1]]{aload pop
/Mdy exch def/Mdx exch def/My exch def/Mx exch def
Mx Mdx Min mul add My Mdy Min mul add moveto Mdx Mlen mul Mdy Mlen mul rlineto}forall stroke
/Helvetica findfont 7 scalefont setfont 0 Mh Min add 2 add moveto Mtext show( )show Mplate show grestore}bind def
% A page on the sheet, at its offset.
/BeginPage{gsave translate}bind def
/EndPage{grestore}bind def
/BO{gsave}bind def
/EO{grestore}bind def
% Transforms: translate; rotate or slant by the angles of the x and y axes,
% also about a point; scale, also about a centre that lands on a target.
/t{translate}bind def
/r{/Ray exch def/Rax exch def[Rax cos Rax sin Ray sin neg Ray cos 0 0]concat}bind def
/r'{/Ray exch def/Rax exch def/Ry exch def/Rx exch def Rx Ry translate Rax Ray r Rx neg Ry neg translate}bind def
/s{scale}bind def
/s'{/Sty exch def/Stx exch def/Ssy exch def/Ssx exch def/Scy exch def/Scx exch def
Stx Sty translate Ssx Ssy scale Scx neg Scy neg translate}bind def
% Embedded EPS data: minus its box's left and bottom, the factors and the
% place; the data may leave anything behind.
/BeginEPS{/EPSsave save def/EPSdicts countdictstack def count 6 sub/EPSops exch def userdict begin
/showpage{}def 0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit[]0 setdash newpath
false setoverprint translate scale translate}bind def
/EndEPS{count EPSops sub{pop}repeat countdictstack EPSdicts sub{end}repeat EPSsave restore}bind def
% Printer features: the PPD's code runs; when the printer refuses it, the
% fallback runs in its place. Whatever either leaves is cleared.
/PPDSetup{count/PPDops exch def countdictstack/PPDdicts exch def}bind def
/PPDClear{count PPDops sub{pop}repeat countdictstack PPDdicts sub{end}repeat}bind def
/PPDCleanup{/PPDfallback exch def stopped{PPDClear/PPDfallback load stopped pop}if PPDClear}bind def
/SG{setgray}bind def
/concatprocs{/Cp2 exch cvlit def/Cp1 exch cvlit def/Cpn Cp1 length Cp2 length add array def
Cpn 0 Cp1 putinterval Cpn Cp1 length Cp2 putinterval Cpn cvx}bind def
% Plates: knock out or overprint, and the plate a job prints.
/K`{false setoverprint}bind def
/O`{true setoverprint}bind def
/Plate 0 def/PlateName()def
/grayP{/Plate 0 def}bind def
/colorP{/Plate 1 def}bind def
/cP{/Plate 2 def}bind def
/mP{/Plate 3 def}bind def
/yP{/Plate 4 def}bind def
/kP{/Plate 5 def}bind def
/spotP{/PlateName exch def/Plate 6 def}bind def
% Spot functions.
/SSDot{dup mul exch dup mul add 1 exch sub}bind def
/SSLine{pop}bind def
% The printer's screens as they were, used where no value is given.
currentscreen/dspot exch def/dangle exch def/dfreq exch def
currentcolorscreen/dspot exch def/dangle exch def/dfreq exch def/dbspot exch def/dbangle exch def/dbfreq exch def
/dgspot exch def/dgangle exch def/dgfreq exch def/drspot exch def/drangle exch def/drfreq exch def
/cfreq dfreq def/cangle dangle def/cspot/dspot load def
/crfreq drfreq def/crangle drangle def/crspot/drspot load def
/cgfreq dgfreq def/cgangle dgangle def/cgspot/dgspot load def
/cbfreq dbfreq def/cbangle dbangle def/cbspot/dbspot load def
% The plate's screen: frequency, angle and the name of a spot function;
% the composite plate's four (red, green, blue, grey).
/setS{load/cspot exch def/cangle exch def/cfreq exch def cfreq cangle/cspot load setscreen}bind def
/setCS{load/cspot exch def/cangle exch def/cfreq exch def load/cbspot exch def/cbangle exch def/cbfreq exch def
load/cgspot exch def/cgangle exch def/cgfreq exch def load/crspot exch def/crangle exch def/crfreq exch def
crfreq crangle/crspot load cgfreq cgangle/cgspot load cbfreq cbangle/cbspot load cfreq cangle/cspot load
setcolorscreen}bind def
% The screens of the next painting.
/SS{load setscreen}bind def
/SCS{load/Qks exch def/Qka exch def/Qkf exch def load/Qbs exch def/Qba exch def/Qbf exch def
load/Qgs exch def/Qga exch def/Qgf exch def load/Qrs exch def/Qra exch def/Qrf exch def
Qrf Qra/Qrs load Qgf Qga/Qgs load Qbf Qba/Qbs load Qkf Qka/Qks load setcolorscreen}bind def
end
%%EndResource
