/* common/common.h: what every area of the program shares.
 *
 * The program is a library (everything but main.cpp) that the program, its
 * tests and its benchmarks link. Nothing of it is exported: plug-ins reach
 * the program only through the host function table. This header holds what
 * the areas have in common: the nodes of the document tree, counted names,
 * script errors, the program's strings, C strings and search strings, the
 * words of script commands, measurement units and coordinate text. The
 * global program record has its own header (common/global.h).
 */
#ifndef VELLUMET_COMMON_H
#define VELLUMET_COMMON_H

#include <string>
#include <type_traits>

#include "TalvenorApp.h"

struct CBBox;
struct Object;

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
  uint16_t nodetype;  /* NODETYPE_ */
  uint32_t walkorder; /* reading order, as the last index or contents walk numbered it */
  void *parent;       /* the node whose list holds this one; NULL for a document */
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
#define ERR_DOCUMENTCHANGED 1013 /* a changed document kept the program from quitting */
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
#define ERRSTR_DOCUMENTCHANGED "Document Changed"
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
#define VLM_PROGRAM_STRINGS(X)             \
  X(STR_MARGIN_RIGHT, 101, 1)              \
  X(STR_MARGIN_INSIDE, 101, 2)             \
  X(STR_MARGIN_OUTSIDE, 101, 3)            \
  X(STR_MARGIN_LEFT, 101, 4)               \
  X(STR_OK, 101, 57)                       \
  X(STR_DOCUMENTNAME, 101, 58)             \
  X(STR_WINDOWNAME, 101, 59)               \
  X(STR_DEFAULTMASTERPAGE, 101, 60)        \
  X(STR_MASTERPAGENAME, 101, 61)           \
  X(STR_CHAPTERNAME, 101, 62)              \
  X(STR_CLOSEQUESTION, 101, 282)           \
  X(STR_CLOSEBUTTONS, 101, 283)            \
  X(STR_UNDO_NEWCHAPTER, 101, 439)         \
  X(STR_UNDO_DELETECHAPTER, 101, 440)      \
  X(STR_UNDO_CHAPTERSETUP, 101, 441)       \
  X(STR_UNDO_MOVECHAPTER, 101, 442)        \
  X(STR_UNDO_DOCUMENTSETUP, 101, 443)      \
  X(STR_UNDO_NEWSTYLETAG, 101, 444)        \
  X(STR_UNDO_STYLETAG, 101, 445)           \
  X(STR_UNDO_DELETESTYLETAG, 101, 446)     \
  X(STR_UNDO_NEWVARIABLE, 101, 447)        \
  X(STR_UNDO_VARIABLE, 101, 448)           \
  X(STR_UNDO_DELETEVARIABLE, 101, 449)     \
  X(STR_APPENDTAGS, 101, 157)              \
  X(STR_SAVETAGS, 101, 158)                \
  X(STR_TAGFILEVERSION, 101, 540)          \
  X(STR_STYLETAGNAME, 101, 64)             \
  X(STR_DEFAULTLANGUAGE, 101, 116)         \
  X(STR_LANGUAGEUNSET, 101, 263)           \
  X(STR_LANGUAGEDEFAULT, 101, 301)         \
  X(STR_INDEXTITLESTYLE, 101, 456)         \
  X(STR_INDEXHEADINGSTYLE, 101, 457)       \
  X(STR_INDEXTOPICSTYLE, 101, 458)         \
  X(STR_INDEXTITLE, 101, 459)              \
  X(STR_TOCTITLESTYLE, 101, 460)           \
  X(STR_TOCSTYLEPREFIX, 101, 461)          \
  X(STR_TOCTITLE, 101, 462)                \
  X(STR_TOFTITLESTYLE, 101, 463)           \
  X(STR_TOFITEMSTYLE, 101, 464)            \
  X(STR_FIGURESTITLE, 101, 465)            \
  X(STR_TOFHEADINGSTYLE, 101, 478)         \
  X(STR_FIGURETYPENAME, 101, 485)          \
  X(STR_INDEXSEEALSO, 101, 486)            \
  X(STR_UNDO_NEWINDEXTOPIC, 101, 470)      \
  X(STR_UNDO_EDITINDEXTOPIC, 101, 471)     \
  X(STR_UNDO_DELETEINDEXTOPIC, 101, 472)   \
  X(STR_UNDO_DELETEINDEXMARK, 101, 477)    \
  X(STR_UNDO_GENERATEINDEX, 101, 479)      \
  X(STR_UNDO_GENERATETOC, 101, 480)        \
  X(STR_NEWFIGURETYPENAME, 101, 452)       \
  X(STR_UNDO_NEWFIGURETYPE, 101, 453)      \
  X(STR_UNDO_EDITFIGURETYPE, 101, 468)     \
  X(STR_UNDO_DELETEFIGURETYPE, 101, 469)   \
  X(STR_UNDO_GENERATETOF, 101, 481)        \
  X(STR_UNDO_DELETEFIGURE, 101, 516)       \
  X(STR_UNDO_DRAWTABLE, 101, 489)          \
  X(STR_UNDO_SETCELL, 101, 490)            \
  X(STR_UNDO_CLEARCELL, 101, 491)          \
  X(STR_UNDO_INSERTCELLROW, 101, 492)      \
  X(STR_UNDO_INSERTCELLCOLUMN, 101, 493)   \
  X(STR_UNDO_DELETECELLROW, 101, 494)      \
  X(STR_UNDO_DELETECELLCOLUMN, 101, 495)   \
  X(STR_UNDO_JOINCELL, 101, 497)           \
  X(STR_UNDO_SETREVISION, 101, 562)        \
  X(STR_UNDO_DELETEREVISION, 101, 563)     \
  X(STR_BLACKNAME, 101, 223)               \
  X(STR_WHITENAME, 101, 224)               \
  X(STR_YELLOWNAME, 101, 35)               \
  X(STR_UNDO_TEXTWRAP, 101, 235)           \
  X(STR_UNDO_DUPLICATE, 101, 236)          \
  X(STR_UNDO_TRANSFORM, 101, 237)          \
  X(STR_UNDO_ROTATE, 101, 238)             \
  X(STR_UNDO_MOVE, 101, 239)               \
  X(STR_UNDO_NUDGE, 101, 240)              \
  X(STR_UNDO_SCALE, 101, 241)              \
  X(STR_UNDO_ALIGN, 101, 242)              \
  X(STR_UNDO_DISTRIBUTE, 101, 243)         \
  X(STR_UNDO_DELETE, 101, 253)             \
  X(STR_UNDO_TEXTATTRIBUTES, 101, 251)     \
  X(STR_UNDO_PASTE, 101, 255)              \
  X(STR_DEGREES, 101, 259)                 \
  X(STR_DELETEPAGEBUTTONS, 101, 281)       \
  X(STR_LOCKQUESTION, 101, 287)            \
  X(STR_LOCKBUTTONS, 101, 288)             \
  X(STR_LOCKBUTTONSDELETE, 101, 291)       \
  X(STR_DELETEPAGES, 101, 292)             \
  X(STR_DELETEPAGE, 101, 293)              \
  X(STR_OBJECTINFO, 101, 294)              \
  X(STR_COLUMNSLABEL, 101, 148)            \
  X(STR_ROWSLABEL, 101, 149)               \
  X(STR_GUTTERLABEL, 101, 150)             \
  X(STR_UNDO_EDITOBJECT, 101, 365)         \
  X(STR_UNDO_DISSOLVE, 101, 367)           \
  X(STR_UNDO_LOCK, 101, 368)               \
  X(STR_UNDO_UNLOCK, 101, 369)             \
  X(STR_UNDO_BRINGTOFRONT, 101, 370)       \
  X(STR_UNDO_BRINGFORWARD, 101, 371)       \
  X(STR_UNDO_SENDTOBACK, 101, 372)         \
  X(STR_UNDO_SENDBACKWARD, 101, 373)       \
  X(STR_UNDO_MOVETOPAGE, 101, 374)         \
  X(STR_UNDO_MAKEMASK, 101, 375)           \
  X(STR_UNDO_RELEASEMASK, 101, 376)        \
  X(STR_UNDO_CLEARMASK, 101, 377)          \
  X(STR_UNDO_GENERATEMASK, 101, 378)       \
  X(STR_UNDO_CREATEPOINT, 101, 379)        \
  X(STR_UNDO_EDITPOINT, 101, 380)          \
  X(STR_UNDO_DELETEPOINT, 101, 381)        \
  X(STR_UNDO_SPLITPOINT, 101, 382)         \
  X(STR_UNDO_CREATECOMPOUND, 101, 392)     \
  X(STR_UNDO_DISSOLVECOMPOUND, 101, 393)   \
  X(STR_UNDO_DRAWBOX, 101, 399)            \
  X(STR_UNDO_DRAWLINE, 101, 400)           \
  X(STR_UNDO_DRAWELLIPSE, 101, 401)        \
  X(STR_UNDO_DRAWPOLYGON, 101, 402)        \
  X(STR_UNDO_DRAWGRID, 101, 403)           \
  X(STR_UNDO_DRAWPATH, 101, 404)           \
  X(STR_UNDO_CONVERTTOPATH, 101, 425)      \
  X(STR_UNDO_MERGEPATHS, 101, 426)         \
  X(STR_UNDO_SPLITPATHS, 101, 427)         \
  X(STR_UNDO_NORMALIZEPATH, 101, 572)      \
  X(STR_UNDO_MERGESUBPATHS, 101, 428)      \
  X(STR_REMOVEFRAMETEXT, 101, 280)         \
  X(STR_UNDO_DRAWCOLUMN, 101, 394)         \
  X(STR_UNDO_CREATECOLUMNS, 101, 395)      \
  X(STR_UNDO_TEXTFRAME, 101, 396)          \
  X(STR_UNDO_TEXTROUTING, 101, 397)        \
  X(STR_UNDO_BREAKROUTING, 101, 398)       \
  X(STR_UNDO_ARTICLE, 101, 450)            \
  X(STR_UNDO_CREATEGROUP, 101, 412)        \
  X(STR_UNDO_DISSOLVEGROUP, 101, 413)      \
  X(STR_UNDO_CREATEDRAWING, 101, 408)      \
  X(STR_UNDO_DISSOLVEDRAWING, 101, 409)    \
  X(STR_UNDO_ADDTODRAWING, 101, 410)       \
  X(STR_UNDO_MAKEDRAWINGMASK, 101, 429)    \
  X(STR_UNDO_RELEASEDRAWINGMASK, 101, 430) \
  X(STR_UNDO_CLEARDRAWINGMASK, 101, 431)   \
  X(STR_DISSOLVELINKED, 101, 285)          \
  X(STR_LINKEDPICTUREFX, 101, 299)         \
  X(STR_DISSOLVELINKEDBUTTONS, 101, 286)   \
  X(STR_UNDO_DELETEPAGE, 101, 416)         \
  X(STR_UNDO_MOVEPAGE, 101, 417)           \
  X(STR_UNDO_MAKESPREAD, 101, 418)         \
  X(STR_UNDO_NEWMASTERPAGE, 101, 419)      \
  X(STR_UNDO_MASTERPAGE, 101, 420)         \
  X(STR_UNDO_MOVEMASTERPAGE, 101, 421)     \
  X(STR_UNDO_DELETEMASTERPAGE, 101, 422)   \
  X(STR_UNDO_INSERTPAGE, 101, 423)         \
  X(STR_UNDO_SELECTMASTERPAGE, 101, 424)   \
  X(STR_DISSOLVEDRAWINGS, 101, 539)        \
  X(STR_PAGESIZE_LETTER, 101, 541)         \
  X(STR_PAGESIZE_LEGAL, 101, 542)          \
  X(STR_PAGESIZE_TABLOID, 101, 543)        \
  X(STR_PAGESIZE_POSTER, 101, 544)         \
  X(STR_PAGESIZE_HALFLETTER, 101, 545)     \
  X(STR_PAGESIZE_HALFLEGAL, 101, 546)      \
  X(STR_PAGESIZE_BUSINESSCARD, 101, 547)   \
  X(STR_PAGESIZE_MAGAZINE, 101, 548)       \
  X(STR_PAGESIZE_MAGAZINENARROW, 101, 549) \
  X(STR_PAGESIZE_MAGAZINEWIDE, 101, 550)   \
  X(STR_PAGESIZE_MAGAZINEBROAD, 101, 551)  \
  X(STR_PAGESIZE_ENVELOPE10, 101, 552)     \
  X(STR_PAGESIZE_COMPACTDISC, 101, 553)    \
  X(STR_PAGESIZE_A3, 101, 554)             \
  X(STR_PAGESIZE_A4, 101, 555)             \
  X(STR_PAGESIZE_A5, 101, 556)             \
  X(STR_PAGESIZE_B4, 101, 557)             \
  X(STR_PAGESIZE_B5, 101, 558)             \
  X(STR_PAGESIZE_C6, 101, 559)             \
  X(STR_PAGESIZE_DL, 101, 560)             \
  X(STR_PAGESIZE_CUSTOM, 101, 561)         \
  X(STR_WINDOWDEFAULTS, 101, 264)          \
  X(STR_SCRIPTSFILE, 152, 41)              \
  X(STR_TEXTSTYLESFILE, 152, 42)           \
  X(STR_COLORSTYLESFILE, 152, 43)          \
  X(STR_OBJECTSTYLESFILE, 152, 44)         \
  X(STR_DEFAULTFOLDER, 152, 1)             \
  X(STR_TEXTFOLDER, 152, 2)                \
  X(STR_GRAPHICFOLDER, 152, 3)             \
  X(STR_SCRIPTFOLDER, 152, 4)              \
  X(STR_PDFFOLDER, 152, 7)                 \
  X(STR_MAILMERGEFOLDER, 152, 8)           \
  X(STR_PRINTFOLDER, 152, 9)               \
  X(STR_TEXTEDITOR, 152, 60)               \
  X(STR_BITMAPEDITOR, 152, 61)             \
  X(STR_DRAWINGEDITOR, 152, 62)            \
  X(STR_STARTUP_BEGIN, 101, 48)            \
  X(STR_STARTUP_FILTERS, 101, 49)          \
  X(STR_STARTUP_EFFECTS, 101, 298)         \
  X(STR_STARTUP_ENGINES, 101, 476)         \
  X(STR_STARTUP_LANGUAGES, 101, 50)        \
  X(STR_STARTUP_PREFERENCES, 101, 52)      \
  X(STR_STARTUP_SCRIPTS, 101, 54)          \
  X(STR_STARTUP_COLORS, 101, 55)           \
  X(STR_OTHERSIZE, 101, 279)               \
  X(STR_SCALE_ACTUAL, 101, 303)            \
  X(STR_SCALE_FULLPAGE, 101, 304)          \
  X(STR_SCALE_PASTEBOARD, 101, 300)        \
  X(STR_SCALE_PAGEWIDTH, 101, 305)         \
  X(STR_SCALE_PAGEHEIGHT, 101, 306)        \
  X(STR_SCALE_25, 101, 307)                \
  X(STR_SCALE_50, 101, 308)                \
  X(STR_SCALE_75, 101, 309)                \
  X(STR_SCALE_150, 101, 310)               \
  X(STR_SCALE_200, 101, 311)               \
  X(STR_SCALE_400, 101, 312)               \
  X(STR_SCALE_OTHER, 101, 268)             \
  X(STR_NOSTYLE, 101, 113)                 \
  X(STR_NOCOLOR, 101, 114)                 \
  X(STR_SAMESTYLE, 101, 229)               \
  X(STR_CURRENTSTYLE, 101, 260)            \
  X(STR_UNDO_TEXTEDIT, 101, 250)           \
  X(STR_UNDO_CHANGECASE, 101, 258)         \
  X(STR_HELPBOOK, 103, 1)                  \
  X(STR_OPENTITLE, 101, 84)                \
  X(STR_SAVETITLE, 101, 89)                \
  X(STR_SAVETEMPLATETITLE, 101, 90)        \
  X(STR_FILECANCEL, 101, 129)              \
  X(STR_LOADBUTTON, 101, 132)              \
  X(STR_SAVEBUTTON, 101, 133)              \
  X(STR_OPENBUTTON, 101, 134)              \
  X(STR_PDFPROMPT, 101, 135)               \
  X(STR_PDFTITLE, 101, 466)                \
  X(STR_FILEFORMAT, 101, 142)              \
  X(STR_QUITQUESTION, 101, 284)            \
  X(STR_REVERTQUESTION, 101, 289)          \
  X(STR_REVERTBUTTONS, 101, 290)           \
  X(STR_AUTOSAVETITLE, 101, 334)           \
  X(STR_UNDO_EDITBOOKMARK, 101, 474)       \
  X(STR_UNDO_DELETEBOOKMARK, 101, 475)     \
  X(STR_SUM_ATTRIBUTES, 101, 117)          \
  X(STR_SUM_PARAGRAPHTAG, 101, 118)        \
  X(STR_SUM_CHARACTERTAG, 101, 119)        \
  X(STR_SUM_FONT, 101, 120)                \
  X(STR_SUM_STYLE, 101, 121)               \
  X(STR_SUM_SIZE, 101, 122)                \
  X(STR_SUM_ITALIC, 101, 123)              \
  X(STR_SUM_NONE, 101, 163)                \
  X(STR_SUM_ON, 101, 164)                  \
  X(STR_SUM_OFF, 101, 165)                 \
  X(STR_SUM_BOLD, 101, 167)                \
  X(STR_SUM_UNDERLINE, 101, 168)           \
  X(STR_SUM_OUTLINE, 101, 169)             \
  X(STR_SUM_SHADOW, 101, 170)              \
  X(STR_SUM_REVERSE, 101, 171)             \
  X(STR_SUM_SMALLCAPS, 101, 172)           \
  X(STR_SUM_SUPERSCRIPT, 101, 173)         \
  X(STR_SUM_SUBSCRIPT, 101, 174)           \
  X(STR_SUM_UPPER, 101, 175)               \
  X(STR_SUM_LOWER, 101, 176)               \
  X(STR_SUM_CAPITALISED, 101, 177)         \
  X(STR_SUM_ANGLE, 101, 178)               \
  X(STR_SUM_BASELINE, 101, 179)            \
  X(STR_SUM_ALIGNMENT, 101, 180)           \
  X(STR_SUM_LEFT, 101, 181)                \
  X(STR_SUM_CENTRED, 101, 182)             \
  X(STR_SUM_RIGHT, 101, 183)               \
  X(STR_SUM_JUSTIFIED, 101, 184)           \
  X(STR_SUM_LASTLINE, 101, 185)            \
  X(STR_SUM_TRACKING, 101, 186)            \
  X(STR_SUM_LEADING, 101, 187)             \
  X(STR_SUM_LOOSE, 101, 188)               \
  X(STR_SUM_NORMAL, 101, 189)              \
  X(STR_SUM_TIGHT, 101, 190)               \
  X(STR_SUM_VERYTIGHT, 101, 191)           \
  X(STR_SUM_VERYLOOSE, 101, 192)           \
  X(STR_SUM_RANGE, 101, 193)               \
  X(STR_SUM_RELATIVE, 101, 194)            \
  X(STR_SUM_AUTOMATIC, 101, 195)           \
  X(STR_SUM_FIXED, 101, 196)               \
  X(STR_SUM_GRID, 101, 197)                \
  X(STR_SUM_MAINTAIN, 101, 198)            \
  X(STR_SUM_BASELINELEAD, 101, 199)        \
  X(STR_SUM_BASEFIXED, 101, 200)           \
  X(STR_SUM_BASERELATIVE, 101, 201)        \
  X(STR_SUM_SPACING, 101, 202)             \
  X(STR_SUM_INDENTS, 101, 203)             \
  X(STR_SUM_FIRSTLINE, 101, 204)           \
  X(STR_SUM_MINLINE, 101, 205)             \
  X(STR_SUM_WIDOWORPHAN, 101, 206)         \
  X(STR_SUM_KEEPTOGETHER, 101, 207)        \
  X(STR_SUM_KEEPLINES, 101, 208)           \
  X(STR_SUM_BULLET, 101, 209)              \
  X(STR_SUM_DROPCAP, 101, 210)             \
  X(STR_SUM_HYPHENATION, 101, 211)         \
  X(STR_SUM_KERNING, 101, 212)             \
  X(STR_SUM_LIGATURES, 101, 213)           \
  X(STR_SUM_HANGING, 101, 214)             \
  X(STR_SUM_OPTICAL, 101, 215)             \
  X(STR_SUM_LANGUAGE, 101, 216)            \
  X(STR_SUM_UP, 101, 217)                  \
  X(STR_SUM_DOWN, 101, 218)                \
  X(STR_SUM_TABS, 101, 219)                \
  X(STR_SUM_DIRECTION, 101, 222)           \
  X(STR_SUM_WIDTH, 101, 302)               \
  X(STR_SUM_NUMBERING, 101, 482)           \
  X(STR_SUM_RULEABOVE, 101, 483)           \
  X(STR_SUM_RULEBELOW, 101, 484)           \
  X(STR_SUM_OBJECTSTYLE, 101, 517)         \
  X(STR_SUM_STROKED, 101, 518)             \
  X(STR_SUM_STROKE, 101, 519)              \
  X(STR_SUM_FILLED, 101, 520)              \
  X(STR_SUM_FILL, 101, 521)                \
  X(STR_SUM_LINEAR, 101, 522)              \
  X(STR_SUM_RADIAL, 101, 523)              \
  X(STR_SUM_SHAPE, 101, 524)               \
  X(STR_SUM_COLOURIS, 101, 525)            \
  X(STR_SUM_FROM, 101, 526)                \
  X(STR_SUM_TO, 101, 527)                  \
  X(STR_SUM_COLOR1, 101, 528)              \
  X(STR_SUM_COLOR2, 101, 529)              \
  X(STR_SUM_COLOR3, 101, 530)              \
  X(STR_SUM_COLOR7, 101, 531)              \
  X(STR_SUM_COLOR4, 101, 532)              \
  X(STR_SUM_COLOR5, 101, 533)              \
  X(STR_SUM_COLOR6, 101, 534)              \
  X(STR_SUM_COLOR8, 101, 535)              \
  X(STR_SUM_STRETCH, 101, 537)             \
  X(STR_PDFCANNOTOPEN, 101, 573)           \
  X(STR_PDFNOFONT, 101, 950)               \
  X(STR_MODEL_GREY, 101, 362)              \
  X(STR_MODEL_RGB, 101, 363)               \
  X(STR_MODEL_CMYK, 101, 364)              \
  X(STR_PROCESSING, 101, 930)              \
  X(STR_CYANNAME, 101, 33)                 \
  X(STR_MAGENTANAME, 101, 34)              \
  X(STR_PLATENAME, 101, 349)               \
  X(STR_SIDE_LEFT, 101, 39)                \
  X(STR_SIDE_CENTRE, 101, 40)              \
  X(STR_SIDE_RIGHT, 101, 41)               \
  X(STR_THUMBNAILPROGRESS, 101, 227)       \
  X(STR_NOTHINGRECORDED, 101, 56)          \
  X(STR_NEWSCRIPTNAME, 101, 68)            \
  X(STR_RUNSCRIPTTITLE, 101, 100)          \
  X(STR_UNDOITEM, 101, 231)                \
  X(STR_REDOITEM, 101, 232)                \
  X(STR_CANTUNDO, 101, 233)                \
  X(STR_CANTREDO, 101, 234)                \
  X(STR_SHOWITEM, 101, 266)                \
  X(STR_HIDEITEM, 101, 267)                \
  X(STR_OTHERVALUE, 101, 269)              \
  X(STR_GRIDITEM, 101, 270)                \
  X(STR_GUIDESITEM, 101, 271)              \
  X(STR_RULERSITEM, 101, 265)              \
  X(STR_TOOLBOXITEM, 101, 272)             \
  X(STR_EDITPALETTEITEM, 101, 273)         \
  X(STR_COLORPALETTEITEM, 101, 274)        \
  X(STR_STYLEPALETTEITEM, 101, 275)        \
  X(STR_SCRIPTPALETTEITEM, 101, 276)       \
  X(STR_PAGEPALETTEITEM, 101, 277)         \
  X(STR_DOCUMENTPALETTEITEM, 101, 278)     \
  X(STR_TOOLBARITEM, 101, 297)             \
  X(STR_LAYERPALETTEITEM, 101, 451)        \
  X(STR_SHEETPROGRESS, 101, 228)           \
  X(STR_PRINTOPENPROGRESS, 101, 225)       \
  X(STR_PRINTPROGRESS, 101, 226)           \
  X(STR_MERGETITLE, 101, 487)              \
  X(STR_LINEEND_FLAT, 101, 313)            \
  X(STR_LINEEND_ROUND, 101, 314)           \
  X(STR_LINEEND_ARROW1, 101, 315)          \
  X(STR_LINEEND_ARROW2, 101, 316)          \
  X(STR_LINEEND_ARROW3, 101, 317)          \
  X(STR_LINEEND_ARROW4, 101, 318)          \
  X(STR_LINEEND_SPIKE1, 101, 319)          \
  X(STR_LINEEND_SPIKE2, 101, 320)          \
  X(STR_LINEEND_FEATHER1, 101, 321)        \
  X(STR_LINEEND_FEATHER2, 101, 322)        \
  X(STR_LINEEND_BOX, 101, 323)             \
  X(STR_LINEEND_DIAMOND, 101, 324)         \
  X(STR_LINEEND_BALL, 101, 325)            \
  X(STR_LINEEND_ELLIPSE, 101, 326)         \
  X(STR_SPOT_DEFAULT, 101, 327)            \
  X(STR_SPOT_DOT, 101, 328)                \
  X(STR_SPOT_LINE, 101, 329)               \
  X(STR_SPOT_RING, 101, 330)               \
  X(STR_SPOT_DONUT, 101, 331)              \
  X(STR_SPOT_TRIANGLE, 101, 332)           \
  X(STR_SPOT_PROPELLER, 101, 333)          \
  X(STR_MERGEPROMPT, 101, 488)             \
  X(STR_INSERTTEXTTITLE, 101, 91)          \
  X(STR_PLACEGRAPHICTITLE, 101, 92)        \
  X(STR_EXPORTTEXTTITLE, 101, 93)          \
  X(STR_EXPORTGRAPHICTITLE, 101, 94)       \
  X(STR_REPORT_NAME, 101, 335)             \
  X(STR_REPORT_DESCRIPTION, 101, 336)      \
  X(STR_REPORT_AUTHOR, 101, 337)           \
  X(STR_REPORT_COPYRIGHT, 101, 338)        \
  X(STR_REPORT_FILE, 101, 339)             \
  X(STR_REPORT_ELEMENT, 101, 341)          \
  X(STR_REPORT_OBJECTS, 101, 342)          \
  X(STR_REPORT_FONTS, 101, 343)            \
  X(STR_REPORT_STYLETAGS, 101, 344)        \
  X(STR_REPORT_COLORS, 101, 345)           \
  X(STR_REPORT_FLAGGEDOBJECTS, 101, 346)   \
  X(STR_REPORT_ARTICLES, 101, 347)         \
  X(STR_REPORT_REVISIONS, 101, 348)        \
  X(STR_REPORT_OTHEROBJECTS, 101, 566)     \
  X(STR_LOCATEFILETITLE, 101, 96)          \
  X(STR_INSERTBUTTON, 101, 137)            \
  X(STR_PLACEBUTTON, 101, 138)             \
  X(STR_UNDO_DRAWPICTURE, 101, 405)        \
  X(STR_UNDO_DRAWTEXTOBJ, 101, 407)        \
  X(STR_UNDO_GENERATEPICMASK, 101, 432)    \
  X(STR_UNDO_MAKEPICMASK, 101, 433)        \
  X(STR_UNDO_RELEASEPICMASK, 101, 434)     \
  X(STR_UNDO_CLEARPICMASK, 101, 435)       \
  X(STR_EMBEDDEDPICTURE, 101, 569)         \
  X(STR_FIGUREOFFERED, 101, 454)           \
  X(STR_PRINTBUTTON, 101, 143)             \
  X(STR_NOVARIABLE, 101, 567)              \
  X(STR_HELPCONTENTSPAGE, 103, 2)          \
  X(STR_HELPCONTENTSANCHOR, 103, 3)        \
  X(STR_HELPSCRIPTINGPAGE, 103, 4)         \
  X(STR_HELPSCRIPTINGANCHOR, 103, 5)       \
  X(STR_HELPTECHNICALPAGE, 103, 6)         \
  X(STR_HELPTECHNICALANCHOR, 103, 7)       \
  X(STR_HELPINDEXPAGE, 103, 8)             \
  X(STR_HELPINDEXANCHOR, 103, 9)           \
  X(STR_HELPTUTORIALSPAGE, 103, 10)        \
  X(STR_HELPTUTORIALSANCHOR, 103, 11)      \
  X(STR_HELPWEBPAGE, 103, 12)              \
  X(STR_HELPWEBANCHOR, 103, 13)            \
  X(STR_HELPQUICKREFPAGE, 103, 14)         \
  X(STR_HELPQUICKREFANCHOR, 103, 15)       \
  X(STR_HELPHOWTOUSEPAGE, 103, 16)         \
  X(STR_HELPHOWTOUSEANCHOR, 103, 17)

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

/* Measurement units of the measurement settings (the index of the unit
 * keywords, "SAMEAS" to "METERS"). */
#define UNIT_SAMEAS 0
#define UNIT_INCHES 1
#define UNIT_POINTS 5
}  // extern "C"

// Helpers every area uses.
namespace talvenor::vlm {
// A node's type; UINT16_MAX for no node.
inline uint16_t typeOf(const void *node) { return node ? static_cast<const TreeNode *>(node)->nodetype : UINT16_MAX; }
// A wide result in a 32-bit field (a coordinate, a count, a length):
// saturated at the ends of the range rather than wrapped.
constexpr int32_t saturate(int64_t value) {
  return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}
// The item of `tag` in `tags` (NULL: an empty list); NULL when it lacks it.
inline const struct TagItem *tagItem(const struct TagItem *tags, uint32_t tag) { return TV_FindTagItem(tag, tags); }
// The data of `tag` in `tags`, or `otherwise` when the list lacks it.
inline uintptr_t tagData(const struct TagItem *tags, uint32_t tag, uintptr_t otherwise = 0) {
  const struct TagItem *item = tagItem(tags, tag);
  return item ? item->ti_Data : otherwise;
}
// The same as a number or a pointer of the caller's type.
template <class T>
T tagValue(const struct TagItem *tags, uint32_t tag, T otherwise = T()) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(tagData(tags, tag, reinterpret_cast<uintptr_t>(otherwise)));
  else
    return static_cast<T>(tagData(tags, tag, static_cast<uintptr_t>(otherwise)));
}
// Invalid Parameter set as the script error; the failure answered (0, or
// NULL for functions that answer a record).
int32_t invalidParameter();
void *invalidParameterLP();
// The array variable `name`, filled by `fill` (bool (struct MacroArray *));
// false, and nothing set, when the array cannot be made or filled.
bool setArrayVariable(const char *name, bool (*fill)(struct MacroArray *array, void *data), void *data);
template <typename Fill>
bool setArray(const char *name, Fill fill) {
  return setArrayVariable(
      name, [](struct MacroArray *array, void *data) -> bool { return (*static_cast<Fill *>(data))(array); }, &fill);
}
// Native text into a buffer of `size` bytes, cut to at most `size` - 1
// bytes after a whole UTF-8 character, so that no character is halved.
void copyWhole(char *out, const char *text, size_t size);
// Native text into a record's name, cut at a whole character.
void setName(struct VStr64 &name, const char *native);
// A record's name as native text; false when it does not fit.
bool nativeName(const struct VStr64 &name, char *out, int32_t size);
// The same as a string; empty when it does not convert.
std::string nameText(const struct VStr64 &name);
// Whether a record's name equals native text, as VStrsEqual compares names.
bool sameName(const struct VStr64 &name, const char *native);
// The string's text in the current language; NULL when the resource file
// lacks it.
const char *programText(enum ProgramStringId string);
// The word after a keyword of a command (found among the arguments, letters
// without case); NULL when the keyword is absent or nothing follows it.
const char *keywordValue(int32_t count, char **words, const char *keyword);
// Whether the keyword is there with `values` words after it: a keyword
// counts only with all its values.
bool hasKeyword(int32_t count, char **words, const char *keyword, int32_t values = 0);
// value x multiplier / divisor exactly, truncated toward zero and held at
// the coordinate limits; a zero divisor gives the limit of the product's
// sign (0 for 0). For factors of any width, where TV_MuluDivuCOORD takes
// only their low 16 bits: type sizes, 1,828,800 per inch.
COORD mulDivCOORD(int64_t value, int64_t multiplier, int64_t divisor);
// Whether each of `count` words reads as a number or a measure: an
// expression whose every word is a number, with or without a unit, or PI.
// The readers take any other word as 0, which a command must refuse.
bool numberWords(char **words, int32_t count);
// The box a command's RANGE x1 y1 x2 y2 names, else the point its AT x y
// names grown by `reach` each way; false when neither keyword comes with
// all its values (RANGE is looked for first).
bool rangeOrAt(int32_t count, char **words, struct CBBox &box, COORD reach = 0);
// The text of a requester's string field; empty when it has none.
std::string fieldText(struct WindowHandle *requester, uint16_t id);
}  // namespace talvenor::vlm

extern "C" {

/* ------------------------------------------- units and coordinate text */

/* Every coordinate users and scripts see is text in the measurement unit
 * of its axis (H horizontal, V vertical, R relative, T text): command
 * words and results in command form, result arrays and variables as plain
 * numbers, display text with the unit's marks. Object members convert from
 * or to the object's space first, Page members from a page's, DW members
 * to the current window's ruler; a NULL node converts nothing. Display and
 * command-form writers fill a buffer of TV_CTOA_SIZE bytes and answer the
 * end of the text. */
int32_t VLM_AddCmdCOORD(struct MacroCmd *cmd, COORD value, uint16_t unit);
int32_t VLM_AddCmdHCOORD(struct MacroCmd *cmd, COORD value);
int32_t VLM_AddCmdVCOORD(struct MacroCmd *cmd, COORD value);
int32_t VLM_AddCmdRCOORD(struct MacroCmd *cmd, COORD value);
int32_t VLM_AddCmdTCOORD(struct MacroCmd *cmd, COORD value);
int32_t VLM_AddCmdObjectHCOORD(struct MacroCmd *cmd, struct Object *object, COORD value);
int32_t VLM_AddCmdObjectVCOORD(struct MacroCmd *cmd, struct Object *object, COORD value);
int32_t VLM_AddCmdPageHCOORD(struct MacroCmd *cmd, void *page, COORD value);
int32_t VLM_AddCmdPageVCOORD(struct MacroCmd *cmd, void *page, COORD value);
int32_t VLM_SetCmdResultCOORD(apphandle app, COORD value, uint16_t unit);
int32_t VLM_SetCmdResultHCOORD(apphandle app, COORD value);
int32_t VLM_SetCmdResultVCOORD(apphandle app, COORD value);
int32_t VLM_SetCmdResultRCOORD(apphandle app, COORD value);
int32_t VLM_SetCmdResultTCOORD(apphandle app, COORD value);
int32_t VLM_AddMacroArrayCOORD(struct MacroArray *array, const char *name, COORD value, uint16_t unit);
int32_t VLM_AddMacroArrayHCOORD(struct MacroArray *array, const char *name, COORD value);
int32_t VLM_AddMacroArrayVCOORD(struct MacroArray *array, const char *name, COORD value);
int32_t VLM_AddMacroArrayRCOORD(struct MacroArray *array, const char *name, COORD value);
int32_t VLM_AddMacroArrayTCOORD(struct MacroArray *array, const char *name, COORD value);
int32_t VLM_AddMacroArrayObjectHCOORD(struct MacroArray *array, const char *name, struct Object *object, COORD value);
int32_t VLM_AddMacroArrayObjectVCOORD(struct MacroArray *array, const char *name, struct Object *object, COORD value);
int32_t VLM_AddMacroArrayPageHCOORD(struct MacroArray *array, const char *name, void *page, COORD value);
int32_t VLM_AddMacroArrayPageVCOORD(struct MacroArray *array, const char *name, void *page, COORD value);
int32_t VLM_SetMacroVarCOORD(apphandle app, const char *name, COORD value, uint16_t unit);
int32_t VLM_SetMacroVarHCOORD(apphandle app, const char *name, COORD value);
int32_t VLM_SetMacroVarVCOORD(apphandle app, const char *name, COORD value);
int32_t VLM_SetMacroVarRCOORD(apphandle app, const char *name, COORD value);
int32_t VLM_SetMacroVarTCOORD(apphandle app, const char *name, COORD value);
int32_t VLM_SetMacroVarObjectHCOORD(apphandle app, const char *name, struct Object *object, COORD value);
int32_t VLM_SetMacroVarObjectVCOORD(apphandle app, const char *name, struct Object *object, COORD value);
int32_t VLM_SetMacroVarPageHCOORD(apphandle app, const char *name, void *page, COORD value);
int32_t VLM_SetMacroVarPageVCOORD(apphandle app, const char *name, void *page, COORD value);
char *VLM_HCtoA(COORD value, char *buffer);
char *VLM_VCtoA(COORD value, char *buffer);
char *VLM_RCtoA(COORD value, char *buffer);
char *VLM_TCtoA(COORD value, char *buffer);
char *VLM_ObjectHCtoA(struct Object *object, COORD value, char *buffer);
char *VLM_ObjectVCtoA(struct Object *object, COORD value, char *buffer);
char *VLM_DWObjectHCtoA(struct Object *object, COORD value, char *buffer);
char *VLM_DWObjectVCtoA(struct Object *object, COORD value, char *buffer);
char *VLM_PageHCtoA(void *page, COORD value, char *buffer);
char *VLM_PageVCtoA(void *page, COORD value, char *buffer);
char *VLM_DWPageHCtoA(void *page, COORD value, char *buffer);
char *VLM_DWPageVCtoA(void *page, COORD value, char *buffer);
char *TV_MHCtoA(COORD value, char *buffer);
char *TV_MVCtoA(COORD value, char *buffer);
char *TV_MRCtoA(COORD value, char *buffer);
char *TV_MTCtoA(COORD value, char *buffer);
COORD VLM_AtoHC(const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoVC(const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoRC(const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoTC(const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoObjectHC(struct Object *object, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoObjectVC(struct Object *object, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoDWObjectHC(struct Object *object, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoDWObjectVC(struct Object *object, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoPageHC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoPageVC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoDWPageHC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data);
COORD VLM_AtoDWPageVC(void *page, const char *text, OS_ExpressionWordFunc callback, void *data);

/* Numbers: value / scale as text (scale 1, 10, 100, 1,000 or 10,000),
 * expressions read as integers, angles in thousandths of a degree (shown
 * and read with the opposite sign under the reverse-angle setting), and
 * the symbol callback of expressions (PI). */
int32_t VLM_AddCmdDec(struct MacroCmd *cmd, int32_t value, uint16_t scale, const char *suffix);
int32_t VLM_SetCmdResultDec(apphandle app, int32_t value, uint16_t scale, const char *suffix);
int32_t VLM_AddMacroArrayDec(struct MacroArray *array, const char *name, int32_t value, uint16_t scale);
int32_t VLM_SetMacroVarDec(apphandle app, const char *name, int32_t value, uint16_t scale);
int32_t VLM_AtoI(const char *text, OS_ExpressionWordFunc callback, void *data);
int32_t VLM_AtoAngle(const char *text);
char *VLM_AngleToA(int32_t angle, char *buffer);
int32_t FUNC_atod(const char *name, void *spare, double *value);
int32_t FUNC_atoc(const char *name, void *spare, double *value);
int32_t FUNC_atoi(const char *name, void *spare, double *value);

/* value x multiplier / divisor, a negative divisor negating the result. */
COORD VLM_MuluDivsCOORD(COORD value, uint16_t multiplier, int16_t divisor);

/* A framework window's resolution in dots per inch. */
void VLM_GetRDPI(struct WindowHandle *window, uint16_t *horizontal, uint16_t *vertical);

/* A requester control's inclusive rectangle in the window's content, 16-bit;
 * 0, and the rectangle untouched, when the requester has no such control. */
int32_t VLM_GetDimensions(struct WindowHandle *requester, uint16_t id, struct WinRect *rect);
}  // extern "C"

#endif
