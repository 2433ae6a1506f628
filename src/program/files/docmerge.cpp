// Merging a loaded document into an open one. What is loaded goes into a
// temporary document first; its content leaves it without undo records
// (it is thrown away afterwards) and enters the target with them, so that
// one undo takes the whole insertion back.
#include <algorithm>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "files/files.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "styles/styles.h"
#include "windows/windows.h"

using talvenor::vlm::typeOf;

namespace {

// A new object's creation in the step. Pictures, drawings, EPS objects,
// groups, compounds, paths, text objects and tables own data besides their
// record (a bitmap or PostScript with its file path and filter name, a
// drawing's content, a group's members, a path, a text with its lines, a
// table's cells and sizes) and record their creation themselves as the
// commands that draw them do, so that an undone creation hands that data to
// the redo step, which frees it when the step goes; the object's own
// record frees the object alone.
bool captureCreation(Object *object, UndoCapture *capture) {
  if (!captureundo_createobject(object, capture)) return false;
  if (!capture) return true;
  switch (object->kind) {
    case KIND_PICTURE: return captureundo_createpicture(object, capture) != 0;
    case KIND_DRAWING: return captureundo_createdrawing(object, capture) != 0;
    case KIND_EPS: return captureundo_createeps(object, capture) != 0;
    case KIND_GROUP:
    case KIND_COMPOUND: return captureundo_creategroup(object, capture) != 0;
    case KIND_PATH: return captureundo_createpathobj(object, capture) != 0;
    case KIND_TEXTOBJ: return captureundo_createtextobj(object, capture) != 0;
    case KIND_TABLE: return captureundo_createtable(object, capture) != 0;
    default: return true;
  }
}

constexpr uint32_t kRefreshAll = 0x7F0FF3u;

const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

bool sameData(MHandle a, MHandle b) {
  const size_t sizeA = a ? a->size : 0, sizeB = b ? b->size : 0;
  return sizeA == sizeB && (sizeA == 0 || std::memcmp(a->data, b->data, sizeA) == 0);
}

// A loaded tag joins the target unless the target has one of its name that
// says the same; one that says something else arrives under a new name.
void mergeTag(Document &target, StyleTag *tag, UndoCapture *capture) {
  for (;;) {
    StyleTag *found = VLM_SearchTag(&target.le, nullptr, nullptr, asVStr(tag->name));
    if (!found) {
      SetError(vlmApp, 0, 0, nullptr);
      VLM_AddHNodeTail(&target.le, target.le.styletags, tag, capture);
      return;
    }
    if (VStrsEqual(asVStr(found->next), asVStr(tag->next)) && sameData(found->data, tag->data)) {
      VLM_DeleteTag(tag, nullptr);
      return;
    }
    VLM_UniqueTagName(&target.le, tag);
  }
}

void mergeTagsAndVariables(Document &target, Document &source, UndoCapture *capture) {
  while (auto *tag = static_cast<StyleTag *>(TV_RemoveNodeHead(source.le.styletags))) mergeTag(target, tag, capture);
  // Variables come as they are: none is ever the same as one of the target's
  // until variables carry names and values.
  while (void *variable = TV_RemoveNodeHead(source.le.variables))
    VLM_AddHNodeTail(&target.le, target.le.variables, variable, capture);
}

void moveArticles(LayoutElement &to, LayoutElement &from, const void *except, UndoCapture *capture) {
  for (void *node = TV_FirstNode(from.articles); node;) {
    void *next = TV_NextNode(node);
    if (node != except) {
      TV_RemoveNode(node);
      if (VLM_AddHNodeTail(&to, to.articles, node, capture)) VLM_UniqueArticleName(&to, static_cast<Article *>(node));
    }
    node = next;
  }
}

List *objectsOf(void *node) {
  switch (typeOf(node)) {
    case NODETYPE_PAGE: return static_cast<Page *>(node)->objects;
    case NODETYPE_SPREAD: return static_cast<Spread *>(node)->objects;
    case NODETYPE_MPG: return static_cast<MPG *>(node)->objects;
    default: return nullptr;
  }
}

// The highest page number whose page, or whose spread, holds objects.
int32_t lastOccupiedPage(const LayoutElement &element) {
  int32_t last = 0;
  for (void *node = TV_FirstNode(element.pages); node; node = TV_NextNode(node)) {
    if (typeOf(node) == NODETYPE_SPREAD) {
      const auto *spread = static_cast<Spread *>(node);
      if (TV_FirstNode(spread->objects)) last = std::max(last, spread->last);
    } else if (TV_FirstNode(static_cast<Page *>(node)->objects)) {
      last = std::max(last, static_cast<Page *>(node)->number);
    }
  }
  return last;
}

int32_t lastNumber(void *node) {
  return typeOf(node) == NODETYPE_SPREAD ? static_cast<Spread *>(node)->last : static_cast<Page *>(node)->number;
}

}  // namespace

void recursive_appendpage(void *node, int32_t offset, UndoCapture *) {
  if (!node) return;
  if (typeOf(node) == NODETYPE_PAGE) {
    static_cast<Page *>(node)->number += offset;
  } else if (typeOf(node) == NODETYPE_SPREAD) {
    auto *spread = static_cast<Spread *>(node);
    spread->first += offset;
    spread->last += offset;
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      recursive_appendpage(page, offset, nullptr);
  }
}

int32_t VLM_MergeDocuments(Document *target, Document *source, UndoCapture *capture) {
  if (!target || !source || target == source) return 0;
  mergeTagsAndVariables(*target, *source, capture);
  moveArticles(target->le, source->le, nullptr, capture);
  while (auto *masterpage = static_cast<MasterPage *>(TV_RemoveNodeHead(source->le.masterpages)))
    if (VLM_AddHNodeTail(&target->le, target->le.masterpages, masterpage, capture))
      VLM_UniqueMasterPageName(&target->le, masterpage, capture);
  while (auto *chapter = static_cast<Chapter *>(TV_RemoveNodeHead(source->le.chapters)))
    if (VLM_AddHNodeTail(&target->le, target->le.chapters, chapter, capture))
      VLM_UniqueChapterName(&target->le, chapter);
  while (auto *object = static_cast<Object *>(TV_FirstNode(source->le.pasteboard))) {
    if (!captureCreation(object, capture)) return 0;
    VLM_RemoveObject(object, nullptr);
    VLM_AddOBTail(&target->le, object, capture);
  }
  // The loaded pages follow the last page that holds anything; the empty
  // pages after it go.
  const int32_t last = lastOccupiedPage(target->le);
  for (void *node = TV_FirstNode(target->le.pages); node;) {
    void *next = TV_NextNode(node);
    if (lastNumber(node) > last && VLM_RemoveHNode(target->le.pages, node, capture)) VLM_DeletePage(node, capture);
    node = next;
  }
  while (void *node = TV_RemoveNodeHead(source->le.pages)) {
    recursive_appendpage(node, last, nullptr);
    VLM_AddHNodeTail(&target->le, target->le.pages, node, capture);
  }
  VLM_DeleteDocument(source);
  VLM_UpdatePageRange(target, capture);
  for (void *window = TV_FirstNode(target->windows); window; window = TV_NextNode(window))
    VLM_DamageDWindow(static_cast<DWindow *>(window));
  RefreshFlags |= kRefreshAll;
  update_navigator(1);
  return 1;
}

int32_t VLM_MergePage(Document *target, void *container, Document *source, void *sourcecontainer,
                      UndoCapture *capture) {
  if (!target || !container || !source || !sourcecontainer) return 0;
  mergeTagsAndVariables(*target, *source, capture);
  if (LayoutElement *element = VLM_ParentLE(container)) moveArticles(*element, source->le, sourcecontainer, capture);
  // A temporary article brings no objects: its caller inserts its text.
  // The objects are new to the target: undone, the step owns them as it
  // owns objects made in it, and frees them when it goes.
  List *objects = objectsOf(sourcecontainer);
  while (auto *object = static_cast<Object *>(TV_FirstNode(objects))) {
    if (!captureCreation(object, capture)) return 0;
    VLM_RemoveObject(object, nullptr);
    VLM_AddOBTail(container, object, capture);
  }
  return 1;
}
