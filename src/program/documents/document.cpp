// Documents and chapters: their records with the defaults, unique names,
// changed marks, and deletion kept by undo.

#include <algorithm>
#include <iterator>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "print/print.h"
#include "styles/styles.h"
#include "text/spell_internal.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::documents;

namespace {

// Defaults of a new document and chapter.
constexpr uint16_t kPathFormNative = 5;
constexpr uint16_t kNumberingModes = NUMBERING_AUTOODD;  // start AUTOODD, length AUTOMATIC
constexpr uint16_t kArabic = 1;
constexpr COORD kTransformOffset = 228600;  // 1/8 inch
constexpr uint16_t kFullScale = 1000;

Document *asDocument(LayoutElement *element) { return reinterpret_cast<Document *>(element); }

}  // namespace

// ================================================================ records

namespace {

// Each list of a layout element, for making and freeing them alike.
std::vector<List **> elementLists(LayoutElement &le) {
  return {&le.chapters,  &le.revisions,   &le.articles, &le.styletags,
          &le.variables, &le.masterpages, &le.pages,    &le.pasteboard};
}

bool makeLists(const std::vector<List **> &lists) {
  for (List **list : lists)
    if (!(*list = TV_CreateList(vlmApp, TAG_END))) return false;
  return true;
}

void initElement(LayoutElement &le, uint16_t nodetype, void *parent) {
  le.node.nodetype = nodetype;
  le.node.parent = parent;
  le.pathform = kPathFormNative;
}

void defaultNumbering(NumberingSettings &numbering) {
  numbering = NumberingSettings{};
  numbering.modes = kNumberingModes;
  numbering.start = 1;
  numbering.format = kArabic;
}

void setProgramText(VStr64 &field, ProgramStringId string) { setText(field, programText(string)); }

void defaultGenerationSettings(Document &document) {
  IndexSettings &index = document.index;
  setProgramText(index.title, STR_INDEXTITLE);
  index.includeheadings = index.includeemptyheadings = 1;
  setProgramText(index.titlestyle, STR_INDEXTITLESTYLE);
  setProgramText(index.headingstyle, STR_INDEXHEADINGSTYLE);
  setProgramText(index.topicstyle, STR_INDEXTOPICSTYLE);
  setProgramText(index.seealso, STR_INDEXSEEALSO);
  // A tab command: the bytes of a zero VNUM, TEXT_TAB, its flags, no payload.
  constexpr uint8_t kTab[] = {0, TEXT_TAB, TEXTFLAG_STRUCTURAL, 0};
  index.aftertopic.length = sizeof(kTab);
  std::copy(std::begin(kTab), std::end(kTab), index.aftertopic.text);
  setText(index.betweenpagenumbers, ", ");
  setText(index.beforexref, ". ");
  ContentsSettings &contents = document.contents;
  setProgramText(contents.title, STR_TOCTITLE);
  setProgramText(contents.titlestyle, STR_TOCTITLESTYLE);
  setProgramText(contents.styleprefix, STR_TOCSTYLEPREFIX);
  FigureListSettings &figures = document.figurelist;
  setProgramText(figures.title, STR_FIGURESTITLE);
  figures.includeheadings = 1;
  figures.includeemptyheadings = 0;
  setProgramText(figures.titlestyle, STR_TOFTITLESTYLE);
  setProgramText(figures.headingstyle, STR_TOFHEADINGSTYLE);
  setProgramText(figures.itemstyle, STR_TOFITEMSTYLE);
}

void defaultTransform(TransformSettings &transform) {
  transform.copies = 1;
  transform.offsetx = transform.offsety = kTransformOffset;
  transform.scalex = transform.scaley = kFullScale;
  transform.infront = 1;
  VLM_DefaultFillStrokeEdit(&transform.fadeto);
}

// Everything of a new document but its place in the document list and its
// name; false when any of its lists or handles cannot be made.
bool initDocument(Document &document) {
  LayoutElement &le = document.le;
  initElement(le, NODETYPE_DOCUMENT, nullptr);
  le.flags = LEFLAG_NAMEFOLLOWSFILE;
  defaultNumbering(le.chapternumbering);
  defaultNumbering(le.pagenumbering);
  const uint32_t date = TV_GetDate(), time = TV_GetTime();
  document.createddate = document.modifieddate = document.loadeddate = document.saveddate = document.printeddate = date;
  document.createdtime = document.modifiedtime = document.loadedtime = document.savedtime = document.printedtime = time;
  document.currentle = &le;
  document.currentpagenumber = 1;
  document.refreshmode = gd->refreshmode;
  document.lockanswer = -1;
  defaultTransform(document.transform);
  defaultGenerationSettings(document);
  if (!VLM_CopyPrintSettings(&document.print, &gd->printdefaults)) return false;
  VLM_DefaultPDFSettings(&document.pdf);
  // The document's own font substitutions and user kerning and tracking
  // tables live in the display library, behind these handles.
  document.fontsubstitution = TVD_CreateFontSubstitutionHandle(gd->display);
  document.kerning = TVD_CreateKerningHandle(gd->display);
  document.tracking = TVD_CreateTrackingHandle(gd->display);
  if (!document.fontsubstitution || !document.kerning || !document.tracking) return false;
  std::vector<List **> lists = elementLists(le);
  for (List **list : {&document.windows, &document.undolist, &document.redolist, &document.textselections,
                      &document.figuretypes, &document.bookmarks, &document.indextopics})
    lists.push_back(list);
  if (!makeLists(lists)) return false;
  if (!VLM_CreateBuiltInFigureType(&document)) return false;
  document.selection = VLM_CreateOBList();
  return document.selection != nullptr;
}

// ------------------------------------------------- the layout-element records

// The undo records that keep a removed layout element: the deletion record
// owns it until undo puts it back, the creation record deletes it again.
struct ElementRecord {
  LayoutElement *element;
};

bool addElementRecord(LayoutElement *element, UndoFunc fn, UndoCapture *capture) {
  if (!capture) return true;
  auto *record = static_cast<ElementRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(ElementRecord)));
  if (!record) return false;
  record->element = element;
  return true;
}

void freeRevisionList(List *revisions) {
  while (auto *revision = static_cast<Revision *>(TV_RemoveNodeHead(revisions))) VLM_DeleteRevision(revision, nullptr);
}

// Takes each node off the list (recorded) and deletes it with `remove`.
template <typename Node, typename Remove>
void deleteEach(List *list, UndoCapture *capture, Remove remove) {
  while (void *node = TV_FirstNode(list)) {
    if (!VLM_RemoveHNodeHead(list, capture)) return;
    remove(static_cast<Node *>(node), capture);
  }
}

// Pasteboard objects leave the list before their kinds delete them, so that
// a deletion kept for undo never frees an object still linked.
void deletePasteboard(LayoutElement *element, UndoCapture *capture) {
  if (!capture) {
    deleteObjects(element->pasteboard);
    return;
  }
  while (auto *object = static_cast<Object *>(TV_FirstNode(element->pasteboard))) {
    if (!VLM_RemoveObject(object, capture)) return;
    VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
}

}  // namespace

// A window showing a deleted chapter shows the document's first page.
void talvenor::vlm::documents::showDocument(DWindow *window, Document *document) {
  window->layoutelement = &document->le;
  window->masterpage = nullptr;
  window->pagenumber = 1;
  Page *page = VLM_FindPage(&document->le, 1);
  window->currentpage = page;
  window->toppage = page && typeOf(page->node.parent) == NODETYPE_SPREAD ? page->node.parent : page;
  calc_newdisplay(window, 1);
  VLM_DamageDWindow(window);
}

namespace {

// Nothing of an open document may point at an element that goes: it stops
// being current, and windows showing it show their document. Only
// addresses are compared, since what lay above the element may be gone.
void forgetElement(LayoutElement *element) {
  for (void *node = TV_FirstNode(gd ? gd->documents : nullptr); node; node = TV_NextNode(node)) {
    auto *document = static_cast<Document *>(node);
    if (document->currentle == element) document->currentle = nullptr;
    for (void *window = TV_FirstNode(document->windows); window; window = TV_NextNode(window))
      if (static_cast<DWindow *>(window)->layoutelement == element)
        showDocument(static_cast<DWindow *>(window), document);
  }
}

// ------------------------------------------------------------- names

// The next name of a numbered series: a name without a number becomes the
// series' second one ("Chapter" then "Chapter 2"), since the plain name is
// its first.
void numberName(VStr64 &name) {
  const uint32_t before = name.length;
  XK_VStrUnique(asVStr(name), VSTR_NAMESIZE);
  const bool firstNumber = name.length == before + 2 && name.text[before] == ' ' && name.text[before + 1] == '1';
  if (firstNumber) XK_VStrUnique(asVStr(name), VSTR_NAMESIZE);
}

// Numbers the name until no other node of the list has it; each numbering
// is a new name, so at most one step per other node is needed.
template <typename Other>
void makeUnique(VStr64 &name, List *list, const void *self, Other nameOf) {
  const int32_t others = TV_CountNodes(list);
  for (int32_t step = 0; step <= others; ++step) {
    bool clash = false;
    for (void *node = TV_FirstNode(list); node && !clash; node = TV_NextNode(node))
      clash = node != self && VStrsEqual(asVStr(name), asVStr(nameOf(node)));
    if (!clash) return;
    numberName(name);
  }
}

VStr64 &elementName(void *node) { return static_cast<LayoutElement *>(node)->name; }

}  // namespace

Document *VLM_CreateDocument(void) {
  auto *document = static_cast<Document *>(TV_CreateNode(vlmApp, sizeof(Document), TAG_END));
  if (!document) return nullptr;
  if (!initDocument(*document)) {
    VLM_DeleteDocument(document);
    return nullptr;
  }
  TV_AddNodeHead(gd->documents, document);
  setName(document->le.name, programText(STR_DOCUMENTNAME));
  VLM_UniqueDocumentName(document);
  return document;
}

Chapter *VLM_CreateChapter(LayoutElement *parent, UndoCapture *capture) {
  if (!parent) return nullptr;
  auto *chapter = static_cast<Chapter *>(TV_CreateNode(vlmApp, sizeof(Chapter), TAG_END));
  if (!chapter) return nullptr;
  LayoutElement &le = chapter->le;
  initElement(le, NODETYPE_CHAPTER, parent);
  if (!makeLists(elementLists(le))) {
    destroy_lehandle(&le);
    return nullptr;
  }
  le.chapternumbering = parent->chapternumbering;
  le.pagenumbering = parent->pagenumbering;
  uint32_t highest = 0;
  for (void *node = TV_FirstNode(parent->chapters); node; node = TV_NextNode(node))
    highest = std::max(highest, static_cast<uint32_t>(static_cast<Chapter *>(node)->number));
  chapter->number = static_cast<int32_t>(highest + 1);
  // The creation record comes before the insertion's, so that undo unlinks
  // the chapter before the record deletes it into the redo step (which then
  // frees it when it goes). It stands for nothing until the insertion is made.
  ElementRecord *created = nullptr;
  if (capture) {
    created = static_cast<ElementRecord *>(VLM_AddToUndoCapture(capture, undo_createle, sizeof(ElementRecord)));
    if (!created) {
      destroy_lehandle(&le);
      return nullptr;
    }
    created->element = nullptr;
  }
  if (!VLM_AddHNodeTail(parent, parent->chapters, chapter, capture)) {
    destroy_lehandle(&le);
    return nullptr;
  }
  if (created) created->element = &le;
  VLM_SetChapterName(chapter, programText(STR_CHAPTERNAME));
  return chapter;
}

int32_t VLM_UniqueDocumentName(Document *document) {
  makeUnique(document->le.name, gd->documents, document, elementName);
  VLM_DamageTextCmd(&document->le, TEXT_NAME, TEXTNAME_DOCUMENT);
  VLM_DamageTextCmd(&document->le, TEXT_NAME, TEXTNAME_CHAPTER);
  return 1;
}

int32_t VLM_SetDocumentNameV(Document *document, const VStr *name, int16_t keep) {
  if (!document || !name) return 0;
  const VStr64 old = document->le.name;
  VStrCopy(asVStr(document->le.name), name, VSTR_NAMESIZE);
  VLM_UniqueDocumentName(document);
  if (!keep && !VStrCompare(asVStr(old), asVStr(document->le.name))) document->le.flags &= ~LEFLAG_NAMEFOLLOWSFILE;
  return 1;
}

int32_t VLM_SetDocumentName(Document *document, const char *name, int16_t keep) {
  VStr *text = NativeToVStr(name ? name : "");
  const int32_t answer = VLM_SetDocumentNameV(document, text, keep);
  VStrFree(text);
  return answer;
}

int32_t VLM_UniqueChapterName(LayoutElement *parent, Chapter *chapter) {
  if (!parent || !chapter) return 0;
  makeUnique(chapter->le.name, parent->chapters, chapter, elementName);
  return VLM_DamageTextCmd(&chapter->le, TEXT_NAME, TEXTNAME_CHAPTER);
}

int32_t VLM_SetChapterNameV(Chapter *chapter, const VStr *name) {
  if (!chapter || !name) return 0;
  VStrCopy(asVStr(chapter->le.name), name, VSTR_NAMESIZE);
  return VLM_UniqueChapterName(parentElement(&chapter->le), chapter);
}

int32_t VLM_SetChapterName(Chapter *chapter, const char *name) {
  VStr *text = NativeToVStr(name ? name : "");
  const int32_t answer = VLM_SetChapterNameV(chapter, text);
  VStrFree(text);
  return answer;
}

int32_t VLM_MoveChapter(Chapter *chapter, LayoutElement *target, int32_t position, UndoCapture *capture) {
  if (!chapter || !target) return 0;
  if (!VLM_RemoveHNode(parentElement(&chapter->le)->chapters, chapter, capture)) return 0;
  void *before = position > 1 ? TV_FindNodePos(target->chapters, position - 1) : TV_FirstNode(target->chapters);
  if (before) return VLM_AddHNodeBefore(target, target->chapters, before, chapter, capture) ? 1 : 0;
  return VLM_AddHNodeTail(target, target->chapters, chapter, capture);
}

int32_t VLM_GetChapterNumber(Chapter *chapter) {
  if (!chapter || !chapter->le.node.parent) return 0;
  int32_t position = 1;
  for (void *node = TV_FirstNode(parentElement(&chapter->le)->chapters); node && node != chapter;
       node = TV_NextNode(node))
    ++position;
  return position;
}

// ---------------------------------------------------------- changed marks

namespace {

void setWindowsModified(Document *document, uintptr_t modified) {
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    TV_SetWindowAttr(static_cast<DWindow *>(node)->window, WINATTR_Modified, modified, TAG_END);
}

}  // namespace

int32_t VLM_DocumentChanged(Document *document) {
  if (!document) return 1;
  const uint32_t now = TV_GetTime();
  if (document->le.status & NODE_CHANGED) {
    if (!document->firstchange) document->firstchange = now;
    document->lastchange = now;
    return 1;
  }
  document->le.status |= NODE_CHANGED;
  document->firstchange = document->lastchange = now;
  setWindowsModified(document, 1);
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

int32_t VLM_DocumentUnchanged(Document *document) {
  if (!document || !(document->le.status & NODE_CHANGED)) return 1;
  document->le.status &= ~NODE_CHANGED;
  setWindowsModified(document, 0);
  RefreshFlags |= REFRESH_MENUS;
  return 1;
}

int32_t VLM_LayoutElementChanged(LayoutElement *element) {
  for (LayoutElement *level = element; level; level = parentElement(level)) {
    if (typeOf(level) == NODETYPE_DOCUMENT) return VLM_DocumentChanged(asDocument(level));
    level->status |= NODE_CHANGED;
  }
  return 1;
}

int32_t VLM_MasterPageChanged(MasterPage *masterpage) {
  if (!masterpage) return 1;
  masterpage->flags |= NODE_CHANGED;
  return VLM_LayoutElementChanged(static_cast<LayoutElement *>(masterpage->node.parent));
}

int32_t VLM_ArticleChanged(Article *article) {
  if (!article) return 1;
  article->flags |= NODE_CHANGED;
  return VLM_LayoutElementChanged(static_cast<LayoutElement *>(article->node.parent));
}

int32_t VLM_TagChanged(void *tag) {
  if (!tag) return 1;
  return VLM_LayoutElementChanged(VLM_ParentLE(static_cast<TreeNode *>(tag)->parent));
}

// Marks the node and everything above it changed, up to its document;
// objects and articles on the way carry no mark of their own.
int32_t VLM_PageChanged(void *node) {
  for (auto *tree = static_cast<TreeNode *>(node); tree; tree = static_cast<TreeNode *>(tree->parent)) {
    switch (tree->nodetype) {
      case NODETYPE_MPG: reinterpret_cast<MPG *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_SPREAD: reinterpret_cast<Spread *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_PAGE: reinterpret_cast<Page *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_MASTERPAGE: reinterpret_cast<MasterPage *>(tree)->flags |= NODE_CHANGED; break;
      case NODETYPE_CHAPTER: reinterpret_cast<LayoutElement *>(tree)->status |= NODE_CHANGED; break;
      case NODETYPE_DOCUMENT: return VLM_DocumentChanged(reinterpret_cast<Document *>(tree));
      default: break;
    }
  }
  return 1;
}

// ------------------------------------------------------------- deletion

// The deletion record is made first, so that a record that cannot be made
// leaves the element whole; it goes to the front of the capture at the end,
// where it belongs, so that undo meets it before the records of the
// contents. Its revisions stay with the element for as long as the record
// can put it back.
int32_t VLM_DeleteLE(LayoutElement *element, UndoCapture *capture) {
  if (!element) return 1;
  void *record = nullptr;
  if (capture) {
    record = VLM_AddToUndoCapture(capture, undo_deletele, sizeof(ElementRecord));
    if (!record) return 0;
    static_cast<ElementRecord *>(record)->element = nullptr;
  }
  while (auto *chapter = static_cast<LayoutElement *>(VLM_RemoveHNodeHead(element->chapters, capture)))
    VLM_DeleteLE(chapter, capture);
  if (!capture) freeRevisionList(element->revisions);
  deleteEach<Article>(element->articles, capture, VLM_DeleteArticle);
  deleteEach<StyleTag>(element->styletags, capture, VLM_DeleteTag);
  deleteEach<Variable>(element->variables, capture, VLM_DeleteVar);
  deleteEach<MasterPage>(element->masterpages, capture, VLM_DeleteMasterPage);
  deleteEach<void>(element->pages, capture, VLM_DeletePage);
  deletePasteboard(element, capture);
  if (!capture) return destroy_lehandle(element);
  TV_RemoveNode(record);
  TV_AddNodeHead(capture->records, record);
  static_cast<ElementRecord *>(record)->element = element;
  return 1;
}

int32_t destroy_lehandle(LayoutElement *element) {
  if (!element) return 1;
  forgetElement(element);
  pages::forgetLayout(element);
  freeRevisionList(element->revisions);
  for (List **list : elementLists(*element)) TV_FreeList(*list);
  TV_FreeString(element->filtername);
  TV_FreePath(element->filepath);
  TV_FreeNode(element);
  return 1;
}

int32_t VLM_DeleteDocument(Document *document) {
  if (!document) return 0;
  spellcheckDocumentGone(document);
  if (isListed(gd->documents, document)) TV_RemoveNode(document);
  TV_FreeList(document->textselections);
  document->textselections = nullptr;
  VLM_FreeOBList(document->selection);
  document->selection = nullptr;
  TV_MHFree(document->commandcapture);
  TV_MHFree(document->commanddefaults);
  TV_MHFree(document->styletagcapture);
  while (auto *window = static_cast<DWindow *>(TV_FirstNode(document->windows))) VLM_DWindowClose(window);
  TV_FreeList(document->windows);
  VLM_ClearUndo(document);
  if (document->opengroup) VLM_FreeUndo(document->opengroup);
  document->opengroup = nullptr;
  TV_FreeList(document->undolist);
  TV_FreeList(document->redolist);
  TVD_DestroyFontSubstitutionHandle(document->fontsubstitution);
  TVD_DestroyKerningHandle(document->kerning);
  TVD_DestroyTrackingHandle(document->tracking);
  TV_FreeList(document->bookmarks);
  VLM_DeleteFigureTypeList(document);
  VLM_DeleteIndexTopicList(document);
  VLM_DeletePrintPrefs(document);
  if (CurDocument == document) {
    CurDocument = nullptr;
    CurDWindow = nullptr;
  }
  return VLM_DeleteLE(&document->le, nullptr);
}

int32_t captureundo_createle(LayoutElement *element, UndoCapture *capture) {
  return addElementRecord(element, undo_createle, capture) ? 1 : 0;
}

int32_t captureundo_deletele(LayoutElement *element, UndoCapture *capture) {
  return addElementRecord(element, undo_deletele, capture) ? 1 : 0;
}

// The element goes back into the tree through the list records of its
// removal; the redo step then owns it through a creation record.
int32_t undo_deletele(void *record, int32_t mode, UndoCapture *redo) {
  auto &held = *static_cast<ElementRecord *>(record);
  if (!held.element) return 1;
  if (mode == UNDO_TAKEBACK) {
    captureundo_createle(held.element, redo);
    held.element = nullptr;
    return 1;
  }
  destroy_lehandle(held.element);
  held.element = nullptr;
  return 1;
}

int32_t undo_createle(void *record, int32_t mode, UndoCapture *redo) {
  auto &held = *static_cast<ElementRecord *>(record);
  return mode == UNDO_TAKEBACK ? VLM_DeleteLE(held.element, redo) : 1;
}
