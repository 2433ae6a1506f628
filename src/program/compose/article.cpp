// Articles: flows of text through chains of text frames. Each frame of a
// chain is a container of its article, which keeps the frame's column
// settings, its free area and the lines composed into it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

// Both recompute flags together: given to a container that is new, or that comes back through
// undo, so that neither its lines nor its shape is taken as current.
constexpr uint16_t kRecomputeBoth = CONTAINER_LINES | CONTAINER_SHAPE;
constexpr uint16_t kNewLinkPathFormat = 5;
constexpr int16_t kOnlyWhenWrapping = 1;

// Raised before it is handed out, so the first article of a run gets id 1 and no id is given twice
// until the counter wraps.
uint32_t lastArticleId = 0;

// Null counts as no frame. VLM_FindArticle2 asks this before it searches, so clearing
// OBFLAG_TEXTFRAME is enough to hide a frame from every lookup that goes through it.
bool isFrame(const Object *object) { return object && (object->flags & OBFLAG_TEXTFRAME); }

Container *firstContainer(const Article *article) {
  return static_cast<Container *>(TV_FirstNode(article->containers));
}
Container *nextContainer(Container *container) { return static_cast<Container *>(TV_NextNode(container)); }
Container *previousContainer(Container *container) { return static_cast<Container *>(TV_PrevNode(container)); }
Article *firstArticle(const LayoutElement *element) { return static_cast<Article *>(TV_FirstNode(element->articles)); }
Article *nextArticle(Article *article) { return static_cast<Article *>(TV_NextNode(article)); }

LayoutElement *elementOf(const Article *article) { return static_cast<LayoutElement *>(article->node.parent); }

// The layout element above a chapter; none above a document.
LayoutElement *parentElement(LayoutElement *element) {
  return element && element->node.parent ? VLM_ParentLE(element->node.parent) : nullptr;
}

// Climbs from the element through its parents. An element counts as its own ancestor, and a null
// element gives false because the loop never starts.
bool isSelfOrAncestor(LayoutElement *candidate, LayoutElement *element) {
  for (LayoutElement *level = element; level; level = parentElement(level))
    if (level == candidate) return true;
  return false;
}

// A line table holds no entry yet: its entries are the composer's.
MHandle newLineTable() { return TV_MHAlloc(vlmApp, 0, 0); }

// The handle and the count are cleared together, so the container never claims lines it no longer
// holds. The container itself lives on: callers either give it a new table or leave it without
// one.
void freeLines(Container *container) {
  TV_MHFree(container->lines);
  container->lines = nullptr;
  container->linecount = 0;
}

void freeSavedLines(Container *container) {
  TV_MHFree(container->savedlines);
  container->savedlines = nullptr;
  container->savedlinecount = 0;
}

// What composition built for a container that no longer shows text.
void releaseComposition(Container *container) {
  FreeQTable(container);
  freeLines(container);
}

// Text flows forward through the chain, so a change in one container can move the start of every
// later one. The walk therefore runs to the end of the chain and leaves the earlier containers
// alone.
void markLinesFrom(Container *container) {
  for (; container; container = nextContainer(container)) linesStale(container);
}

// Gives position and number the same unbroken run from 0. Numbers 0, 4 and 9 become 0 and 1 once
// the middle container is gone. It belongs after the chain has been changed, since it counts what
// is linked at that moment.
void renumber(Article *article) {
  int32_t place = 0;
  for (Container *container = firstContainer(article); container; container = nextContainer(container), ++place)
    container->position = container->number = place;
}

// The text a removed container showed goes to the one that followed it,
// which with every later one must be composed again.
void handOnText(const Container *container, Container *next) {
  if (!next) return;
  next->textstart = container->textstart;
  markLinesFrom(next);
}

// ---------------------------------------------------------------- records

struct ArticleRecord {
  Article *article;  // NULL once the record gave it back
};

// In a deletion record a null previous means the container stood at the head of the chain, and
// undo puts it back there. A creation record leaves previous null because taking a container out
// needs no neighbour.
struct ContainerRecord {
  Article *article;
  Container *previous;
  Container *container;  // a deletion record's: NULL once given back
};

// Holds the values from before the change. The article and container are only pointed at, and
// discarding the record frees neither.
struct GutterRecord {
  Article *article;
  Container *container;
  uint16_t columns;
  COORD gutter;
};

// An article that leaves its document or comes back takes its figure
// marks with it.
void articleMarksEdited(Article *article) {
  const TextBytes text = textBytes(article->text);
  if (text.items && text.length > 0)
    figureMarksEdited(VLM_ParentDOC(article), text.items, static_cast<uint32_t>(text.length));
}

// Taking a creation back is a deletion, and passing redo as its capture makes that deletion record
// the way to redo. In any other mode there is nothing to free, because the article belongs to its
// document and not to this record.
int32_t undo_createarticle(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  return VLM_DeleteArticle(static_cast<ArticleRecord *>(data)->article, redo);
}

// While record.article is set, the record owns the deleted article: discarding the record destroys
// it, and taking it back hands it over. This brings back the article's containers and frame flags
// but does not link it into an element's list; in deleteEmptyArticle the record made by
// VLM_RemoveHNode stands for that step.
int32_t undo_deletearticle(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<ArticleRecord *>(data);
  Article *article = record.article;
  if (!article) return 1;
  if (mode != UNDO_TAKEBACK) {
    destroy_article(article);
    return 1;
  }
  captureundo_createarticle(article, redo);
  articleMarksEdited(article);
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    // The deletion released shape, spans and lines but kept the containers, so each needs both
    // parts recomputed and an empty line table to compose into. The frame flag was cleared by
    // VLM_DeleteArticle and has to return before lookups find the frame again.
    containerStale(container, kRecomputeBoth);
    freeLines(container);
    container->lines = newLineTable();
    if (container->frame) container->frame->flags |= OBFLAG_TEXTFRAME;
  }
  // The article is live again. Without this, discarding the used record later would destroy an
  // article that is in the document.
  record.article = nullptr;
  return 1;
}

// Taking a created container back removes it from the chain. Its ownership then depends on redo:
// either a deletion record keeps it for later, or nothing refers to it any more and it is
// destroyed here.
int32_t undo_createcontainer(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto &record = *static_cast<ContainerRecord *>(data);
  Article *article = record.article;
  Container *container = record.container;
  // Made while the container is still linked, because captureundo_deletecontainer reads its
  // predecessor from the chain. The test of redo comes first because without a capture no record
  // exists that could own the container.
  const bool kept = redo && captureundo_deletecontainer(article, container, redo);
  if (Object *frame = container->frame) {
    frame->flags &= ~OBFLAG_TEXTFRAME;
    VLM_DamageContainers(frame, kOnlyWhenWrapping);
  }
  FreeQTable(container);
  freeLines(container);
  // Offsets may lag behind the last edit, so they are settled before textstart is passed on and
  // before the chain changes. Checking builds abort in containersChanged if any are still lagging.
  settleOffsets(article);
  // Must come before TV_RemoveNode, since the follower is found through the chain.
  handOnText(container, nextContainer(container));
  --article->containercount;
  TV_RemoveNode(container);
  containersChanged(article);
  // Comes after the last use of the container. With a kept record this step is skipped, as the
  // record now holds the only claim on it.
  if (!kept) destroy_container(container);
  renumber(article);
  return 1;
}

// The container comes back as new: nothing of its old composition holds.
void resetContainer(Container &container) {
  // Assigned rather than added, so every flag from before the deletion is dropped along with the
  // old composition.
  container.flags = kRecomputeBoth;
  FreeQTable(&container);
  container.widthsused = nullptr;
  container.marginsused = nullptr;
  freeLines(&container);
  container.lines = newLineTable();
  freeSavedLines(&container);
  container.textstart = container.textend = 0;
  std::fill(std::begin(container.carryover), std::end(container.carryover), 0);
}

// A deletion record owns its container until it is taken back. Discarding it destroys the
// container; taking it back links the container after record.previous, or at the head when there
// was none, and empties the record so that a later discard frees nothing.
int32_t undo_deletecontainer(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<ContainerRecord *>(data);
  Container *container = record.container;
  if (!container) return 1;
  if (mode != UNDO_TAKEBACK) {
    destroy_container(container);
    return 1;
  }
  Article *article = record.article;
  captureundo_createcontainer(article, container, redo);
  settleOffsets(article);
  // The predecessor, not a position, marks the place, so it must be in the chain again by the time
  // this runs. That holds when records are taken back in the reverse order of the changes.
  if (record.previous)
    TV_AddNodeAfter(article->containers, record.previous, container);
  else
    TV_AddNodeHead(article->containers, container);
  ++article->containercount;
  containersChanged(article);
  record.container = nullptr;
  resetContainer(*container);
  // The returned container starts with its offsets at 0, so composition has to begin again at the
  // one before it, which is where the text it will show runs over from.
  if (record.previous) linesStale(record.previous);
  if (Object *frame = container->frame) {
    frame->flags |= OBFLAG_TEXTFRAME;
    VLM_DamageContainers(frame, kOnlyWhenWrapping);
  }
  // The later containers showed the text that was handed on at the deletion. They are marked here
  // so that they give it back when the chain is composed.
  markLinesFrom(nextContainer(container));
  renumber(article);
  return 1;
}

// Works as a swap: the present values are captured into redo before the old ones are written, so
// undo and redo both run through this function.
int32_t undo_columngutter(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto &record = *static_cast<GutterRecord *>(data);
  captureundo_columngutter(record.article, record.container, redo);
  record.container->columns = record.columns;
  record.container->gutter = record.gutter;
  return 1;
}

// Takes a record that its operation could not complete back out of the
// capture.
void dropRecord(void *record) {
  if (!record) return;
  TV_RemoveNode(record);
  TV_FreeNode(record);
}

// An article whose last container goes leaves its layout element and is
// deleted; when its deletion cannot be recorded it is linked again where
// it was.
bool deleteEmptyArticle(Article *article, UndoCapture *capture) {
  // The list and the neighbour are read before the removal, because both are needed to put the
  // article back. There is no rollback without a capture, where the deletion has no record that
  // could fail.
  LayoutElement *element = elementOf(article);
  List *list = element ? element->articles : nullptr;
  void *before = TV_PrevNode(article);
  if (!VLM_RemoveHNode(list, article, capture)) return false;
  // The newest record stands at the front of the capture, so this is the one VLM_RemoveHNode has
  // just made. VLM_DeleteArticle fails only before it adds a record or changes anything, so
  // dropping this one and linking the article again restores the earlier state.
  void *removal = capture ? TV_FirstNode(capture->records) : nullptr;
  if (VLM_DeleteArticle(article, capture)) return true;
  dropRecord(removal);
  TV_AddNodeAfter(list, before, article);
  return false;
}

// ---------------------------------------------------------------- finding

// The article of one layout element's own list that holds the frame.
bool findInElement(LayoutElement *element, const Object *frame, Article **article, Container **container) {
  // The two results are written only on a match, so a failed search leaves the caller's variables
  // untouched and one pair can serve several elements in turn.
  for (Article *candidate = firstArticle(element); candidate; candidate = nextArticle(candidate))
    if (Container *held = containerShowing(candidate, frame)) {
      *article = candidate;
      *container = held;
      return true;
    }
  return false;
}

// Depth first: an element's own articles are tried before those of its chapters, and the search
// ends at the first match.
bool findInTree(LayoutElement *element, const Object *frame, Article **article, Container **container) {
  if (findInElement(element, frame, article, container)) return true;
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    if (findInTree(static_cast<LayoutElement *>(chapter), frame, article, container)) return true;
  return false;
}

Article *numberedInElement(LayoutElement *element, int32_t number) {
  for (Article *article = firstArticle(element); article; article = nextArticle(article))
    if (article->number == number) return article;
  return nullptr;
}

Article *numberedInTree(LayoutElement *element, int32_t number) {
  if (Article *article = numberedInElement(element, number)) return article;
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    if (Article *article = numberedInTree(static_cast<LayoutElement *>(chapter), number)) return article;
  return nullptr;
}

// The frame's own layout element and those above it first, since an
// article lives at the lowest level holding all its frames; then the
// whole document, for an article whose level is not yet adjusted.
template <class Find>
auto searchUpward(void *node, Find find) -> decltype(find(static_cast<LayoutElement *>(nullptr))) {
  // The element type fixes the result through find: a bool for frames, an article for numbers. The
  // empty return is then false or null, which callers read as a sign to search the whole document.
  for (LayoutElement *element = VLM_ParentLE(node); element; element = parentElement(element))
    if (auto found = find(element)) return found;
  return {};
}

// ------------------------------------------------------------------ names

Article *articleNamed(LayoutElement *element, const VStr *name, const Article *except) {
  for (Article *article = firstArticle(element); article; article = nextArticle(article))
    if (article != except && VStrsEqual(reinterpret_cast<const VStr *>(&article->name), name)) return article;
  return nullptr;
}

// Numbers the name until no other article of the element has it; stops
// when the name can take no further number.
void makeUnique(LayoutElement *element, Article *article) {
  if (!element) return;
  auto *name = reinterpret_cast<VStr *>(&article->name);
  // The article itself is left out of the search, otherwise it would clash with its own name and
  // be numbered without need. Without an element there are no siblings to clash with, and the name
  // stays as given.
  while (articleNamed(element, name, article)) {
    // A copy by value, because XK_VStrUnique changes the name in place. If length and text come
    // out the same, another round would find the same clash and the loop would never end.
    const VStr64 before = article->name;
    XK_VStrUnique(name, VSTR_NAMESIZE);
    if (before.length == article->name.length &&
        std::equal(before.text, before.text + before.length, article->name.text))
      return;
  }
}

void adjustLevels(LayoutElement *element, UndoCapture *capture) {
  for (Article *article = firstArticle(element); article;) {
    // Read before the level is adjusted, since that may move the article to the tail of another
    // element's list, where following its link would continue in the wrong list.
    Article *next = nextArticle(article);
    VLM_AdjustArticleLevel(article, capture);
    article = next;
  }
  // Chapters come after the element's own articles. One that was moved down into a chapter is met
  // again there, but by then its level is already right and nothing changes.
  for (void *chapter = TV_FirstNode(element->chapters); chapter; chapter = TV_NextNode(chapter))
    adjustLevels(static_cast<LayoutElement *>(chapter), capture);
}

// ---------------------------------------------------------------- columns

ColumnWidths *widthsOf(void *entry) { return static_cast<ColumnWidths *>(entry); }

// Copies one column setting, or gives null for a kind it does not know and when memory runs out.
// Widths vary in size: a setting for 3 columns takes the fixed part plus 3 ColumnWidth entries, so
// count must be right before the call.
void *copySetting(void *entry) {
  const uintptr_t kind = TV_GetNodeAttr(entry, NODEATTR_UserData);
  uint32_t size = 0;
  if (kind == COLUMNSET_MARGINS) size = sizeof(ColumnMargins);
  if (kind == COLUMNSET_WIDTHS) size = sizeof(ColumnWidths) + widthsOf(entry)->count * sizeof(ColumnWidth);
  if (!size) return nullptr;
  void *copy = TV_CreateNode(vlmApp, size, NODEATTR_UserData, kind, TAG_END);
  if (copy) std::memcpy(copy, entry, size);
  return copy;
}

}  // namespace

// ============================================================== articles

Article *VLM_CreateArticle(LayoutElement *element, UndoCapture *capture) {
  // The article is built completely before it is linked, so a failure at any step can hand it to
  // destroy_article without the element having seen it.
  if (!element) return nullptr;
  auto *article = static_cast<Article *>(TV_CreateNode(vlmApp, sizeof(Article), TAG_END));
  if (!article) return nullptr;
  article->node.nodetype = NODETYPE_ARTICLE;
  article->id = ++lastArticleId;
  article->linkpathform = kNewLinkPathFormat;
  article->number = -1;
  article->anchored = TV_CreateList(vlmApp, TAG_END);
  article->containers = TV_CreateList(vlmApp, TAG_END);
  article->text = TV_MHAlloc(vlmApp, TEXTSTREAM_HEADER, 0);
  if (!article->anchored || !article->containers || !article->text) {
    destroy_article(article);
    return nullptr;
  }
  // The creation record is made before linking. If linking then fails, the record must be dropped
  // before the article is destroyed, or undo would reach a freed article.
  void *record = nullptr;
  if (capture) {
    record = VLM_AddToUndoCapture(capture, undo_createarticle, sizeof(ArticleRecord));
    if (!record) {
      destroy_article(article);
      return nullptr;
    }
    static_cast<ArticleRecord *>(record)->article = article;
  }
  // Linking has its own record, made after the creation record. Taken back newest first, the
  // article leaves the list before undo_createarticle deletes it.
  if (!VLM_AddHNodeTail(element, element->articles, article, capture)) {
    dropRecord(record);
    destroy_article(article);
    return nullptr;
  }
  return article;
}

// The deletion record is made first, so that one that cannot be made
// leaves the article whole; it moves to the front of the capture at the
// end, so that undo meets it before the records of the anchored objects.
int32_t VLM_DeleteArticle(Article *article, UndoCapture *capture) {
  if (!article) return 0;
  void *record = nullptr;
  if (capture) {
    record = VLM_AddToUndoCapture(capture, undo_deletearticle, sizeof(ArticleRecord));
    if (!record) return 0;
    // Left null until the deletion is complete, so the record owns nothing while the article is
    // still in use.
    static_cast<ArticleRecord *>(record)->article = nullptr;
  }
  VLM_RemoveTSArticle(VLM_ParentDOC(article), article);
  articleMarksEdited(article);
  // Taking the head each time lets the loop run on a list that shrinks under it. Each removal and
  // each delete event may add to the capture, which is why the article's own record is moved
  // afterwards.
  while (Object *object = VLM_RemoveOBHead(article, capture))
    VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  // Only the composition is released; the containers stay in the article, so undo has the chain
  // with its column settings to bring back. Clearing the frame flag stops lookups from finding the
  // frames meanwhile.
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    if (container->frame) container->frame->flags &= ~OBFLAG_TEXTFRAME;
    releaseComposition(container);
  }
  // Without a capture nobody can ask for the article back, so it goes at once. With one, ownership
  // passes to the record in the last step below.
  if (!capture) {
    destroy_article(article);
    return 1;
  }
  TV_RemoveNode(record);
  TV_AddNodeHead(capture->records, record);
  static_cast<ArticleRecord *>(record)->article = article;
  return 1;
}

// Also used on an article whose creation stopped halfway, so members may still be unset here. The
// caller has to have unlinked it first, as nothing here takes it out of an element's list.
void destroy_article(Article *article) {
  if (!article) return;
  deleteObjects(article->anchored);
  TV_FreeList(article->anchored);
  TV_EndFileNotify(static_cast<FileWatch *>(article->filewatch));
  TV_FreePath(article->linkpath);
  TV_FreeString(article->linkformat);
  TV_MHFree(article->text);
  // The caches hold pointers into the chain, so they go before the containers they point to.
  freeArticleCaches(article);
  while (auto *container = static_cast<Container *>(TV_RemoveNodeHead(article->containers)))
    destroy_container(container);
  TV_FreeList(article->containers);
  TV_FreeNode(article);
}

void VLM_RemoveTSArticle(Document *document, Article *article) {
  if (!document || !article) return;
  for (void *node = TV_FirstNode(document->textselections); node;) {
    // Read ahead, because the node may be freed before the loop moves on.
    void *next = TV_NextNode(node);
    const auto *select = static_cast<const TextSelect *>(node);
    // The kind is tested along with the owner, since only an article selection has an article as
    // its owner.
    if (select->kind == TEXTKIND_ARTICLE && select->owner == article) {
      TV_RemoveNode(node);
      TV_FreeNode(node);
    }
    node = next;
  }
}

// The result shares the article's text handle instead of copying the text, so it is of use only
// while the article exists. The allocated structure itself passes to the caller.
TextEdit *createtextedit_ARTICLE(Article *article) {
  if (!article) return nullptr;
  auto *edit = static_cast<TextEdit *>(TV_MAlloc(vlmApp, sizeof(TextEdit)));
  if (!edit) return nullptr;
  edit->kind = TEXTKIND_ARTICLE;
  edit->element = elementOf(article);
  edit->text = article->text;
  edit->owner = article;
  return edit;
}

// ============================================================ containers

int32_t VLM_AddContainer(Article *article, Object *frame, int32_t *number, UndoCapture *capture) {
  if (!article || !frame) return 0;
  auto *container = static_cast<Container *>(TV_CreateNode(vlmApp, sizeof(Container), TAG_END));
  MHandle lines = newLineTable();
  // Until the table is stored in the container the two are separate allocations, so each is freed
  // on its own here. Further down, destroy_container frees both.
  if (!container || !lines) {
    TV_FreeNode(container);
    TV_MHFree(lines);
    return 0;
  }
  const auto *last = static_cast<Container *>(TV_LastNode(article->containers));
  container->flags = kRecomputeBoth;
  container->position = article->containercount;
  // One above the last container's number, which keeps a rising chain rising. After numbers 0, 1
  // and 5 the new container gets position 3 but number 6, as numbers may have gaps and positions
  // do not.
  container->number = last ? last->number + 1 : 0;
  container->columns = 1;
  container->gutter = gd ? gd->columngutter : 0;
  container->frame = frame;
  container->spantop = container->spanbottom = SPANBAND_NONE;
  container->lines = lines;
  // The record comes before the container is linked, so a failure needs no unlinking.
  if (!captureundo_createcontainer(article, container, capture)) {
    destroy_container(container);
    return 0;
  }
  settleOffsets(article);
  TV_AddNodeTail(article->containers, container);
  ++article->containercount;
  // Used in place of containersChanged so that the cached list and frame index are extended and
  // not thrown away. It has to follow TV_AddNodeTail, because it compares the new number with that
  // of the node before it.
  containerAppended(article, container);
  frame->flags |= OBFLAG_TEXTFRAME;
  // A frame in the article's own element, and that the document's top:
  // the common level of all the frames is that top, where the article is
  // already, and a long chain is not walked for it.
  LayoutElement *element = VLM_ParentLE(frame);
  if (!element || element != elementOf(article) || parentElement(element)) VLM_AdjustArticleLevel(article, capture);
  if (number) *number = container->number;
  return 1;
}

// With a capture every record is made before anything changes: one that
// cannot be made leaves the article and the container as they were, so
// that undo never meets a change it has no record of.
int32_t VLM_DeleteContainer(Object *frame, UndoCapture *capture) {
  Article *article = nullptr;
  Container *container = nullptr;
  if (!VLM_FindArticle2(frame, &article, &container)) return 0;
  if (!captureundo_deletecontainer(article, container, capture)) return 0;
  // Fetched right after the capture, while the deletion record is still the newest. Later records
  // would be in front of it.
  void *deletion = capture ? TV_FirstNode(capture->records) : nullptr;
  // Both neighbours are read before the unlinking: the previous one for putting the container back
  // on failure, the next one for taking over its text.
  Container *previous = previousContainer(container);
  Container *next = nextContainer(container);
  settleOffsets(article);
  TV_RemoveNode(container);
  containersChanged(article);
  const bool last = --article->containercount <= 0;
  // The container is already out of the chain, so deleting the article does not destroy it too. On
  // failure it is linked again, counted again, and its record dropped, which must happen while
  // that record does not yet count as its owner.
  if (last && !deleteEmptyArticle(article, capture)) {
    TV_AddNodeAfter(article->containers, previous, container);
    ++article->containercount;
    containersChanged(article);
    dropRecord(deletion);
    return 0;
  }
  // From here on nothing can fail. These steps are done by hand for a last container as well,
  // because the article's deletion no longer saw it in the chain.
  frame->flags &= ~OBFLAG_TEXTFRAME;
  releaseComposition(container);
  freeSavedLines(container);
  handOnText(container, next);
  // With a capture the deletion record owns the container from now on, so it is kept for undo.
  if (!capture) destroy_container(container);
  if (last) return 1;  // the article went with it
  renumber(article);
  VLM_AdjustArticleLevel(article, capture);
  return 1;
}

void FreeQTable(Container *container) {
  // Pointers and count are cleared because the container usually lives on, and because
  // destroy_container runs this again on a container that was already released.
  if (!container) return;
  TVD_FreeShape(container->shape);
  container->shape = nullptr;
  TV_MHFree(container->spans);
  container->spans = nullptr;
  container->spancount = 0;
}

// Whatever composition left in the container goes with it.
void destroy_container(Container *container) {
  if (!container) return;
  FreeQTable(container);
  TV_MHFree(container->lines);
  TV_MHFree(container->savedlines);
  TV_FreeList(container->settings);
  freeRestarts(container);
  TV_FreeNode(container);
}

// ------------------------------------------------------------- records

int32_t captureundo_createarticle(Article *article, UndoCapture *capture) {
  return captureRecord(capture, undo_createarticle, ArticleRecord{article});
}

int32_t captureundo_deletearticle(Article *article, UndoCapture *capture) {
  return captureRecord(capture, undo_deletearticle, ArticleRecord{article});
}

int32_t captureundo_createcontainer(Article *article, Container *container, UndoCapture *capture) {
  return captureRecord(capture, undo_createcontainer, ContainerRecord{article, nullptr, container});
}

int32_t captureundo_deletecontainer(Article *article, Container *container, UndoCapture *capture) {
  // The predecessor is read from the chain at this moment, so the call must come before the
  // container is unlinked. Afterwards undo would not know where to put it.
  return captureRecord(capture, undo_deletecontainer,
                       ContainerRecord{article, container ? previousContainer(container) : nullptr, container});
}

int32_t captureundo_columngutter(Article *article, Container *container, UndoCapture *capture) {
  // Without a container there is nothing to record. That is a failure only if a capture asked for
  // a record.
  if (!container) return capture ? 0 : 1;
  return captureRecord(capture, undo_columngutter,
                       GutterRecord{article, container, container->columns, container->gutter});
}

// ================================================================ lookups

int32_t VLM_FindArticle2(Object *frame, Article **article, Container **container) {
  // Results gather in locals and are copied out at the end, so a caller's pointers are set to null
  // when nothing is found. Either may be left out by a caller that does not need it.
  Article *foundArticle = nullptr;
  Container *foundContainer = nullptr;
  if (isFrame(frame)) {
    const auto inElement = [&](LayoutElement *element) {
      return findInElement(element, frame, &foundArticle, &foundContainer);
    };
    // An article further down the tree, or in another branch, is not on the way up from the frame,
    // so a failed climb is followed by a search of the whole document.
    if (!searchUpward(frame, inElement)) {
      Document *document = VLM_ParentDOC(frame);
      if (document) findInTree(&document->le, frame, &foundArticle, &foundContainer);
    }
  }
  // A container handed out shows where its text lies now.
  if (container && foundContainer) settleOffsets(foundArticle, foundContainer);
  if (article) *article = foundArticle;
  if (container) *container = foundContainer;
  if (!foundArticle) return SetError(vlmApp, ERR_NOARTICLE, 0, ERRSTR_NOARTICLE);
  return 1;
}

int32_t VLM_FindArticle(Object *frame, Article **article, int32_t *position) {
  Container *container = nullptr;
  const int32_t found = VLM_FindArticle2(frame, article, &container);
  // A frame that is not found gives position 0 like the first one, so the return value has to be
  // checked.
  if (position) *position = container ? container->position : 0;
  return found;
}

Article *VLM_FindArticleNumber(void *node, int32_t number) {
  Article *article = searchUpward(node, [&](LayoutElement *element) { return numberedInElement(element, number); });
  if (!article) {
    Document *document = VLM_ParentDOC(node);
    if (document) article = numberedInTree(&document->le, number);
  }
  if (!article) return static_cast<Article *>(SetErrorLP(vlmApp, ERR_NOARTICLE, 0, ERRSTR_NOARTICLE));
  return article;
}

int32_t VLM_GetArticleIndex(Article *article) {
  if (!article || !elementOf(article)) return 0;
  int32_t index = 0;
  for (Article *each = firstArticle(elementOf(article)); each; each = nextArticle(each), ++index)
    if (each == article) return index;
  return 0;
}

Article *SearchArticle(LayoutElement *element, const char *name) {
  if (!element || !name) return nullptr;
  VStr64 wanted{};
  // The wanted name goes through setName, as VLM_SetArticleName does with names it stores, so both
  // sides of the comparison have had the same treatment. The nearest level wins when several have
  // an article of that name.
  setName(wanted, name);
  for (LayoutElement *level = element; level; level = parentElement(level))
    if (Article *article = articleNamed(level, reinterpret_cast<const VStr *>(&wanted), nullptr)) return article;
  return nullptr;
}

bool talvenor::vlm::containerTextRange(Article *article, int32_t position, uint32_t *start, uint32_t *end) {
  Container *container = article ? static_cast<Container *>(TV_FindNodePos(article->containers, position)) : nullptr;
  // Settled before the offsets are read, otherwise they could describe the text as it was before a
  // recent insertion. A position without a container gives the range 0 to 0 and false.
  settleOffsets(article, container);
  if (start) *start = container ? container->textstart : 0;
  if (end) *end = container ? container->textend : 0;
  return container != nullptr;
}

// ========================================================= names, levels

int32_t VLM_UniqueArticleName(LayoutElement *element, Article *article) {
  if (article) makeUnique(element, article);
  return 1;
}

int32_t VLM_SetArticleName(Article *article, const char *name) {
  if (!article || !name) return 0;
  setName(article->name, name);
  makeUnique(elementOf(article), article);
  return 1;
}

int32_t VLM_SetArticleNameV(Article *article, const VStr *name) {
  if (!article || !name) return 0;
  VStrCopy(reinterpret_cast<VStr *>(&article->name), name, VSTR_NAMESIZE);
  makeUnique(elementOf(article), article);
  return 1;
}

int32_t VLM_AdjustArticleLevel(Article *article, UndoCapture *capture) {
  if (!article) return 0;
  LayoutElement *level = nullptr;
  // Finds the lowest element that holds all frames. With chapters A1 and A2 in A and a frame in
  // each, the level starts as A1; that does not hold the second frame, so it climbs to A, which
  // does. Frames without an element have no say.
  for (Container *container = firstContainer(article); container; container = nextContainer(container)) {
    LayoutElement *element = VLM_ParentLE(container->frame);
    if (!element) continue;
    if (!level) level = element;
    while (level && !isSelfOrAncestor(level, element)) level = parentElement(level);
  }
  LayoutElement *old = elementOf(article);
  // An article already in place, or with no frame to judge by, is left alone and makes no record.
  // This makes repeated calls cheap and keeps undo free of empty steps.
  if (!level || level == old) return 1;
  List *oldList = old ? old->articles : nullptr;
  // Remembered for the case that linking to the new level fails: the removal record is then
  // dropped and the article returns to the same place in its old list.
  void *before = TV_PrevNode(article);
  if (!VLM_RemoveHNode(oldList, article, capture)) return 0;
  void *removal = capture ? TV_FirstNode(capture->records) : nullptr;
  if (!VLM_AddHNodeTail(level, level->articles, article, capture)) {
    dropRecord(removal);
    TV_AddNodeAfter(oldList, before, article);
    return 0;
  }
  // The name was unique among the old neighbours only, so it is checked again among the new ones,
  // after the move.
  makeUnique(level, article);
  return 1;
}

int32_t VLM_AdjustAllArticleLevels(Document *document, UndoCapture *capture) {
  if (document) adjustLevels(&document->le, capture);
  return 1;
}

// ======================================================== numbers, columns

#ifndef NDEBUG
namespace {
// Checking builds hold the kept rise of the numbers to the chain.
void checkNumbersRise(Article *article) {
  for (Container *each = firstContainer(article); each; each = nextContainer(each)) {
    const auto *previous = static_cast<const Container *>(TV_PrevNode(each));
    if (previous && previous->number >= each->number) {
      std::fprintf(stderr, "the kept rise of an article's frame numbers differs from its chain\n");
      std::abort();
    }
  }
}
}  // namespace
#endif

int32_t VLM_SetContainerNumber(Object *frame, int32_t number) {
  Article *article = nullptr;
  Container *container = nullptr;
  if (!VLM_FindArticle2(frame, &article, &container)) return 0;
  // A document read back numbers each frame as it links it, in the
  // chain's order: a number between its neighbours' sorts nothing.
  const auto *before = static_cast<const Container *>(TV_PrevNode(container));
  // The shortcut needs numbersRise and a number strictly between those of its neighbours. In a
  // chain numbered 0, 1, 2, giving the last frame 7 passes, since 1 is below 7 and nothing
  // follows. Order, positions and caches all stay valid, so only the number is written.
  const Container *after = nextContainer(container);
  if (article->caches && article->caches->numbersRise && (!before || before->number < number) &&
      (!after || number < after->number)) {
    container->number = number;
#ifndef NDEBUG
    checkNumbersRise(article);
#endif
    return 1;
  }
  // The general case: with numbers 0, 1, 2 and the first frame set to 5, the chain is sorted to 1,
  // 2, 5 and the positions become 0, 1, 2. Offsets are settled before the sort because they belong
  // to the old order.
  container->number = number;
  settleOffsets(article);
  TV_SortListFunc(article->containers, sortcontainers);
  containersChanged(article);
  int32_t place = 0;
  bool rising = true;
  for (Container *each = firstContainer(article); each; each = nextContainer(each)) {
    each->position = place++;
    // Equal numbers do not count as rising, since between them a new number could not be placed
    // without sorting.
    if (const auto *previous = static_cast<const Container *>(TV_PrevNode(each)))
      rising = rising && previous->number < each->number;
  }
  // Stored after containersChanged, which resets it to false. The next call can then take the
  // shortcut.
  if (article->caches) article->caches->numbersRise = rising;
  return 1;
}

// Numbers far apart overflow a difference: they are compared.
int32_t sortcontainers(void *a, void *b) {
  // For 2147483647 and -1 the difference would be 2147483648, one more than an int32_t can hold.
  const int32_t first = static_cast<const Container *>(a)->number;
  const int32_t second = static_cast<const Container *>(b)->number;
  return first < second ? -1 : first > second ? 1 : 0;
}

void VLM_CopyTCAttributes(Container *target, Container *source) {
  if (!target || !source) return;
  target->columns = source->columns;
  target->gutter = source->gutter;
  // Columns and gutter are taken over in any case; the settings are copied entry by entry and
  // appended. An entry that cannot be copied is passed over and the others still arrive.
  if (TV_IsListEmpty(source->settings)) return;
  if (!target->settings) target->settings = TV_CreateList(vlmApp, TAG_END);
  if (!target->settings) return;
  for (void *entry = TV_FirstNode(source->settings); entry; entry = TV_NextNode(entry)) {
    void *copy = copySetting(entry);
    if (!copy) continue;
    // Widths are cut to the columns in use: a setting with 4 widths from a source of 2 columns
    // arrives with a count of 2. The copy was allocated for all 4, so lowering the count is
    // enough.
    if (TV_GetNodeAttr(copy, NODEATTR_UserData) == COLUMNSET_WIDTHS)
      widthsOf(copy)->count = std::min<uint16_t>(widthsOf(copy)->count, source->columns);
    TV_AddNodeTail(target->settings, copy);
  }
}

int32_t VLM_SetContainerFlags(Object *frame, uint16_t flags) {
  Container *container = nullptr;
  if (!VLM_FindArticle2(frame, nullptr, &container)) return 0;
  containerStale(container, flags);
  return 1;
}

// Custom column widths keep their share of the text box: the gutters stay
// as they are and only the widths take the new room.
int32_t VLM_ScaleContainer(Object *frame, COORD newwidth, COORD oldwidth, UndoCapture *capture) {
  Article *article = nullptr;
  Container *container = nullptr;
  if (!VLM_FindArticle2(frame, &article, &container)) return 0;
  captureundo_columngutter(article, container, capture);
  int64_t newer = newwidth, older = oldwidth;
  for (void *entry = TV_FirstNode(container->settings); entry; entry = TV_NextNode(entry)) {
    if (TV_GetNodeAttr(entry, NODEATTR_UserData) != COLUMNSET_WIDTHS) continue;
    ColumnWidths &widths = *widthsOf(entry);
    int64_t gutters = 0;
    // The last column's gutter is left out, as no column follows it. With widths of 100 and two
    // gutters of 10, a box going from 320 to 620 has its room for text go from 300 to 600, and
    // each width becomes 200.
    for (uint16_t column = 0; column + 1 < widths.count; ++column) gutters += widths.columns[column].gutter;
    newer -= gutters;
    older -= gutters;
    // The scaling divides by the old room and takes 32-bit values. If the gutters fill the old
    // box, or a result is out of range, the widths stay as they are.
    if (older <= 0 || newer < INT32_MIN || newer > INT32_MAX || older > INT32_MAX) continue;
    for (uint16_t column = 0; column < widths.count; ++column)
      widths.columns[column].width =
          TV_MulsDivsCOORD(widths.columns[column].width, static_cast<int32_t>(newer), static_cast<int32_t>(older));
  }
  return 1;
}

// ====================================================== after loading

int32_t cleanup_article(Article *article, UndoCapture *capture) {
  // Drops anchored objects that the text no longer refers to, in three passes: clear the attached
  // flag on all, set it for each object whose id occurs in the text, then remove those still
  // without it.
  if (!article || TV_IsListEmpty(article->anchored)) return 1;
  for (void *node = TV_FirstNode(article->anchored); node; node = TV_NextNode(node))
    static_cast<Object *>(node)->flags &= ~OBFLAG_ATTACHED;
  const TextBytes text = textBytes(article->text);
  const uint8_t *cursor = text.items;
  int32_t remaining = text.length;
  TextItem item{};
  while (nextTextItem(cursor, remaining, item)) {
    // Plain characters and other codes carry no object id. The payload is read through copies of
    // its pointer and length, and one whose id cannot be read attaches nothing.
    if (item.character || item.code != TEXT_INLINEOBJECT) continue;
    const uint8_t *payload = item.payload;
    int32_t left = static_cast<int32_t>(item.length);
    uint32_t id = 0;
    if (!TV_GetVNumL(&payload, &left, &id)) continue;
    for (void *node = TV_FirstNode(article->anchored); node; node = TV_NextNode(node))
      if (static_cast<Object *>(node)->id == id) static_cast<Object *>(node)->flags |= OBFLAG_ATTACHED;
  }
  for (void *node = TV_FirstNode(article->anchored); node;) {
    auto *object = static_cast<Object *>(node);
    // Advanced before the object is removed, because its link cannot be followed afterwards.
    node = TV_NextNode(node);
    if (object->flags & OBFLAG_ATTACHED) continue;
    // An object that could not be taken out stays whole: it gets no delete event while it is still
    // in the list.
    if (!VLM_RemoveObject(object, capture)) continue;
    VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
  return 1;
}

// ============================================================ caches

namespace {

// The chain changed, its lagging offsets moved before (settleOffsets):
// what the last insertion knew of it goes.
void laggingChainChanged(ArticleCaches &caches) {
#ifndef NDEBUG
  if (caches.lagging) {
    std::fprintf(stderr, "an article's chain changed under lagging offsets\n");
    std::abort();
  }
#endif
  // Its value came from the last insertion into the old chain, and may point to a container that
  // is about to be destroyed.
  caches.grown = nullptr;
}

// Created on first use and owned by the article until freeArticleCaches. It gives null when memory
// is short, so every caller needs a way to do without.
ArticleCaches *cachesOf(Article *article) {
  if (!article->caches) article->caches = new (std::nothrow) ArticleCaches;
  return article->caches;
}

}  // namespace

TextCheckpoints *talvenor::vlm::textCheckpoints(Article *article) {
  if (!article || !article->text) return nullptr;
  ArticleCaches *caches = cachesOf(article);
  if (!caches) return nullptr;
  // A negative count would turn into a huge size_t, so it is raised to 0 first.
  const auto frames = static_cast<size_t>(std::max(article->containercount, 0));
  return caches->checkpoints.holds(article->text, VLM_ParentDOC(article), frames) ? &caches->checkpoints : nullptr;
}

void talvenor::vlm::textEdited(Article *article, uint32_t offset, int32_t before) {
  // The present length is read here, so the call belongs after the text has changed. An article
  // without caches has no checkpoints to correct, and none are created for it.
  if (article && article->caches)
    article->caches->checkpoints.changedAt(offset, before, textBytes(article->text).length);
}

void talvenor::vlm::textRewritten(Article *article) {
  if (article && article->caches) article->caches->checkpoints.forgetAll();
}

// The pointer leads into the cache, so it must not be kept across a change of the chain. An empty
// chain gives an empty list, while null means that memory ran out and the caller has to walk the
// chain itself.
const std::vector<Container *> *talvenor::vlm::containersOf(Article *article) {
  ArticleCaches *caches = article ? cachesOf(article) : nullptr;
  if (!caches) return nullptr;
  std::vector<Container *> &list = caches->containers;
  if (caches->containersKnown) return &list;
  list.clear();
  try {
    list.reserve(static_cast<size_t>(std::max(article->containercount, 0)));
    for (Container *container = firstContainer(article); container; container = nextContainer(container))
      list.push_back(container);
  } catch (const std::bad_alloc &) {
    list.clear();
    return nullptr;
  }
  // Set only once the list is complete, so a half-filled one is never taken for the chain.
  caches->containersKnown = true;
  return &list;
}

// A chain read already answers at once; one that changed is walked, as
// moves of many containers ask between two changes.
Container *talvenor::vlm::containerAt(Article *article, int32_t position) {
  if (!article) return nullptr;
  if (const ArticleCaches *caches = article->caches; caches && caches->containersKnown) {
    const std::vector<Container *> &list = caches->containers;
    // The entry's own position is compared as well, since an index answers only while positions
    // run 0, 1, 2 along the chain. If they differ, the list itself is asked.
    if (position >= 0 && static_cast<size_t>(position) < list.size() &&
        list[static_cast<size_t>(position)]->position == position)
      return list[static_cast<size_t>(position)];
  }
  return static_cast<Container *>(TV_FindNodePos(article->containers, position));
}

namespace {

Container *walkForFrame(Article *article, const Object *frame) {
  for (Container *held = firstContainer(article); held; held = nextContainer(held))
    if (held->frame == frame) return held;
  return nullptr;
}

// The frames of the chain as it is now; false when memory ran out.
bool readFrames(Article *article, ArticleCaches &caches) {
  caches.frames.clear();
  try {
    caches.frames.reserve(static_cast<size_t>(std::max(article->containercount, 0)));
    // If a frame occurs twice, emplace keeps the first entry. That is also the one walkForFrame
    // returns, so index and walk agree.
    for (Container *held = firstContainer(article); held; held = nextContainer(held))
      caches.frames.emplace(held->frame, held);
  } catch (const std::bad_alloc &) {
    caches.frames.clear();
    return false;
  }
  caches.framesKnown = true;
  return true;
}

}  // namespace

// Frames are looked up for every frame drawn, linked or composed: a long
// chain answers from its index rather than a walk along it.
Container *talvenor::vlm::containerShowing(Article *article, const Object *frame) {
  if (!article || !frame) return nullptr;
  ArticleCaches *caches = cachesOf(article);
  // The index is built on the first question after a change. If it cannot be, the walk gives the
  // same answer more slowly, so callers never see the shortage of memory.
  if (!caches || (!caches->framesKnown && !readFrames(article, *caches))) return walkForFrame(article, frame);
  const auto found = caches->frames.find(frame);
  Container *held = found == caches->frames.end() ? nullptr : found->second;
#ifndef NDEBUG
  // Checking builds hold the index to the walk it stands for.
  if (held != walkForFrame(article, frame)) {
    std::fprintf(stderr, "the frame index of an article differs from its chain\n");
    std::abort();
  }
#endif
  return held;
}

void talvenor::vlm::containersChanged(Article *article) {
  if (!article || !article->caches) return;
  ArticleCaches &caches = *article->caches;
  // Only the marks are cleared; the old entries stay until the next reader empties and refills
  // them. Nothing may read the list or index without looking at its mark first.
  caches.containersKnown = caches.framesKnown = false;
  caches.numbersRise = false;
  caches.composedLead = 0;
  laggingChainChanged(caches);
}

// Linking a frame to a long chain reads none of the others.
void talvenor::vlm::containerAppended(Article *article, Container *container) {
  ArticleCaches *caches = article ? article->caches : nullptr;
  if (!caches) return;
  laggingChainChanged(*caches);
  const auto *previous = static_cast<const Container *>(TV_PrevNode(container));
  // Appending can keep a known rise but never establish one: numbers 0, 1 followed by 2 stay
  // rising, while 0, 1 followed by 1 do not. Only VLM_SetContainerNumber sets the mark, after
  // checking the whole chain.
  caches->numbersRise = caches->numbersRise && (!previous || previous->number < container->number);
  try {
    // Each cache is extended only if it is known. One that is not will be read whole later, with
    // this container already in the chain.
    if (caches->containersKnown) caches->containers.push_back(container);
    if (caches->framesKnown) caches->frames.emplace(container->frame, container);
  } catch (const std::bad_alloc &) {
    // One of the two may have taken the container and the other not, so both are given up and read
    // again when needed.
    containersChanged(article);
  }
}

uint64_t talvenor::vlm::containersComposed(Article *article) {
  return article && article->caches ? article->caches->composed : 0;
}

uint64_t talvenor::vlm::linesComposed(Article *article) {
  return article && article->caches ? article->caches->lines : 0;
}

void talvenor::vlm::freeArticleCaches(Article *article) {
  if (!article) return;
  delete article->caches;
  // Cleared because cachesOf takes a set pointer as live caches; a later question would then start
  // new ones.
  article->caches = nullptr;
}
