/* files/files.h: opening, saving and reverting documents, the import and
 * export contexts around a plug-in call, loaded content placed and
 * exported content handed out, loaded documents prepared and merged, the
 * File menu and the document report. */
#ifndef VELLUMET_FILES_H
#define VELLUMET_FILES_H

#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "common/common.h"

struct Article;
struct DWindow;
struct Document;
struct LayoutElement;
struct Object;
struct ObjectRange;
struct ObjectRef;
struct Page;
struct StyleTag;
struct TagRef;
struct TextEdit;
struct UndoCapture;

extern "C" {

/* The opening of a file the system names (tags for the loading filter) and
 * the automatic save, which the application callback hands on. */
int32_t open_file(const char *path, const struct TagItem *tags);
void auto_save(void);

/* Quitting, the recent-files menu and the first-run set-up, which the
 * application callback and start-up hand on. */
void Rquit_vellumet(void);
void refresh_recentmenu(void);
void InstallApp(void);
/* The first-run set-up: for rows 0 to 3 (documents, texts, graphics,
 * scripts), 10 + 10 row copies the shipped folder, 11 + 10 row is the
 * folder, 12 + 10 row chooses it; 1 accepts, 2 asks again, 3 never. */
#define REQ_INSTALL 3175
/* The New dialog: 10 the name, and the page geometry controls of the
 * master-page dialogs. */
#define REQ_NEWDOCUMENT 1000

/* The File menu's Save; a path added to the recent files. */
int32_t Rsave_document(void);
void add_openrecent_path(const char *path);

/* The File menu (menupick); Rsave_as_document answers 1 when the save
 * happened or there is no document, 0 when it was cancelled or failed;
 * open_recentmenu opens the recent file of a menu id (56000 up). The
 * forced close and quit ask nothing. Radd_revision asks for the revision
 * entry before a save: 0 cancels the save. */
void Rnew_document_default(void);
void Rnew_document(void);
/* File › New: requester REQ_NEWDOCUMENT filled for a new master page, run
 * unless the defaults are asked for; confirmed, the document is made by
 * command lines and shown on its first page. */
void new_document(int32_t useDefaults);
void Ropen_document(void);
void Rappend_document(void);
void Rclose_document(void);
void Rclose_document_force(void);
int32_t Rsave_as_document(void);
void Rsave_template_document(void);
void Rrevert_document(void);
void Rcollect_output(void);
void Rdefine_fontsubstitution(void);
void Rquit_vellumet_force(void);
void open_recentmenu(uint16_t id);
int32_t Radd_revision(void);

/* A folder's files copied into another (made with its parents), with its
 * subfolders when recursing; files already there are kept. 0 when the
 * destination cannot be made or the source read. */
int32_t copyfolder(const char *destination, const char *source, int32_t recurse);

/* A stored path in the host's form: `form` is the notation it was written
 * in (5 native; 0 or a NULL form: to be found, and stored). Takes the path
 * over and answers it, or a new path (TV_FreePath) with the form set to 5. */
char *VLM_MakeNativeFile(char *path, uint16_t *form);

/* The path of a file record (a layout element's, an article's) made native
 * in place, with the record's path form: answers the path now there. */
char *VLM_MakeNativeFilePath(char **path, uint16_t *form);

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
  uint16_t marker; /* CONTEXT_MARKER */
  void *parent;    /* always NULL */
  struct UndoCapture *capture;
  struct DWindow *window;
  struct Document *document; /* the target; NULL: a new document */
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
  char *filepath; /* owned copies */
  char *filtername;
  uint16_t pathform;
  uint16_t kept;
};

/* An export context: begun for a kind and a source, resolved by the
 * plug-in for the kind it writes, ended (what was written recorded on the
 * source) or aborted (nothing recorded). */
struct SaveContext {
  uint16_t marker; /* CONTEXT_MARKER */
  void *parent;    /* always NULL */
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

/* What a load for the current window keeps while the user places the
 * loaded objects there: a click, a rectangle dragged out, or nothing
 * (aborted). */
#define PLACEDRAG_NONE 0
#define PLACEDRAG_CLICK 1
#define PLACEDRAG_RECTANGLE 2
struct PlaceDrag {
  struct DWindow *window;
  uint16_t state; /* PLACEDRAG_* */
  struct WindowHandle *frameWindow;
  struct DrawHandle *drawHandle;
  struct TVD_Output *output;
  COORD box[4]; /* the objects' box on entry, the placed rectangle on exit */
  int16_t startMouse[2];
  uint16_t dash, dashPhase;
  COORD start[2], current[2];
  uint16_t keepProportions; /* the proportion qualifier (shift) inverts it */
};

/* The placing drag's window callback (-1 ends the placing loop, 0 goes
 * on), and its outline in exclusive-or, drawn only while a rectangle is
 * dragged out; `bracket` draws out of a refresh, clipped to the page. */
int32_t Rpaste_object(struct WinMsg *message, struct PlaceDrag *drag);
void drawpaste(struct PlaceDrag *drag, int16_t bracket);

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
 * progress, the clean-up of every tag, article, page and object (empty
 * frameless articles without ARTICLE_KEEP dropped; progress may be NULL),
 * and the fonts its texts and tags name, gathered into a sorted list of
 * 64-byte nodes and replaced by the names the substitution left in them. */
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
int32_t append_document(int32_t count, char **words);
int32_t save_document(int32_t count, char **words);
int32_t revert_document(int32_t count, char **words);
int32_t quit_vellumet(int32_t count, char **words);
int32_t check_externallinks(int32_t count, char **words);
/* Moving content between documents and files through the filters:
 * CollectOutput, InsertText, PlaceGraphic, ExportText and ExportGraphic,
 * and the collecting walk's callbacks (a linked file copied beside the
 * saved document). */
int32_t Ccollect_output(int32_t count, char **words);
int32_t insert_text(int32_t count, char **words);
int32_t place_graphic(int32_t count, char **words);
int32_t export_text(int32_t count, char **words);
int32_t export_graphic(int32_t count, char **words);
int32_t collect_object_callback(struct Object *object, void *folder);
int32_t collect_article_callback(struct Article *article, void *folder);

/* Merging a loaded document into an open one, recorded in the capture. */
int32_t VLM_MergeDocuments(struct Document *target, struct Document *source, struct UndoCapture *capture);
int32_t VLM_MergePage(struct Document *target, void *container, struct Document *source, void *sourcecontainer,
                      struct UndoCapture *capture);
void recursive_appendpage(void *node, int32_t offset, struct UndoCapture *capture);
}  // extern "C"

extern "C" {
/* Menu items (menupick): each reads the current document, window and
 * selection itself. */
void Rimport(void);
void Rexport(void);
void Rinsert_text(void);
void Rplace_graphic(void);
void Rexport_text(void);
void Rexport_graphic(void);
void Rreports(void);
void Rrevision_history(void);

/* The document report: the record the dialog, the walk, the callbacks and
 * the save share, its section bits (which sections are appended) and what
 * builds and saves it. */
#define REPORT_FONTS 0x1u
#define REPORT_COLORS 0x4u
#define REPORT_STYLETAGS 0x8u
#define REPORT_ARTICLES 0x10u
#define REPORT_REVISIONS 0x20u
#define REPORT_FLAGGEDOBJECTS 0x100u
#define REPORT_OTHEROBJECTS 0x200u
#define REPORT_ALLSECTIONS 0x33Du
struct ReportRecord {
  struct WindowHandle *parent;   /* parent of the save's requesters */
  struct List *elements;         /* the document's layout elements, as the dialog lists them */
  uint32_t sections;             /* REPORT_ */
  uint32_t objects;              /* objects the last walk visited */
  struct LayoutElement *element; /* the element reported */
  struct LayoutElement *current; /* the element being walked: style tags resolve from it */
  struct List *lines;            /* the report, a node a line */
  struct List *flagged, *others; /* lines of objects that reported themselves, flag set or clear */
  struct List *colors, *styletags, *fonts, *articles, *revisions;
  MHandle text; /* the text shown, NUL after it */
  uint32_t textlength;
  std::vector<struct StyleTag *> walked; /* the style tags the paint walk is inside */
};
struct ColorEdit;
struct FillEdit;
struct FillStrokeEdit;
struct TextAttributes;
int32_t infodocument(struct Document *document);
int32_t report_callback(struct WinMsg *message);
int32_t buildreport(struct ReportRecord *report);
int32_t recursive_buildreport_layoutelement(struct LayoutElement *element, struct ReportRecord *report);
int32_t recursive_buildreport_page(void *page, struct ReportRecord *report);
int32_t buildreport_object(struct Object *object, struct ReportRecord *report);
int32_t buildreport_objectcallback(struct Object *object, const struct TagItem *tags);
int32_t buildreport_textcallback(struct TextEdit *edit, const struct TagItem *tags);
int32_t buildreport_textdata(struct ReportRecord *report, const uint8_t *bytes, uint32_t length);
int32_t buildreport_textattr(struct ReportRecord *report, const struct TextAttributes *attributes);
int32_t buildreport_objectdata(struct ReportRecord *report, struct StyleTag *skip, struct StyleTag *skip2,
                               const uint8_t *bytes, uint32_t length, int16_t fill, int16_t strokes);
int32_t buildreport_fillstrokestyle(struct ReportRecord *report, const struct FillStrokeEdit *paint);
int32_t buildreport_fillstyle(struct ReportRecord *report, const struct FillEdit *fill);
int32_t buildreport_colorstyle(struct ReportRecord *report, const struct ColorEdit *color);
int32_t buildreport_appendlist(struct ReportRecord *report, struct List *list);
int32_t sortuserdata(void *a, void *b);
int32_t save_report(struct ReportRecord *report);
/* The host table a text filter reads a saved report through. */
void *Mresolve_reportdata(int32_t version, uint16_t kind, uint32_t operation, void *object);
void *Mnewresolve_reportdata(int32_t version, uint16_t kind, uint32_t operation, const struct TagItem *tags);
int32_t Mread_reporttext(void *report, MHandle out, uint32_t *length);
void *Mreturn_null(void *node);
int32_t Mreturn_noerror(void *node, const struct TagItem *tags);
extern const struct ModuleFunction savetextmodfunctbl[];
/* Files dropped on a document window and data dragged out of it: the
 * message's data is a tag list with the filter's internal name
 * (MODINFO_Name), the open file to read or write (MODTAG_File) and, for a
 * drop, the drop position in window pixels (DROPTAG_X, DROPTAG_Y). Text
 * mode (the text tool) reads into or writes out the text selection, the
 * other modes objects. 1 when the content was placed or written. Drops
 * and drags record nothing. */
#define DROPTAG_X (TAG_USER + 0x81)
#define DROPTAG_Y (TAG_USER + 0x82)
int32_t drop_text(struct WinMsg *message);
int32_t drop_graphic(struct WinMsg *message);
int32_t getdrop_text(struct WinMsg *message);
int32_t getdrop_object(struct WinMsg *message);

/* The revision dialogs. The entry dialog (REQ_REVISIONENTRY) logs a
 * revision before a save and adds or edits an entry of the history
 * dialog (REQ_REVISIONHISTORY), whose entries are working copies of a
 * document's revisions written back only on OK. */
#define REQ_REVISIONENTRY 1025
#define REQ_REVISIONHISTORY 3170
struct RevisionEntry {
  uint16_t kind;       /* REVISION_ */
  uint32_t date, time; /* packed as in FileInfo */
  uint16_t major, minor;
  struct VStr64 user;
  struct VStr256 description;
};
int32_t revision_callback(struct WinMsg *message);
int32_t addrevision_callback(struct WinMsg *message);
struct RevisionEntry *revision_add(struct List *entries);
int32_t revision_edit(struct RevisionEntry *entry);
void setrevisionname(struct RevisionEntry *entry);
/* Up to five numbers (year, month, day, hour, minute) separated by spaces,
 * '-', '/' or ':'; other characters are skipped, numbers past the fifth
 * ignored, a missing one is 0. */
void getrevisiondatetime(struct RevisionEntry *entry, const char *text);
}  // extern "C"

namespace talvenor::vlm {
// A load of the given kinds through the filter family into the context,
// under the busy pointer: what the load made, or NULL with the context
// aborted. The caller keeps or drops its undo step by that answer.
void *loadThroughFilters(struct LoadContext *context, const struct TagItem *tags, uint32_t kinds);
// The same load as one undo step: the step ended when the load made
// something (1), else dropped (0).
int32_t loadInStep(struct LoadContext *context, const struct TagItem *tags, uint32_t kinds, struct UndoCapture *step);
// AppendDocument's work: the path of the file appended into `appended`.
bool appendDocument(int32_t count, char **words, std::string &appended);
// A picture written as it is stands for the file the module call names:
// the filter's name and the path; `written` once the file is complete,
// when a linked picture starts watching it.
void relinkWrittenPicture(struct Object *picture, const struct TagItem *tags, bool written);
}  // namespace talvenor::vlm

namespace talvenor::vlm::files {
// The first-run set-up (requester REQ_INSTALL) as InstallApp runs it with a
// display: 1 when INSTALLED is set already and nothing is shown, else 0.
int32_t runInstall(void);
}  // namespace talvenor::vlm::files

#endif
