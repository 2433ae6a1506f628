// Import and export contexts: every load and save through a plug-in runs
// inside one. The plug-in resolves the context for the kind of data it
// reads or writes; the caller ends it (merging what was loaded, recording
// what was written) or aborts it (leaving everything as it was).
#include <cstdarg>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "print/print.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Tags of the contexts' own tag lists.
constexpr uint32_t kInteractive = 0x80000001u;
// The value is the address of two COORDs, x then y, and it takes precedence over kUseWindow.
constexpr uint32_t kDropPoint = 0x80000002u;
// Only the presence of this tag counts; its value is not read.
constexpr uint32_t kUseWindow = 0x80000003u;
constexpr uint32_t kCapture = 0x80000004u;
// The value is the address of two COORDs, width then height.
constexpr uint32_t kFitSize = 0x80000005u;
// Tags of the module call the ends and resolves read.
constexpr uint32_t kFilterName = MODTAG_CalledName;
constexpr uint32_t kFileName = MODTAG_FileName;
constexpr uint32_t kFolder = MODTAG_Folder;
constexpr uint32_t kContext = MODTAG_Object;
constexpr uint32_t kMergeCapture = 0x800000C2u;
constexpr uint32_t kCheckCommand = MODCHECK_Command;
constexpr uint32_t kOperationLoad = MODCMD_Load;
constexpr uint32_t kOperationSave = MODCMD_Save;
constexpr uint32_t kRefreshLoaded = 0x3F0FF3u;
constexpr uint32_t kRefreshWindowMenu = 0x400000u;
constexpr int32_t kPathBuffer = 1024;

// Reads the first 16 bits behind the pointer, so both context types must begin with their marker,
// and whatever else is passed must be readable for at least that length.
bool isContext(const void *node) { return node && *static_cast<const uint16_t *>(node) == CONTEXT_MARKER; }

// The path of the file a module call read or wrote: the file name, joined
// to the folder when one is given; false when there is none.
bool pathFromTags(const TagItem *tags, char *out, int32_t size) {
  const auto *file = reinterpret_cast<const char *>(tagData(tags, kFileName));
  const auto *folder = reinterpret_cast<const char *>(tagData(tags, kFolder));
  out[0] = '\0';
  // The output has already been emptied here, so a caller that ignores the false answer still
  // finds a terminated string.
  if (!file || !*file) return false;
  if (folder && *folder) return TV_MakePathAH(vlmApp, folder, file, out, size) && *out;
  // The comparison leaves room for the terminator: with a buffer of 1024, a name of 1023
  // characters is copied and one of 1024 is refused rather than cut.
  if (TV_strlen(file) >= static_cast<size_t>(size)) return false;
  std::strcpy(out, file);
  return true;
}

// The internal name of the filter that did the work, when the loader
// stored it.
const char *filterNameFromTags(const TagItem *tags) {
  // The tag carries the address of a string pointer, not the string itself. The loader can thus
  // fill it in after the tag list was built, and what it holds is known only when it is read here.
  // The string is borrowed; callers copy it with replaceString.
  const auto **name = reinterpret_cast<const char **>(tagData(tags, kFilterName));
  return name ? *name : nullptr;
}

bool isCheckCall(const TagItem *tags) { return tagData(tags, kCheckCommand) == MODCMD_Check; }

// A null text clears the field. The copy is made before the old string is freed, so running out of
// memory leaves the old value standing, and the text may even be the field's own string.
void replaceString(char *&field, const char *text) {
  char *copy = text ? TV_DuplicateString(vlmApp, text) : nullptr;
  if (text && !copy) return;
  TV_FreeString(field);
  field = copy;
}

// Works as replaceString does for the element's path: an empty or null path clears it, and a path
// that cannot be created leaves the old one in place.
void replacePath(LayoutElement &element, const char *path) {
  char *copy = path && *path ? TV_CreatePath(vlmApp, path, nullptr) : nullptr;
  if (path && *path && !copy) return;
  TV_FreePath(element.filepath);
  element.filepath = copy;
  element.pathform = 5;
}

// The untitled name, beside the file when there is one.
void makeUntitled(Document &document, const char *besidePath) {
  // The name is handed to string calls below, so a missing resource becomes an empty string and
  // not a null pointer.
  const char *untitled = programText(STR_DOCUMENTNAME);
  if (!untitled) untitled = "";
  if (besidePath && *besidePath) {
    char folder[kPathBuffer], path[kPathBuffer];
    // The file's own name is dropped and the untitled name is joined to its folder. If either step
    // fails the document simply has no path, so it never keeps the path of the file it came from.
    if (TV_GetFilePath(besidePath, folder, sizeof folder) && TV_MakePathAH(vlmApp, folder, untitled, path, sizeof path))
      replacePath(document.le, path);
    else
      replacePath(document.le, nullptr);
  } else {
    replacePath(document.le, nullptr);
  }
  // With this flag set, the next nameAfterFile gives the document the name of the file it is then
  // saved to.
  document.le.flags |= LEFLAG_NAMEFOLLOWSFILE;
  VLM_SetDocumentName(&document, untitled, 1);
}

// A document whose name does not follow its file keeps its name; only the flagged ones are
// renamed. The path must be recorded separately, as this changes the name alone.
void nameAfterFile(Document &document, const char *path) {
  if (!(document.le.flags & LEFLAG_NAMEFOLLOWSFILE)) return;
  char name[VSTR_NAMESIZE * 4];
  VLM_DocumentNameFromFile(path, name, sizeof name);
  VLM_SetDocumentName(&document, name, 1);
}

// Takes the pointer by reference and clears it, so a context never holds a deleted document and a
// second call does nothing.
void deleteTemporary(Document *&document) {
  if (!document) return;
  VLM_DeleteDocument(document);
  document = nullptr;
}

LoadContext *newLoadContext() {
  auto *context = static_cast<LoadContext *>(TV_CreateNode(vlmApp, sizeof(LoadContext), TAG_END));
  if (context) context->marker = CONTEXT_MARKER;
  return context;
}

// A temporary document to load into: made, but not what the program
// shows or addresses.
Document *temporaryDocument() {
  // The current document is noted before the creation and put back after it, so that a load that
  // later fails or is aborted has not moved the user to another document.
  Document *current = CurDocument;
  Document *document = VLM_CreateDocument();
  CurDocument = current;
  // VLM_EndLoadA clears this mark before it hands the document to the ending for its kind.
  if (document) document->loading = 1;
  return document;
}

void *resolveLoad(LoadContext &context, uint16_t kind) {
  if (context.tempDocument) {
    // One load context is resolved once: a second resolve would leave the
    // first temporary document behind.
    TV_dprintf(vlmApp, "Mnewresolve_data: the load context is resolved already\n");
    return invalidParameterLP();
  }
  // The kind the plug-in resolves replaces the one the context was begun with, because
  // VLM_EndLoadA chooses its ending by this field and must match what was really loaded.
  context.kind = kind;
  void *place = nullptr;
  switch (kind) {
    case DATAKIND_BITMAP: place = VLM_ResolveBitmapLoad(&context); break;
    case DATAKIND_VECTOR: place = VLM_ResolveVectorLoad(&context); break;
    case DATAKIND_TEXT: place = VLM_ResolveTextLoad(&context); break;
    case DATAKIND_EPS: place = VLM_ResolveEPSLoad(&context); break;
    case DATAKIND_DOCUMENT: place = VLM_ResolveDocumentLoad(&context); break;
    default: return invalidParameterLP();
  }
  context.resolved = place;
  return place;
}

void *resolveSave(SaveContext &context, uint16_t kind, const TagItem *tags) {
  // As with loading, the resolved kind replaces the one given at the start, and VLM_EndSaveA goes
  // by it.
  context.kind = kind;
  void *node = nullptr;
  switch (kind) {
    case DATAKIND_BITMAP:
    case DATAKIND_VECTOR:
    case DATAKIND_TEXT:
    case DATAKIND_EPS: node = VLM_ResolveContentSave(&context, tags); break;
    case DATAKIND_DOCUMENT: node = VLM_ResolveDocumentSave(&context, tags); break;
    default: return invalidParameterLP();
  }
  context.resolved = node;
  return node;
}

void keepFileState(const Document &document, DocumentFileState &state) {
  // Only the first call keeps anything. A second one would otherwise overwrite the state before
  // the save with values the save has already changed.
  if (state.kept) return;
  state.saveddate = document.saveddate;
  state.savedtime = document.savedtime;
  state.flags = document.le.flags;
  state.name = document.le.name;
  state.pathform = document.le.pathform;
  // The strings are duplicated because replacePath and replaceString free the document's own ones
  // while the save is prepared.
  state.filepath = document.le.filepath ? TV_DuplicateString(vlmApp, document.le.filepath) : nullptr;
  state.filtername = document.le.filtername ? TV_DuplicateString(vlmApp, document.le.filtername) : nullptr;
  state.kept = 1;
}

void dropFileState(DocumentFileState &state) {
  TV_FreeString(state.filepath);
  TV_FreeString(state.filtername);
  // Resetting the whole state clears the kept mark and the freed pointers too, so the state can be
  // dropped again or used for another save.
  state = DocumentFileState{};
}

}  // namespace

// ------------------------------------------------------------ file names

void VLM_DocumentNameFromFile(const char *path, char *out, int32_t size) {
  // The output is emptied before anything can fail, so a null path or one without a file name
  // gives an empty name.
  if (!out || size <= 0) return;
  out[0] = '\0';
  char name[kPathBuffer];
  if (!path || !TV_GetFileName(path, name, sizeof name)) return;
  size_t length = TV_strlen(name);
  // A final extension of one to three characters goes; a name of two
  // characters or fewer is never cut.
  for (size_t dot = 2; dot <= 4; ++dot) {
    // The shortest extension is tried first, so only the last one goes: "archive.tar.gz" has 14
    // characters, the dot is found 3 from the end, and "archive.tar" remains. "page.html" stays
    // whole, since its dot is 5 from the end. The length must exceed the distance, so ".txt" is
    // not cut to nothing.
    if (length > dot && name[length - dot] == '.') {
      length -= dot;
      break;
    }
  }
  // One byte is held back for the terminator: a size of 8 keeps at most 7 bytes of the name.
  const size_t kept = std::min(length, static_cast<size_t>(size - 1));
  std::memcpy(out, name, kept);
  out[kept] = '\0';
}

// --------------------------------------------------- the kept file state

void VLM_KeepFileState(const Document *document, DocumentFileState *state) {
  if (document && state) keepFileState(*document, *state);
}

void VLM_RestoreFileState(Document *document, DocumentFileState *state) {
  // A state that was never kept holds no values to go back to. This is what lets VLM_AbortSave
  // call here for every save, whether or not the document was stamped.
  if (!document || !state || !state->kept) return;
  document->saveddate = state->saveddate;
  document->savedtime = state->savedtime;
  document->le.flags = state->flags;
  document->le.name = state->name;
  document->le.pathform = state->pathform;
  TV_FreePath(document->le.filepath);
  // The path is created anew from the kept string, because the document's path is released with
  // TV_FreePath while the kept copy is a plain string, freed in dropFileState.
  document->le.filepath = state->filepath ? TV_CreatePath(vlmApp, state->filepath, nullptr) : nullptr;
  TV_FreeString(document->le.filtername);
  document->le.filtername = state->filtername;
  // The filter name now belongs to the document. Without this line dropFileState would free the
  // string the document has just taken over.
  state->filtername = nullptr;
  dropFileState(*state);
  VLM_WindowRenamed(document);
}

void VLM_DropFileState(DocumentFileState *state) {
  if (state) dropFileState(*state);
}

// ------------------------------------------------------- import contexts

LoadContext *VLM_BeginLoadA(uint16_t kind, Document *document, void *page, const TagItem *tags) {
  switch (kind) {
    case DATAKIND_BITMAP:
    case DATAKIND_VECTOR:
    case DATAKIND_EPS:
      // Pictures are placed on a page, so both the document and the page must be there before a
      // context is made.
      if (!document || !page)
        return static_cast<LoadContext *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT));
      break;
    case DATAKIND_TEXT:
      if (!document) return static_cast<LoadContext *>(SetErrorLP(vlmApp, ERR_NODOCUMENT, 0, ERRSTR_NODOCUMENT));
      // The text goes to one place, so exactly one text must be selected; none or several are
      // refused.
      if (TV_CountNodes(document->textselections) != 1)
        return static_cast<LoadContext *>(SetErrorLP(vlmApp, ERR_NOARTICLE, 0, ERRSTR_NOARTICLE));
      break;
    // A null document is allowed here: VLM_EndDocumentLoad then opens what was loaded as a
    // document of its own, where a given document has it merged in.
    case DATAKIND_DOCUMENT: break;
    default: return static_cast<LoadContext *>(invalidParameterLP());
  }
  LoadContext *context = newLoadContext();
  if (!context) return nullptr;
  // What holds the selected text takes the tags and objects that come with
  // a text.
  if (kind == DATAKIND_TEXT)
    VLM_TextSelectEvent(TV_FirstNode(document->textselections), TSE_GETPOSITION, TSETAG_Article, &context->textPage,
                        TAG_END);
  context->kind = kind;
  context->document = document;
  context->page = page;
  context->isText = kind == DATAKIND_TEXT;
  // A caller that does not give the tag gets an interactive load; only an explicit 0 turns that
  // off.
  context->interactive = static_cast<uint16_t>(tagData(tags, kInteractive, 1));
  context->capture = reinterpret_cast<UndoCapture *>(tagData(tags, kCapture));
  // Position is settled in order: an explicit point wins, then the current window when the caller
  // asked for it and there is one. Otherwise neither mark is set here.
  if (const auto *point = reinterpret_cast<const COORD *>(tagData(tags, kDropPoint))) {
    context->hasPoint = 1;
    context->pointx = point[0];
    context->pointy = point[1];
  } else if (TV_FindTagItem(kUseWindow, tags) && CurDWindow) {
    context->useWindow = 1;
    context->window = CurDWindow;
  }
  if (const auto *fit = reinterpret_cast<const COORD *>(tagData(tags, kFitSize))) {
    context->hasFit = 1;
    context->fitwidth = fit[0];
    context->fitheight = fit[1];
  }
  // The undo capture is begun here only for the kinds that arrive as objects. The pointer stays in
  // the context for every kind, as VLM_EndLoadA passes it on when it updates the page range.
  if (context->capture && (kind == DATAKIND_BITMAP || kind == DATAKIND_VECTOR || kind == DATAKIND_EPS))
    VLM_BeginObjectUndoCapture(context->capture, document, nullptr);
  return context;
}

LoadContext *VLM_BeginLoad(uint16_t kind, Document *document, void *page, ...) {
  bool overflow = false;
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, page, overflow = true);
  // A call with too many tags is refused outright; working from a cut-off list would silently lose
  // options. No context exists yet, so there is nothing to release.
  if (overflow) {
    TV_dprintf(vlmApp, "VLM_BeginLoad: more than %d tag pairs\n", TAGARRAY_SIZE);
    return static_cast<LoadContext *>(invalidParameterLP());
  }
  return VLM_BeginLoadA(kind, document, page, tags);
}

void *VLM_ResolveDocumentLoad(LoadContext *context) {
  if (!context) return nullptr;
  context->tempDocument = temporaryDocument();
  return context->tempDocument;
}

// If the article cannot be created, the temporary document stays in the context and goes when the
// caller ends or aborts the load.
void *VLM_ResolveTextLoad(LoadContext *context) {
  if (!context || !(context->tempDocument = temporaryDocument())) return nullptr;
  context->article = VLM_CreateArticle(&context->tempDocument->le, nullptr);
  return context->article;
}

// The entry plug-ins call to learn where to read into or write from. The context travels in the
// tag list, and only version 1 with a load or a save operation is accepted.
void *Mnewresolve_data(int32_t version, uint16_t kind, uint32_t operation, const TagItem *tags) {
  void *node = reinterpret_cast<void *>(tagData(tags, kContext));
  if (!node || version != 1 || (operation != kOperationLoad && operation != kOperationSave))
    return invalidParameterLP();
  // A caller may hand a plug-in a tree node in place of a context.
  if (!isContext(node)) return node;
  // Both context types carry the same marker, so the operation alone decides the cast. It must
  // match the call that began the context.
  if (operation == kOperationLoad) return resolveLoad(*static_cast<LoadContext *>(node), kind);
  return resolveSave(*static_cast<SaveContext *>(node), kind, tags);
}

// The list built here holds the context and nothing else. A document save resolved this way finds
// no filter name in it, so VLM_ResolveDocumentSave returns the document unstamped.
void *Mresolve_data(int32_t version, uint16_t kind, uint32_t operation, void *context) {
  const TagItem tags[] = {{kContext, reinterpret_cast<uintptr_t>(context)}, {TAG_END, 0}};
  return Mnewresolve_data(version, kind, operation, tags);
}

int32_t VLM_ProcessDocument(Document *source, Document *target, const TagItem *tags, int16_t showProgress) {
  if (!source || !target) return 0;
  return VLM_PrepareLoadedDocument(source, target, tags, showProgress);
}

// Gives the loaded document its filter, path and name, prepares it, then either merges it into the
// context's document or makes it the current one. On failure it returns null and leaves the
// temporary document in the context for VLM_EndLoadA to delete.
void *VLM_EndDocumentLoad(LoadContext *context, const TagItem *tags) {
  Document *loaded = context ? context->tempDocument : nullptr;
  if (!loaded) return nullptr;
  // The filter name is optional; without it the document keeps whatever the load put there.
  if (const char *filter = filterNameFromTags(tags)) replaceString(loaded->le.filtername, filter);
  char path[kPathBuffer];
  const bool hasPath = pathFromTags(tags, path, sizeof path);
  if (loaded->le.flags & LEFLAG_TEMPLATE) {
    // A template opens as an untitled copy beside its file.
    makeUntitled(*loaded, hasPath ? path : nullptr);
  } else if (hasPath) {
    replacePath(loaded->le, path);
    nameAfterFile(*loaded, path);
  }
  // NOSTATUS (progress 0) asks for no progress of the preparation either.
  const auto showProgress = static_cast<int16_t>(tagData(tags, MODTAG_Progress, 1) != 0);
  Document *result = nullptr;
  if (Document *target = context->document) {
    if (!VLM_ProcessDocument(loaded, target, tags, showProgress)) return nullptr;
    // Clearing the pointer first keeps VLM_EndLoadA from deleting the document once the merge has
    // been given it.
    context->tempDocument = nullptr;
    VLM_MergeDocuments(target, loaded, reinterpret_cast<UndoCapture *>(tagData(tags, kMergeCapture)));
    result = target;
  } else {
    // A document opened on its own is prepared as both source and target.
    if (!VLM_ProcessDocument(loaded, loaded, tags, showProgress)) return nullptr;
    VLM_AdjustPrintPrefs(loaded);
    context->tempDocument = nullptr;
    // The context had no document until now. VLM_EndLoadA updates the page range of this field, so
    // it must name the new document.
    context->document = loaded;
    // The tool is left while CurDWindow still points to the old window; two lines on, that pointer
    // is cleared because the new document has no window yet.
    if (CurDWindow) VLM_LeaveTool(CurDWindow);
    CurDocument = loaded;
    CurDWindow = nullptr;
    result = loaded;
  }
  // The marks read in are numbered by the cache walk before the document's
  // text is next composed.
  result->figurecache |= FIGURECACHE_STALE;
  VLM_ClearSelection(result);
  return result;
}

// Uses up the context whatever the result, so the caller must neither abort nor end it again. A
// null result means that nothing was loaded.
void *VLM_EndLoadA(LoadContext *context, const TagItem *tags) {
  if (!context) return nullptr;
  // From here on the loaded objects are bounded and placed as any others.
  if (context->tempDocument) context->tempDocument->loading = 0;
  void *result = nullptr;
  switch (context->kind) {
    case DATAKIND_DOCUMENT: result = VLM_EndDocumentLoad(context, tags); break;
    case DATAKIND_BITMAP: result = VLM_EndBitmapLoad(context, tags); break;
    case DATAKIND_VECTOR: result = VLM_EndVectorLoad(context, tags); break;
    case DATAKIND_TEXT: result = VLM_EndTextLoad(context, tags); break;
    case DATAKIND_EPS: result = VLM_EndEPSLoad(context, tags); break;
    default: break;
  }
  // Whatever temporary document the ending did not take over goes here, after a failure as well as
  // after a success. A document load that succeeded has already cleared the pointer.
  deleteTemporary(context->tempDocument);
  if (result) {
    VLM_UpdatePageRange(context->document, context->capture);
    RefreshFlags |= kRefreshLoaded;
  }
  TV_FreeNode(context);
  return result;
}

void *VLM_EndLoad(LoadContext *context, ...) {
  bool overflow = false;
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, context, overflow = true);
  if (overflow) {
    TV_dprintf(vlmApp, "VLM_EndLoad: more than %d tag pairs\n", TAGARRAY_SIZE);
    // The context is aborted, not left open, so that VLM_EndLoad releases it on every path just as
    // VLM_EndLoadA does.
    VLM_AbortLoad(context);
    return invalidParameterLP();
  }
  return VLM_EndLoadA(context, tags);
}

// Nothing needs to be taken out of the user's document, because what was read sits in the
// temporary one. Call this instead of an ending, not after one.
void VLM_AbortLoad(LoadContext *context) {
  if (!context) return;
  deleteTemporary(context->tempDocument);
  TV_FreeNode(context);
}

// ------------------------------------------------------- export contexts

SaveContext *VLM_BeginSaveA(uint16_t kind, Document *document, List *objects) {
  // Only text has a precondition checked here. For the picture kinds, VLM_BuildExportRange decides
  // further down whether there is something to write.
  switch (kind) {
    case DATAKIND_BITMAP:
    case DATAKIND_VECTOR:
    case DATAKIND_EPS: break;
    case DATAKIND_TEXT:
      if (!document || TV_CountNodes(document->textselections) != 1)
        return static_cast<SaveContext *>(SetErrorLP(vlmApp, ERR_NOARTICLE, 0, ERRSTR_NOARTICLE));
      break;
    case DATAKIND_DOCUMENT: break;
    default: return static_cast<SaveContext *>(invalidParameterLP());
  }
  auto *context = static_cast<SaveContext *>(TV_CreateNode(vlmApp, sizeof(SaveContext), TAG_END));
  if (!context) return nullptr;
  context->marker = CONTEXT_MARKER;
  context->kind = kind;
  context->document = document;
  context->objects = objects;
  context->colorModel = 3;
  context->xResolution = context->yResolution = 300;
  // A whole document needs no export range and is offered in its own kind only. For the other
  // kinds a range that cannot be built means no context at all.
  if (kind == DATAKIND_DOCUMENT) {
    context->nativeKinds = DATAKIND_DOCUMENT;
  } else if (!VLM_BuildExportRange(context)) {
    TV_FreeNode(context);
    return nullptr;
  }
  return context;
}

SaveContext *VLM_BeginSave(uint16_t kind, Document *document, List *objects, ...) {
  // The tags are read past and ignored.
  return VLM_BeginSaveA(kind, document, objects);
}

uint16_t VLM_GetSaveDTypes(SaveContext *context, int16_t withRendered) {
  if (!context) return 0;
  // The kinds are combined as bits: native 0x1 and rendered 0x4 give 0x5 when rendered kinds are
  // wanted, and 0x1 when not.
  return withRendered ? static_cast<uint16_t>(context->nativeKinds | context->renderKinds) : context->nativeKinds;
}

// The document is brought up to date for what is written into the file:
// its save date, its fields, its path, name and filter. What it was is
// kept, so that a failed save takes it all back.
void *VLM_ResolveDocumentSave(SaveContext *context, const TagItem *tags) {
  Document *document = context ? context->document : nullptr;
  // A check call, or one without the filter name tag, gets the document untouched, so merely
  // asking whether a save is possible changes no date or name.
  if (!document || !TV_FindTagItem(kFilterName, tags) || isCheckCall(tags)) return document;
  // This must come before the first change below, since it is what VLM_AbortSave puts back. A null
  // return further down relies on that abort as well.
  keepFileState(*document, context->before);
  document->saveddate = TV_GetDate();
  document->savedtime = TV_GetTime();
  // Dates and times set in the text are marked for renewal, so that the file shows the moment of
  // this save.
  if (!VLM_DamageTextCmd(&document->le, TEXT_DATE, 3) || !VLM_DamageTextCmd(&document->le, TEXT_TIME, 3))
    return nullptr;
  char path[kPathBuffer];
  if (document->le.flags & LEFLAG_TEMPLATE) {
    makeUntitled(*document, nullptr);
  } else if (pathFromTags(tags, path, sizeof path)) {
    replacePath(document->le, path);
    nameAfterFile(*document, path);
    VLM_WindowRenamed(document);
  }
  if (const char *filter = filterNameFromTags(tags)) replaceString(document->le.filtername, filter);
  return document;
}

// Completes a save that succeeded and frees the context; a failed one goes to VLM_AbortSave. A
// null context counts as success.
int32_t VLM_EndSaveA(SaveContext *context, const TagItem *tags) {
  if (!context) return 1;
  Document *document = context->document;
  if (context->kind == DATAKIND_DOCUMENT && document && TV_FindTagItem(kFilterName, tags)) {
    char path[kPathBuffer];
    if (document->le.flags & LEFLAG_TEMPLATE) {
      // The template is written; the open document stays an untitled one.
      document->le.flags &= ~(LEFLAG_TEMPLATE | LEFLAG_NAMEFOLLOWSFILE);
      // makeUntitled sets LEFLAG_NAMEFOLLOWSFILE again, so the document takes the name of the file
      // it is next saved to.
      makeUntitled(*document, nullptr);
      VLM_WindowRenamed(document);
      RefreshFlags |= kRefreshWindowMenu;
    } else if (pathFromTags(tags, path, sizeof path)) {
      // Resolving may have recorded the same path already. It is set here too because a plug-in
      // that resolved through Mresolve_data passed no file name.
      replacePath(document->le, path);
      nameAfterFile(*document, path);
      VLM_WindowRenamed(document);
      RefreshFlags |= kRefreshWindowMenu;
    }
    if (const char *filter = filterNameFromTags(tags)) replaceString(document->le.filtername, filter);
  }
  // A picture written as it is stands for its new file from now on.
  if (context->kind == DATAKIND_BITMAP && context->sourceObject && !isCheckCall(tags))
    relinkWrittenPicture(context->sourceObject, tags, true);
  // The save stands, so the state from before it is released and not restored.
  dropFileState(context->before);
  VLM_FreeExportRange(context);
  TV_FreeNode(context);
  TV_CheckFileNotify(vlmApp);
  return 1;
}

int32_t VLM_EndSave(SaveContext *context, ...) {
  bool overflow = false;
  OS_VARARG_TAGS(tags, TAGARRAY_SIZE, context, overflow = true);
  if (overflow) {
    TV_dprintf(vlmApp, "VLM_EndSave: more than %d tag pairs\n", TAGARRAY_SIZE);
    VLM_AbortSave(context);
    // Aborting also takes back the date, path and name that resolving gave the document, so the
    // caller must treat the save as failed.
    return invalidParameter();
  }
  return VLM_EndSaveA(context, tags);
}

int32_t VLM_AbortSave(SaveContext *context) {
  if (!context) return 1;
  // The kept state lives inside the context, so it has to be restored before the node is freed.
  VLM_RestoreFileState(context->document, &context->before);
  VLM_FreeExportRange(context);
  TV_FreeNode(context);
  return 1;
}
