/* vellumet_internal.h: what the program's areas share.
 *
 * The program is a library (everything but main.cpp) that the program, its
 * tests and its benchmarks link. Nothing of it is exported: plug-ins reach
 * the program only through the host function table. This header holds the
 * types every area uses (document-tree nodes, boxes, names, script errors,
 * the global program record) and includes the areas' own headers.
 */
#ifndef VELLUMET_INTERNAL_H
#define VELLUMET_INTERNAL_H

#include "TalvenorApp.h"
#include "TalvenorDisp.h"

extern "C" {

/* ------------------------------------------------------ document tree */

/* Every node of a document tree begins with its type and its parent. */
#define NODETYPE_DOCUMENT 0
#define NODETYPE_CHAPTER 1
#define NODETYPE_MASTERPAGE 2
#define NODETYPE_MPG 3
#define NODETYPE_SPREAD 4
#define NODETYPE_PAGE 5
#define NODETYPE_REVISION 6
#define NODETYPE_STYLETAG 7
#define NODETYPE_ARTICLE 8
#define NODETYPE_OBJECT 9
#define NODETYPE_BITMAP 10
#define NODETYPE_VARIABLE 11
#define NODETYPE_CELL 12

struct TreeNode {
  uint16_t nodetype; /* NODETYPE_ */
  void *parent;      /* the node whose list holds this one; NULL for a document */
};

/* The changed mark of every status and flags word of the tree. */
#define NODE_CHANGED 0x80000000u

/* Boxes of coordinates are CBBox records, defined with the display library
 * that takes them (TalvenorDisp.h). */

/* Names and descriptions kept in records: a byte length and the characters
 * as variable-length numbers; text converted in is cut at a whole character. */
#define VSTR_NAMESIZE 64
#define VSTR_TEXTSIZE 256
struct VStr64 {
  uint32_t length;
  uint8_t text[VSTR_NAMESIZE];
};
struct VStr256 {
  uint32_t length;
  uint8_t text[VSTR_TEXTSIZE];
};

/* Any counted name: the byte length and the characters. One made by the
 * string functions is a block of length + 8 bytes (four spare at the end);
 * one kept in a record has the record field's capacity, and whatever writes
 * into it is told that capacity. */
struct VStr {
  uint32_t length;
  uint8_t text[];
};

struct UndoCapture; /* a named undo step; the undo area's */

/* ------------------------------------------------------- script errors */

/* Commands report failure through SetError with a code and its fixed
 * English text, which scripts read back. */
#define ERR_INVALIDPARAMETER 2
#define ERR_INVALIDFILE 3
#define ERR_NODOCUMENT 1000
#define ERR_NOWINDOW 1001
#define ERR_NOCHAPTER 1002
#define ERR_NOMASTERPAGE 1003
#define ERR_NOMPG 1004
#define ERR_NOPAGE 1005
#define ERR_NOTAG 1006
#define ERR_NOVARIABLE 1007
#define ERR_NOARTICLE 1008
#define ERR_NOOBJECT 1009
#define ERR_NOSELECTION 1010
#define ERR_OBJECTLOCKED 1011
#define ERR_NOREVISION 1012
#define ERR_NODRAWING 1021
#define ERR_NOGROUP 1022
#define ERR_NOCOMPOUND 1023
#define ERR_NOBOX 1024
#define ERR_NOLINE 1025
#define ERR_NOELLIPSE 1026
#define ERR_NOPOLYGON 1027
#define ERR_NOGRID 1028
#define ERR_NOCOLUMN 1029
#define ERR_NOPATH 1030
#define ERR_NOPICTURE 1031
#define ERR_NOEPS 1032
#define ERR_NOTEXTOBJ 1033
#define ERR_NOTABLE 1035
#define ERR_NOTHINGTOUNDO 1040
#define ERR_NOTHINGTOREDO 1041

#define ERRSTR_INVALIDPARAMETER "Invalid Parameter"
#define ERRSTR_INVALIDFILE "Invalid File"
#define ERRSTR_NODOCUMENT "No Document"
#define ERRSTR_NOWINDOW "No Window"
#define ERRSTR_NOCHAPTER "No Chapter"
#define ERRSTR_NOMASTERPAGE "No Master Page"
#define ERRSTR_NOMPG "No Master Page Page"
#define ERRSTR_NOPAGE "No Page"
#define ERRSTR_NOTAG "No Tag"
#define ERRSTR_NOVARIABLE "No Variable"
#define ERRSTR_NOARTICLE "No Article"
#define ERRSTR_NOOBJECT "No Object"
#define ERRSTR_NOSELECTION "No Selection"
#define ERRSTR_OBJECTLOCKED "Object Locked"
#define ERRSTR_NOREVISION "No Revision"
#define ERRSTR_NODRAWING "No Drawing"
#define ERRSTR_NOGROUP "No Group"
#define ERRSTR_NOCOMPOUND "No Compound"
#define ERRSTR_NOBOX "No Box"
#define ERRSTR_NOLINE "No Line"
#define ERRSTR_NOELLIPSE "No Ellipse"
#define ERRSTR_NOPOLYGON "No Polygon"
#define ERRSTR_NOGRID "No Grid"
#define ERRSTR_NOCOLUMN "No Column"
#define ERRSTR_NOPATH "No Path"
#define ERRSTR_NOPICTURE "No Picture"
#define ERRSTR_NOEPS "No EPS"
#define ERRSTR_NOTEXTOBJ "No TextObj"
#define ERRSTR_NOTABLE "No Table"
#define ERRSTR_NOTHINGTOUNDO "Nothing to Undo"
#define ERRSTR_NOTHINGTOREDO "Nothing to Redo"

/* Both record the error in the application record and answer failure, so
 * that a handler can return them; the value is always 0 in this program. */
int32_t SetError(apphandle app, uint32_t code, uint32_t value, const char *message);
void *SetErrorLP(apphandle app, uint32_t code, uint32_t value, const char *message);

/* ------------------------------------------------------ names and text */

/* C strings: equality with only A to Z folded, chained copies, decimals
 * (VLM_ItoA writes at most VLM_ITOA_SIZE bytes and answers the end of the
 * digits). XK_StringUnique numbers a name in place within `size` bytes:
 * 0, and the text unchanged, when the numbered name would not fit. */
#define VLM_ITOA_SIZE 12
int32_t StringsEqual(const char *a, const char *b);
char *StringCopy(char *destination, const char *source);
char *VLM_ItoA(int32_t value, char *buffer);
int32_t XK_StringUnique(char *text, size_t size);

/* Counted names. The made ones are the caller's, freed with VStrFree (NULL
 * ignored); NULL when memory runs out. Copies into an existing name write
 * at most `capacity` (`maximum`) bytes of whole characters; the numbering
 * functions keep the name within `capacity` (`maximum`) and answer its new
 * length. Names compare by characters; malformed bytes compare as bytes. */
struct VStr *VStrCreate(uint32_t length, const uint8_t *bytes);
struct VStr *VStrClone(const struct VStr *s);
void VStrFree(struct VStr *s);
void VStrCopy(struct VStr *destination, const struct VStr *source, uint32_t capacity);
void VStrCopy2(struct VStr *destination, const struct VStr *source, uint32_t maximum);
int32_t VStrCompare(const struct VStr *a, const struct VStr *b);
int32_t VStrsEqual(const struct VStr *a, const struct VStr *b);
int32_t VStrsSimilar(const struct VStr *a, const struct VStr *b);
struct VStr *NativeToVStr(const char *text);
uint32_t XK_VStrUnique(struct VStr *s, uint32_t capacity);
uint32_t XK_VStrUnique2(struct VStr *s, uint32_t maximum);

/* Search strings: the user's search text (backslash escapes, "*" and "?"
 * wildcards) as characters, wildcard codes and text commands, and back. */
#define SEARCH_ANYRUN 0xF800u
#define SEARCH_ANYONE 0xF801u
struct VStr *VLM_NativeToSearchVStr(const char *text);
int32_t VLM_NativeToSearchVStrBuffer(uint8_t *destination, uint32_t capacity, uint32_t *length, const char *text);
int32_t VLM_SearchVStrToNativeBuffer(char *buffer, int32_t size, const uint8_t *bytes, uint32_t length);

/* ------------------------------------------------------------ strings */

/* Every string of the program's resource file that the code asks for. The
 * code names them only through this list, and a test checks that the file
 * holds each one, so a string cannot go missing unnoticed. */
#define VLM_PROGRAM_STRINGS(X)            \
  X(STR_OK, 101, 57)                      \
  X(STR_DOCUMENTNAME, 101, 58)            \
  X(STR_MASTERPAGENAME, 101, 61)          \
  X(STR_CHAPTERNAME, 101, 62)             \
  X(STR_CLOSEQUESTION, 101, 282)          \
  X(STR_CLOSEBUTTONS, 101, 283)           \
  X(STR_UNDO_NEWCHAPTER, 101, 439)        \
  X(STR_UNDO_DELETECHAPTER, 101, 440)     \
  X(STR_UNDO_CHAPTERSETUP, 101, 441)      \
  X(STR_UNDO_MOVECHAPTER, 101, 442)       \
  X(STR_UNDO_DOCUMENTSETUP, 101, 443)     \
  X(STR_UNDO_NEWSTYLETAG, 101, 444)      \
  X(STR_UNDO_STYLETAG, 101, 445)         \
  X(STR_UNDO_DELETESTYLETAG, 101, 446)   \
  X(STR_UNDO_NEWVARIABLE, 101, 447)      \
  X(STR_UNDO_VARIABLE, 101, 448)         \
  X(STR_UNDO_DELETEVARIABLE, 101, 449)   \
  X(STR_APPENDTAGS, 101, 157)            \
  X(STR_SAVETAGS, 101, 158)              \
  X(STR_TAGFILEVERSION, 101, 540)        \
  X(STR_STYLETAGNAME, 101, 64)           \
  X(STR_DEFAULTLANGUAGE, 101, 116)       \
  X(STR_INDEXTEXT1, 101, 456)             \
  X(STR_INDEXTEXT2, 101, 457)             \
  X(STR_INDEXTEXT3, 101, 458)             \
  X(STR_INDEXTITLE, 101, 459)             \
  X(STR_CONTENTSTEXT2, 101, 460)          \
  X(STR_CONTENTSTEXT3, 101, 461)          \
  X(STR_CONTENTSTEXT1, 101, 462)          \
  X(STR_FIGURESTEXT1, 101, 463)           \
  X(STR_FIGURESTEXT3, 101, 464)           \
  X(STR_FIGURESTITLE, 101, 465)           \
  X(STR_FIGURESTEXT2, 101, 478)           \
  X(STR_FIGURETYPENAME, 101, 485)         \
  X(STR_INDEXCONTINUED, 101, 486)         \
  X(STR_UNDO_SETREVISION, 101, 562)       \
  X(STR_UNDO_DELETEREVISION, 101, 563)    \
  X(STR_BLACKNAME, 101, 223)              \
  X(STR_WHITENAME, 101, 224)              \
  X(STR_YELLOWNAME, 101, 35)              \
  X(STR_UNDO_TEXTWRAP, 101, 235)          \
  X(STR_UNDO_DUPLICATE, 101, 236)         \
  X(STR_UNDO_TRANSFORM, 101, 237)         \
  X(STR_UNDO_ROTATE, 101, 238)            \
  X(STR_UNDO_MOVE, 101, 239)              \
  X(STR_UNDO_NUDGE, 101, 240)             \
  X(STR_UNDO_SCALE, 101, 241)             \
  X(STR_UNDO_ALIGN, 101, 242)             \
  X(STR_UNDO_DISTRIBUTE, 101, 243)        \
  X(STR_UNDO_DELETE, 101, 253)            \
  X(STR_UNDO_TEXTATTRIBUTES, 101, 251)    \
  X(STR_UNDO_PASTE, 101, 255)             \
  X(STR_DEGREES, 101, 259)                \
  X(STR_DELETEPAGEBUTTONS, 101, 281)      \
  X(STR_LOCKQUESTION, 101, 287)           \
  X(STR_LOCKBUTTONS, 101, 288)            \
  X(STR_LOCKBUTTONSDELETE, 101, 291)      \
  X(STR_DELETEPAGES, 101, 292)            \
  X(STR_DELETEPAGE, 101, 293)             \
  X(STR_OBJECTINFO, 101, 294)             \
  X(STR_UNDO_EDITOBJECT, 101, 365)        \
  X(STR_UNDO_DISSOLVE, 101, 367)          \
  X(STR_UNDO_LOCK, 101, 368)              \
  X(STR_UNDO_UNLOCK, 101, 369)            \
  X(STR_UNDO_BRINGTOFRONT, 101, 370)      \
  X(STR_UNDO_BRINGFORWARD, 101, 371)      \
  X(STR_UNDO_SENDTOBACK, 101, 372)        \
  X(STR_UNDO_SENDBACKWARD, 101, 373)      \
  X(STR_UNDO_MOVETOPAGE, 101, 374)        \
  X(STR_UNDO_MAKEMASK, 101, 375)          \
  X(STR_UNDO_RELEASEMASK, 101, 376)       \
  X(STR_UNDO_CLEARMASK, 101, 377)         \
  X(STR_UNDO_GENERATEMASK, 101, 378)      \
  X(STR_UNDO_CREATEPOINT, 101, 379)       \
  X(STR_UNDO_EDITPOINT, 101, 380)         \
  X(STR_UNDO_DELETEPOINT, 101, 381)       \
  X(STR_UNDO_SPLITPOINT, 101, 382)        \
  X(STR_UNDO_CREATECOMPOUND, 101, 392)    \
  X(STR_UNDO_DISSOLVECOMPOUND, 101, 393)  \
  X(STR_UNDO_DRAWBOX, 101, 399)           \
  X(STR_REMOVEFRAMETEXT, 101, 280)       \
  X(STR_UNDO_DRAWCOLUMN, 101, 394)        \
  X(STR_UNDO_CREATECOLUMNS, 101, 395)     \
  X(STR_UNDO_TEXTFRAME, 101, 396)         \
  X(STR_UNDO_TEXTROUTING, 101, 397)       \
  X(STR_UNDO_BREAKROUTING, 101, 398)      \
  X(STR_UNDO_ARTICLE, 101, 450)           \
  X(STR_UNDO_CREATEGROUP, 101, 412)       \
  X(STR_UNDO_DISSOLVEGROUP, 101, 413)     \
  X(STR_UNDO_DELETEPAGE, 101, 416)        \
  X(STR_UNDO_MOVEPAGE, 101, 417)          \
  X(STR_UNDO_MAKESPREAD, 101, 418)        \
  X(STR_UNDO_NEWMASTERPAGE, 101, 419)     \
  X(STR_UNDO_MASTERPAGE, 101, 420)        \
  X(STR_UNDO_MOVEMASTERPAGE, 101, 421)    \
  X(STR_UNDO_DELETEMASTERPAGE, 101, 422)  \
  X(STR_UNDO_INSERTPAGE, 101, 423)        \
  X(STR_UNDO_SELECTMASTERPAGE, 101, 424)  \
  X(STR_DISSOLVEDRAWINGS, 101, 539)       \
  X(STR_PAGESIZE_LETTER, 101, 541)   \
  X(STR_PAGESIZE_LEGAL, 101, 542)    \
  X(STR_PAGESIZE_TABLOID, 101, 543)  \
  X(STR_PAGESIZE_POSTER, 101, 544)   \
  X(STR_PAGESIZE_HALFLETTER, 101, 545) \
  X(STR_PAGESIZE_HALFLEGAL, 101, 546) \
  X(STR_PAGESIZE_BUSINESSCARD, 101, 547) \
  X(STR_PAGESIZE_MAGAZINE, 101, 548) \
  X(STR_PAGESIZE_MAGAZINENARROW, 101, 549) \
  X(STR_PAGESIZE_MAGAZINEWIDE, 101, 550) \
  X(STR_PAGESIZE_MAGAZINEBROAD, 101, 551) \
  X(STR_PAGESIZE_ENVELOPE10, 101, 552) \
  X(STR_PAGESIZE_COMPACTDISC, 101, 553) \
  X(STR_PAGESIZE_A3, 101, 554)       \
  X(STR_PAGESIZE_A4, 101, 555)       \
  X(STR_PAGESIZE_A5, 101, 556)       \
  X(STR_PAGESIZE_B4, 101, 557)       \
  X(STR_PAGESIZE_B5, 101, 558)       \
  X(STR_PAGESIZE_C6, 101, 559)       \
  X(STR_PAGESIZE_DL, 101, 560)       \
  X(STR_PAGESIZE_CUSTOM, 101, 561)   \
  X(STR_WINDOWDEFAULTS, 101, 264)         \
  X(STR_SCRIPTSFILE, 152, 41)             \
  X(STR_TEXTSTYLESFILE, 152, 42)          \
  X(STR_COLORSTYLESFILE, 152, 43)         \
  X(STR_OBJECTSTYLESFILE, 152, 44)        \
  X(STR_DEFAULTFOLDER, 152, 1)            \
  X(STR_TEXTFOLDER, 152, 2)               \
  X(STR_GRAPHICFOLDER, 152, 3)            \
  X(STR_SCRIPTFOLDER, 152, 4)             \
  X(STR_PDFFOLDER, 152, 7)                \
  X(STR_MAILMERGEFOLDER, 152, 8)          \
  X(STR_PRINTFOLDER, 152, 9)              \
  X(STR_TEXTEDITOR, 152, 60)              \
  X(STR_BITMAPEDITOR, 152, 61)            \
  X(STR_DRAWINGEDITOR, 152, 62)          \
  X(STR_STARTUP_BEGIN, 101, 48)           \
  X(STR_STARTUP_FILTERS, 101, 49)         \
  X(STR_STARTUP_EFFECTS, 101, 298)        \
  X(STR_STARTUP_ENGINES, 101, 476)        \
  X(STR_STARTUP_LANGUAGES, 101, 50)       \
  X(STR_STARTUP_PREFERENCES, 101, 52)     \
  X(STR_STARTUP_SCRIPTS, 101, 54)         \
  X(STR_STARTUP_COLORS, 101, 55)          \
  X(STR_OTHERSIZE, 101, 279)              \
  X(STR_SCALE_ACTUAL, 101, 303)           \
  X(STR_SCALE_FULLPAGE, 101, 304)         \
  X(STR_SCALE_PASTEBOARD, 101, 300)       \
  X(STR_SCALE_PAGEWIDTH, 101, 305)        \
  X(STR_SCALE_PAGEHEIGHT, 101, 306)       \
  X(STR_SCALE_25, 101, 307)               \
  X(STR_SCALE_50, 101, 308)               \
  X(STR_SCALE_75, 101, 309)               \
  X(STR_SCALE_150, 101, 310)              \
  X(STR_SCALE_200, 101, 311)              \
  X(STR_SCALE_400, 101, 312)              \
  X(STR_SCALE_OTHER, 101, 268)            \
  X(STR_NOSTYLE, 101, 113)                \
  X(STR_NOCOLOR, 101, 114)                \
  X(STR_SAMESTYLE, 101, 229)              \
  X(STR_CURRENTSTYLE, 101, 260)           \
  X(STR_UNDO_TEXTEDIT, 101, 250)            \
  X(STR_UNDO_CHANGECASE, 101, 258)        \
  X(STR_HELPBOOK, 103, 1)                 \
  X(STR_OPENTITLE, 101, 84)               \
  X(STR_SAVETITLE, 101, 89)               \
  X(STR_SAVETEMPLATETITLE, 101, 90)       \
  X(STR_FILECANCEL, 101, 129)             \
  X(STR_SAVEBUTTON, 101, 133)             \
  X(STR_OPENBUTTON, 101, 134)             \
  X(STR_FILEFORMAT, 101, 142)             \
  X(STR_QUITQUESTION, 101, 284)           \
  X(STR_REVERTQUESTION, 101, 289)         \
  X(STR_REVERTBUTTONS, 101, 290)          \
  X(STR_AUTOSAVETITLE, 101, 334)         \
  X(STR_UNDO_EDITBOOKMARK, 101, 474)      \
  X(STR_UNDO_DELETEBOOKMARK, 101, 475)    \
  X(STR_SUM_ATTRIBUTES, 101, 117) \
  X(STR_SUM_PARAGRAPHTAG, 101, 118) \
  X(STR_SUM_CHARACTERTAG, 101, 119) \
  X(STR_SUM_FONT, 101, 120) \
  X(STR_SUM_STYLE, 101, 121) \
  X(STR_SUM_SIZE, 101, 122) \
  X(STR_SUM_ITALIC, 101, 123) \
  X(STR_SUM_NONE, 101, 163) \
  X(STR_SUM_ON, 101, 164) \
  X(STR_SUM_OFF, 101, 165) \
  X(STR_SUM_BOLD, 101, 167) \
  X(STR_SUM_UNDERLINE, 101, 168) \
  X(STR_SUM_OUTLINE, 101, 169) \
  X(STR_SUM_SHADOW, 101, 170) \
  X(STR_SUM_REVERSE, 101, 171) \
  X(STR_SUM_SMALLCAPS, 101, 172) \
  X(STR_SUM_SUPERSCRIPT, 101, 173) \
  X(STR_SUM_SUBSCRIPT, 101, 174) \
  X(STR_SUM_UPPER, 101, 175) \
  X(STR_SUM_LOWER, 101, 176) \
  X(STR_SUM_CAPITALISED, 101, 177) \
  X(STR_SUM_ANGLE, 101, 178) \
  X(STR_SUM_BASELINE, 101, 179) \
  X(STR_SUM_ALIGNMENT, 101, 180) \
  X(STR_SUM_LEFT, 101, 181) \
  X(STR_SUM_CENTRED, 101, 182) \
  X(STR_SUM_RIGHT, 101, 183) \
  X(STR_SUM_JUSTIFIED, 101, 184) \
  X(STR_SUM_LASTLINE, 101, 185) \
  X(STR_SUM_TRACKING, 101, 186) \
  X(STR_SUM_LEADING, 101, 187) \
  X(STR_SUM_LOOSE, 101, 188) \
  X(STR_SUM_NORMAL, 101, 189) \
  X(STR_SUM_TIGHT, 101, 190) \
  X(STR_SUM_VERYTIGHT, 101, 191) \
  X(STR_SUM_VERYLOOSE, 101, 192) \
  X(STR_SUM_RANGE, 101, 193) \
  X(STR_SUM_RELATIVE, 101, 194) \
  X(STR_SUM_AUTOMATIC, 101, 195) \
  X(STR_SUM_FIXED, 101, 196) \
  X(STR_SUM_GRID, 101, 197) \
  X(STR_SUM_MAINTAIN, 101, 198) \
  X(STR_SUM_BASELINELEAD, 101, 199) \
  X(STR_SUM_BASEFIXED, 101, 200) \
  X(STR_SUM_BASERELATIVE, 101, 201) \
  X(STR_SUM_SPACING, 101, 202) \
  X(STR_SUM_INDENTS, 101, 203) \
  X(STR_SUM_FIRSTLINE, 101, 204) \
  X(STR_SUM_MINLINE, 101, 205) \
  X(STR_SUM_WIDOWORPHAN, 101, 206) \
  X(STR_SUM_KEEPTOGETHER, 101, 207) \
  X(STR_SUM_KEEPLINES, 101, 208) \
  X(STR_SUM_BULLET, 101, 209) \
  X(STR_SUM_DROPCAP, 101, 210) \
  X(STR_SUM_HYPHENATION, 101, 211) \
  X(STR_SUM_KERNING, 101, 212) \
  X(STR_SUM_LIGATURES, 101, 213) \
  X(STR_SUM_HANGING, 101, 214) \
  X(STR_SUM_OPTICAL, 101, 215) \
  X(STR_SUM_LANGUAGE, 101, 216) \
  X(STR_SUM_UP, 101, 217) \
  X(STR_SUM_DOWN, 101, 218) \
  X(STR_SUM_TABS, 101, 219) \
  X(STR_SUM_DIRECTION, 101, 222) \
  X(STR_SUM_WIDTH, 101, 302) \
  X(STR_SUM_NUMBERING, 101, 482) \
  X(STR_SUM_RULEABOVE, 101, 483) \
  X(STR_SUM_RULEBELOW, 101, 484) \
  X(STR_SUM_OBJECTSTYLE, 101, 517) \
  X(STR_SUM_STROKED, 101, 518) \
  X(STR_SUM_STROKE, 101, 519) \
  X(STR_SUM_FILLED, 101, 520) \
  X(STR_SUM_FILL, 101, 521) \
  X(STR_SUM_LINEAR, 101, 522) \
  X(STR_SUM_RADIAL, 101, 523) \
  X(STR_SUM_SHAPE, 101, 524) \
  X(STR_SUM_COLOURIS, 101, 525) \
  X(STR_SUM_FROM, 101, 526) \
  X(STR_SUM_TO, 101, 527) \
  X(STR_SUM_COLOR1, 101, 528) \
  X(STR_SUM_COLOR2, 101, 529) \
  X(STR_SUM_COLOR3, 101, 530) \
  X(STR_SUM_COLOR7, 101, 531) \
  X(STR_SUM_COLOR4, 101, 532) \
  X(STR_SUM_COLOR5, 101, 533) \
  X(STR_SUM_COLOR6, 101, 534) \
  X(STR_SUM_COLOR8, 101, 535) \
  X(STR_SUM_STRETCH, 101, 537) \
  X(STR_PDFCANNOTOPEN, 101, 573) \
  X(STR_PDFNOFONT, 101, 950) \
  X(STR_MODEL_GREY, 101, 362) \
  X(STR_MODEL_RGB, 101, 363) \
  X(STR_MODEL_CMYK, 101, 364) \
  X(STR_PROCESSING, 101, 930)            \
  X(STR_CYANNAME, 101, 33)                \
  X(STR_MAGENTANAME, 101, 34)             \
  X(STR_PLATENAME, 101, 349)              \
  X(STR_SIDE_LEFT, 101, 39)               \
  X(STR_SIDE_CENTRE, 101, 40)             \
  X(STR_SIDE_RIGHT, 101, 41)              \
  X(STR_THUMBNAILPROGRESS, 101, 227)      \
  X(STR_SHEETPROGRESS, 101, 228)

enum ProgramStringId {
#define VLM_STRING_ID(name, table, id) name,
  VLM_PROGRAM_STRINGS(VLM_STRING_ID)
#undef VLM_STRING_ID
      STR_COUNT
};

struct ProgramString {
  uint16_t table;
  uint16_t id;
};

/* The (table, id) of every string of the list, in its order. */
extern const struct ProgramString programStrings[STR_COUNT];

/* Requesters and menus of the resource file: the start-up box, the list of
 * plug-ins whose names are taken twice, the menu bar, and the context menus
 * of text and of objects. */
#define REQ_STARTUP 1011
#define REQ_DUPLICATES 3138
#define MENUBAR_MAIN 2000
#define MENU_TEXTCONTEXT 100
#define MENU_OBJECTCONTEXT 101

/* ------------------------------------------- the global program record */

/* Bits of the refresh-request word: whoever changes what the interface
 * shows sets them, and the shell performs and clears them. */
#define REFRESH_MENUS 0x1u
#define REFRESH_WINDOWBAR 0x2u
#define REFRESH_EDITPALETTE 0x20u
#define REFRESH_PAGEPALETTE 0x200u
#define REFRESH_DOCUMENTPALETTE 0x400u
#define REFRESH_LAYERPALETTE 0x800u
#define REFRESH_TEXTATTRIBUTES 0x10000u
#define REFRESH_FILLSTROKE 0x20000u
#define REFRESH_TAGSINUSE 0x4000000u /* the tags-in-use scan of the current document */
/* What an undone step may have changed: menus, window bar, toolbox, every
 * palette, text attributes, fill and stroke, style lists, languages. */
#define REFRESH_UNDONE 0x3F0FF3u
/* What a redone step changes: menus, edit palette, fill and stroke. */
#define REFRESH_REDONE 0x20021u

/* Sizes of the record's shared buffers. */
#define GD_UNICODEBUFFER 1024 /* UTF-16 units: 2,048 bytes for conversions */
#define GD_TEXTBUFFER 1024

/* Measurement units of the measurement settings (the index of the unit
 * keywords, "SAMEAS" to "METERS"). */
#define UNIT_SAMEAS 0
#define UNIT_INCHES 1
#define UNIT_POINTS 5

/* Preference records: see prefs_internal.h. */
#define GD_PATHSIZE 1024
#define GD_RECENTFILES 8
#define GD_TOOLBARITEMS 100

/* One item of the tool bar: a space, a menu command (its menu item id), a
 * stored script (its number and name) or a tool (its tool mode). */
#define TOOLBAR_SPACE 1
#define TOOLBAR_MENU 3
#define TOOLBAR_SCRIPT 4
#define TOOLBAR_TOOL 5
struct ToolbarItem {
  uint16_t kind; /* TOOLBAR_ */
  uint16_t id;
  char name[32];
};

/* The floating palettes that remember where they were; the edit palette
 * uses neither size nor width. */
enum PaletteId {
  PALETTE_EDIT,
  PALETTE_COLOR,
  PALETTE_STYLE,
  PALETTE_LAYER,
  PALETTE_SCRIPT,
  PALETTE_PAGE,
  PALETTE_DOCUMENT,
  PALETTE_COUNT
};
struct PaletteState {
  uint16_t open;
  uint16_t collapsed;
  int16_t x, y, width, height;
};

/* Print settings: the program's defaults in gd, and one copy in every
 * document. */
#define PRINT_RANGESIZE 64
#define PRINT_FULLSCALE 1000
#define PRINTRANGE_DOCUMENT 0
#define PRINTRANGE_CHAPTER 1
#define PRINTRANGE_PAGE 2
#define PRINTRANGE_RANGE 3
#define PRINTSCALE_ACTUAL 0
#define PRINTSCALE_CUSTOM 1
#define PRINTSCALE_FULLPAGE 2
#define PRINTSCALE_THUMBNAILS 3
#define PRINTIMPOSE_NORMAL 0
#define PRINTIMPOSE_SIGNATURE 1
#define PRINTIMPOSE_REPEATING 2
struct PrintSettings {
  uint16_t copies;
  char pagerange[PRINT_RANGESIZE];
  uint16_t rangekind; /* PRINTRANGE_ */
  uint16_t sides;     /* 0 both, 1 odd, 2 even */
  uint16_t scalemode; /* PRINTSCALE_ */
  uint16_t scale;     /* thousandths */
  uint16_t tiling;
  COORD tilingoverlap;
  uint16_t output; /* 0 grayscale, 1 colour, 2 separations, 3 process, 4 spot */
  uint16_t pictures, drawings, collate, reverseorder, printblank, printermarks, mirror, negative;
  uint16_t imposition; /* PRINTIMPOSE_ */
  uint16_t signaturefirst, signaturesecond;
  COORD signatureoffset;
  uint16_t repeatcolumns, repeatrows;
  COORD repeathgap, repeatvgap;
  uint16_t mailmerge;
  char *mergefile;                 /* owned (TV_CreateString), or NULL */
  int32_t firstrecord, lastrecord; /* 1-based; 0 open */
  uint8_t *mergefields;            /* as a loaded file held them, until applied; owned, or NULL */
  uint32_t mergefieldslength;
  COORD markoffset, marklength;
};

/* A document's PDF export settings; passwords are zero-ended texts of at
 * most PDF_PASSWORDSIZE - 1 bytes. */
#define PDF_PASSWORDSIZE 64
struct PDFSettings {
  uint16_t output; /* 0 grayscale, 1 colour */
  uint16_t rangekind; /* PRINTRANGE_ */
  char pagerange[PRINT_RANGESIZE];
  uint16_t compression, picturecompression, encoding, fontembedding, encryption;
  char ownerpassword[PDF_PASSWORDSIZE];
  char userpassword[PDF_PASSWORDSIZE];
  uint16_t noprint, noedit, nocopy, noform;
  uint16_t fullpage;
  uint16_t bookmarkflags; /* 1 bookmarks, 2 with the contents, 4 with the bookmarks */
  uint16_t quality;       /* per cent */
  uint16_t downsample, downsamplelimit, downsampletarget; /* switch, dpi, dpi */
};

/* One tool of the main toolbox. The list has room for GD_TOOLITEMS records,
 * and the items in use are followed by one of kind 0. */
#define GD_TOOLITEMS 40
#define TOOLITEM_END 0
#define TOOLITEM_SEPARATOR 1
#define TOOLITEM_TOOL 3
#define TOOLMODE_PLUGIN 0x8000 /* plus its position: the tool mode of a plug-in's tool */
struct MainToolItem {
  uint16_t kind;      /* TOOLITEM_ */
  int16_t toolid;     /* the tool mode it selects */
  uint16_t group;     /* flyout group; 0 none */
  uint16_t controlid; /* assigned when the toolbox is built */
  uint16_t flyoutindex;
  void *icon;              /* NULL: not shown */
  char moduletoolname[32]; /* a plug-in tool's module; empty for built-in tools */
  char toolmodename[32];   /* the word SETTOOLMODE takes */
  char hint[64];
};

/* What an extension plug-in installed under a name (Minstall). */
struct InstalledItem {
  uint32_t kind;
  uint16_t subkind;
  char name[34];
};

/* A script command an extension plug-in serves: the node is named by the
 * command and holds the module's internal name. */
struct ScriptHandler {
  char modulename[64];
};

/* A stored script: named command lines run from the Scripts menu, keys,
 * the tool bar and the script palette. */
#define SCRIPT_MENU 0x1000u
#define SCRIPT_KEY 0x2000u
struct ScriptRecord {
  uint16_t flags;     /* SCRIPT_; other bits kept as read */
  struct VStr64 name; /* unique among the scripts, without case */
  struct VStr256 annotation;
  uint32_t menuitem;   /* 53000 and up while in the Scripts menu */
  uint32_t key;        /* 0 or a function key 0x80000020 to 0x80000033 */
  uint16_t qualifiers; /* 1 option, 2 shift, 4 control */
  MHandle body;        /* 32-bit length, the text, at least one zero */
};

/* The find-and-replace state the find commands and their palette share for
 * the whole run: the last search and replacement (search strings, owned),
 * the switches (0 or 1), the direction the palette shows (the search always
 * runs forward), the scopes (0 the current text, 1 chapter, 2 document) and
 * the attribute patterns (made with the defaults on first use, owned). */
struct FindState {
  struct VStr *find, *replace;
  uint16_t wholewords, casesensitive, ignoreaccents, wildcards;
  uint16_t direction, scope, attributescope;
  struct TextAttributes *findattributes, *replaceattributes;
};

/* The one global program record of a run: made by start-up, freed last.
 * Fields are added as their areas arrive; each starts at 0 or NULL unless
 * its area says otherwise. */
struct GlobalData {
  struct TVD_Display *display;
  struct TVD_Output *measuringoutput;       /* special output at the display's default resolution */
  struct TVD_Output *compositionoutput;     /* special output of 266 x 266 dpi */
  uint32_t formatstart, formatend;          /* time of day around the last container's composition */
  struct List *documents;                   /* every open document */
  uint16_t refreshmode;                     /* 0 on, 1 off, 2 wait, 3 continue */
  uint32_t refreshflags;                    /* RefreshFlags: REFRESH_ bits */
  struct List *clipboardmodules;            /* the special module "Clipboard" */
  uint16_t unicodebuffer[GD_UNICODEBUFFER]; /* conversion scratch, valid until its next user */
  char textbuffer[GD_TEXTBUFFER];           /* text scratch, valid until its next user */

  /* The program preferences (the preferences' area sets their defaults;
   * prefs_internal.h says what each holds). */
  uint16_t prefcapture;      /* a preference capture is open */
  uint16_t palettesrestored; /* the palette lines were read: shut-down writes preferences */
  uint16_t barwidth, barheight;

  /* general */
  uint16_t prefflags; /* PREF_ */
  int32_t undolevels;
  struct VStr64 jobname;
  int32_t jobnumber;
  uint16_t backupinterval, backupcount;
  char backuppath[GD_PATHSIZE];
  uint16_t cursoronrate, cursoroffrate;
  uint16_t usetopbar, showctrlkbe, autorememberwinpos, usesystemprinting;
  uint16_t smartflags; /* SMART_ */
  uint16_t loadingdefaults;
  uint16_t filefilter, usefileextensions;
  uint16_t recentchanged, recentcount;
  char *recentnames[GD_RECENTFILES];

  /* view defaults and measurements */
  uint32_t newwindowmodes; /* WINMODE_ */
  uint16_t viewscalemode, viewscale;
  uint32_t viewflags; /* VIEW_ */
  uint16_t scalemin, scalemax;
  uint8_t pagecolor[3], pagebordercolor[3], pageshadowcolor[3], pasteboardcolor[3];
  uint16_t gridsize;
  uint8_t gridcolor[3], pageguidecolor[3], rulerguidecolor[3], invisiblecolor[3], columnoutlinecolor[3];
  uint16_t hunit, vunit, runit, tunit; /* UNIT_: horizontal, vertical, relative, text */
  uint16_t measurefromspread;
  uint16_t reverseangle;

  /* editing and tool defaults */
  uint16_t liveupdate;
  uint16_t dragdelay; /* ticks before a drag shows outlines */
  uint16_t dblclickmode;
  struct VStr64 dblclickscript;
  uint16_t dblclickitem;
  uint16_t nudgescaleview;
  COORD nudgestep, nudgeminor, nudgealternate, nudgealternateminor;
  int32_t rotatestep, rotatealternate; /* thousandths of a degree */
  COORD duplicatex, duplicatey;
  uint16_t pasteincenter, autocolumnslike, leaveexternaldefaults, autocolumns, selectonpaste;
  uint16_t magnifystep, dragzoomcenter;
  COORD boxcornerx, boxcornery;
  uint16_t columnopaque;
  COORD columngutter;
  uint16_t griddivcolumns, griddivrows;
  int32_t arcstart, arcend;
  uint16_t polygonsides;
  int32_t polygonoffsetangle;
  uint16_t polygondeflection, polygonangledeflection;
  COORD movex, movey;
  uint16_t movesnap;
  uint16_t alignref, alignh, alignv;
  COORD alignx, aligny;
  uint16_t exportcolormodel, exportxresolution, exportyresolution, exportalpha;
  uint16_t converttopathoption;

  /* folders and external editors */
  char settingspath[GD_PATHSIZE], documentpath[GD_PATHSIZE], textpath[GD_PATHSIZE], graphicpath[GD_PATHSIZE],
      scriptpath[GD_PATHSIZE];
  uint16_t usescratch;
  char scratchpath[GD_PATHSIZE], pdfpath[GD_PATHSIZE], mailmergepath[GD_PATHSIZE], printpath[GD_PATHSIZE];
  char texteditor[GD_PATHSIZE], bitmapeditor[GD_PATHSIZE], drawingeditor[GD_PATHSIZE];

  /* print defaults */
  struct PrintSettings printdefaults;

  /* palettes, tool bar and window defaults */
  uint16_t toolbarshown, toolbarstyle;
  int16_t toolbarx, toolbary;
  uint16_t toolbarcount;
  struct ToolbarItem toolbaritems[GD_TOOLBARITEMS];
  uint16_t toolboxopen, toolboxcollapsed;
  uint32_t toolboxlayout;
  int16_t toolboxx, toolboxy;
  struct PaletteState palettes[PALETTE_COUNT];
  int16_t navigatorwidth, navigatorheight;
  int16_t windowx, windowy, windowwidth, windowheight;

  /* The object kinds: the built-in table and the rows extensions add. */
  uint16_t objectkindcount;
  struct ObjectKindRow *objectkinds;
  struct List *extensionmodules; /* the extension family, served object events */
  uint16_t pagepaletterebuild;   /* the page palette rebuilds its list at its next refresh */

  /* What extension plug-ins install: main toolbox items (with the
   * built-in ones), InstalledItem nodes, and ScriptHandler nodes (made on
   * first use). */
  uint16_t maintoolcount;
  struct MainToolItem maintoolitems[GD_TOOLITEMS];
  struct List *installeditems;
  struct List *scripthandlers;

  /* The stored scripts (ScriptRecord nodes) and whether one is running. */
  struct List *scripts;
  uint16_t scriptrunning;

  /* The colour libraries (ColorLibrary nodes) read at start-up, in the
   * order the application's and then the user's colour folder gave them. */
  struct List *colorlibraries;

  /* The functions cell formulas call. */
  uint16_t functioncount;
  const struct FormulaFunction *functiontable;

  /* The shell: the one-second timer with its countdowns (in ticks), the
   * plug-in families, the context menus, and the lists of the type-size,
   * type-width and view-scale pop-ups, each ended by an "other" entry. */
  struct TimerRequest *timer;
  uint16_t autosavecountdown, navigatorcountdown;
  struct List *filtermodules, *effectmodules, *enginemodules, *languagemodules;
  uint16_t noengines; /* 1: no engine of the formats' subtype is there */
  struct ContextMenu *textcontextmenu, *objectcontextmenu;
  struct List *typesizes, *typewidths, *viewscales;
  void *sizeother, *widthother, *scaleother;

  /* The text commands' dispatch arrays, the default text attributes and
   * the attributes the pick-up tool took (a command string). */
  struct TextCommandArrays *textarrays;
  struct TextAttributes *textdefaults;
  uint8_t *pickedattributes;
  uint32_t pickedlength;

  /* The texts handed to plug-ins by the host's get functions, one kept
   * copy per kind (HostCopySlot). */
  struct VStr *hostcopies[11];
  /* The last search and its switches. */
  struct FindState find;

  /* The program's style lists of the palettes and menus, colour, object,
   * character and paragraph: of every tag, and of the tags in use (made
   * by the palettes; NULL until then). */
  struct List *stylelists[4];
  struct List *inusestylelists[4];

  /* Time of day around the last drawing of the About box's picture. */
  uint32_t picturestart, pictureend;
};

/* The program's globals: the application record, the global program record,
 * the current document and the current document window (none while there
 * is none). */
extern apphandle vlmApp;
extern struct GlobalData *gd;
extern struct Document *CurDocument;
extern struct DWindow *CurDWindow;

/* The refresh-request word. */
#define RefreshFlags (gd->refreshflags)

/* Version texts of the program. */
extern const char rev_version[64];
extern const char rev_date[64];
extern const char rev_scriptstring[256];
extern const char rev_userstring[256];

/* The application tag list of start-up. */
extern const struct TagItem apptags[];

/* Start-up after the framework started (nonzero: the program may run) and
 * shut-down before the framework ends; shut-down is safe after a failed or
 * partial start-up. */
int32_t VLMInit(void);
void VLMExit(void);

/* The application callback: what the event loop hands the program that no
 * window takes (files to open, the timer, menus, the tool bar, quitting,
 * screen changes). */
int32_t AppCallback(struct AppMsg *message);

/* The context menus of text and of objects, made once; freed at shut-down.
 * refresh_menu brings the menu bar's checks, greying and run-time lists up
 * to date. */
int32_t VLM_InitMenus(void);
void VLM_ExitMenus(void);
void refresh_menu(void);

/* What the callback and start-up hand on to the areas that own it: the menu
 * pick (an item id and the qualifier bits) and the tool bar's messages; the
 * opening of a file the system names (tags for the loading filter), the
 * automatic save, quitting, the recent-files menu and the first-run set-up;
 * the interface refresh and the navigator; the colours; the windows leaving
 * and coming back to the screen; the text-command arrays and the text
 * selection of a document. */
int32_t menupick(uint16_t id, uint16_t qualifiers);
void toolbar_event(struct WinMsg *message);
int32_t open_file(const char *path, const struct TagItem *tags);
void auto_save(void);
void Rquit_vellumet(void);
void refresh_recentmenu(void);
void InstallApp(void);
void refresh_interface(void);

/* The About box (Rabout_vellumet) and the start-up box, both requester
 * REQ_STARTUP: the state about_init attaches as the requester's user data
 * (with credit lines: the About box's, shown after a pause), the tick and
 * the rotating credit text (events: the pending requester events are
 * dispatched after it), the picture drawn into the box, the state freed.
 * rle_decompress unpacks PackBits until at least `count` bytes are used
 * (their number is the result); the destination holds the whole output. */
struct AboutState {
  uint32_t pens[8];    /* the colours of the picture's indices */
  uint16_t delaycount; /* 0: no credit lines; else counts ticks up to their start */
  int16_t ticksleft;   /* of the credit line shown */
  int16_t cyclesleft;  /* passes that leave the last line out */
  uint32_t nextline;
  struct List *credits; /* lines named by their text, user data the ticks they stay */
  uint16_t crediton;    /* the credit texts exist */
  uint16_t creditindex; /* the next of the ten credit texts */
  uint32_t lastchange;  /* packed time of day of the last credit-text change */
};
void Rabout_vellumet(void);
int32_t about_init(struct WindowHandle *requester, int16_t credits);
int32_t about_callback(struct WinMsg *message);
void about_tick(struct WindowHandle *requester);
void about_display(struct WindowHandle *requester);
void update_aboutcredit(struct WindowHandle *requester, int16_t events);
void about_cleanup(struct WindowHandle *requester);
int32_t addmodulelist(struct List *credits, struct List *modules, uint32_t subtypes, const char *suffix);
uint32_t rle_decompress(uint8_t *destination, const uint8_t *bytes, uint16_t count);

void close_navigator(void);
int32_t VLM_InitColors(void);
void VLM_ExitColors(void);
void VLM_GetOffScreen(void);
void VLM_GetOnScreen(void);
void create_funcarrays(void);
void destroy_funcarrays(void);
void VLM_RefreshTextSelection(struct Document *document);
void VLM_GetTSPositions(struct Document *document);
void VLM_RefreshNewTextSelection(struct Document *document);
void VLM_ClearTextCommandDefaults(struct Document *document);

/* The program preferences: defaults, then what the settings hold. */
int32_t VLM_InitProgramPrefs(void);
void VLM_ExitProgramPrefs(void);

/* The pointer of every document window: busy while a long command runs,
 * and back to each window's tool afterwards. */
void VLM_SetBusyPointer(apphandle app);
void VLM_RestorePointer(apphandle app);

/* The host function table handed to plug-ins, ended by id 0, and the
 * release of what plug-ins installed through it. */
extern const struct ModuleFunction modfunctbl[];
void VLM_FreeInstalledItems(void);

/* The program's script-command table, ended by a NULL name; the framework
 * sorts it in place when it is handed over. */
extern struct MacroCommand _script_func[];

/* The stored scripts: read at start-up from the stored-scripts file,
 * freed at shut-down; merge_scripts appends a file's scripts (those read
 * before a fault stay), load_scripts replaces the list only when the whole
 * file reads. */
#define REFRESH_SCRIPTPALETTE 0x100u
#define REFRESH_SCRIPTMENU 0x2000000u
int32_t VLM_InitScripts(void);
int32_t VLM_ExitScripts(void);
int32_t merge_scripts(const char *path);
int32_t load_scripts(const char *path);

/* The welcome navigator follows the open documents; the File menu's Save. */
void update_navigator(int16_t alerted);
int32_t Rsave_document(void);
void add_openrecent_path(const char *path);

/* Script commands of the program itself. */
int32_t Cget_version(int32_t count, char **words);
int32_t beep(int32_t count, char **words);

}  // extern "C"

// Helpers every area uses.
namespace talvenor::vlm {
// Native text into a record's name, cut at a whole character.
void setName(struct VStr64 &name, const char *native);
// A record's name as native text; false when it does not fit.
bool nativeName(const struct VStr64 &name, char *out, int32_t size);
// Whether a record's name equals native text, as VStrsEqual compares names.
bool sameName(const struct VStr64 &name, const char *native);
// The string's text in the current language; NULL when the resource file
// lacks it.
const char *programText(enum ProgramStringId string);
// A text of a loaded module's information (MODINFO_ tags), NULL when it
// has none or an empty one.
const char *moduleInfoText(void *module, uint32_t tag);
// The About picture scaled to width x height: its colour indices, row by
// row, into `indices` (room for width x height bytes).
void scaleAboutPicture(int32_t width, int32_t height, uint8_t *indices);
// Where the tests watch the stand-ins of areas not built yet: each reports
// what it was asked to do, when a test listens.
void testNote(const char *call, const void *target, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0);
// The busy pointer for as long as the object lives.
class BusyPointer {
 public:
  BusyPointer() { VLM_SetBusyPointer(vlmApp); }
  ~BusyPointer() { VLM_RestorePointer(vlmApp); }
  BusyPointer(const BusyPointer &) = delete;
  BusyPointer &operator=(const BusyPointer &) = delete;
};
}  // namespace talvenor::vlm

#include "expr_internal.h"
#include "fillstroke_internal.h"
#include "textattr_internal.h"
#include "prefs_internal.h"
#include "print_internal.h"
#include "printjob_internal.h"
#include "layout_internal.h"
#include "project_internal.h"
#include "object_internal.h"
#include "text_internal.h"
#include "styletag_internal.h"
#include "compose_internal.h"
#include "window_internal.h"
#include "pdf_internal.h"

#endif
