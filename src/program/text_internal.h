/* text_internal.h: the text stream, text editing, articles and text frames,
 * as the rest of the program reaches them.
 *
 * An article is one flow of text through a chain of text frames; each frame
 * of the chain is a container of the article. A text frame is any object
 * whose text-frame flag is set.
 */
#ifndef VELLUMET_TEXT_INTERNAL_H
#define VELLUMET_TEXT_INTERNAL_H

#include <functional>
#include <vector>

extern "C" {

/* ------------------------------------------------------- the text stream
 *
 * A text is a handle holding a signed 32-bit byte length N in host order and
 * N bytes of items. An item is a character (a non-zero VNUM, its code point)
 * or a text command: a zero VNUM, then the VNUMs code, flags and payload
 * length L, then L payload bytes. Offsets into a text count from the first
 * item and always fall on item boundaries. */
#define TEXTSTREAM_HEADER 4

/* Container kinds: the first byte of every text-edit, text-selection and
 * composition record. */
#define TEXTKIND_ARTICLE 1
#define TEXTKIND_TEXTOBJ 2
#define TEXTKIND_CELL 3

/* A text and its owner, for text-edit events; made for one operation and
 * freed by the caller with TV_MFree. */
struct TextEdit {
  uint8_t kind;                   /* TEXTKIND_ */
  struct LayoutElement *element;  /* the owner's layout element */
  MHandle text;
  void *owner;                    /* the article, the text object or the table */
  void *cell;                     /* table cells only */
};

/* One text selection: a node of a document's text-selection list, made by
 * its container with the size its kind needs. Code outside the container
 * reads only these common fields; the kind's own position part follows. */
#define TEXTSELECT_BACKWARDS 0x2u /* the moving end is the start */
struct TextSelect {
  uint8_t kind;                   /* TEXTKIND_ */
  uint8_t flags;                  /* TEXTSELECT_ */
  struct TextAttributes attributes; /* in force at the start */
  uint32_t start, end;
  MHandle text;
  void *owner;                    /* the article, the text object or the table */
};

/* An article's text selection: the common part, then where its ends lie
 * in the article's containers and their line tables. */
struct ArticleSelect {
  struct TextSelect common;
  int32_t startcontainer, startline;
  COORD startx;
  int32_t endcontainer, endline;
  COORD endx;
};

/* A byte range of one text, for the text host functions and for saving;
 * freed with TV_FreeNode. */
#define NODETYPE_TEXTRANGE 0x8008
struct TextRange {
  uint16_t nodetype;              /* NODETYPE_TEXTRANGE */
  struct LayoutElement *element;
  uint8_t kind;                   /* TEXTKIND_ */
  MHandle text;
  uint32_t start, end;
  struct List *styletags;
  struct List *variables;
  uint32_t reserved;              /* 0 */
  void *owner;
  void *cell;
};

/* Text events. Codes and their tags are 0x80000000 + n. */
#define TSE_BUILDTEXTEDIT 0x80000001u
#define TSE_CHANGED 0x80000002u
#define TSE_GETOBJECTHANDLE 0x80000003u
#define TSE_AUTOCOLUMN 0x80000004u
#define TSE_MAKERANGE 0x80000005u
#define TSE_CLEANUPRANGE 0x80000006u
#define TSE_DRAWHILIGHT 0x80000007u
#define TSE_REFRESH 0x80000008u
#define TSE_DUPLICATE 0x80000009u
#define TSE_INSELECTION 0x8000000Au
#define TSE_EXTENDPOINT 0x8000000Bu
#define TSE_UPDATEPOSITION 0x8000000Cu
#define TSE_SELECTPOINT 0x8000000Du
#define TSE_SETPOSITION 0x8000000Eu
#define TSE_GETPOSITION 0x8000000Fu
#define TSE_INOVERFLOW 0x80000010u
#define TSE_COPYPOINT 0x80000011u
#define TSE_DAMAGE 0x80000012u
#define TSE_COMPARE 0x80000013u

#define TEE_DAMAGERANGE 0x80000001u
#define TEE_ADJUSTOFFSETS 0x80000002u
#define TEE_INSERTTEXT 0x80000003u
#define TEE_REPLACETEXT 0x80000004u
#define TEE_DELETETEXT 0x80000005u
#define TEE_REFORMAT 0x80000006u
#define TEE_GETPAGE 0x80000007u
#define TEE_ADDTEXTSELECT 0x80000008u
#define TEE_NEXTTEXTEDIT 0x80000009u
#define TEE_GETOWNER 0x8000000Au

/* The tag of the text-selection events that names another selection, a
 * copy of one or a list to link a copy into. */
#define TSETAG_Other 0x80000002u
/* Tags of the text-selection events. Where TSE_GETPOSITION answers through
 * a tag, its value points to what is written: the kind name 8 bytes, the
 * owner and article a pointer, containers, lines, counts and the cell an
 * int32_t, x's, baselines and a text start a COORD or uint32_t, a line box
 * four COORDs, a place (start x, baseline) two, a line table an MHandle,
 * a frame an Object pointer. Points are two COORDs ({x, y}), output points
 * two int32_t. Start and end tags come in pairs: the end's is the start's
 * plus one. */
#define TSETAG_Offset 0x80000001u         /* also: the collapse flag of TSE_SELECTPOINT */
#define TSETAG_Point 0x80000003u
#define TSETAG_Capture 0x80000004u
#define TSETAG_TopPage 0x80000005u
#define TSETAG_StartLine 0x80000006u
#define TSETAG_EndLine 0x80000007u
#define TSETAG_StartX 0x80000008u
#define TSETAG_EndX 0x80000009u
#define TSETAG_StartY 0x8000000Au         /* TSE_SELECTPOINT */
#define TSETAG_EndY 0x8000000Bu
#define TSETAG_StartBaseline 0x8000000Au  /* TSE_GETPOSITION */
#define TSETAG_StartContainer 0x8000000Cu
#define TSETAG_EndContainer 0x8000000Du
#define TSETAG_StartFrame 0x8000000Eu
#define TSETAG_StartLineBox 0x80000010u
#define TSETAG_StartPlace 0x80000012u
#define TSETAG_KindName 0x80000014u
#define TSETAG_Owner 0x80000015u
#define TSETAG_Cell 0x80000016u
#define TSETAG_StartTextStart 0x80000017u
#define TSETAG_StartLineTable 0x80000019u
#define TSETAG_StartLineCount 0x8000001Bu
#define TSETAG_ContainerCount 0x8000001Du
#define TSETAG_FromEnd 0x8000001Eu        /* TSE_COPYPOINT: nonzero takes the other's end */
#define TSETAG_ToEnd 0x8000001Fu          /* nonzero sets this selection's end */
#define TSETAG_Sort 0x80000020u
#define TSETAG_Article 0x80000021u
#define TSETAG_EndBaseline 0x8000000Bu    /* TSE_GETPOSITION */
#define TSETAG_EndFrame 0x8000000Fu
#define TSETAG_EndLineBox 0x80000011u
#define TSETAG_EndPlace 0x80000013u
#define TSETAG_EndTextStart 0x80000018u
#define TSETAG_EndLineTable 0x8000001Au
#define TSETAG_EndLineCount 0x8000001Cu
#define TSETAG_PointMode 0x80000002u      /* TSE_SELECTPOINT: 0 page, 1 frame coordinates */
/* TSE_SETPOSITION on a cell: a movement (CELLMOVE_), and for CELLMOVE_AT
 * the column and row it names. */
#define TSETAG_CellMove 0x80000020u
#define TSETAG_CellColumn 0x80000022u
#define TSETAG_CellRow 0x80000023u
#define CELLMOVE_AT 11

/* Tags of the text-edit events. */
#define TEETAG_List 0x80000002u
#define TEETAG_Data 0x80000006u
#define TEETAG_Length 0x80000007u
#define TEETAG_Offset 0x80000008u
#define TEETAG_Change 0x80000009u
#define TEETAG_Capture 0x8000000Au
#define TEETAG_Start 0x8000000Bu
#define TEETAG_End 0x8000000Cu

#define TSTR_BUILDBASELINEPATH 0x80000002u
#define TSTR_RELEASE 0x80000003u
#define TSTR_GETHHOLE 0x80000004u
#define TSTR_GETHLEFTEDGE 0x80000005u
#define TSTR_GETHRIGHTEDGE 0x80000006u

/* The data tag of the tag list handed to a walk's text callback. */
#define TEXTWALKTAG_Data 0x80000002u

/* An event handler of one container kind: the target record (a TextSelect,
 * a TextEdit or a composition request, each starting with the kind), the
 * event code and its tags. */
typedef uintptr_t (*TextEventFunc)(void *target, uint32_t event, const struct TagItem *tags);
struct TextEventRow {
  uint16_t kind;                  /* TEXTKIND_; 0 ends a table */
  TextEventFunc handler;
};
extern const struct TextEventRow textselectevent_func[];
extern const struct TextEventRow textstructevent_func[];
extern const struct TextEventRow texteditevent_func[];

uintptr_t VLM_TextSelectEventA(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t VLM_TextSelectEvent(void *select, uint32_t event, ...);
uintptr_t VLM_TextStructEventA(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t VLM_TextStructEvent(void *view, uint32_t event, ...);
uintptr_t VLM_TextEditEvent(struct TextEdit *edit, uint32_t event, ...);

/* The kinds' handlers. */
uintptr_t textselectevent_article(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_article(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_article(void *edit, uint32_t event, const struct TagItem *tags);
uintptr_t textselectevent_textobj(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_textobj(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_textobj(void *edit, uint32_t event, const struct TagItem *tags);
uintptr_t textselectevent_cell(void *select, uint32_t event, const struct TagItem *tags);
uintptr_t textstructevent_cell(void *view, uint32_t event, const struct TagItem *tags);
uintptr_t texteditevent_cell(void *edit, uint32_t event, const struct TagItem *tags);

/* Walks of every text of a layout element's tree: articles, master-page
 * pages, pages, then the pasteboard, chapters first. VLM_RecursiveText
 * hands each text to the walk's callback and stops, answering 0, at the
 * first callback that answers 0 (1 when the walk finished); callers put
 * their data behind the callback. VLM_ProcessText calls the callback for
 * every text whatever it answers, with a tag list holding
 * TEXTWALKTAG_Data = data. */
struct TextWalk;
typedef int16_t (*TextWalkFunc)(struct TextEdit *edit, struct TextWalk *walk);
struct TextWalk {
  TextWalkFunc callback;
};
typedef int32_t (*TextProcessFunc)(struct TextEdit *edit, const struct TagItem *tags);
int32_t VLM_RecursiveText(struct LayoutElement *element, struct TextWalk *walk);
void VLM_ProcessText(struct LayoutElement *element, TextProcessFunc callback, void *data);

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
  uint16_t count;                 /* pairs that follow */
  struct ColumnWidth columns[];
};

/* No span band cached. */
#define SPANBAND_NONE ((int32_t)0x80000000)

/* One text frame of an article: a list node of the article's containers. */
struct Container {
  uint16_t flags;                 /* CONTAINER_ */
  int32_t position;               /* place in the container list */
  int32_t number;                 /* order key within the article */
  uint16_t columns;
  COORD gutter;
  struct Object *frame;
  /* what the last free-area computation found */
  uint16_t columnsused;
  COORD gutterused;
  struct CBBox textbox;           /* frame coordinates */
  struct ColumnWidths *widthsused;
  struct ColumnMargins *marginsused;
  int32_t pixelbox[4];            /* the same box in 266-dpi pixels */
  struct TVD_Shape *shape;        /* the free area, or NULL */
  int32_t spantop, spanbottom;    /* pixel rows of the cached spans; SPANBAND_NONE */
  int32_t spancount;              /* 32-bit values in the cache, two a span */
  MHandle spans;
  struct List *settings;          /* column-settings entries, or NULL */
  int32_t linecount;
  MHandle lines;                  /* the line table */
  int32_t savedlinecount;
  MHandle savedlines;             /* taken before an edit, or NULL */
  int32_t damagedfirst, damagedlast;
  uint32_t textstart, textend;
  uint16_t carryover[3];          /* row counter, paragraph counter, paragraph line */
};

struct Article {
  struct TreeNode node;        /* NODETYPE_ARTICLE; parent: its layout element */
  uint32_t flags;              /* bit 0: overset; ARTICLE_KEEP */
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
  struct List *anchored;       /* objects anchored in the text */
  MHandle text;                /* byte length, then the items */
  int32_t number;              /* -1 when it has none */
  int32_t containercount;
  struct List *containers;     /* in text order */
  uint32_t id;                 /* what scripts name it by; never reused in a run */
};

/* Kept by the clean-up of a loaded document although it has no frame: the
 * article that carries the text of a text import. */
#define ARTICLE_KEEP 0x80000000u

/* Text editing. */
int32_t copy_text(int32_t count, char **words);
int32_t cut_text(int32_t count, char **words);
int32_t delete_text(int32_t count, char **words);
int32_t paste_text(int32_t count, char **words);
int32_t select_text(int32_t count, char **words);
int32_t readlocaltextdata(struct Document *document, MHandle text, uint32_t start, uint32_t end, MHandle out,
                          uint32_t *length);
int32_t writetextdata(struct Document *document, struct TextEdit *edit, uint32_t *position, const uint8_t *data,
                      uint32_t length, struct UndoCapture *capture);
void VLM_ClearTextSelection(struct Document *document);
/* Draws the highlight of every selection of the window's document, or of
 * one, in complement: a second drawing takes it off. */
void VLM_DrawTextSelection(struct DWindow *window);
void VLM_DrawTSHilight(struct DWindow *window, struct TextSelect *select);
void VLM_RemoveTSObject(struct Document *document, struct Object *object);
int32_t VLM_TextSelectIsRange(struct List *selections);
uintptr_t VLM_TextEditEventA(struct TextEdit *edit, uint32_t event, const struct TagItem *tags);
/* Raw edits through the text-edit events, each recorded in the capture
 * when one is given. */
int16_t VLM_RawInsert(struct TextEdit *edit, uint32_t offset, const uint8_t *data, uint32_t length,
                      struct UndoCapture *capture);
int16_t VLM_RawReplace(struct TextEdit *edit, uint32_t offset, const uint8_t *data, uint32_t length,
                       struct UndoCapture *capture);
int16_t VLM_RawDelete(struct TextEdit *edit, uint32_t offset, uint32_t length, struct UndoCapture *capture);
/* Inserts characters and text commands at every text selection of the
 * document, replacing a selected range when `replace` is set; every caret
 * ends after what went in. */
int32_t insert_data(struct Document *document, const uint8_t *data, uint32_t length, struct UndoCapture *capture,
                    int16_t redraw);
int32_t insert_data2(struct Document *document, const uint8_t *data, uint32_t length, struct UndoCapture *capture,
                     int16_t redraw, int16_t replace);
/* Deletes the selected range but keeps its attribute commands, so that
 * the text after it keeps its attributes. */
int32_t deleteTS(struct TextSelect *select, struct UndoCapture *capture);
int16_t refreshTS(struct TextSelect *select, struct TextSelect *before);
int32_t VLM_WordCount(const uint8_t *data, uint32_t length);
/* Attribute commands merged into a range of a text (the range moves with
 * the edits). */
int32_t VLM_SetCommand(struct TextEdit *edit, uint32_t *start, uint32_t *end, const uint8_t *data, uint32_t length,
                       struct UndoCapture *capture);
/* The common handler of the text-attribute script commands: the command
 * built from the words goes to the default attributes, a style tag, the
 * document's command capture, its pending attributes (nothing selected)
 * or the selected text, frames, articles or cells. 1, or 0 with the script
 * error set. */
int32_t set_command(int32_t count, char **words, const uint8_t *data, uint32_t length);
/* Applies every command of the data to the record. */
void ParseDefaultTA(struct TextAttributes *record, const uint8_t *data, uint32_t length);
/* After a style-tag reference of `code` was merged over the range, clears
 * from it the commands of every attribute the tag's data defines. */
int32_t VLM_SetTagSubCommand(struct StyleTag *tag, struct StyleTag *current, uint32_t code, struct TextEdit *edit,
                             uint32_t *start, uint32_t *end, const uint8_t *data, uint32_t length,
                             struct UndoCapture *capture);
/* "BeginCommandCapture" and "EndCommandCapture": the attribute commands
 * between the outermost pair are applied once, at its end. */
int32_t begin_commandcapture(int32_t count, char **words);
int32_t end_commandcapture(int32_t count, char **words);
/* The document's pending attributes merged into its selected ranges and
 * dropped (1 when there are none); a command string merged into every
 * selected range. */
int32_t apply_commanddefaults(struct Document *document, struct UndoCapture *capture);
int32_t apply_commands(struct Document *document, const uint8_t *data, uint32_t length, struct UndoCapture *capture);
/* The attributes the user works on, as a new record the caller frees with
 * TV_MFree (NULL when there is nothing to describe): in the object and
 * reshape tools those of the selected texts, *mode (may be NULL) set to
 * "FRAME" or "CELL"; in the text tool those at the first text selection
 * with the pending attributes applied, *mode NULL. Bits of mixedBits mark
 * attributes that vary inside what is described. */
struct TextAttributes *VLM_GetTSTextAttributes(const char **mode);
/* With the word DEFAULT, a copy of the default attributes; otherwise
 * VLM_GetTSTextAttributes. */
struct TextAttributes *VLM_GetTextAttributes(int32_t count, char **words);
/* The attributes a run of commands gives, from the defaults; style-tag
 * references are found from the element, nested ones from the tag. Out is
 * left as it was when no context can be made. */
void VLM_GetTA(struct LayoutElement *element, struct StyleTag *tag, struct TextAttributes *out, const uint8_t *bytes,
               uint32_t length);
/* Folds the attributes of [start, end) of one text into the record: what
 * changes inside the range is marked mixed. The end is cut to the text. */
void gettsattr(struct TextAttributes *record, struct Object *object, struct TextEdit *edit, uint32_t start,
               uint32_t end);
/* The text-damage bracket of an edit: phase 1 before the change, 0 after. */
#define TEXTDAMAGE_BEFORE 1
#define TEXTDAMAGE_AFTER 0
int32_t VLM_TextDamageUndoCapture(struct UndoCapture *capture, struct Document *document, int16_t phase);
int32_t textdamageundo(void *record, int32_t mode, struct UndoCapture *redo);
/* The raw undo records of article text. */
int32_t undorawinsertarticle(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undorawreplacearticle(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undorawdeletearticle(void *record, int32_t mode, struct UndoCapture *redo);
/* A readable summary of a fill and stroke record; the buffer holds
 * TEXT_SUMMARYSIZE bytes. */
#define TEXT_SUMMARYSIZE 5000
void VLM_GetFillStrokeEditString(const struct FillStrokeEdit *record, char *buffer);

/* Text editing commands: inserts, clipboard, deletion and drops, markers,
 * kerns, inline objects and case, cursor movement and selection. */
int32_t insert(int32_t count, char **words);
int32_t insert_char(int32_t count, char **words);
int32_t insert_space(int32_t count, char **words);
int32_t insert_dash(int32_t count, char **words);
int32_t insert_soft(int32_t count, char **words);
int32_t insert_nonbreaking(int32_t count, char **words);
int32_t insert_break(int32_t count, char **words);
int32_t insert_control(int32_t count, char **words);
int32_t insert_number(int32_t count, char **words);
int32_t insert_name(int32_t count, char **words);
int32_t insert_date(int32_t count, char **words);
int32_t insert_time(int32_t count, char **words);
int32_t insert_revision(int32_t count, char **words);
int32_t remove_soft(int32_t count, char **words);
int32_t Cdrop_text(int32_t count, char **words);
int32_t edit_text(int32_t count, char **words);
/* The work of CopyText and DeleteText, which CutText joins. */
int32_t CopyText(struct Document *document, int32_t count, char **words);
int32_t DeleteText(struct Document *document);
int32_t insert_mark(int32_t count, char **words);
int32_t Cinsert_figuremark(int32_t count, char **words);
int32_t Cinsert_bookmark(int32_t count, char **words);
int32_t insert_indexmark(int32_t count, char **words);
int32_t set_pairkern(int32_t count, char **words);
int32_t remove_pairkern(int32_t count, char **words);
int32_t insert_inlineobject(int32_t count, char **words);
int32_t make_uppercase(int32_t count, char **words);
int32_t make_lowercase(int32_t count, char **words);
int32_t make_capitalized(int32_t count, char **words);
int32_t text_cursor(int32_t count, char **words);
int32_t get_cursor(int32_t count, char **words);
int32_t get_cursorcount(int32_t count, char **words);
/* Expands the last text selection (every one from the first with
 * `fromfirst`) to the whole text, its paragraph, word, container or line
 * (EXPAND_); error 1010 without a selection. */
#define EXPAND_ALL 0
#define EXPAND_PARAGRAPH 1
#define EXPAND_WORD 2
#define EXPAND_CONTAINER 3
#define EXPAND_LINE 4
int32_t expandselect(struct Document *document, int16_t mode, int16_t fromfirst);
int32_t VLM_ParagraphSelect(struct TextSelect *select);
int32_t VLM_WordSelect(struct TextSelect *select);
/* The cursor movements: the selection, the words from the keyword on; 1,
 * or 0 when the words do not do. */
typedef int32_t (*CursorFunc)(struct TextSelect *select, int32_t count, char **words);
int32_t cursorleftTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursorrightTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursorbofTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursoreofTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursorbolTS(struct TextSelect *select, int32_t count, char **words);
int32_t cursoreolTS(struct TextSelect *select, int32_t count, char **words);
/* The caret kept in view; the input method told the caret moved, or
 * switched off. */
void VLM_CursorOnScreen(struct Document *document);
void VLM_InputMethodReset(struct Document *document);
void VLM_InputMethodOff(struct Document *document);
/* A new selection (the caller's) at the point of the text container
 * under the box of the page, or NULL. */
struct TextSelect *VLM_GetSelection(void *page, void *root, const struct CBBox *box, COORD x, COORD y,
                                    int16_t frontfirst);
/* Import and export contexts around a plug-in call: opened for a data
 * kind (MODSUB_FILTER_), then ended (the data placed, or written) or
 * abandoned. A text context needs exactly one text selection. */
struct LoadContext;
struct SaveContext;
struct LoadContext *VLM_BeginLoadA(uint16_t kind, struct Document *document, void *page, const struct TagItem *tags);
void *VLM_EndLoadA(struct LoadContext *context, const struct TagItem *tags);
void VLM_AbortLoad(struct LoadContext *context);
struct SaveContext *VLM_BeginSaveA(uint16_t kind, struct Document *document, struct List *objects);
int32_t VLM_EndSaveA(struct SaveContext *context, const struct TagItem *tags);
int32_t VLM_AbortSave(struct SaveContext *context);
/* A new selection (a caret at offset 0, in no list) in the first text
 * container under the box of the page, tried from `node` front-most first
 * (direction 1) or back-most first; NULL when there is none. */
struct TextSelect *recursive_gettextselect(void *page, void *node, const struct CBBox *box, int16_t direction);
/* The same test for one object, the box in its page's space, on a tile
 * open on the output: a caret in the text under the box, in no list. */
struct TextSelect *VLM_GetTextSelectContainerInRange(struct TVD_Output *output, struct Object *object,
                                                     const struct CBBox *box);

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
/* Adds a column frame on a new page for an overflowing article. */
int32_t autocolumn(struct Article *article, struct UndoCapture *capture);
/* Cleans a whole text (tag TEETAG_Capture: the undo capture); 1, or 0 on
 * failure. */
int32_t cleanup_textcallback(struct TextEdit *edit, const struct TagItem *tags);
/* An article's attribute tags for plug-ins; a text range of article text
 * stands for its article. */
int32_t Mset_articleattr(void *article, const struct TagItem *tags);
int32_t Mget_articleattr(void *article, const struct TagItem *tags);
/* A new article for plug-ins in the layout element above the node (no
 * undo). */
struct Article *Mnew_article(void *node, const struct TagItem *tags);
/* One more column frame for an article whose text overflows, on the page
 * after the last of its layout element. */
int32_t autocolumn(struct Article *article, struct UndoCapture *capture);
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
int32_t captureundo_columnsettings(struct Article *article, struct Container *container,
                                   struct UndoCapture *capture);
void removeColumnSetting(struct Container *container, uintptr_t kind);

/* Style tags and text variables: found by name in a layout element and
 * its parents (NULL, with error 1006 or 1007, when none), made, freed. */
struct StyleTag;
struct Variable;
#define STYLEKIND_COLOR 4
#define STYLEFLAG_LOCKED 0x1u
struct StyleTag *VLM_SearchTag(struct LayoutElement *element, struct StyleTag *skip, struct StyleTag *skip2,
                               const struct VStr *name);
struct Variable *VLM_SearchVar(struct LayoutElement *element, const struct VStr *name);
struct StyleTag *Mnew_tag(struct Document *document, uint16_t kind, uint32_t flags, const struct VStr *name,
                          const struct VStr *next, const uint8_t *data, uint32_t length);
int32_t VLM_DeleteTag(struct StyleTag *tag, struct UndoCapture *capture);
int32_t VLM_DeleteVar(struct Variable *variable, struct UndoCapture *capture);
/* Adds the tags of the kinds in the mask (bit n: style kind n) from a
 * style-tag file; error 3 when it cannot be read. */
int32_t VLM_AppendStyleTags(struct Document *document, const char *path, uint32_t kinds);
/* Marks for recomposition every text of the element and its chapters that
 * holds a field of that command (TEXT_NUMBER, TEXT_DATE, TEXT_TIME,
 * TEXT_NAME) and kind. The tag-list form also finds style-tag references
 * (codes 1 to 6 all match one another, also inside paint items) and the
 * name fields of one variable, and redraws the objects whose paint names
 * the tag. 1, or 0 (error 2) for a list without a code. */
#define TEXTNAME_DOCUMENT 1
#define TEXTNAME_CHAPTER 2
int32_t VLM_DamageTextCmd(struct LayoutElement *element, uint32_t command, uint32_t kind);
#define DAMAGETAG_Code 0x80000003u    /* the command code, 16 bits; required */
#define DAMAGETAG_Kind 0x80000004u    /* the field kind, 16 bits; 0 when absent */
#define DAMAGETAG_Name 0x80000005u    /* const struct VStr *: the tag's or variable's name */
#define DAMAGETAG_Capture 0x8000000Au /* an undo capture, taken and not used */
int32_t VLM_DamageTextCmdA(struct LayoutElement *element, const struct TagItem *tags);
/* The walk's steps: one text (the callback of object event 4), one
 * object's paint and its cells' (event 3), one fill and stroke handle
 * (event 58), a page with its child pages, and the check of a nested
 * stream (1 at the first match). */
int32_t damagetextcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t damageobjectcallback(struct Object *object, const struct TagItem *tags);
int32_t damagefsdcallback(struct Object *object, FSD fsd, int16_t filled, int16_t stroked, const struct TagItem *tags);
int32_t damagetextcmdpg(void *page, const struct TagItem *tags);
int32_t damagetext_subcmdparse(const uint8_t *bytes, uint32_t length, uint32_t code, uint32_t kind,
                               const struct VStr *name);

/* ------------------------------------------------- marks and bookmarks
 *
 * Markers in text carry a number as the first VNUM of their payload (text,
 * index and figure marks) or a bookmark id. Walks find the next free number
 * of a code in a layout element's tree and find a marker by number. */
uint32_t VLM_GetNextMark(struct LayoutElement *element, uint16_t code);
int32_t VLM_FindMark(struct LayoutElement *element, uint16_t code, uint32_t number, struct Object **frame,
                     int16_t format);
int32_t VLM_FindMarkName(struct LayoutElement *element, uint16_t code, uint32_t number, struct VStr *name,
                         uint32_t maximum);

/* A document's bookmark: a node of its bookmark list whose user data is
 * its id; where it was last drawn, and its name, unique without case. */
#define BOOKMARK_NAMESIZE 64
struct Bookmark {
  uint32_t id;
  COORD x, y;
  void *page;
  struct VStr64 name;
};
struct Bookmark *VLM_CreateBookmark(struct Document *document, const struct VStr *name, struct UndoCapture *capture);
int32_t VLM_UniqueBookmarkName(struct Document *document, struct Bookmark *bookmark);
struct Bookmark *VLM_GetBookmark(struct Document **document, int32_t count, char **words);
int32_t VLM_DeleteBookmark(struct Document *document, struct Bookmark *bookmark, struct UndoCapture *capture);
struct Bookmark *VLM_UpdateBookmarkCache(struct Document *document, const uint8_t *payload, uint32_t length,
                                         void *page, COORD x, COORD y);
int32_t Cedit_bookmark(int32_t count, char **words);
int32_t Cdelete_bookmark(int32_t count, char **words);

/* Palette lists of markers. The text-mark list shows, under a header row
 * per layout element (tree order, indented by depth), a row per text mark:
 * its number and name, user data the number | TEXTMARKROW_MARK. The
 * bookmarks list holds a row per bookmark of the document, labelled with
 * its name, user data the bookmark, sorted by label. The lists' user data
 * (LISTATTR_UserData) is their record. */
#define TEXTMARKROW_MARK 0x80000000u
struct TextMarkListRecord {
  struct List *list;
  struct LayoutElement *element;
  uint16_t indent;
};
struct BookmarksListRecord {
  struct Document *document;
};
struct List *VLM_CreateTextMarkList(struct LayoutElement *element);
int32_t VLM_UpdateTextMarkList(struct List *list);
void VLM_FreeTextMarkList(struct List *list);
int32_t VLM_SetCurrentTextMark(struct List *list);
struct List *VLM_CreateBookmarksList(struct Document *document);
int32_t VLM_UpdateBookmarksList(struct List *list);
void VLM_FreeBookmarksList(struct List *list);
int32_t VLM_SetCurrentBookmark(struct List *list, struct Bookmark *bookmark);

/* Index topics and figure types: nodes of the document's lists whose user
 * data is their id. */
struct IndexTopic {
  uint32_t id;
  struct VStr64 name;
  struct List *xrefs;
  struct List *marks;
};
struct FigureType {
  uint32_t id;
  struct VStr64 name;
  struct List *figures;
};
struct IndexTopic *VLM_CreateIndexTopic(struct Document *document, const struct VStr *name);
struct FigureType *VLM_FindFigureType(struct Document *document, const struct VStr *name);
struct FigureType *VLM_CreateFigureType(struct Document *document, const struct VStr *name,
                                        struct UndoCapture *capture);
/* The figure type a command's words name (TYPE name, else TYPEID id),
 * which becomes the document's current one, else the current type. */
struct FigureType *VLM_GetFigureType(struct Document **document, int32_t count, char **words);

/* ------------------------------------------------ text data interchange
 *
 * A run of text travels with the attribute set in force at its start in
 * front of it (local form), and, for plug-ins, with every document-local id
 * replaced by a name (general form). A run put into a text is followed by
 * the set in force there, so that the text after it keeps its look. */
int32_t readgeneraltextdata(struct Document *document, MHandle text, uint32_t start, uint32_t end, MHandle out,
                            uint32_t *length);
uint8_t *generalize_text(struct Document *document, const uint8_t *data, uint32_t length, uint32_t *newlength);
uint8_t *localize_text(struct Document *document, const uint8_t *data, uint32_t length, uint32_t *newlength,
                       struct UndoCapture *capture);
int32_t localize_textedit_callback(struct TextEdit *edit, struct Document *document);
/* Removes missing-font commands and commands restating what is in force;
 * the capture comes as tag TEETAG_Capture. */
int32_t cleanup_textcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t cleanup_styletag(struct StyleTag *tag);
int32_t write_text(void *node, const uint8_t *data, uint32_t length, struct UndoCapture *capture);
int32_t Mwrite_text(void *node, const uint8_t *data, uint32_t length);
int32_t Mread_text(void *node, MHandle out, uint32_t *length);
/* The attribute set in force at an offset of a text, a new block (TV_MFree)
 * with its length; NULL when memory runs out. */
uint8_t *VLM_BuildAttributeSet(MHandle text, uint32_t offset, uint32_t *length);

/* ------------------------------- attribute summaries and selection queries */
void VLM_GetTextAttributesString(const struct TextAttributes *record, char *buffer);
char *GetColorEditString(char *end, const struct ColorEdit *color);
COORD VLM_GetTAFontSize(const struct TextAttributes *record);
/* The caret of a selection's start as a box of no width over its line, in
 * the frame's coordinates. */
int32_t VLM_GetCursorLocation(struct TextSelect *select, struct CBBox *box);

/* ------------------------------------------------------ find and replace */
int32_t find_text(int32_t count, char **words);
int32_t replace_text(int32_t count, char **words);
int32_t replace_attr(int32_t count, char **words);
int32_t findtext(MHandle text, uint32_t offset, uint32_t *start, uint32_t *end, int16_t skipfirst);
int32_t find_textselect(struct Document *document, int16_t skipfirst);
int32_t find_document(struct Document *document, struct Object **stop, int16_t skipfirst);
struct Object *find_getfirstobject_lehandle(struct LayoutElement *element);
struct Object *find_getnextobject(struct Object *object);
uint16_t UnicodeWordType(uint32_t code);
int32_t process_findattr(struct TextEdit *edit, const struct TagItem *tags);
/* Frees the stored search strings and patterns at shut-down. */
void VLM_ExitFind(void);

}  // extern "C"

namespace talvenor::vlm {
// Items of a text being built: characters and commands as VNUMs.
using ItemBytes = std::vector<uint8_t>;
void addVnum(ItemBytes &out, uint32_t number);
// A block: its length as a VNUM, then its bytes.
void addBlock(ItemBytes &out, const uint8_t *data, uint32_t length);
void addCommand(ItemBytes &out, uint32_t code, uint32_t flags, const ItemBytes &payload);
// A word of a command line in the current character set as characters (a
// backslash and digits name a code point); false when it does not convert.
bool addNativeText(ItemBytes &out, const char *text);
// Whether a word is the keyword, letters without case.
bool sameWord(const char *word, const char *keyword);
// Items inserted at every text selection inside the open capture, which
// the call closes: bracketed by text-damage records, a failure taken back.
int32_t insertItemsStep(struct Document *document, const uint8_t *data, uint32_t length,
                        struct UndoCapture *capture, bool replace);
// An edit of every text selection as one undo step named `name`, bracketed
// by text-damage records with the highlight hidden: `each` edits one
// selection inside the capture, answers false when it failed and sets `redraw` when the
// selection changed. A failure takes the whole step back (0); otherwise
// the selections are placed again, with the extras of TEXTSTEP_.
constexpr uint32_t TEXTSTEP_ONSCREEN = 0x1;     // the caret scrolled into view
constexpr uint32_t TEXTSTEP_DROPPENDING = 0x2;  // pending attributes dropped
constexpr uint32_t TEXTSTEP_INPUTRESET = 0x4;   // the input method told
constexpr uint32_t TEXTSTEP_REFRESH = 0x8;      // menus and text attributes refreshed
int32_t editEachSelection(struct Document *document, enum ProgramStringId name, uint32_t extras,
                          const std::function<bool(struct TextSelect *select, struct UndoCapture *capture, bool &redraw)> &each);

// The items of a text: where the first begins and how many bytes they
// take, never more than the handle holds (none for a NULL handle).
struct TextBytes {
  const uint8_t *items;
  int32_t length;
};
TextBytes textBytes(MHandle text);

// One item of a text: a character, or a command with its payload.
struct TextItem {
  uint32_t character;             // 0 for a command
  uint32_t code, flags;
  const uint8_t *payload;
  uint32_t length;
};
// Reads the item at the cursor and moves past it. False at the end, and
// for an item cut short (a payload longer than what remains), which is
// never read: the walk ends there with the cursor on it.
bool nextTextItem(const uint8_t *&cursor, int32_t &remaining, TextItem &item);
// Moves the cursor past the characters below 128 at it (one byte each) and
// answers how many there were. Walks that look only for commands step over
// such a run without reading it item by item.
int32_t skipPlainCharacters(const uint8_t *&cursor, int32_t &remaining);
// Whether the item takes a text position (a caret stands before and after
// it), and whether it is an attribute command.
inline bool isPositionItem(const TextItem &item) { return item.character || (item.flags & TEXTFLAG_POSITION); }
inline bool isAttributeItem(const TextItem &item) { return !item.character && !(item.flags & TEXTFLAG_PLACEBOUND); }

// The byte range of an article's text that the container at `position` of
// its container list shows; false when there is no such container.
bool containerTextRange(struct Article *article, int32_t position, uint32_t *start, uint32_t *end);
// The left and right edges of a container's column, in the frame's space,
// before its margins.
void columnEdges(const struct Container *container, uint16_t column, COORD *left, COORD *right);
}  // namespace talvenor::vlm

#define VLM_TextSelectEvent(select, event, ...) (VLM_TextSelectEvent)(select, event, TV_TAGWORDS(__VA_ARGS__))
#define VLM_TextStructEvent(view, event, ...) (VLM_TextStructEvent)(view, event, TV_TAGWORDS(__VA_ARGS__))
#define VLM_TextEditEvent(edit, event, ...) (VLM_TextEditEvent)(edit, event, TV_TAGWORDS(__VA_ARGS__))

#endif
