/* styles/styles.h: style tags, style-tag files, style lists, text
 * variables and indexes.
 *
 * A style tag is a named attribute set of a layout element (a document or a
 * chapter). Streams name tags only by name; a name is resolved from the
 * element that owns the stream upwards, a chapter's tag hiding its
 * document's tag of the same name.
 */
#ifndef VELLUMET_STYLES_H
#define VELLUMET_STYLES_H

#include <functional>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "common/common.h"
#include "paint/paint.h"
#include "text/text.h"

struct Article;
struct Document;
struct LayoutElement;
struct Object;
struct UndoCapture;

extern "C" {

/* Style tags and text variables: found by name in a layout element and
 * its parents (NULL, with error 1006 or 1007, when none), made, freed. */
struct StyleTag;
struct Variable;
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
/* A cross-reference: a node of its source topic's list whose user data is
 * the target topic (refreshed by VLM_SortIndex). */
struct IndexXRef {
  uint32_t xrefid; /* unique in the document */
  uint32_t target; /* the target topic's id */
};
/* The cached place of one index mark: a node of its topic's mark list
 * whose user data is the mark number. */
struct IndexMarkEntry {
  uint32_t number;
  void *place; /* the page, master-page page or layout element, or NULL */
};

/* The topic of that name (compared without case), else a new one; NULL
 * when memory runs out. */
struct IndexTopic *VLM_CreateIndexTopic(struct Document *document, const struct VStr *name);
struct IndexTopic *VLM_FindIndexTopic(struct Document *document, uint32_t id);
int32_t VLM_UniqueIndexTopicName(struct Document *document, struct IndexTopic *topic);
/* Deletes the topic and its marks in the text; with a capture the step
 * keeps the topic, and undoing it gives both back. */
int32_t VLM_DeleteIndexTopic(struct Document *document, struct IndexTopic *topic, struct UndoCapture *capture);
void VLM_DeleteIndexTopicList(struct Document *document);
/* The topic a command's words name (TOPIC name, else TOPICID id), which
 * becomes the current one, else the current topic. */
struct IndexTopic *VLM_GetIndexTopic(struct Document **document, int32_t count, char **words);
/* The target of TOPICXREF name or TOPICXREFID id; NULL when neither names one. */
struct IndexTopic *VLM_GetIndexTopicXRef(struct Document *document, int32_t count, char **words);
struct IndexXRef *VLM_CreateIndexXRef(struct Document *document, struct IndexTopic *source, struct IndexTopic *target);
struct IndexXRef *VLM_GetIndexXRef(struct Document **document, int32_t count, char **words, struct IndexTopic **owner);
int32_t VLM_DeleteIndexXRef(struct IndexXRef *xref);
/* Removes every cross-reference whose target is the topic, or one; with a
 * capture the step keeps them, and undoing it puts them back. */
int32_t VLM_DeleteIndexXRefsTo(struct Document *document, const struct IndexTopic *target, struct UndoCapture *capture);
int32_t VLM_RemoveIndexXRef(struct Document *document, struct IndexXRef *xref, struct UndoCapture *capture);
int32_t VLM_DeleteIndexMark(struct Document *document, uint32_t number, struct UndoCapture *capture);
struct IndexMarkEntry *VLM_UpdateIndexMarkCache(struct Document *document, const uint8_t *payload, uint32_t length,
                                                void *place);
int32_t VLM_BuildIndexCache(struct Document *document);
int32_t VLM_SortIndex(struct Document *document);
/* The index commands. */
int32_t Cnew_indextopic(int32_t count, char **words);
int32_t Cedit_indextopic(int32_t count, char **words);
int32_t Cdelete_indextopic(int32_t count, char **words);
int32_t Cnew_indexxref(int32_t count, char **words);
int32_t Cedit_indexxref(int32_t count, char **words);
int32_t Cdelete_indexxref(int32_t count, char **words);
int32_t Cdelete_indexmark(int32_t count, char **words);
int32_t Cset_index(int32_t count, char **words);
int32_t Cgenerate_index(int32_t count, char **words);
/* One paragraph of the contents: where its first counted item stands and
 * its captured text (characters and text commands, owned). */
struct TocEntry {
  void *place;          /* page, master-page page or layout element, or NULL */
  struct Object *frame; /* what shows that position, or NULL */
  void *owner;          /* the article, text object or table */
  uint32_t offset;
  COORD x, y;
  struct StyleTag *tag;
  uint32_t textlength;
  uint8_t *text;
};
/* The contents entries of the document in reading order, entries on the
 * pasteboard left out; a progress requester, when given, moves from base
 * to base + span. NULL when the walk cannot start. */
struct List *build_toclist(struct Document *document, void *progress, int32_t base, int32_t span);
void free_toclist(struct List *list);
void free_tocnode(struct TocEntry *entry);
void toc_text_callback(struct TextEdit *edit, void *walk);
struct TocEntry *save_toc_start(void *walk, struct TextEdit *edit, struct StyleTag *tag, void *owner, uint32_t offset);
int32_t save_toc_end(struct TocEntry *entry, struct CommandStringBuilder *builder);
int32_t tocsort(void *a, void *b);
int32_t Cset_toc(int32_t count, char **words);
int32_t Cgenerate_toc(int32_t count, char **words);

/* The host functions of the index and contents. */
int32_t Mset_indexprefs(struct Document *document, const uint8_t *data, uint32_t length);
int32_t Mget_indexprefs(struct Document *document, MHandle data, uint32_t *length);
void *Mnew_indextopic(struct Document *document, const struct VStr *name);
void *Mnew_indexxref(struct Document *document, const struct VStr *source, const struct VStr *target);
void *Mget_indextopic(struct Document *document, int32_t position, struct VStr **name);
void *Mget_indexxref(struct Document *document, int32_t topic, int32_t position, struct VStr **name);
int32_t Mset_tocprefs(struct Document *document, const uint8_t *data, uint32_t length);
int32_t Mset_tofprefs(struct Document *document, const uint8_t *data, uint32_t length);
int32_t Mget_tofprefs(struct Document *document, MHandle data, uint32_t *length);
void *Mnew_figuretype(struct Document *document, const struct VStr *name);
void *Mget_figuretype(struct Document *document, int32_t position, struct VStr **name);
int32_t Mget_tocprefs(struct Document *document, MHandle data, uint32_t *length);

/* Heading alphabets: zero-terminated code points. default_topics holds A
 * to Z; the letter 0 (empty_topic) is the group of every other name. */
extern const uint32_t default_topics[27];
extern const uint32_t empty_topic[1];
uint32_t VLM_IndexHeadingLetter(const uint32_t *alphabet, const struct VStr *name);
int32_t isheading(const uint32_t *alphabet, uint32_t letter, const struct VStr *name);
/* The label under which a place is cited: a page's prefix and number, a
 * master-page page's side, else "-"; at most `capacity` bytes. 1. */
int32_t BuildPageNum(void *place, const char *language, struct VStr *out, uint32_t capacity);
/* One cached figure mark: a node of its type's figure list whose user
 * data is the mark number. */
#define FIGURE_NAMESIZE 64
struct FigureEntry {
  uint32_t number;
  uint32_t sequence; /* its place among the type's figures at the last sort, from 0 */
  COORD x, y;
  uint32_t offset;
  void *owner;
  void *place; /* page, master-page page or layout element, or NULL */
  struct Object *frame;
  uint32_t namelength;
  uint8_t name[FIGURE_NAMESIZE];
  uint16_t met; /* 1 once the cache walk running has met its mark */
};
/* The type every new document starts with (id 0). */
struct FigureType *VLM_CreateBuiltInFigureType(struct Document *document);
struct FigureType *VLM_FindFigureType(struct Document *document, const struct VStr *name);
/* A new type, its name numbered while another type has it (never the
 * existing type of that name). */
struct FigureType *VLM_CreateFigureType(struct Document *document, const struct VStr *name,
                                        struct UndoCapture *capture);
int32_t VLM_UniqueFigureTypeName(struct Document *document, struct FigureType *type);
/* Deletes a type and its cache; with a capture the step keeps it, and
 * undoing the step gives it back. */
int32_t VLM_DeleteFigureType(struct Document *document, struct FigureType *type, struct UndoCapture *capture);
void VLM_DeleteFigureTypeList(struct Document *document);
/* The figure type a command's words name (TYPE name, else TYPEID id),
 * which becomes the document's current one, else the current type. */
struct FigureType *VLM_GetFigureType(struct Document **document, int32_t count, char **words);
struct FigureEntry *VLM_UpdateFigureMarkCache(struct Document *document, const uint8_t *payload, uint32_t length,
                                              void *place, void *owner, uint32_t offset, struct Object *frame, COORD x,
                                              COORD y);
int32_t VLM_BuildFigureCache(struct Document *document);
int32_t VLM_SortFigureCache(struct Document *document);
struct FigureEntry *VLM_FindFigure(struct Document *document, uint32_t number);
int32_t VLM_DeleteFigureMark(struct Document *document, uint32_t number, struct UndoCapture *capture);
uint32_t VLM_GetFigureMark(struct Document **document, int32_t count, char **words);
int32_t Cnew_figuretype(int32_t count, char **words);
int32_t Cedit_figuretype(int32_t count, char **words);
int32_t Cdelete_figuretype(int32_t count, char **words);
int32_t Cget_figuremark(int32_t count, char **words);
int32_t Cdelete_figuremark(int32_t count, char **words);
int32_t Cset_tof(int32_t count, char **words);
int32_t Cgenerate_tof(int32_t count, char **words);

/* The lists of the figure and index dialogs. Each list's user data
 * (LISTATTR_UserData) is its record, freed with the list. Figure-type rows:
 * the type's name, user data the FigureType. Figure-list rows: a row per
 * layout element (indented by depth, user data 0), under it a row per
 * figure mark (number and name, user data the number | 0x80000000).
 * Index-topic rows: the topic's name, user data the IndexTopic, row data an
 * IndexTopicRow; with cross-references each topic's references follow it
 * (user data 0). Every create function answers NULL when memory runs out. */
struct FigureTypeListRecord {
  struct Document *document;
};
struct FigureListRecord {
  struct Document *document;
  uint16_t indent;
};
struct IndexTopicListRecord {
  struct Document *document;
  struct IndexTopic *excluded;    /* left out, with the topics it refers to */
  struct IndexXRef *excludedxref; /* whose target stays offered */
  int16_t withxrefs;
};
struct IndexTopicRow {
  struct IndexTopic *topic;
  struct IndexXRef *xref; /* NULL for a topic row */
};
struct List *VLM_CreateFigureTypeList(struct Document *document);
int32_t VLM_UpdateFigureTypeList(struct List *list);
void VLM_FreeFigureTypeList(struct List *list);
int32_t VLM_SetCurrentFigureType(struct List *list, struct FigureType *type);
struct List *VLM_CreateFigureList(struct Document *document);
int32_t VLM_UpdateFigureList(struct List *list);
void VLM_FreeFigureList(struct List *list);
/* The first figure row, else -1. */
int32_t VLM_SetCurrentFigure(struct List *list);
struct List *VLM_CreateIndexTopicList(struct Document *document, int16_t withxrefs);
struct List *VLM_CreateIndexTopicListX(struct Document *document, struct IndexTopic *excluded,
                                       struct IndexXRef *excludedxref, int16_t withxrefs);
int32_t VLM_UpdateIndexTopicList(struct List *list);
void VLM_FreeIndexTopicList(struct List *list);
/* The first topic row of that name (without case), else the first topic
 * row, else -1. */
int32_t VLM_SetCurrentIndexTopic(struct List *list, const struct VStr *name);
/* The first word of the selection (the document's first one when NULL):
 * its characters as a new command string (TV_MFree), at most 49 of them,
 * and its byte length; NULL when it holds no character. */
uint8_t *VLM_CreateTextSelectWord(struct Document *document, struct TextSelect *select, uint32_t *length);
/* The page label of where the selection starts, else "-", into a buffer of
 * at least VLM_PAGENAME_SIZE bytes. */
void VLM_BuildTextSelectPageString(struct TextSelect *select, char *buffer);

/* Tag kinds: each equals the text-command code that names tags of the kind. */
#define STYLEKIND_PARAGRAPH 1
#define STYLEKIND_CHARACTER 2
#define STYLEKIND_OBJECT 3
#define STYLEKIND_COLOR 4
#define STYLEKIND_FPATTERN 5
#define STYLEKIND_LPATTERN 6

/* Flags of a tag: locked; paragraphs of the tag go into tables of
 * contents; the tag was made for a drawing and not edited since; the tag is
 * in use. */
#define STYLEFLAG_LOCKED 0x1u
#define STYLEFLAG_TOC 0x2u
#define STYLEFLAG_DRAWING 0x4u
#define STYLEFLAG_INUSE 0x80000000u

/* Kind masks: kind k is bit (1 << k). Without a kind word a mask is
 * STYLEMASK_DEFAULT, which never selects fill or line patterns. */
#define STYLEMASK_DEFAULT 30u

/* Names of tags are at most this many bytes. */
#define STYLETAG_NAMESIZE 64

struct StyleTag {
  struct TreeNode node; /* NODETYPE_STYLETAG; parent: its layout element */
  uint16_t kind;        /* STYLEKIND_ */
  uint32_t flags;       /* STYLEFLAG_ */
  struct VStr64 name;   /* unique without case among the element's tags */
  struct VStr64 next;   /* the tag a new paragraph takes; empty: none */
  MHandle data;         /* 32-bit byte length, then the command data */
};

/* What a plug-in may be handed in place of a tag: a node of type
 * VLMHOST_TAGREF that names it. */
struct TagRef {
  struct TreeNode node;
  struct StyleTag *tag;
};

/* Tag records: made with the default name at the tail of the element's
 * list (with a capture, undo takes the tag out again), named, filled and
 * found by name from the element upwards (NULL with error 1006 "No Tag"). */
struct StyleTag *VLM_CreateTag(struct LayoutElement *element, struct UndoCapture *capture);
int32_t VLM_SetTagName(struct LayoutElement *element, struct StyleTag *tag, const char *name);
int32_t VLM_SetTagNameV(struct LayoutElement *element, struct StyleTag *tag, const struct VStr *name);
int32_t VLM_UniqueTagName(struct LayoutElement *element, struct StyleTag *tag);
int32_t VLM_SetTagData(struct StyleTag *tag, const uint8_t *bytes, uint32_t length);
struct StyleTag *VLM_SearchTagLevel(struct LayoutElement *element, const struct VStr *name);

/* The last command item of that code the named tag's stream yields, a
 * referenced tag contributing where its reference stands: a copy for the
 * caller to free with TV_MFree, NULL when none. */
uint8_t *VLM_SearchTagForCmd(struct LayoutElement *element, struct StyleTag *skip, struct StyleTag *skip2,
                             const struct VStr *name, uint32_t code, uint32_t *length);

/* Host function 21 (20 is Mnew_tag). */
int32_t Mget_tag(void *tag, uint16_t *kind, uint16_t *flags, struct VStr **name, struct VStr **next, MHandle data,
                 uint32_t *length);

/* Rewriting the streams that name a tag when it is renamed or deleted. */
int32_t renametag_lehandle(struct LayoutElement *element, int16_t root, const struct VStr *oldname,
                           const struct VStr *newname, struct UndoCapture *capture);
int32_t deletetag_lehandle(struct LayoutElement *element, int16_t root, const struct VStr *name,
                           struct UndoCapture *capture);

/* The pieces of those walks, each for one place a name can stand: a
 * rename carries the old name and the new one, a deletion the name alone
 * (its references come to name nothing). Every rewritten stream keeps its
 * old bytes in the capture. The callbacks find the names (a TagNames to
 * rename, the VStr to delete) in TEXTWALKTAG_Data with the capture in
 * TEETAG_Capture (texts), or in OBJTAG_Data with the capture in
 * OBJTAG_Capture (objects and paint). Each answers 1, or 0 for a missing
 * argument. */
struct TagNames {
  const struct VStr *oldname;
  const struct VStr *newname;
};
int32_t renametag_tag(struct StyleTag *tag, const struct TagNames *names, struct UndoCapture *capture);
int32_t deletetag_tag(struct StyleTag *tag, const struct VStr *name, struct UndoCapture *capture);
int32_t renametag_article(struct Article *article, const struct TagNames *names, struct UndoCapture *capture);
int32_t deletetag_article(struct Article *article, const struct VStr *name, struct UndoCapture *capture);
int32_t renametag_object(struct Object *object, const struct TagNames *names, struct UndoCapture *capture);
int32_t deletetag_object(struct Object *object, const struct VStr *name, struct UndoCapture *capture);
int32_t renametag_page(void *page, const struct TagNames *names, struct UndoCapture *capture);
int32_t deletetag_page(void *page, const struct VStr *name, struct UndoCapture *capture);
int32_t renametag_textcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t deletetag_textcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t renametag_objectcallback(struct Object *object, const struct TagItem *tags);
int32_t deletetag_objectcallback(struct Object *object, const struct TagItem *tags);
int32_t renametag_fsdcallback(struct Object *object, FSD fsd, int16_t filled, int16_t stroked,
                              const struct TagItem *tags);
int32_t deletetag_fsdcallback(struct Object *object, FSD fsd, int16_t filled, int16_t stroked,
                              const struct TagItem *tags);

/* Reads the top-level item at `at` (its byte count is the result, 0 at the
 * end or for an item cut short); when a reference in it changes, `item` is
 * its replacement of `length` bytes, for the caller to free with TV_MFree.
 * Text effects' paint is looked into in texts only (`textstream`), and only
 * to rename. */
int32_t renametag_checkcmd(const uint8_t *at, uint32_t remaining, const struct TagNames *names, int16_t textstream,
                           int16_t *changed, uint8_t **item, uint32_t *length);
int32_t deletetag_checkcmd(const uint8_t *at, uint32_t remaining, const struct VStr *name, int16_t *changed,
                           uint8_t **item, uint32_t *length);

/* The tags in use: a scan of a document and its chapters clears the in-use
 * mark of every tag and marks each tag a text or an object needs, named in
 * its paint or in the attributes where its text shows content; names are
 * resolved from the element being scanned (an unknown name marks nothing
 * and leaves error 1006). The in-use style lists of the global record are
 * rebuilt afterwards. Only painted paint counts: an object's fill while it
 * is filled, its strokes while it is stroked. */
struct TagInUseScan {
  struct LayoutElement *element; /* the element names resolve from */
};
int32_t VLM_UpdateTagInUse(struct Document *document);
int32_t recursive_taginuse_lehandle(struct LayoutElement *element, struct TagInUseScan *scan);
int32_t recursive_taginuse_page(void *page, struct TagInUseScan *scan);
int32_t taginuse_object(struct Object *object, struct TagInUseScan *scan);
int32_t taginuse_textdata(struct TagInUseScan *scan, const uint8_t *bytes, uint32_t length);
int32_t taginuse_textattr(struct TagInUseScan *scan, const struct TextAttributes *attributes);
int32_t taginuse_objectdata(struct TagInUseScan *scan, const uint8_t *bytes, uint32_t length, int16_t filled,
                            int16_t stroked);
int32_t taginuse_fillstrokestyle(struct TagInUseScan *scan, const struct FillStrokeEdit *paint);
int32_t taginuse_fillstyle(struct TagInUseScan *scan, const struct FillEdit *fill);
int32_t taginuse_colorstyle(struct TagInUseScan *scan, const struct ColorEdit *color);

/* Style-tag files: an IFF FORM "CTAG" with a "VERS" chunk (version 2,
 * revision 1) and a "CTAG" chunk of one PUNK record per tag. writeTAG
 * writes one record (0 on a write failure, or for a tag too large for the
 * record's 16-bit size). */
int32_t writeTAG(struct IFFWriter *writer, struct StyleTag *tag);
int32_t append_styletags(int32_t count, char **words);
int32_t save_styletags(int32_t count, char **words);

/* The style palette's and style dialogs' steps on tags and files, each a
 * command line. deletetag: 1 when DeleteStyleTag was issued (never for a
 * locked tag). append_ and saveas_texttag ask for a file over the window:
 * 1 when one was chosen. save_texttag writes the default file in the
 * preferences folder: 1 when its path could be made. */
int32_t deletetag(struct WindowHandle *parent, struct StyleTag *tag);
int32_t append_texttag(struct WindowHandle *parent);
int32_t save_texttag(void);
int32_t saveas_texttag(struct WindowHandle *parent);

/* The text style tags as the menus, the text styles dialog and the style
 * palette edit them. Picking entry k of the paragraph (character) style
 * menu, id 50000 (51000) + k, applies its style to the selection, or with
 * shift edits the tag (the entry of no tag opens the text styles dialog).
 * new_ and edit_ run the tag's dialog and issue NEWSTYLETAG or
 * SETSTYLETAGNAME and SETSTYLETAG, then the tag's attributes between
 * BEGINSTYLETAG and ENDSTYLETAG: 1 when confirmed. A new tag starts from
 * the program's defaults with nothing defined, or from a base tag, and
 * takes the given attributes (the selection's) whole. */
void Rdefine_textstyles(void);
void execute_paragraphstylesmenu(uint16_t id, uint16_t qualifiers);
void execute_characterstylesmenu(uint16_t id, uint16_t qualifiers);
int32_t new_paratag(struct WindowHandle *parent, struct LayoutElement *element, struct StyleTag *base,
                    const struct TextAttributes *attributes);
int32_t new_chartag(struct WindowHandle *parent, struct LayoutElement *element, struct StyleTag *base,
                    const struct TextAttributes *attributes);
int32_t edit_paratag(struct WindowHandle *parent, struct StyleTag *tag);
int32_t edit_chartag(struct WindowHandle *parent, struct StyleTag *tag);
void update_texttaginfo(struct WindowHandle *requester);
void update_texttagreq(struct WindowHandle *requester);
int32_t tag_callback(struct WinMsg *message);

/* The dialogs of one tag: the name and next-style name (at most 64 bytes),
 * the record with what the tag leaves alone marked mixed, and for
 * paragraphs the table-of-contents switch; all changed only on OK (1). */
int32_t get_paragraphstyle(struct WindowHandle *parent, struct LayoutElement *element, struct VStr64 *name,
                           struct VStr64 *next, struct TextAttributes *record, int16_t *toc);
int32_t get_characterstyle(struct WindowHandle *parent, struct LayoutElement *element, struct VStr64 *name,
                           struct VStr64 *next, struct TextAttributes *record);
void update_parastyle(struct WindowHandle *requester);
void update_charstyle(struct WindowHandle *requester);
void read_parastyle(struct WindowHandle *requester);
void read_charstyle(struct WindowHandle *requester);
int32_t parastyle_callback(struct WinMsg *message);
int32_t charstyle_callback(struct WinMsg *message);

/* Style lists: framework lists of a layout element's tags (none: only the
 * fixed entries) with their record as list user data. The flags ask for a
 * "none" entry (STYLELIST_NONE, or STYLELIST_NOCOLOR in colour lists), a
 * current-style entry that always stays, only the tags in use, and the tree
 * form (the document and each chapter with their own tags) in place of the
 * flat one (the element's tags and those above it). Every rebuild and change
 * of the fixed entries sets the changed mask; each consumer tests and
 * clears its own bits. A tag entry's text is its name and a blank, or '+'
 * for the current style changed locally. */
#define STYLELIST_NONE 0x1u
#define STYLELIST_NOCOLOR 0x2u
#define STYLELIST_CURRENT 0x4u
#define STYLELIST_INUSE 0x4000u
#define STYLELIST_TREE 0x8000u
struct StyleListRecord {
  struct LayoutElement *element;
  uint16_t changed;
  uint16_t kind; /* 0: every kind */
  uint16_t flags;
  uint16_t fixedcount;
  void *none, *current, *separator;
};
struct List *VLM_CreateStyleList(struct LayoutElement *element, uint16_t kind, uint16_t flags);
int32_t VLM_SetStyleList(struct List *list, struct LayoutElement *element, uint16_t kind, uint16_t flags);
int32_t VLM_UpdateStyleList(struct List *list);
int32_t VLM_EmptyStyleList(struct List *list, struct LayoutElement *element);
uint16_t VLM_HasStyleListChanged(struct List *list, uint16_t mask);
int32_t VLM_SetStyleListChanged(struct List *list, uint16_t bits);
void VLM_FreeStyleList(struct List *list);

/* Language lists: the installed language engines by display name, sorted,
 * after optional unset and default entries and an extra entry for a
 * language that is not installed or a mixed one. Languages are exchanged as
 * VStr texts of at most 64 bytes: a module name, or empty for the
 * document's default language. */
#define LANGLIST_DEFAULT 0x1u
#define LANGLIST_UNSET 0x4u
struct LanguageListRecord {
  uint16_t changed; /* all ones after each change; observers clear their bits */
  uint16_t options; /* LANGLIST_ */
  void *defaultentry, *extra, *unset, *separator;
};
struct List *VLM_CreateLanguageList(void *document, uint16_t options);
int32_t VLM_UpdateLanguageList(struct List *list);
int32_t VLM_SetLanguageList(struct List *list, void *document, uint16_t options);
uint16_t VLM_HasLanguageListChanged(struct List *list, uint16_t mask);
void VLM_FreeLanguageList(struct List *list);
int32_t VLM_SetCurrentLanguage(struct List *list, const struct VStr *language);
int32_t VLM_GetCurrentLanguage(struct List *list, int32_t position, struct VStr *language, uint32_t size);
int32_t VLM_NoCurrentLanguage(struct List *list);

/* The name an entry stands for: "none" an empty name (1), a tag entry its
 * tag's name cut to `limit` bytes (1), any other entry 0. */
int32_t VLM_GetCurrentStyle(struct List *list, int32_t index, struct VStr *name, uint32_t limit);

/* Marks the current style (NULL: unknown, empty: none); the index of the
 * entry that shows it, or -1. */
int32_t VLM_SetCurrentStyle(struct List *list, const struct VStr *name, int16_t changed);
int32_t VLM_NoCurrentStyle(struct List *list);

/* Locked tags first, then by entry text without case. */
int32_t stylesort(void *a, void *b);

/* A tag dialog's based-on and next-style lists; the index of the selected
 * name's entry, or -1. */
int32_t update_basetaglist(struct LayoutElement *element, struct List *list, uint16_t kind, const struct VStr *selected,
                           const struct VStr *excluded);
int32_t update_nexttaglist(struct LayoutElement *element, struct List *list, uint16_t kind, const struct VStr *selected,
                           const struct VStr *excluded);

/* Host functions 326 to 334: the same for any node of the tree, through
 * its nearest layout element. */
struct List *Mcreate_stylelist(void *node, uint16_t kind, uint16_t flags);
int32_t Mset_stylelist(struct List *list, void *node, uint16_t kind, uint16_t flags);
uint16_t Mhas_stylelistchanged(struct List *list, uint16_t mask);
int32_t Mset_stylelistchanged(struct List *list, uint16_t bits);
int32_t Mupdate_stylelist(struct List *list);
int32_t Mfree_stylelist(struct List *list);
int16_t Mset_currentstyle(struct List *list, const struct VStr *name, int16_t changed);
int32_t Mno_currentstyle(struct List *list);
struct StyleTag *Msearch_tag(void *node, const struct VStr *name);

/* Script commands of style tags. */
int32_t new_styletag(int32_t count, char **words);
int32_t set_styletag(int32_t count, char **words);
int32_t set_styletagname(int32_t count, char **words);
int32_t get_styletag(int32_t count, char **words);
int32_t get_styletagdata(int32_t count, char **words);
int32_t begin_styletag(int32_t count, char **words);
int32_t end_styletag(int32_t count, char **words);
int32_t delete_styletag(int32_t count, char **words);
int32_t get_styletags(int32_t count, char **words);
int32_t get_colors(int32_t count, char **words);
int32_t Sset_paragraphstyle(int32_t count, char **words);
int32_t Sget_paragraphstyle(int32_t count, char **words);
int32_t Sset_characterstyle(int32_t count, char **words);
int32_t Sget_characterstyle(int32_t count, char **words);

/* ------------------------------------------------------ text variables
 *
 * A text variable is a named value of a layout element that name fields
 * (TEXT_NAME, kind 8) show; a name resolves from the element upwards like a
 * tag's. The value is VNUM characters behind a 32-bit byte length. */
#define VARIABLE_NAMESIZE 64
#define VARIABLE_VALUESIZE 2048 /* the most a command sets */
#define VARIABLEFLAG_MERGE 0x1u /* bound to a mail-merge column */
struct Variable {
  struct TreeNode node; /* NODETYPE_VARIABLE; parent: its layout element */
  uint16_t kind;        /* 0 for variables made by commands */
  uint32_t flags;       /* VARIABLEFLAG_; the others are the plug-ins' */
  uint32_t column;      /* the 1-based mail-merge column */
  struct VStr64 name;   /* unique without case among the element's variables */
  MHandle value;        /* 32-bit byte length, then the characters */
};

/* What a plug-in may be handed in place of a variable: a node of type
 * VLMHOST_VARREF that names it. */
struct VariableRef {
  struct TreeNode node;
  struct Variable *variable;
};

/* Made with the default name at the tail of the element's list; named and
 * made unique; the value replaced, damaging the fields that show it. */
struct Variable *VLM_CreateVar(struct LayoutElement *element);
int32_t VLM_SetVarName(struct LayoutElement *element, struct Variable *variable, const char *name);
int32_t VLM_SetVarNameV(struct LayoutElement *element, struct Variable *variable, const struct VStr *name);
int32_t VLM_UniqueVarName(struct LayoutElement *element, struct Variable *variable);
int32_t VLM_SetVarData(struct Variable *variable, const uint8_t *characters, uint32_t length);

/* Host functions 70 and 71. */
struct Variable *Mnew_variable(void *node, uint16_t kind, uint32_t flags, const struct VStr *name, const uint8_t *value,
                               uint32_t length);
int32_t Mget_variable(void *variable, uint16_t *kind, uint16_t *flags, struct VStr **name, MHandle value,
                      uint32_t *length);
/* The variable branch of host functions 15 and 16: variables have no
 * attributes, so the tags are passed over; 1, or 0 for a node that is no
 * variable. */
int32_t Mset_variableattr(void *variable, const struct TagItem *tags);
int32_t Mget_variableattr(void *variable, const struct TagItem *tags);

/* Script commands of text variables. */
int32_t new_variable(int32_t count, char **words);
int32_t set_variablename(int32_t count, char **words);
int32_t set_variablevalue(int32_t count, char **words);
int32_t Cget_variablevalue(int32_t count, char **words);
int32_t delete_variable(int32_t count, char **words);
int32_t get_variables(int32_t count, char **words);
}  // extern "C"

namespace talvenor::vlm {
// The kind mask the words name: TEXT, PARAGRAPH, CHARACTER, OBJECT or
// COLOR, tested in this order, else STYLEMASK_DEFAULT.
uint32_t styleKindMask(int32_t count, char **words);
// A handle of a 32-bit byte length and the bytes (tag data, variable
// values): made from bytes (NULL when memory runs out), and read, never past
// the handle (NULL and 0 for none).
MHandle countedHandle(const uint8_t *bytes, uint32_t length);
const uint8_t *countedBytes(MHandle handle, uint32_t *length);
// A tag's command data and its length; NULL and 0 for none.
const uint8_t *tagStream(const struct StyleTag *tag, uint32_t *length);
// Names handed to plug-ins by the get functions of tags and variables:
// the copies of the call before are freed, then each out given gets one.
void handOutNames(const struct VStr64 &name, struct VStr **nameout, const struct VStr64 &next, struct VStr **nextout);
// Copies a nested stream (paint) into `out` with its references renamed or
// emptied; 0, with `out` incomplete, for a stream with an item cut short.
int32_t renametag_subcmdparse(const uint8_t *bytes, uint32_t length, const struct TagNames *names, ItemBytes *out,
                              int16_t *changed);
int32_t deletetag_subcmdparse(const uint8_t *bytes, uint32_t length, const struct VStr *name, ItemBytes *out,
                              int16_t *changed);
// Tag data of a style-tag file of that version into `out`, the first
// version's commands converted to the present layouts; 1.
int32_t ProcessCTXT(uint32_t version, ItemBytes *out, const uint8_t *data, uint32_t length);
// The style-tag files of a family (its default name a format of the
// program's name): one chosen by the user, to open or to save (FILEREQ_
// mode), starting at the family's default name in the program's style-tag
// folder, empty when cancelled; the default file in the preferences
// folder, empty when its path cannot be made; the command (APPENDSTYLETAGS,
// SAVESTYLETAGS) of the family (TEXT, COLOR, OBJECT) on a file, 1 when
// there was a file to name.
std::string chooseTagFile(struct WindowHandle *parent, int32_t mode, const char *title, enum ProgramStringId ok,
                          enum ProgramStringId name);
std::string defaultTagFile(enum ProgramStringId name);
int32_t tagFileCommand(const char *command, const char *family, const std::string &path);
// Adds the tags of the kinds in the mask from a style-tag file to the
// element; 1 when read to its end, 0 on failure (error 3 for a file that is
// not one), with the tags read before the failure kept.
int32_t appendStyleTags(struct LayoutElement *element, const char *path, uint32_t mask);
// A variable's value: its characters and their byte length.
const uint8_t *variableValue(const struct Variable *variable, uint32_t *length);
// Stores the colour into the variables after "RGBCOLOR" (three) and
// "CMYKCOLOR" (four) as percentages, for each keyword given with them.
void answerColor(int32_t count, char **words, const struct ColorEdit &color);
// Paragraph (kind 1) and character (kind 2) tags applied to text and read
// back: the attributes a tag's commands give, answered into the variables
// the words name; the tag named by word 1 applied wherever the words send
// attribute commands; the tag name at the text selection as the command's
// result, "MIXED" when it varies. 1, or 0 with the script error set.
int32_t textTagData(struct StyleTag *tag, int32_t count, char **words);
int32_t applyStyle(uint16_t kind, int32_t count, char **words);
int32_t styleAtSelection(uint16_t kind);
// The program's two style lists of a tag kind (every tag, tags in use)
// rebuilt after its tags changed, and the interface asked to show them.
void rebuildStyleLists(uint16_t kind);
// Walks the figure cache again when it is stale (a figure mark entered or
// left a text, or the document was read), before text is composed: the
// walk composes every article, so it never runs from inside composition.
void refreshFigureCache(struct Document *document);
}  // namespace talvenor::vlm

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself; none does anything without a document window. */
void Rgenerate_index(void);
void Rgenerate_toc(void);
void Rgenerate_tof(void);
void Rinsert_figure(void);
void Rinsert_figurenumber(void);
void Rinsert_figurepage(void);
void Rinsert_figurename(void);
void Rinsert_indexmark(void);
void Rdefine_indextopics(void);
void Rdefine_figuretypes(void);

/* The figure, index and generate dialogs' requesters. */
#define REQ_INSERTFIGURE 3149
#define REQ_INSERTFIGUREPAGE 3150
#define REQ_INSERTFIGURENAME 3151
#define REQ_INSERTFIGURENUMBER 3152
#define REQ_DEFINEFIGURETYPES 3153
#define REQ_FIGURETYPE 3154
#define REQ_GENERATEINDEX 3157
#define REQ_INDEXTOPIC 3158 /* inserting an index mark, and naming a topic */
#define REQ_INDEXXREF 3159
#define REQ_GENERATETOC 3160
#define REQ_GENERATETOF 3161
#define REQ_DEFINEINDEXTOPICS 3163
#define REQ_INDEXMARKS 3167
#define REQ_FIGUREMARKS 3168

/* The dialogs the define dialogs open, each over `parent` (or none): 1
 * when it issued a command, else 0. A type or topic of none makes a new
 * one; a cross-reference of none a new reference from the topic. */
int32_t edit_figuretype(struct WindowHandle *parent, struct FigureType *type);
int32_t edit_figuremarks(struct WindowHandle *parent, struct Document *document, struct FigureType *type);
int32_t edit_topic(struct WindowHandle *parent, struct Document *document, struct IndexTopic *topic);
int32_t edit_xref(struct WindowHandle *parent, struct Document *document, struct IndexTopic *topic,
                  struct IndexXRef *xref);
int32_t edit_indexmarks(struct WindowHandle *parent, struct Document *document, struct IndexTopic *topic);
/* The define dialogs' button states, from the row selected. */
void update_definefiguretypes(struct WindowHandle *requester);
void update_defineindextopics(struct WindowHandle *requester);
/* Orders figure-mark rows by their user values (mark numbers), ascending. */
int32_t figuremarklistsort(void *a, void *b);
/* The requester callbacks: -1 for the controls that end a dialog. */
int32_t insertfigure_callback(struct WinMsg *message);
int32_t definefiguretypes_callback(struct WinMsg *message);
int32_t editfiguremarks_callback(struct WinMsg *message);
int32_t insertindexmark_callback(struct WinMsg *message);
int32_t edittopic_callback(struct WinMsg *message);
int32_t editxref_callback(struct WinMsg *message);
int32_t defineindex_callback(struct WinMsg *message);
int32_t editindexmarks_callback(struct WinMsg *message);
int32_t generateindex_callback(struct WinMsg *message);
int32_t generatetoc_callback(struct WinMsg *message);
int32_t generatetof_callback(struct WinMsg *message);
}  // extern "C"

#endif
