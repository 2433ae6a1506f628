/* documents/documents.h: documents, chapters, revisions, command targets
 * and paths, the walks over a document tree and the host functions of
 * documents and chapters.
 *
 * A document is the root of its tree. Documents and chapters share the
 * leading LayoutElement part, so that whatever works on the current chapter,
 * else the document, takes a layout element.
 */
#ifndef VELLUMET_DOCUMENTS_H
#define VELLUMET_DOCUMENTS_H

#include <algorithm>
#include <string>

#include "TalvenorDisp.h"
#include "common/common.h"
#include "common/global.h"
#include "objects/objects.h"
#include "paint/paint.h"

struct Article;
struct DWindow;
struct MPG;
struct MasterPage;
struct Object;
struct StyleTag;
struct UndoCapture;
struct Variable;

extern "C" {

/* How pages or chapters are counted. */
#define NUMBERING_AUTOMATIC 0
#define NUMBERING_AUTOEVEN 1
#define NUMBERING_AUTOODD 2
#define NUMBERING_CUSTOM 3

struct NumberingSettings {
  uint16_t modes;           /* bits 0-3 start mode, bits 4-7 length mode: NUMBERING_ */
  int32_t start;            /* first page number (or first sub-chapter number) */
  int32_t length;           /* pages counted */
  struct VStr64 masterpage; /* master page of the element's empty pages; empty: none */
  uint16_t format;          /* number format; 1 arabic */
  struct VStr64 language;
  struct VStr64 prefix;
};

/* Bits of LayoutElement.flags. */
#define LEFLAG_TEMPLATE 0x2u
#define LEFLAG_NAMEFOLLOWSFILE 0x4u

struct LayoutElement {
  struct TreeNode node; /* NODETYPE_DOCUMENT or NODETYPE_CHAPTER */
  struct List *chapters;
  uint32_t status; /* NODE_CHANGED */
  struct VStr64 name;
  struct VStr256 description;
  uint32_t flags; /* LEFLAG_ */
  uint32_t fileword1, fileword2;
  uint16_t pathform; /* 5: native */
  char *filepath;    /* owned, or NULL */
  char *filtername;  /* owned, or NULL */
  struct VStr64 author;
  struct VStr256 copyright;
  struct List *revisions;
  struct List *articles;
  struct List *styletags;
  struct List *variables;
  struct List *masterpages; /* MasterPage records; a document's first is its default */
  struct List *pages;       /* Page and Spread records in page order */
  struct List *pasteboard;  /* objects on the pasteboard, back to front */
  struct NumberingSettings chapternumbering;
  struct NumberingSettings pagenumbering;
};

struct Chapter {
  struct LayoutElement le;
  int32_t number;
};

/* The remembered settings of the Transform dialog. */
struct TransformSettings {
  uint16_t copies;
  COORD offsetx, offsety;
  uint16_t scalex, scaley; /* thousandths: 1,000 = 100 % */
  int32_t angle1, angle2;  /* thousandths of a degree */
  int16_t pageoffset;
  uint16_t infront;
  uint16_t fade;
  struct FillStrokeEdit fadeto;
  uint16_t widthmode, heightmode;
};

/* The remembered settings of index, contents and figure-list generation. */
/* The index and contents settings of SetIndex and SetTOC. Texts hold
 * characters and, where a separator allows them, text commands. */
struct IndexSettings {
  struct VStr64 title;
  uint16_t includeheadings, includeemptyheadings;
  struct VStr64 titlestyle, headingstyle, topicstyle;
  struct VStr64 seealso;
  struct VStr64 language; /* empty: the document's */
  struct VStr64 aftertopic, betweenpagenumbers, beforexref;
};
struct ContentsSettings {
  struct VStr64 title, titlestyle, styleprefix;
  struct VStr64 language; /* empty: the document's */
};
struct FigureListSettings {
  struct VStr64 title;
  uint16_t includeheadings, includeemptyheadings;
  struct VStr64 titlestyle, headingstyle, itemstyle;
  struct VStr64 language; /* empty: the document's */
};

struct Document {
  struct LayoutElement le;
  struct VStr64 storedtext;
  uint32_t createddate, createdtime;
  uint32_t modifieddate, modifiedtime;
  uint32_t loadeddate, loadedtime;
  uint32_t saveddate, savedtime;
  uint32_t printeddate, printedtime;
  struct LayoutElement *currentle; /* what commands that name none address */
  struct MasterPage *currentmasterpage;
  void *currenttoppage;            /* the spread or page holding the current page */
  void *currentpage;               /* Page, or MPG while a master-page page is current */
  int32_t currentpagenumber;       /* 1 at first; below 0 while an MPG is current */
  struct Object *currentcontainer; /* where new objects go, or NULL */
  void *currentstyletag, *currentvariable, *currentrevision, *currentfiguretype, *currentindextopic, *currentbookmark;
  struct List *windows; /* DWindow records */
  uint16_t refreshmode;
  uint16_t lockquestions; /* nesting of the locked-object question */
  int16_t lockanswer;     /* its remembered answer; -1 none */
  struct UndoCapture *opengroup;
  struct List *undolist;
  uint16_t undocount;
  struct List *redolist;
  uint16_t redocount;
  MHandle commandcapture; /* DOC_CommandCapture */
  uint32_t capturenesting;
  MHandle commanddefaults; /* DOC_CommandDefaults */
  MHandle styletagcapture;
  struct List *selection; /* DOC_SelectedObject: an OBList */
  struct List *textselections;
  uint32_t firstchange, lastchange; /* times of day; 0 none */
  struct TransformSettings transform;
  struct PrintSettings print;                          /* a copy of the program's defaults at first */
  struct TVD_FontSubstitutionHandle *fontsubstitution; /* the display library's, owned; NULL until it makes them */
  struct TVD_KerningHandle *kerning;
  struct TVD_TrackingHandle *tracking;
  struct List *figuretypes;
  struct List *bookmarks;
  struct List *indextopics;
  uint32_t textmarkbase, indexmarkbase, figuremarkbase; /* set while a loaded document is merged in */
  struct IndexSettings index;
  struct ContentsSettings contents;
  struct FigureListSettings figurelist;
  struct PDFSettings pdf;
  struct TVD_PrintSetup *printsetup; /* the page format it prints on; owned, or NULL */
  struct TVD_Print *printjob;        /* what the print dialog answered last; owned, or NULL */
  uint16_t loading;                  /* 1 while a load builds it: its objects are bounded when the load ends */
  uint16_t figurecache;              /* FIGURECACHE_ bits */
};
/* The figure cache is STALE once a figure mark entered or left a text, or
 * the document was read, until the cache walk has run again; WALKING while
 * that walk runs. */
#define FIGURECACHE_STALE 1u
#define FIGURECACHE_WALKING 2u

/* A dated note on a document, chapter, master page or page. */
#define REVISION_CREATED 1
#define REVISION_MODIFIED 2
struct Revision {
  struct TreeNode node; /* NODETYPE_REVISION; parent: what it revises */
  uint16_t kind;        /* REVISION_ */
  uint32_t date, time;  /* packed as in FileInfo */
  uint16_t major, minor;
  struct VStr64 user;
  struct VStr256 description;
  uint32_t id; /* what scripts name it by; never given twice in a run */
};

/* Documents and chapters: made with their defaults and uniquely named,
 * changed marks that climb to the document, and deletion (with a capture
 * the element is kept by an undo record until the record goes). */
struct Document *VLM_CreateDocument(void);
struct Chapter *VLM_CreateChapter(struct LayoutElement *parent, struct UndoCapture *capture);
int32_t VLM_SetDocumentName(struct Document *document, const char *name, int16_t keep);
int32_t VLM_SetDocumentNameV(struct Document *document, const struct VStr *name, int16_t keep);
int32_t VLM_UniqueDocumentName(struct Document *document);
int32_t VLM_SetChapterName(struct Chapter *chapter, const char *name);
int32_t VLM_SetChapterNameV(struct Chapter *chapter, const struct VStr *name);
int32_t VLM_UniqueChapterName(struct LayoutElement *parent, struct Chapter *chapter);
int32_t VLM_MoveChapter(struct Chapter *chapter, struct LayoutElement *target, int32_t position,
                        struct UndoCapture *capture);
int32_t VLM_GetChapterNumber(struct Chapter *chapter);
int32_t VLM_DocumentChanged(struct Document *document);
int32_t VLM_DocumentUnchanged(struct Document *document);
int32_t VLM_LayoutElementChanged(struct LayoutElement *element);
int32_t VLM_MasterPageChanged(struct MasterPage *masterpage);
int32_t VLM_PageChanged(void *node);
int32_t VLM_ArticleChanged(struct Article *article);
int32_t VLM_TagChanged(void *tag);
int32_t VLM_DeleteLE(struct LayoutElement *element, struct UndoCapture *capture);
int32_t destroy_lehandle(struct LayoutElement *element);
int32_t VLM_DeleteDocument(struct Document *document);
int32_t captureundo_createle(struct LayoutElement *element, struct UndoCapture *capture);
int32_t captureundo_deletele(struct LayoutElement *element, struct UndoCapture *capture);
int32_t undo_createle(void *record, int32_t mode, struct UndoCapture *redo);
int32_t undo_deletele(void *record, int32_t mode, struct UndoCapture *redo);

/* Revisions: made (versioned one minor step above the node's newest),
 * changed by the keywords of a command, found by REVISION id or as the
 * current one, and freed (not unlinked: the caller does that). */
struct Revision *VLM_CreateRevision(void *node, struct UndoCapture *capture);
struct Revision *AddRevision(void *node, int32_t count, char **words);
int32_t SetRevision(struct Revision *revision, int32_t count, char **words);
struct Revision *VLM_GetRevision(int32_t count, char **words);
int32_t VLM_DeleteRevision(struct Revision *revision, struct UndoCapture *capture);

/* Script commands of documents, chapters and revisions. */
int32_t Cnew_document(int32_t count, char **words);
int32_t Cget_documents(int32_t count, char **words);
int32_t Cset_documentname(int32_t count, char **words);
int32_t Cget_documentname(int32_t count, char **words);
int32_t Cset_documentdesc(int32_t count, char **words);
int32_t Cget_documentdesc(int32_t count, char **words);
int32_t Cset_documentauthor(int32_t count, char **words);
int32_t Cget_documentauthor(int32_t count, char **words);
int32_t Cset_documentcopyright(int32_t count, char **words);
int32_t Cget_documentcopyright(int32_t count, char **words);
int32_t Cset_documentstatus(int32_t count, char **words);
int32_t Cget_documentstatus(int32_t count, char **words);
int32_t Cnew_chapter(int32_t count, char **words);
int32_t Cget_chapters(int32_t count, char **words);
int32_t Cset_chaptername(int32_t count, char **words);
int32_t Ccurrent_chapter(int32_t count, char **words);
int32_t Ccurrent_chapterpath(int32_t count, char **words);
int32_t Cset_chapterdesc(int32_t count, char **words);
int32_t Cget_chapterdesc(int32_t count, char **words);
int32_t Cmove_chapter(int32_t count, char **words);
int32_t Cget_chapternumber(int32_t count, char **words);
int32_t Cdelete_chapter(int32_t count, char **words);
int32_t Cset_chapternumbering(int32_t count, char **words);
int32_t Cset_pagenumbering(int32_t count, char **words);
int32_t Cget_chapternumbering(int32_t count, char **words);
int32_t Cget_pagenumbering(int32_t count, char **words);
int32_t Cclose_document(int32_t count, char **words);
int32_t Clog_revision(int32_t count, char **words);
int32_t Cget_revisions(int32_t count, char **words);
int32_t Cset_revision(int32_t count, char **words);
int32_t Cget_revision(int32_t count, char **words);
int32_t Cdelete_revision(int32_t count, char **words);

/* Walks of a document tree: set the callbacks wanted (any may be NULL) on
 * a context from VLM_InitRecursive; VLM_Recursive walks and frees it. */
typedef int32_t (*RecursiveFunc)(void *node, void *data);
struct RecursiveContext {
  RecursiveFunc layoutelement;
  RecursiveFunc article;
  RecursiveFunc masterpage;
  RecursiveFunc page;
  RecursiveFunc object;
  RecursiveFunc text; /* handed a TextEdit */
  struct LayoutElement *root;
  struct LayoutElement *current;
  void *data;
};
struct RecursiveContext *VLM_InitRecursive(struct LayoutElement *root);
void VLM_Recursive(struct RecursiveContext *context, void *data);
void recursive_layoutelement(struct LayoutElement *element, struct RecursiveContext *context);
void recursive_page(void *node, struct RecursiveContext *context);
void recursive_object(struct Object *object, struct RecursiveContext *context);

/* Lists of list controls: rows of layout elements, master pages, or both
 * as a tree; each answers the row of what it looks for, or -1. */
int32_t update_lelist(struct List *list, struct LayoutElement *element);
int32_t update_mplist(struct List *list, struct LayoutElement *element, struct MasterPage *masterpage);
int32_t update_layoutlist(struct List *list, struct LayoutElement *element, void *wanted);

/* Command targets from keyword arguments; each sets the script error when
 * it answers none, unless said otherwise. */
struct Document *VLM_GetDocument(int32_t count, char **words);
struct LayoutElement *getlehandle(const char *path);
struct LayoutElement *VLM_GetLayoutElement(int32_t count, char **words);
struct MasterPage *VLM_GetMasterPage(int32_t count, char **words);
struct StyleTag *VLM_GetTag(int32_t count, char **words);
struct Variable *VLM_GetVar(int32_t count, char **words);
struct DWindow *VLM_GetWindow(int32_t count, char **words);
int32_t VLM_GetPageNumber(int32_t count, char **words, struct LayoutElement **element, int32_t *number);
int32_t VLM_GetArgPageNumber(const char *text, struct LayoutElement **element, int32_t *number);
void *VLM_GetPage(int32_t count, char **words);
struct MPG *VLM_GetMPG(int32_t count, char **words);
struct MPG *VLM_GetArgMPG(const char *text);
void *VLM_GetObjectParent(int32_t count, char **words);

/* Paths for command lines and results, for the caller to free with
 * TV_FreeString; NULL when memory runs out. */
char *buildlepath(struct LayoutElement *element);
char *VLM_BuildLayoutElementPath(struct LayoutElement *element);
char *getmppath(struct LayoutElement *element, char *buffer);
char *VLM_BuildPagePath(struct LayoutElement *element, int32_t number, uint16_t full);
char *VLM_BuildMPGPath(struct MPG *mpg, uint16_t full);
char *VLM_BuildMasterPagePath(struct MasterPage *masterpage, uint16_t full);
char *VLM_BuildTagPath(struct StyleTag *tag, uint16_t full);
char *VLM_BuildVarPath(struct Variable *variable, uint16_t full);
char *VLM_BuildWindowPath(struct DWindow *window);

/* Documents and chapters as plug-ins read and build them: the attribute
 * tags of each. A writer takes the node; a reader also an export context's
 * reference to it. */
int32_t Mset_docattr(struct Document *document, const struct TagItem *tags);
int32_t Mget_docattr(void *document, const struct TagItem *tags);
int32_t Mset_chapattr(struct Chapter *chapter, const struct TagItem *tags);
int32_t Mget_chapattr(void *chapter, const struct TagItem *tags);

/* The host keeps one copy of each kind of text a get function hands a
 * plug-in, freed when the slot is filled again (and at shut-down). */
enum HostCopySlot {
  HOSTCOPY_NAME,
  HOSTCOPY_DESCRIPTION,
  HOSTCOPY_AUTHOR,
  HOSTCOPY_COPYRIGHT,
  HOSTCOPY_CHAPTERMASTERPAGE,
  HOSTCOPY_PAGEMASTERPAGE, /* also the master-page names of pages */
  HOSTCOPY_CHAPTERLANGUAGE,
  HOSTCOPY_PAGELANGUAGE,
  HOSTCOPY_CHAPTERPREFIX,
  HOSTCOPY_PAGEPREFIX,
  HOSTCOPY_STOREDTEXT,
  HOSTCOPY_COUNT
};
struct VStr *VLM_HostCopy(enum HostCopySlot slot, const struct VStr *text);
void VLM_FreeHostCopies(void);

/* Nodes an export context hands plug-ins in place of tree nodes: an object
 * range (whose page field is what the page and element readers read), and
 * a wrapper of a master-page page. */
#define NODETYPE_MPGREF 0x8003
#define NODETYPE_OBJECTRANGE 0x8005
struct ObjectRange {
  struct TreeNode node; /* NODETYPE_OBJECTRANGE; parent: the document */
  void *page;           /* what holds the first object */
  struct List *objects, *texts, *revisions, *tags;
  struct List *variables; /* the document's, not owned */
};
struct MPGRef {
  struct TreeNode node; /* NODETYPE_MPGREF */
  struct MPG *mpg;
};

int32_t Mset_leattr(struct LayoutElement *element, const struct TagItem *tags);
int32_t Mget_leattr(void *element, const struct TagItem *tags);
void getchapbbox(struct LayoutElement *element, struct CBBox *box);
void recursive_getchapbbox(void *first, struct CBBox *box);
struct Chapter *Mnew_chapter(struct LayoutElement *element, const struct TagItem *tags);
struct Revision *Mnew_revision(void *node, uint16_t kind, uint32_t date, uint32_t time, uint16_t major, uint16_t minor,
                               const struct VStr *user, const struct VStr *description);
int32_t Mget_revision(struct Revision *revision, uint16_t *kind, uint32_t *date, uint32_t *time, uint16_t *major,
                      uint16_t *minor, struct VStr **user, struct VStr **description);
}  // extern "C"

namespace talvenor::vlm {
// The page number a query names, as VLM_GetPageNumber, held to the pages
// of its layout element: a number past them is error 1005 "No Page", so
// that a question about a page never makes it.
int32_t queriedPageNumber(int32_t count, char **words, struct LayoutElement **element, int32_t *number);
// The page a query names, as VLM_GetPage but a PAGE word never makes it:
// `named` is false, with the error set, when the word names no page of the
// document; a page within its pages that was never used answers NULL (it
// holds nothing).
void *queriedPage(int32_t count, char **words, bool &named);
}  // namespace talvenor::vlm

// What the files of the documents area share among themselves.
namespace talvenor::vlm::documents {

// Room for a record's longest text as native text.
constexpr size_t kNativeNameSize = VSTR_TEXTSIZE * 8 + 1;

inline bool isChapter(const struct LayoutElement *element) { return element && typeOf(element) == NODETYPE_CHAPTER; }
inline struct LayoutElement *parentElement(struct LayoutElement *element) {
  return static_cast<struct LayoutElement *>(element->node.parent);
}
inline bool isListed(struct List *list, const void *wanted) {
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
    if (node == wanted) return true;
  return false;
}
inline struct LayoutElement *noChapter() {
  return static_cast<struct LayoutElement *>(SetErrorLP(vlmApp, ERR_NOCHAPTER, 0, ERRSTR_NOCHAPTER));
}

// Record fields of 64 and 256 bytes are counted names with room for that
// many bytes; they are read and written through the string functions.
template <typename Field>
VStr *asVStr(Field &field) {
  return reinterpret_cast<VStr *>(&field);
}

template <typename Field>
const VStr *asVStr(const Field &field) {
  return reinterpret_cast<const VStr *>(&field);
}

template <typename Field>
void setText(Field &field, const char *native) {
  VStr *text = NativeToVStr(native ? native : "");
  if (!text) return;
  VStrCopy(asVStr(field), text, sizeof field.text);
  VStrFree(text);
}

template <typename Field>
std::string nativeText(const Field &field) {
  char native[kNativeNameSize];
  const auto length = static_cast<int32_t>(std::min<uint32_t>(field.length, sizeof field.text));
  if (!TV_UnicodeToNativeBuffer(vlmApp, native, sizeof native, field.text, length, 0)) return {};
  return native;
}

// The decimal a whole word holds; false for anything else.
bool wholeNumber(const char *word, int32_t &value);

// A chapter's path of escaped names from its document down; empty for a
// document.
std::string elementPath(struct LayoutElement *element);

// A window showing a deleted chapter shows the document's first page.
void showDocument(struct DWindow *window, struct Document *document);

// An undo step around an edit that the step itself does not record, so that
// the undo menu lists it.
template <typename Edit>
bool inStep(Document *document, ProgramStringId name, Edit edit) {
  UndoCapture *step = VLM_BeginUndoCapture(document, programText(name));
  if (!step) return false;
  edit(step);
  VLM_EndUndoCapture(step);
  return true;
}

// A script variable holding the texts or numbers, numbered by position.
template <typename Each>
int32_t setListVariable(const char *name, Each each) {
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return 0;
  const int32_t count = each(array);
  TV_EndMacroArray(array);
  TV_SetMacroVarArray(vlmApp, name, array);
  TV_FreeMacroArray(array);
  return TV_SetCmdResultInt(vlmApp, count);
}

}  // namespace talvenor::vlm::documents

#endif
