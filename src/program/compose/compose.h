/* compose/compose.h: articles and their text frames, text composed into
 * lines, and composed lines walked back to positions and drawn.
 *
 * An article is one flow of text through a chain of text frames; each frame
 * of the chain is a container of the article. A text frame is any object
 * whose text-frame flag is set.
 *
 * Every kind of text container (articles, text objects, table cells) asks
 * for composition by filling a ContainerView. The composer works in a
 * FormatStruct made from it and fills the container's line table; position
 * walks and the drawing of lines work in a PositionStruct. Lines are
 * measured on the first measuring output; free areas are shapes in pixels
 * of the 266-dpi composition output.
 */
#ifndef VELLUMET_COMPOSE_H
#define VELLUMET_COMPOSE_H

#include <functional>
#include <unordered_map>
#include <vector>

#include "TalvenorDisp.h"
#include "common/common.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

namespace talvenor::vlm {
struct ArticleCaches;
}

struct DWindow;
struct Document;
struct LayoutElement;
struct Object;
struct StyleTag;
struct UndoCapture;

extern "C" {

/* The kinds' handlers: articles. */
uintptr_t textselectevent_article(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_article(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_article(void *edit, uint32_t event, const struct TagItem *tags);

/* ------------------------------------------------ articles and containers */

/* Bits of Container.flags: what composition must recompute. */
#define CONTAINER_LINES 0x1u
#define CONTAINER_SHAPE 0x2u

/* Column-settings entries of a container, told apart by their node user
 * data: insets of the text area from the frame's bounds, and custom column
 * widths (a width and the gutter after it per column). */
#define COLUMNSET_MARGINS 1
#define COLUMNSET_WIDTHS 2
struct ColumnMargins {
  COORD left, top, right, bottom;
};
struct ColumnWidth {
  COORD width, gutter;
};
struct ColumnWidths {
  uint16_t count; /* pairs that follow */
  struct ColumnWidth columns[];
};

/* No span band cached. */
#define SPANBAND_NONE ((int32_t)0x80000000)

/* One text frame of an article: a list node of the article's containers. */
struct Container {
  uint16_t flags;   /* CONTAINER_ */
  int32_t position; /* place in the container list */
  int32_t number;   /* order key within the article */
  uint16_t columns;
  COORD gutter;
  struct Object *frame;
  /* what the last free-area computation found */
  uint16_t columnsused;
  COORD gutterused;
  struct CBBox textbox; /* frame coordinates */
  struct ColumnWidths *widthsused;
  struct ColumnMargins *marginsused;
  int32_t pixelbox[4];         /* the same box in 266-dpi pixels */
  struct TVD_Shape *shape;     /* the free area, or NULL */
  int32_t spantop, spanbottom; /* pixel rows of the cached spans; SPANBAND_NONE */
  int32_t spancount;           /* 32-bit values in the cache, two a span */
  MHandle spans;
  struct List *settings; /* column-settings entries, or NULL */
  int32_t linecount;
  MHandle lines; /* the line table */
  int32_t savedlinecount;
  MHandle savedlines; /* taken before an edit, or NULL */
  int32_t damagedfirst, damagedlast;
  uint32_t textstart, textend;
  uint16_t carryover[3]; /* row counter, paragraph counter, paragraph line */
  /* With CONTAINER_LINES: the lines before this offset (from textstart) are
   * still good, for only text from here on was edited; 0 when none is. */
  uint32_t editedfrom;
  void *restarts; /* where composition can take up again; the composer's */
};

struct Article {
  struct TreeNode node; /* NODETYPE_ARTICLE; parent: its layout element */
  uint32_t flags;       /* bit 0: overset; ARTICLE_KEEP */
  struct VStr64 name;
  struct VStr256 description;
  struct VStr64 author;
  struct VStr256 copyright;
  uint32_t linkflags;
  uint32_t linkdate, linktime;
  uint16_t linkpathform;
  char *linkpath;
  char *linkformat;
  void *filewatch;
  struct List *anchored; /* objects anchored in the text */
  MHandle text;          /* byte length, then the items */
  int32_t number;        /* -1 when it has none */
  int32_t containercount;
  struct List *containers;              /* in text order */
  uint32_t id;                          /* what scripts name it by; never reused in a run */
  talvenor::vlm::ArticleCaches *caches; /* owned; NULL until first asked for */
};

/* Kept by the clean-up of a loaded document although it has no frame: the
 * article that carries the text of a text import. */
#define ARTICLE_KEEP 0x80000000u

/* Articles and text frames. */
struct Article *VLM_CreateArticle(struct LayoutElement *element, struct UndoCapture *capture);
void destroy_article(struct Article *article);
void VLM_RemoveTSArticle(struct Document *document, struct Article *article);
int32_t VLM_FindArticle2(struct Object *frame, struct Article **article, struct Container **container);
int32_t VLM_GetArticleIndex(struct Article *article);
struct Article *SearchArticle(struct LayoutElement *element, const char *name);
int32_t VLM_SetArticleName(struct Article *article, const char *name);
int32_t VLM_SetArticleNameV(struct Article *article, const struct VStr *name);
int32_t VLM_AdjustArticleLevel(struct Article *article, struct UndoCapture *capture);
int32_t sortcontainers(void *a, void *b);
void FreeQTable(struct Container *container);
void destroy_container(struct Container *container);
int32_t cleanup_article(struct Article *article, struct UndoCapture *capture);
int32_t captureundo_createarticle(struct Article *article, struct UndoCapture *capture);
int32_t captureundo_deletearticle(struct Article *article, struct UndoCapture *capture);
int32_t captureundo_createcontainer(struct Article *article, struct Container *container, struct UndoCapture *capture);
int32_t captureundo_deletecontainer(struct Article *article, struct Container *container, struct UndoCapture *capture);
int32_t captureundo_columngutter(struct Article *article, struct Container *container, struct UndoCapture *capture);
int32_t VLM_DeleteArticle(struct Article *article, struct UndoCapture *capture);
int32_t VLM_AddContainer(struct Article *article, struct Object *frame, int32_t *position, struct UndoCapture *capture);
int32_t VLM_DeleteContainer(struct Object *frame, struct UndoCapture *capture);
int32_t VLM_FindArticle(struct Object *frame, struct Article **article, int32_t *position);
struct Article *VLM_FindArticleNumber(void *node, int32_t number);
int32_t VLM_SetContainerNumber(struct Object *frame, int32_t number);
int32_t VLM_SetContainerFlags(struct Object *frame, uint16_t flags);
int32_t VLM_ScaleContainer(struct Object *frame, COORD newwidth, COORD oldwidth, struct UndoCapture *capture);
void VLM_CopyTCAttributes(struct Container *target, struct Container *source);
struct TextEdit *createtextedit_ARTICLE(struct Article *article);
int32_t allocpens_container(struct TVD_Output *output, struct Object *frame);
int32_t refresh_container(struct TVD_Output *output, void *region, struct Object *frame);
int32_t refreshq_container(struct TVD_Output *output, void *region, struct Object *frame);
void Redit_article(void);
int32_t VLM_UniqueArticleName(struct LayoutElement *element, struct Article *article);
int32_t VLM_AdjustAllArticleLevels(struct Document *document, struct UndoCapture *capture);

/* An article's attribute tags for plug-ins; a text range of article text
 * stands for its article. */
int32_t Mset_articleattr(void *article, const struct TagItem *tags);
int32_t Mget_articleattr(void *article, const struct TagItem *tags);

/* A new article for plug-ins in the layout element above the node (no
 * undo). */
struct Article *Mnew_article(void *node, const struct TagItem *tags);

/* Text data of plug-ins into and out of articles (a text range of article
 * text stands for its place in the article): written at the range's start
 * followed by the attributes in force there, or appended to an article as
 * it is; read in the document-independent form. 1, or 0 (error 2 for a node
 * that holds no article text). */
int32_t write_articledata(void *node, const uint8_t *data, uint32_t length, struct UndoCapture *capture);
int32_t Mwrite_articledata(void *node, const uint8_t *data, uint32_t length);
int32_t Mread_articledata(void *node, MHandle out, uint32_t *length);

/* The article a command's keywords name (ARTICLEID, ARTICLE, else the
 * one text selection), and its overset state after composing it. */
struct Article *VLM_GetArticle(int32_t count, char **words);
int32_t VLM_GetArticleOverset(struct Article *article);

/* Splits an article before a container: that container and the later
 * ones move to a new article with the text they showed. */
int32_t break_article(struct Article *article, int32_t position, struct UndoCapture *capture);

/* The frontmost (frontmost = 1) or backmost text frame under a point of
 * the top page, searched from a node; NULL when none. */
struct Object *recursive_gettextroute(void *top, void *node, COORD x, COORD y, int16_t frontmost);

/* Text frames, routing and article commands. */
int32_t set_textframe(int32_t count, char **words);
int32_t get_textframe(int32_t count, char **words);
int32_t set_textrouting(int32_t count, char **words);
int32_t break_textrouting(int32_t count, char **words);
int32_t get_articleids(int32_t count, char **words);
int32_t get_articleid(int32_t count, char **words);
int32_t get_articlename(int32_t count, char **words);
int32_t set_articlename(int32_t count, char **words);
int32_t get_articledesc(int32_t count, char **words);
int32_t set_articledesc(int32_t count, char **words);
int32_t set_article(int32_t count, char **words);
int32_t get_article(int32_t count, char **words);
int32_t get_articlewordcount(int32_t count, char **words);
int32_t get_articleoverset(int32_t count, char **words);

/* A container's column count, gutter, custom widths and margins, recorded
 * together; and one kind of column-settings entry taken away. */
int32_t captureundo_columnsettings(struct Article *article, struct Container *container, struct UndoCapture *capture);
void removeColumnSetting(struct Container *container, uintptr_t kind);
}  // extern "C"

namespace talvenor::vlm {
// The byte range of an article's text that the container at `position` of
// its container list shows; false when there is no such container.
bool containerTextRange(struct Article *article, int32_t position, uint32_t *start, uint32_t *end);
// The left and right edges of a container's column, in the frame's space,
// before its margins.
void columnEdges(const struct Container *container, uint16_t column, COORD *left, COORD *right);
// A container's column-settings entry of a kind (COLUMNSET_), or NULL; and
// a copy of `size` bytes of a record put in place of the entry of that
// kind (false, with the entry as it was, when memory runs out).
void *columnSetting(const struct Container *container, uintptr_t kind);
bool setColumnSetting(struct Container *container, uintptr_t kind, const void *record, uint32_t size);
}  // namespace talvenor::vlm

extern "C" {

/* A coordinate not set yet: a line not placed, a paragraph top not taken,
 * no tab character met. */
#define COORD_UNSET ((COORD)0x80000001)

/* ---------------------------------------------------- composition request */

/* What a container kind asks to have composed. The kind comes first:
 * text-structure events are dispatched on the first byte. */
struct ContainerView {
  uint8_t kind;        /* TEXTKIND_ */
  uint16_t shiftlines; /* 1: alignment moves the line in its span; 0: it is kept in the entry */
  struct LayoutElement *element;
  void *page;           /* fields number this page */
  struct Object *owner; /* the frame, the text object or the table */
  MHandle text;
  uint32_t start;         /* byte offset of the items where composition starts */
  uint32_t end;           /* out: where it stopped */
  MHandle lines;          /* the line table to fill */
  int32_t linecount;      /* out */
  uint16_t row;           /* in and out: the running row number */
  uint16_t paragraphs;    /* in and out: paragraphs completed */
  uint16_t paragraphline; /* in and out: the next line's index in its paragraph */
  uint16_t column;        /* the column being drawn; composition leaves it */
  void *ownerdata[3];     /* articles: [0] the container, [1] the article, [2] the container's position */
};

/* ---------------------------------------------------------- line table */

/* Bits of LineEntry.flags. */
#define LINE_AUTOHYPHEN 0x01u
#define LINE_BULLET 0x02u
#define LINE_NUMBER 0x08u
#define LINE_PARAGRAPHSTART 0x10u
#define LINE_HARDEND 0x20u /* ends a visual line at a break or the end of the text */

/* One entry: a run of text in one horizontal span of the free area.
 * Coordinates are in the frame's own space. */
struct LineEntry {
  uint16_t flags; /* LINE_ */
  uint16_t row;
  uint16_t paragraphs;    /* paragraphs completed before it */
  uint16_t paragraphline; /* shift lines 1: its index in its paragraph; 0: the alignment to draw */
  uint16_t column;
  int32_t wordextra;   /* justification per break space (shift lines 0: the space count) */
  int32_t glyphextra;  /* justification per glyph gap (shift lines 0: the glyph count) */
  uint32_t start, end; /* relative to the container's start offset */
  struct CBBox linebox;
  struct CBBox extentbox; /* the line box grown by paragraph rules */
  COORD x;                /* where the entry starts, aligned */
  COORD baseline;         /* 0 without a baseline-lead mode */
  COORD width;            /* what the glyphs take, justified */
  COORD available;        /* the span's width */
};

/* What became of a line (FormatStruct.result). */
#define LINERESULT_LAST 0x01u      /* the container's composition ends after it */
#define LINERESULT_CONTINUES 0x02u /* ended for width or at a tab: the row goes on */
#define LINERESULT_ENTRY 0x04u     /* an entry was made */
#define LINERESULT_PARAGRAPHEND 0x10u
#define LINERESULT_NEXTCOLUMN 0x20u
#define LINERESULT_OVERSET 0x40u
#define LINERESULT_AFTERSPACE 0x80u  /* the glyph before was a break space */
#define LINERESULT_BREAKSAVED 0x100u /* the break context holds a break to go back to */

/* Kinds of break opportunity (FormatStruct.breakkind). */
#define BREAK_NONE 0 /* before any glyph */
#define BREAK_SPACE 1
#define BREAK_HYPHEN 2 /* after a hyphen, a soft break or a breaking character */
#define BREAK_AUTOHYPHEN 3

/* ------------------------------------------------------- composition state */

/* What a walk has learnt of the one-byte characters that begin no ligature
 * in the face it draws with, so that each is asked of the face once rather
 * than once a glyph. The face is told by its glyph data and the tables the
 * answer comes from: while a glyph data is used nothing may change its
 * tables, and a walk lasts no longer than one composition or drawing pass.
 * All zero is empty. */
struct LigatureStarts {
  const struct glyphdata *glyphdata;
  const struct fontdata *fontdata;
  const struct TVD_Ligature *ligatures;
  uint32_t synthetic;
  uint16_t ligaturecount;
  uint8_t smallcapscase;
  uint64_t asked[TVD_WIDTHTABLE_SIZE / 64];
  uint64_t begins[TVD_WIDTHTABLE_SIZE / 64];
};

/* The state at one place of a line. The fields up to `available` are the
 * line state, copied alone while no attribute changed. */
struct FormatContext {
  const uint8_t *position; /* into the locked text */
  int32_t left;            /* bytes after it */
  COORD inkright;          /* pen before the last glyph plus its width without tracking */
  COORD penx;              /* relative to the line x */
  COORD lineheight;        /* largest leading on the line */
  COORD largestsize;
  COORD leading;   /* of the current glyph */
  uint16_t spaces; /* break spaces, for justification */
  uint16_t glyphs; /* a ligature counts for each character it replaces */
  COORD linex;     /* frame coordinates; COORD_UNSET before placement */
  COORD linetop;   /* COORD_UNSET before a column's first line */
  uint16_t column;
  COORD available;                         /* the span's width */
  struct FormatAttributes attributes;      /* the mixed bits are the change words */
  struct FormatAttributes *savedparagraph; /* before the last paragraph tag, or NULL */
  struct FormatAttributes *savedcharacter; /* before the last character tag, or NULL */
};

/* One composition run: one container's text into its line table. It keeps
 * a tile open on the shared measuring output, so one runs at a time. */
struct FormatStruct {
  struct ContainerView *view;
  struct TVD_Output *output;
  uint16_t metricsstale; /* the output's text attributes are to be rebuilt */
  struct FormatContext current;
  struct FormatContext breakat;      /* at the line's last break opportunity */
  struct FormatContext hyphen;       /* scratch for trial breaks (line state only) */
  struct FormatAttributes paragraph; /* at the current paragraph's first line */
  struct FormatAttributes line;      /* at the current line's start */
  uint32_t previous;                 /* last character of the line; 0 at its start */
  uint16_t row;
  uint16_t columnlines; /* lines stored since the column began */
  uint16_t paragraphs;
  uint16_t paragraphline;
  uint16_t dropcapchars; /* drop-cap characters still to compose */
  uint16_t dropcaplines; /* rows still to indent beside the drop cap */
  COORD dropcapwidth;
  char savedfont[TEXT_NAMESIZE]; /* the body font while a drop cap has its own; empty otherwise */
  COORD savedsize;               /* the body size while a drop cap is composed */
  COORD indentmark;              /* left indent from an indent-here mark */
  struct StyleTag *firsttag, *currenttag;
  uint16_t stop; /* the line (segment) is finished */
  uint16_t linestartpending;
  uint16_t paragraphstart; /* the next line begins a paragraph */
  uint16_t pairkern;       /* the previous glyph may kern with the next */
  uint16_t placementneeded;
  uint16_t breaksallowed;
  uint16_t breakkind; /* BREAK_ */
  uint16_t insidetag;
  uint16_t restartnumbering;
  struct LineEntry entry; /* the entry being built */
  int32_t entrycount;
  COORD lefthang;
  COORD paragraphtop; /* COORD_UNSET when not taken */
  uint16_t result;    /* LINERESULT_ */
  uint16_t tabkind;   /* 1 ended at a tab, 2 at a right-indent tab */
  uint16_t tabstate;  /* pending tab: 0 none, 1 left, 2 centre, 3 right, 4 and up on a character */
  COORD tabposition;
  uint32_t tabchar;
  COORD tabcharx;          /* COORD_UNSET when the character was not met */
  const uint8_t *itembase; /* where the locked text's items start */
  struct LigatureStarts ligaturestarts;
};

/* The state of a position walk at one place. */
struct PositionContext {
  const uint8_t *position;
  int32_t left;
  COORD caretx; /* where a caret stands after the last glyph */
  COORD baseline;
  COORD nextx; /* the pen for the next glyph */
  struct TextAttributes attributes;
  struct TextAttributes *savedparagraph;
  struct TextAttributes *savedcharacter;
};

/* A position walk or a drawing pass over composed lines. The attribute
 * handlers of the text commands work in it too. */
struct PositionStruct {
  struct ContainerView *view;
  struct TVD_Output *output;
  uint16_t metricsstale;
  struct PositionContext saved; /* the hit state; the mixed bits' snapshot */
  struct PositionContext current;
  /* the walk of the current line */
  COORD wordextra, glyphextra;
  const struct LineEntry *line; /* NULL outside a line */
  const uint8_t *lineend;
  uint32_t previous;
  uint16_t row, paragraphs, paragraphline, spare;
  int32_t lineindex;     /* the line walked, -1 before any */
  uint32_t walkoffset;   /* where a walk stopped, from the text start, between calls */
  uint16_t dropcapchars; /* the drop cap's countdown */
  char savedfont[TEXT_NAMESIZE + 1];
  COORD savedsize;
  uint16_t paintsaved;
  struct FillStrokeEdit savedpaint;
  struct StyleTag *firsttag, *currenttag;
  uint16_t linestart;
  uint16_t pairkern;
  uint16_t insidetag;
  /* text set on a path */
  void *baselinepath;
  int32_t baselinecount;
  uint8_t valign;     /* 14 or 15 move glyphs 3/8 or 5/8 of the size off the path */
  uint16_t sizescale; /* 10,000 = 100 % */
  /* where paint commands inside the text land */
  struct FillStrokeEdit *paintTarget;
  struct StrokeEdit *strokeTarget;
  struct FillEdit *fillTarget;
  struct ColorEdit *colourTarget;
  struct LigatureStarts ligaturestarts;
};

/* ------------------------------------------------------------- functions */

/* The driver: composes the article's stale containers in order, up to and
 * including `last` (all when NULL), each for `page` or, with none, for its
 * frame's page. 1 when every container visited is up to date. */
int32_t VLM_FormatTextContainer(void *page, struct Article *article, struct Container *last);
int32_t CalculateQTable(void *previous, struct Container *container);
int32_t calculate_ltable(void *page, struct Article *article, struct Container *container);

struct FormatStruct *VLM_CreateFormatStruct(struct ContainerView *view);
void VLM_FreeFormatStruct(struct FormatStruct *format);
struct PositionStruct *VLM_CreatePositionStruct(struct TVD_Output *output, struct ContainerView *view);
void VLM_FreePositionStruct(struct PositionStruct *position);
void CopyFDContext(struct FormatStruct *format, struct FormatContext *destination, struct FormatContext *source);
void CopyPDContext(struct PositionStruct *position, struct PositionContext *destination,
                   const struct PositionContext *source);

/* Lines. */
int32_t CalculateLTable(struct FormatStruct *format);
uint16_t formatline(struct FormatStruct *format);
int32_t GetNewlineH(struct FormatStruct *format, COORD height);
int32_t GetNewline(struct FormatStruct *format);
void gotnewline(struct FormatStruct *format);

/* Glyphs. A cursor and its byte count are NULL for generated characters. */
int32_t FormatGlyph(struct FormatStruct *format, const uint8_t **cursor, int32_t *left, uint32_t character);
void formatglyph_linestart(struct FormatStruct *format, uint32_t character);
uint32_t formatglyph_getlig(struct FormatStruct *format, const uint8_t **cursor, int32_t *left, uint16_t dropcapleft,
                            int32_t *extra, uint32_t character);
uint32_t formatglyph_getnextchar(struct FormatStruct *format, const uint8_t *cursor, int32_t left, uint32_t previous);
void format_object(struct FormatStruct *format, COORD width, COORD height);
void format_string(struct FormatStruct *format, const uint8_t *items, int32_t length);

/* Hyphenates the word the line stopped in; nonzero when it broke it. */
int32_t autohyphenate(struct FormatStruct *format);

/* Positions. */
int32_t gettsposition(struct TextSelect *select);
void VLM_GetTSPosition(struct TextSelect *select);
int32_t GetTSStart(struct PositionStruct *position, struct TextSelect *select);
int32_t GetTSEnd(struct PositionStruct *position, struct TextSelect *select);
int32_t SetTS(struct PositionStruct *position, struct TextSelect *select, COORD x, COORD y, uint16_t column,
              uint16_t pointislocal, uint16_t setstart);
void PositionGlyph(struct PositionStruct *position, const uint8_t **cursor, int32_t *left, uint32_t character);
void position_string(struct PositionStruct *position, const uint8_t *bytes, int32_t length);

/* Drawing composed lines on an output, in a PositionStruct made on it. */
int32_t RefreshLTable(struct PositionStruct *position);
int32_t RefreshQLTable(struct PositionStruct *position);
int32_t RefreshTSLTable(struct PositionStruct *position, struct TextSelect *select, MHandle oldlines, int32_t oldcount,
                        uint32_t firstline, uint32_t lastline);
void VLM_DamageDWindowTextBBox(struct DWindow *window, const COORD *box);
void DisplayGlyph(struct PositionStruct *position, const uint8_t **cursor, int32_t *left, uint32_t character);
void display_string(struct PositionStruct *position, const uint8_t *bytes, int32_t length);
void DisplayRuleAbove(struct PositionStruct *position);
void DisplayRuleBelow(struct PositionStruct *position);
void DisplayLeader(struct PositionStruct *position, uint32_t leader);
int16_t gettextplacefunc(int32_t x1, int32_t y1, int32_t x2, int32_t y2, struct TVD_ProcessPathInfo *info);

/* Handlers of the text commands in composition and in position walks:
 * the tables the dispatch arrays are made from, each ended by a row
 * without a handler. */
struct FormatCommandRow {
  uint16_t code;
  FormatCommandFunc handler;
};
struct PositionCommandRow {
  uint16_t code;
  TextCommandFunc handler;
};
extern const struct FormatCommandRow format_func[];
extern const struct PositionCommandRow position_func[];

/* The display handlers, by the same kind of table. */
extern const struct PositionCommandRow display_func[];

/* The quick variant of the inline-object handler, for quick redraws. */
void displayq_TEXT_INLINEOBJECT(struct PositionStruct *position, const uint8_t **cursor, int32_t *remaining);

/* Field texts: what a field command shows, made for the page the view is
 * composed for. Each answers 1 when it made a text. */
#define FIELDTEXT_SIZE 256
struct FieldText {
  uint32_t length;
  uint8_t text[FIELDTEXT_SIZE]; /* VNUM characters */
};

/* Formats a number by the language engines (the name in the 64-byte
 * buffer first, then the attributes', the element's, the default and the
 * first engine), else in decimal digits; the buffer is scratch. 1. */
int32_t NumberToAscii(struct LayoutElement *element, const struct FormatAttributes *attributes, char *language,
                      struct NumberRequest *request);
/* Appends the chapter part of a full number to the `*length` bytes of
 * `output` (never past `room`, at most FIELDTEXT_SIZE): each enclosing
 * chapter, outermost first, with its prefix, its number in the style (0:
 * the chapter's own) and the divider. 1. */
int32_t recursive_fullnumber(uint8_t *output, uint32_t room, uint32_t *length, struct LayoutElement *element,
                             const uint8_t *divider, uint32_t dividerlength, const struct FormatAttributes *attributes,
                             char *language, uint16_t style);
int32_t string_TEXT_NUMBER(struct ContainerView *view, const struct FormatAttributes *attributes,
                           const uint8_t **cursor, int32_t *remaining, struct FieldText *out);
int32_t string_TEXT_REVISION(struct ContainerView *view, const struct FormatAttributes *attributes,
                             const uint8_t **cursor, int32_t *remaining, struct FieldText *out);
int32_t string_TEXT_DATE(struct ContainerView *view, const struct FormatAttributes *attributes, const uint8_t **cursor,
                         int32_t *remaining, struct FieldText *out);
int32_t string_TEXT_TIME(struct ContainerView *view, const struct FormatAttributes *attributes, const uint8_t **cursor,
                         int32_t *remaining, struct FieldText *out);
int32_t string_TEXT_NAME(struct ContainerView *view, void *unused, const uint8_t **cursor, int32_t *remaining,
                         struct FieldText *out, uint32_t room);
}  // extern "C"

namespace talvenor::vlm {
// What an article keeps beside its records so that questions about a long
// chain are answered from a near place: the states walks over its text
// reached, and its containers in order.
struct ArticleCaches {
  TextCheckpoints checkpoints;
  std::vector<Container *> containers;
  bool containersKnown = false;
  // The first container showing each frame, read with the list.
  std::unordered_map<const struct Object *, Container *> frames;
  bool framesKnown = false;
  uint64_t composed = 0;  // containers composed, for the tests of the stale range
  uint64_t lines = 0;     // lines composed, the same
  // An edit moves every container after the one it changes; typing and
  // scripts edit at one place again and again, so the move is kept here
  // instead: the containers from `lagging` (place `laggingPosition`) to
  // the chain's end are to move by `lag` bytes. Their offsets are read
  // through settleOffsets. `grown` is the container the last edit
  // changed, `before` the greatest offset of those before it and `floor`
  // no more than the least of those after it: an edit past `before` into
  // `grown` or a later container needs no walk, a deletion only when it
  // ends before `floor`, or before `floorPastNext` (no more than the least
  // offset of those after the one after `grown`) when it runs into that
  // one alone.
  Container *lagging = nullptr;
  int32_t laggingPosition = 0;
  int64_t lag = 0;
  Container *grown = nullptr;
  uint32_t before = 0, floor = 0, floorPastNext = 0;
  // Known: the containers' numbers rise strictly along the chain, so that
  // a number set between its neighbours' leaves the order as it is.
  bool numbersRise = false;
  // The first containers known composed, as of the round of marks
  // `leadRound` (composedLead answers for them).
  size_t composedLead = 0;
  uint64_t leadRound = 0;
};
// The article's walk checkpoints, checked against its text, its
// document's tags and the defaults; NULL when none can be had.
TextCheckpoints *textCheckpoints(Article *article);
// The article's text changed at `offset` from `before` bytes: the states
// past the offset go. A text rewritten in place: they all go.
void textEdited(Article *article, uint32_t offset, int32_t before);
void textRewritten(Article *article);
// The article's containers in their order, NULL when memory runs out;
// every change of the chain calls containersChanged, and the next call of
// containersOf reads the chain again. eachContainer visits them in order
// from the list read so, or along the chain when there is none.
const std::vector<Container *> *containersOf(Article *article);
void containersChanged(Article *article);
// The offsets of the article's containers brought up to date, up to and
// including `through`, or all; every read of a container's textstart or
// textend goes through it. Before the chain changes, all are.
void settleOffsets(Article *article, const Container *through = nullptr);
// Whether insertions keep the move of the later containers for later
// (they do); off, every insertion moves them at once, as the tests compare.
void deferOffsetShifts(bool on);
// The same for a container just linked at the chain's end: what was read
// of the chain grows by it.
void containerAppended(Article *article, Container *container);
template <class Visit>
void eachContainer(Article *article, Visit visit) {
  if (const std::vector<Container *> *list = containersOf(article)) {
    for (Container *container : *list) visit(container);
    return;
  }
  for (void *node = article ? TV_FirstNode(article->containers) : nullptr; node; node = TV_NextNode(node))
    visit(static_cast<Container *>(node));
}
// The same until `visit` answers true; it is told whether the container
// is the chain's last.
template <class Visit>
void eachContainerUntil(Article *article, Visit visit) {
  if (const std::vector<Container *> *list = containersOf(article)) {
    for (size_t i = 0; i < list->size(); ++i)
      if (visit((*list)[i], i + 1 == list->size())) return;
    return;
  }
  for (void *node = article ? TV_FirstNode(article->containers) : nullptr; node; node = TV_NextNode(node))
    if (visit(static_cast<Container *>(node), TV_NextNode(node) == nullptr)) return;
}
// The container at a position of the chain, or NULL.
Container *containerAt(Article *article, int32_t position);
// The article's first container showing the frame, or NULL.
Container *containerShowing(Article *article, const struct Object *frame);
void freeArticleCaches(Article *article);
// How many times the article's containers were composed so far, and how
// many lines that composed.
uint64_t containersComposed(Article *article);
uint64_t linesComposed(Article *article);
// A container's lines are stale: from an article offset where its text
// was edited (the lines before it stay good), or whole. Composition takes
// up an edited container at the last paragraph start before the edit.
void linesEdited(Container *container, uint32_t offset);
void linesStale(Container *container);
// The same for what composition must recompute (CONTAINER_ bits): every
// mark goes through these three, so that a walk knows which containers
// before the place it stopped at last may have gone stale since.
void containerStale(Container *container, uint16_t bits);
// How many of the chain's first containers (`list`, the article's in
// their order) are known composed since the last keepComposedLead of any
// article; 0 when that cannot be told. keepComposedLead records `lead`,
// from which the next walk takes up.
size_t composedLead(Article *article, const std::vector<Container *> &list);
void keepComposedLead(Article *article, size_t lead);
void freeRestarts(Container *container);
// One step of the driver: the container brought up to date, for the page
// given or its frame's own, the containers before it being so already;
// 0 when its free area or its lines could not be made.
int32_t composeNext(void *page, Article *article, Container *container);
// The composition view of an article's container, for the page given or,
// with none, the frame's own page.
void articleView(ContainerView &view, Article *article, Container *container, void *page);
// The same for exactly the page given, none included.
void articleViewOn(ContainerView &view, Article *article, Container *container, void *page);
// Draws on the window's output in one tile placed at the object's page,
// strip after strip, inside the object's rotation (highlights of text).
void drawInObjectTile(DWindow *window, Object *object, const std::function<void(TVD_Output *)> &draw);
// Highlights go onto the window's picture in the complement mode the
// caller set, through the window's own drawing: the placing tile only maps
// the frame's points to the window's pixels (it draws nothing itself), and
// drawing the same highlight again takes it off. A line's box (its turned
// corners' bounds) and a caret.
struct HighlightPixel {
  int16_t x, y;
};
HighlightPixel highlightPixel(TVD_Output *output, COORD x, COORD y);
void highlightBox(DWindow *window, TVD_Output *output, COORD left, COORD top, COORD right, COORD bottom);
void highlightCaret(DWindow *window, TVD_Output *output, COORD x, COORD top, COORD bottom);
// What every container's selections answer alike: the clean-up of the
// text range in TSETAG_Other (its capture in TSETAG_Capture); a byte copy
// of a selection record of `size` bytes, linked into the list in
// TSETAG_Other when one is given; whether the selection in TSETAG_Other
// has the same kind, text and range.
uintptr_t cleanupSelectionRange(const TagItem *tags);
uintptr_t duplicateSelection(const void *select, size_t size, const TagItem *tags);
uintptr_t sameSelection(const TextSelect *select, const TagItem *tags);
// Runs the command's format or position handler on its payload.
void formatCommand(FormatStruct *format, const TextItem &item);
void positionCommand(PositionStruct *position, const TextItem &item);
// Leading of a line whose largest size is `size`, by leading mode and value;
// with `gridstep`, the baseline grid step that goes with it.
COORD leadingOf(uint8_t mode, int32_t value, COORD size, COORD *gridstep = nullptr);
// These few are asked once or more per glyph by composition, position
// walks and drawing, so they are defined here, where every caller can
// have them inlined.
// The pen's advance over a glyph of width plus tracking (1/10,000 em): a
// sum below 0 advances nothing.
inline uint32_t penAdvance(int32_t width, int32_t track) {
  const int32_t sum = width + track;
  return sum < 0 ? 0 : static_cast<uint32_t>(sum) & 0xFFFF;
}
// A length computed wide, held to what a coordinate can be and above the
// two lowest values, which composition keeps as marks (SPANBAND_NONE,
// COORD_UNSET): a composed place never reads as unset.
inline COORD saturateAboveMarks(int64_t value) {
  const COORD held = saturate(value);
  return held <= COORD_UNSET ? COORD_UNSET + 1 : held;
}
// A type size scaled by a percentage (10,000 = 100 %).
inline COORD scaled(COORD size, uint32_t percent) {
  return static_cast<COORD>(static_cast<int64_t>(size) * percent / 10000);
}
// A character as the case change of the attributes shows it.
inline uint32_t changeCase(const FormatAttributes &attributes, uint32_t character, uint32_t previous) {
  if (!(attributes.styleBits & TEXTSTYLE_CASE)) return character;
  switch (attributes.caseMode) {
    case 1: return TV_MakeUnicodeUpper(character);
    case 2: return TV_MakeUnicodeLower(character);
    case 3: return TV_UnicodeIsLetter(previous) ? TV_MakeUnicodeLower(character) : TV_MakeUnicodeUpper(character);
    default: return character;
  }
}
// The longest ligature (of at most `longest` characters) that the
// character forms with those after the cursor, the cursor then past them
// and `extra` raised by their count; the character itself when none forms.
// `starts` keeps what the walk learnt of the characters that begin none.
uint32_t longestLigature(struct TVD_Output *output, const FormatAttributes &attributes, uint32_t character,
                         const uint8_t **cursor, int32_t *left, int32_t longest, int32_t *extra,
                         LigatureStarts *starts);
// A counted block of a payload, stepped over; a block claiming more than
// remains ends the payload: false, nothing left to read.
bool readBlock(const uint8_t **cursor, int32_t *left, const uint8_t **bytes, int32_t *length);
// The object anchored in a container's text under an id, or NULL; its box
// in its parent's coordinates.
struct Object *inlineObject(const ContainerView *view, uint32_t id);
CBBox objectBox(struct Object *object);
// Draws the inline object a payload names at the pen and moves the pen
// past it; the quick form keeps the pending text line.
void drawInlineObject(PositionStruct *position, const uint8_t **cursor, int32_t *remaining, bool quick);
// The display handler of a command, on its payload.
void displayCommand(PositionStruct *position, const TextItem &item);
// The getattr handlers of the commands from the context's cursor up to
// `end`, characters passed over unread; the cursor then at `end`, or on a
// command cut short.
void attributeWalk(PositionStruct *position, const uint8_t *end);
// A fresh context brought to the attributes that a getattr walk from the
// start of the locked text leaves at `offset`, taken up from the nearest
// place an article's text keeps; the cursor at `offset`. The state where
// the view's container starts is kept for the next walk.
void attributesAt(PositionStruct *position, const uint8_t *items, uint32_t length, uint32_t offset);
// Drop-cap sizes by line count, percent of the leading.
extern const uint16_t dropcapsizearray[10];
// What position walks and drawing passes share. The output measures (and
// draws) with the attributes in force once they are sent; a font put in
// force is sent before the next glyph.
void sendWalkAttributes(PositionStruct *position);
void putWalkFont(PositionStruct *position, const char *name);
// A drop cap at a paragraph's first line: its font, paint and size (by its
// line count) in force until its characters are counted down; the count
// answers true at its last character, the body's font, size and paint in
// force again.
void beginWalkDropCap(PositionStruct *position);
bool countWalkDropCap(PositionStruct *position);
// The sizes a glyph is set at, across and up, by its script, and how far
// its script and the baseline shift raise it.
struct GlyphSize {
  COORD vertical, across, rise;
};
// Asked for every glyph drawn: inline.
inline GlyphSize glyphSize(const TextAttributes &a) {
  GlyphSize g{a.typeSize, scaled(a.typeSize, a.typeWidth), -a.baselineShift};
  if (a.styleBits & TEXTSTYLE_SUPERSCRIPT) {
    g.rise -= static_cast<COORD>(static_cast<int64_t>(a.typeSize) * a.superscriptOffset / 10000);
    g.vertical = scaled(a.typeSize, a.superscriptSize);
    g.across = scaled(g.across, a.superscriptWidth);
  } else if (a.styleBits & TEXTSTYLE_SUBSCRIPT) {
    g.rise += static_cast<COORD>(static_cast<int64_t>(a.typeSize) * a.subscriptOffset / 10000);
    g.vertical = scaled(a.typeSize, a.subscriptSize);
    g.across = scaled(g.across, a.subscriptWidth);
  }
  return g;
}
// The track amount of the output's face at the selector, asked for every
// glyph of a tracked text: the selectors of a fixed amount at the face's
// size are read from its glyph data here, the rest asked of the output.
inline int32_t trackAmount(TVD_Output *output, COORD size, int32_t selector, uint32_t code) {
  if (const glyphdata *data = output ? output->glyphdata : nullptr) {
    switch (selector & 0xFF) {
      case 1: break;
      case 10: return data->tracks[0];
      case 15: return data->tracks[1];
      case 20: return data->tracks[2];
      case 25: return data->tracks[3];
      case 30: return data->tracks[4];
      default: return 0;
    }
  }
  return TVD_GetTrackAmount(output, size, selector, code);
}
// A numbered line's number as characters, with the space after it; their
// count.
size_t numberCodes(uint16_t paragraphs, uint32_t (&codes)[12]);
// The text and the line table of a walk's container, locked for one call
// of a position walk or a drawing pass; the walk's cursor is moved over
// the text and its pen set at the line entries.
class LockedLines {
 public:
  explicit LockedLines(PositionStruct *position);
  ~LockedLines();
  LockedLines(const LockedLines &) = delete;
  LockedLines &operator=(const LockedLines &) = delete;

  const uint8_t *at(uint32_t offset) const { return items_ + (offset < length_ ? offset : length_); }
  uint32_t offsetOf(const uint8_t *place) const { return static_cast<uint32_t>(place - items_); }
  int32_t count() const { return count_; }
  const LineEntry &line(int32_t index) const { return lines_[index]; }
  // The cursor at an offset of the text, or past an item that ends at
  // `next`.
  void seek(uint32_t offset);
  void step(const uint8_t *next);
  // The walk enters a line: the pen at its start, the line's spacing and
  // counts taken, the line's end marked.
  void enter(int32_t index);

 protected:
  PositionStruct *walk_;
  const uint8_t *items_ = nullptr;
  uint32_t length_ = 0;
  const LineEntry *lines_ = nullptr;
  int32_t count_ = 0;
};
// The rows a drop cap spans: more than the table holds size as its last.
inline uint16_t dropCapLines(uint8_t lines) { return lines < 9 ? lines : 9; }
}  // namespace talvenor::vlm

extern "C" {
/* A formula laid out: its nodes are text segments, operator tokens,
 * groups and fraction bars, each placed in its parent group (or the
 * expression) at an offset and with scales in millionths; sizes are
 * before scaling, boxes in the node's own coordinates. Made by
 * VLM_FormatExpression over a range of a text (a 32-bit length and the
 * items), freed with VLM_FreeExpression. */
#define EXPNODE_SEGMENT 0xFFFEFFFEu
#define EXPNODE_GROUP 0xFFFEFFFFu
#define EXPNODE_HLINE 0xFFFEFFFDu
struct ExpressionNode {
  uint32_t type; /* a token's character code, or EXPNODE_ */
  struct TVD_TextShape *shape;
  uint32_t start, end; /* byte offsets of its text after the length word */
  COORD x, y;
  int32_t xscale, yscale;
  struct CBBox box;
  COORD width, height;
  struct List *children; /* a group's members, in order */
};
struct Expression {
  apphandle app;
  MHandle text;
  uint32_t start, end;
  struct TextAttributes attributes;
  struct TVD_Output *output;
  uint16_t showboxes;
  struct List *nodes; /* the top-level nodes */
};
struct Expression *VLM_FormatExpression(apphandle app, MHandle text, uint32_t start, uint32_t end,
                                        const struct TextAttributes *attributes, int16_t tokenize);
int32_t VLM_DisplayExpression(struct Expression *expression, struct TVD_Output *output);
void VLM_FreeExpression(struct Expression *expression);
/* The steps of the layout: the text cut into tokens and segments appended
 * to the top-level list (1), every top-level node measured (1), and one
 * node drawn with its children. */
int32_t exp_tokenize(struct Expression *expression);
int32_t exp_shape(struct Expression *expression);
void display_expnode(struct Expression *expression, struct ExpressionNode *node, struct TVD_Output *output);
/* The output's stroke: one solid stroke of the weight in a CMYK colour
 * blended by the amount (hundredths of a per cent); 0 when the attribute
 * string cannot be made. */
int32_t setbboxstroke(struct TVD_Output *output, int32_t weight, uint32_t c, uint32_t m, uint32_t y, uint32_t k,
                      uint32_t blend);
/* Nodes: a segment appended to the top-level list, an empty group put
 * before a node of it (at its end without one), a fraction bar in no list;
 * NULL without memory. A node added to a group is moved by the offset, its
 * scales multiplied by the factors (millionths), the group's box and size
 * grown from its origin. Simplifying takes the middle out of a group of
 * bracket, node, bracket, as often as there is one, and answers the
 * innermost node; freeing takes the children and text shapes along. */
struct ExpressionNode *expressionnode_createsegment(struct Expression *expression, uint32_t start, uint32_t end,
                                                    COORD width, COORD height);
struct ExpressionNode *expressionnode_creategroup(struct Expression *expression, struct ExpressionNode *before);
struct ExpressionNode *expressionnode_createhline(apphandle app, COORD width, COORD height);
void expressionnode_addtogroup(struct Expression *expression, struct ExpressionNode *group, struct ExpressionNode *node,
                               COORD dx, COORD dy, int32_t xfactor, int32_t yfactor);
int32_t expressionnode_isparenthesisgroup(struct Expression *expression, struct ExpressionNode *node);
struct ExpressionNode *expressionnode_simplifygroup(struct Expression *expression, struct ExpressionNode *node);
void expressionnode_free(struct Expression *expression, struct ExpressionNode *node);
/* A node's size as its scales make it. */
COORD expressionode_getwidth(const struct ExpressionNode *node);
COORD expressionode_getheight(const struct ExpressionNode *node);

/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rspell_check(void);
void Rlookup_spelling(void);
void Rlink_textframes(void);
void Rbreak_textrouting(void);
void Rbreak_textframe_link(void);
void Rmake_noframe(void);
void Rmake_textframe(void);
void Redit_textframe(void);
void Rinsert_column_break(void);
void Rinsert_page_break(void);
/* The Text Frame dialog's callback, and one row of its list of custom
 * widths written (the gutter a blank for the last column). */
int32_t edittextframe_callback(struct WinMsg *message);
void setetfname(void *node, const struct ColumnWidth *pair, int16_t last);
}  // extern "C"

#endif
