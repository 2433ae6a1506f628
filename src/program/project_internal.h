/* project_internal.h: documents, chapters, command targets and paths.
 *
 * A document is the root of its tree. Documents and chapters share the
 * leading LayoutElement part, so that whatever works on the current chapter,
 * else the document, takes a layout element.
 */
#ifndef VELLUMET_PROJECT_INTERNAL_H
#define VELLUMET_PROJECT_INTERNAL_H

extern "C" {

struct DWindow;
struct Object;
struct Article;
struct MasterPage;
struct StyleTag;
struct TextEdit;
struct Variable;
struct TVD_FontSubstitutionHandle;
struct TVD_KerningHandle;
struct TVD_TrackingHandle;

/* How pages or chapters are counted. */
#define NUMBERING_AUTOMATIC 0
#define NUMBERING_AUTOEVEN 1
#define NUMBERING_AUTOODD 2
#define NUMBERING_CUSTOM 3

struct NumberingSettings {
  uint16_t modes;              /* bits 0-3 start mode, bits 4-7 length mode: NUMBERING_ */
  int32_t start;               /* first page number (or first sub-chapter number) */
  int32_t length;              /* pages counted */
  struct VStr64 masterpage;    /* master page of the element's empty pages; empty: none */
  uint16_t format;             /* number format; 1 arabic */
  struct VStr64 language;
  struct VStr64 prefix;
};

/* Bits of LayoutElement.flags. */
#define LEFLAG_TEMPLATE 0x2u
#define LEFLAG_NAMEFOLLOWSFILE 0x4u

struct LayoutElement {
  struct TreeNode node;        /* NODETYPE_DOCUMENT or NODETYPE_CHAPTER */
  struct List *chapters;
  uint32_t status;             /* NODE_CHANGED */
  struct VStr64 name;
  struct VStr256 description;
  uint32_t flags;              /* LEFLAG_ */
  uint32_t fileword1, fileword2;
  uint16_t pathform;           /* 5: native */
  char *filepath;              /* owned, or NULL */
  char *filtername;            /* owned, or NULL */
  struct VStr64 author;
  struct VStr256 copyright;
  struct List *revisions;
  struct List *articles;
  struct List *styletags;
  struct List *variables;
  struct List *masterpages;    /* MasterPage records; a document's first is its default */
  struct List *pages;          /* Page and Spread records in page order */
  struct List *pasteboard;     /* objects on the pasteboard, back to front */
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
  uint16_t scalex, scaley;     /* thousandths: 1,000 = 100 % */
  int32_t angle1, angle2;      /* thousandths of a degree */
  int16_t pageoffset;
  uint16_t infront;
  uint16_t fade;
  struct FillStrokeEdit fadeto;
  uint16_t widthmode, heightmode;
};

/* The remembered settings of index, contents and figure-list generation. */
struct IndexSettings {
  struct VStr64 title;
  uint32_t flags;
  struct VStr64 texts[4];
  int32_t sequence[4];         /* the command sequence of an entry */
  struct VStr64 separator, endseparator;
  struct VStr64 continued;
};
struct ContentsSettings {
  struct VStr64 texts[4];
};
struct FigureListSettings {
  struct VStr64 title;
  uint16_t flags;
  struct VStr64 texts[3];
  uint16_t options;
};

struct Document {
  struct LayoutElement le;
  struct VStr64 storedtext;
  uint32_t createddate, createdtime;
  uint32_t modifieddate, modifiedtime;
  uint32_t loadeddate, loadedtime;
  uint32_t saveddate, savedtime;
  uint32_t printeddate, printedtime;
  struct LayoutElement *currentle;  /* what commands that name none address */
  struct MasterPage *currentmasterpage;
  void *currenttoppage;        /* the spread or page holding the current page */
  void *currentpage;           /* Page, or MPG while a master-page page is current */
  int32_t currentpagenumber;   /* 1 at first; below 0 while an MPG is current */
  struct Object *currentcontainer; /* where new objects go, or NULL */
  void *currentstyletag, *currentvariable, *currentrevision, *currentfiguretype, *currentindextopic,
      *currentbookmark;
  struct List *windows;        /* DWindow records */
  uint16_t refreshmode;
  uint16_t lockquestions;      /* nesting of the locked-object question */
  int16_t lockanswer;          /* its remembered answer; -1 none */
  struct UndoCapture *opengroup;
  struct List *undolist;
  uint16_t undocount;
  struct List *redolist;
  uint16_t redocount;
  MHandle commandcapture;      /* DOC_CommandCapture */
  uint32_t capturenesting;
  MHandle commanddefaults;     /* DOC_CommandDefaults */
  MHandle styletagcapture;
  struct List *selection;      /* DOC_SelectedObject: an OBList */
  struct List *textselections;
  uint32_t firstchange, lastchange; /* times of day; 0 none */
  struct TransformSettings transform;
  struct PrintSettings print;  /* a copy of the program's defaults at first */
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
};

/* A dated note on a document, chapter, master page or page. */
#define REVISION_CREATED 1
#define REVISION_MODIFIED 2
struct Revision {
  struct TreeNode node;        /* NODETYPE_REVISION; parent: what it revises */
  uint16_t kind;               /* REVISION_ */
  uint32_t date, time;         /* packed as in FileInfo */
  uint16_t major, minor;
  struct VStr64 user;
  struct VStr256 description;
  uint32_t id;                 /* what scripts name it by; never given twice in a run */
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
  RecursiveFunc text;          /* handed a TextEdit */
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

/* A stored path in the host's form: `form` is the notation it was written
 * in (5 native; 0 or a NULL form: to be found, and stored). Takes the path
 * over and answers it, or a new path (TV_FreePath) with the form set to 5. */
char *VLM_MakeNativeFile(char *path, uint16_t *form);

/* Paths for command lines and results, for the caller to free with
 * TV_FreeString; NULL when memory runs out. */
char *buildlepath(struct LayoutElement *element);
char *VLM_BuildLayoutElementPath(struct LayoutElement *element);
char *getmppath(struct LayoutElement *element, char *buffer);
char *VLM_BuildPagePath(struct LayoutElement *element, int32_t number, uint16_t full);
char *VLM_BuildMPGPath(struct MPG *mpg, uint16_t full);
char *VLM_BuildMasterPagePath(struct MasterPage *masterpage, uint16_t full);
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
struct Revision *Mnew_revision(void *node, uint16_t kind, uint32_t date, uint32_t time, uint16_t major,
                               uint16_t minor, const struct VStr *user, const struct VStr *description);
int32_t Mget_revision(struct Revision *revision, uint16_t *kind, uint32_t *date, uint32_t *time, uint16_t *major,
                      uint16_t *minor, struct VStr **user, struct VStr **description);

/* Data kinds of import and export contexts: the filter subtypes. */
#define DATAKIND_BITMAP 1
#define DATAKIND_VECTOR 2
#define DATAKIND_TEXT 4
#define DATAKIND_EPS 8
#define DATAKIND_DOCUMENT 32
#define CONTEXT_MARKER 0xFFFF /* where a tree node holds its type */

/* An import context: begun for a kind and a target, resolved by the
 * plug-in into a temporary document with a place for the data, ended
 * (merged into the target or made a document of its own) or aborted. */
struct LoadContext {
  uint16_t marker;             /* CONTEXT_MARKER */
  void *parent;                /* always NULL */
  struct UndoCapture *capture;
  struct DWindow *window;
  struct Document *document;   /* the target; NULL: a new document */
  void *page;
  void *textPage;
  struct Document *tempDocument;
  struct Page *tempPage;
  struct Object *object;
  struct Article *article;
  void *resolved;
  uint16_t kind, interactive, hasPoint, useWindow, external, isText, hasFit;
  COORD pointx, pointy;
  COORD fitwidth, fitheight;
};

/* What a save changes on a document while it is written, kept so that a
 * failed save leaves the document as it was. */
struct DocumentFileState {
  uint32_t saveddate, savedtime;
  uint32_t flags;
  struct VStr64 name;
  char *filepath;   /* owned copies */
  char *filtername;
  uint16_t pathform;
  uint16_t kept;
};

/* An export context: begun for a kind and a source, resolved by the
 * plug-in for the kind it writes, ended (what was written recorded on the
 * source) or aborted (nothing recorded). */
struct SaveContext {
  uint16_t marker;             /* CONTEXT_MARKER */
  void *parent;                /* always NULL */
  struct List *objects;
  void *range;
  struct Document *document;
  struct Object *sourceObject;
  void *resolved;
  uint16_t kind, nativeKinds, renderKinds, optionsSet;
  struct Object *renderedEPS;
  void *renderedBitmap;
  uint16_t colorModel, alpha, xResolution, yResolution;
  struct DocumentFileState before; /* the document before the resolve renamed it */
};

struct LoadContext *VLM_BeginLoadA(uint16_t kind, struct Document *document, void *page, const struct TagItem *tags);
struct LoadContext *VLM_BeginLoad(uint16_t kind, struct Document *document, void *page, ...);
void *VLM_EndLoadA(struct LoadContext *context, const struct TagItem *tags);
void *VLM_EndLoad(struct LoadContext *context, ...);
void VLM_AbortLoad(struct LoadContext *context);
void *VLM_ResolveDocumentLoad(struct LoadContext *context);
void *VLM_ResolveTextLoad(struct LoadContext *context);
void *VLM_EndDocumentLoad(struct LoadContext *context, const struct TagItem *tags);
int32_t VLM_ProcessDocument(struct Document *source, struct Document *target, const struct TagItem *tags,
                            int16_t showProgress);
/* Host ids 66 and 10: a context resolved for the plug-in's kind. */
void *Mnewresolve_data(int32_t version, uint16_t kind, uint32_t operation, const struct TagItem *tags);
void *Mresolve_data(int32_t version, uint16_t kind, uint32_t operation, void *context);

struct SaveContext *VLM_BeginSaveA(uint16_t kind, struct Document *document, struct List *objects);
struct SaveContext *VLM_BeginSave(uint16_t kind, struct Document *document, struct List *objects, ...);
uint16_t VLM_GetSaveDTypes(struct SaveContext *context, int16_t withRendered);
void *VLM_ResolveDocumentSave(struct SaveContext *context, const struct TagItem *tags);
int32_t VLM_EndSaveA(struct SaveContext *context, const struct TagItem *tags);
int32_t VLM_EndSave(struct SaveContext *context, ...);
int32_t VLM_AbortSave(struct SaveContext *context);

/* What the contexts leave to the content areas: the places built for
 * pictures, drawings, EPS objects and text, their ends, and the object and
 * text ranges of exports. */
void *VLM_ResolveBitmapLoad(struct LoadContext *context);
void *VLM_ResolveVectorLoad(struct LoadContext *context);
void *VLM_ResolveEPSLoad(struct LoadContext *context);
void *VLM_EndBitmapLoad(struct LoadContext *context, const struct TagItem *tags);
void *VLM_EndVectorLoad(struct LoadContext *context, const struct TagItem *tags);
void *VLM_EndEPSLoad(struct LoadContext *context, const struct TagItem *tags);
void *VLM_EndTextLoad(struct LoadContext *context, const struct TagItem *tags);
int32_t VLM_BuildExportRange(struct SaveContext *context);
void *VLM_ResolveContentSave(struct SaveContext *context, const struct TagItem *tags);
void VLM_FreeExportRange(struct SaveContext *context);

/* Placing loaded objects when a load ends (returns the made object, the
 * target page when the plug-in added loose objects, or NULL), and a
 * reference to an object put into the text at the single text selection. */
void *VLM_EndObjectLoad(struct LoadContext *context, const struct TagItem *tags);
void VLM_InsertInlineObject(struct Document *document, struct Object *object, int16_t interactive,
                            struct UndoCapture *capture);
/* The ranges of an export: references to the objects (a group's members
 * under its reference, found with findhnode), the text ranges of the text
 * frames among them and the references to the object, colour and pattern
 * tags; freed whole with free_RangePG. */
struct ObjectRef;
struct TagRef;
int32_t save_objectcallback(struct Object *object, const struct TagItem *tags);
void *findhnode(void *node, struct Object *object);
void free_RangePG(struct ObjectRange *range);
void free_RangeOB(struct ObjectRef *reference);
void free_RangeTAG(struct TagRef *reference);
void free_RangeREV(void *revision);
void *VLM_ResolveBitmapSave(struct SaveContext *context, const struct TagItem *tags);
void *VLM_ResolveEPSSave(struct SaveContext *context, const struct TagItem *tags);

/* The program's panel beside a filter's options (the loader's options
 * callback): the rendering of a bitmap or EPS export, the link option of
 * an import, taken into the context of the call. */
#define REQ_IMPORTBITMAP 3089
#define REQ_IMPORTEPS 3090
#define REQ_IMPORTVECTOR 3091
#define REQ_EXPORTRENDERING 3092
uintptr_t AppGUI(apphandle app, uint32_t type, uint32_t subtype, uint32_t command, const struct TagItem *tags);

/* A document's saved date, flags, name, path and filter before a save:
 * kept, put back when the save fails, dropped when it succeeds. */
void VLM_KeepFileState(const struct Document *document, struct DocumentFileState *state);
void VLM_RestoreFileState(struct Document *document, struct DocumentFileState *state);
void VLM_DropFileState(struct DocumentFileState *state);
/* Prepares a loaded document for its target: marks renumbered, the
 * clean-up walk, fonts substituted; 0 when the user cancelled. */
int32_t VLM_PrepareLoadedDocument(struct Document *source, struct Document *target, const struct TagItem *tags,
                                  int16_t showProgress);

/* The walks that prepare a loaded document: the size-up count of its
 * progress, the clean-up of every tag, article, page and object (frameless
 * articles without ARTICLE_KEEP dropped; progress may be NULL), and the
 * fonts its texts and tags name, gathered into a sorted list of 64-byte
 * nodes and replaced by the names the substitution left in them. */
void sizeup_lehandle(struct LayoutElement *element, uint32_t *counter);
void sizeup_page(void *page, uint32_t *counter);
void sizeup_object(struct Object *object, uint32_t *counter);
void adjust_lehandle(struct Document *document, struct LayoutElement *element, void *progress);
void adjust_page(void *page, void *progress);
void adjust_object(struct Object *object, void *progress);
int32_t calcbbox_objectcallback(struct Object *object, const struct TagItem *tags);
int32_t gatherfonts_textcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t fixfonts_textcallback(struct TextEdit *edit, const struct TagItem *tags);
void gatherfonts_tags(struct LayoutElement *element, struct List *fonts);
void fixfonts_tags(struct LayoutElement *element, struct List *fonts);
void gatherfonts_textdata(struct List *fonts, const uint8_t *data, uint32_t length);
int32_t fixfonts_textdata(struct List *fonts, MHandle text);
int32_t fixfonts_taghandle(struct List *fonts, struct StyleTag *tag);

/* The document a file's name gives: the name without a final extension of
 * one to three characters, into `out` of `size` bytes. */
void VLM_DocumentNameFromFile(const char *path, char *out, int32_t size);

/* Opening, saving, reverting, quitting and the automatic save. */
int32_t Copen(int32_t count, char **words);
int32_t open_document(int32_t count, char **words);
int32_t save_document(int32_t count, char **words);
int32_t revert_document(int32_t count, char **words);
int32_t quit_vellumet(int32_t count, char **words);
int32_t check_externallinks(int32_t count, char **words);

/* Merging a loaded document into an open one, recorded in the capture. */
int32_t VLM_MergeDocuments(struct Document *target, struct Document *source, struct UndoCapture *capture);
int32_t VLM_MergePage(struct Document *target, void *container, struct Document *source, void *sourcecontainer,
                      struct UndoCapture *capture);
void recursive_appendpage(void *node, int32_t offset, struct UndoCapture *capture);

}  // extern "C"

namespace talvenor::vlm {
// The word after a keyword of a command (found among the arguments, letters
// without case); NULL when the keyword is absent or nothing follows it.
const char *keywordValue(int32_t count, char **words, const char *keyword);
// Whether the keyword is there with `values` words after it: a keyword
// counts only with all its values.
bool hasKeyword(int32_t count, char **words, const char *keyword, int32_t values = 0);
}  // namespace talvenor::vlm

#endif
