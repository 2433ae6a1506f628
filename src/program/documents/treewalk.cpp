// Walks over a document tree, and the layout-element, master-page and layout
// lists that show it.

#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::documents;

// ================================================================== walks

namespace {

// Drives two jobs over the tree of layout elements. The walk goes down from a root element and
// calls whichever callbacks its context carries; VLM_InitRecursive makes the context, the
// callbacks are set on it, and VLM_Recursive runs the walk and frees it. The list builders clear a
// list, add one row for each element or master page, and keep the node's pointer as the row's user
// data. Their return value is the index of the row whose pointer is the wanted one, or -1.
constexpr uint32_t kTextWalkTag = 0x80000002u;

int32_t recursive_objectcallback(Object *object, const TagItem *tags) {
  auto *context = reinterpret_cast<RecursiveContext *>(tagData(tags, OBJTAG_Data));
  if (!context) return 0;
  if (context->object) context->object(object, context->data);
  return 1;
}

// The tags here are the inner list built in recursive_object, so the context is found under
// kTextWalkTag and not under OBJTAG_Data.
int32_t recursive_textcallback(TextEdit *edit, const TagItem *tags) {
  auto *context = reinterpret_cast<RecursiveContext *>(tagData(tags, kTextWalkTag));
  if (!context) return 0;
  if (context->text) context->text(edit, context->data);
  return 1;
}

// Texts are reached through the objects that hold them, so a walk that wants only texts must still
// visit objects.
bool wantsObjects(const RecursiveContext &context) { return context.object || context.text; }

void visitObjects(List *objects, RecursiveContext *context) {
  // The next node is read after the callbacks have run, so a callback must not unlink or free the
  // object it is given.
  for (void *node = TV_FirstNode(objects); node; node = TV_NextNode(node))
    recursive_object(static_cast<Object *>(node), context);
}

}  // namespace

RecursiveContext *VLM_InitRecursive(LayoutElement *root) {
  auto *context = static_cast<RecursiveContext *>(TV_MAlloc(vlmApp, sizeof(RecursiveContext)));
  if (!context) return nullptr;
  *context = RecursiveContext{};
  context->root = context->current = root;
  return context;
}

// Uses the context up: it is freed even when there is no root, so it cannot be run twice. The data
// pointer is handed unchanged to each callback.
void VLM_Recursive(RecursiveContext *context, void *data) {
  if (!context) return;
  context->data = data;
  if (context->root) recursive_layoutelement(context->root, context);
  TV_MFree(context);
}

void recursive_object(Object *object, RecursiveContext *context) {
  if (context->object) {
    const TagItem tags[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&recursive_objectcallback)},
                            {OBJTAG_Data, reinterpret_cast<uintptr_t>(context)},
                            {TAG_END, 0}};
    VLM_ObjectEventA(object, OBJEVENT_OBJECTCALLBACK, tags);
  }
  if (context->text) {
    // The kinds hand each text to the callback with the data tag list.
    const TagItem data[] = {{kTextWalkTag, reinterpret_cast<uintptr_t>(context)}, {TAG_END, 0}};
    // The text event carries two nested lists: OBJTAG_Data points to the inner one, which in turn
    // holds the context.
    const TagItem tags[] = {{OBJTAG_Callback, reinterpret_cast<uintptr_t>(&recursive_textcallback)},
                            {OBJTAG_Data, reinterpret_cast<uintptr_t>(data)},
                            {TAG_END, 0}};
    VLM_ObjectEventA(object, OBJEVENT_TEXTCALLBACK, tags);
  }
}

// Spreads come before their pages, pages before their objects.
void recursive_page(void *node, RecursiveContext *context) {
  if (context->page) context->page(node, context->data);
  for (void *page = TV_FirstNode(get_pghlisthandle(node)); page; page = TV_NextNode(page))
    recursive_page(page, context);
  // A node's own objects come after its child pages. A spread of two pages gives the spread, page
  // one, its objects, page two, its objects, then the spread's objects.
  if (wantsObjects(*context)) visitObjects(get_obhlisthandle(node), context);
}

void recursive_layoutelement(LayoutElement *element, RecursiveContext *context) {
  // Not put back after a chapter returns. Chapters are walked last, so it names this element
  // during all of the element's own content.
  context->current = element;
  if (context->layoutelement) context->layoutelement(element, context->data);
  if (context->article || wantsObjects(*context)) {
    for (void *node = TV_FirstNode(element->articles); node; node = TV_NextNode(node)) {
      auto *article = static_cast<Article *>(node);
      if (context->article) context->article(article, context->data);
      if (!context->text) continue;
      // The text edit is temporary and freed right after the callback, which must not keep the
      // pointer. An article for which none can be made is passed over.
      if (TextEdit *edit = createtextedit_ARTICLE(article)) {
        context->text(edit, context->data);
        TV_MFree(edit);
      }
    }
  }
  if (wantsObjects(*context)) visitObjects(element->pasteboard, context);
  // Objects hang on pages, so wanting objects or texts also forces the descent into pages. A walk
  // for master pages alone stops at the master page itself.
  const bool pages = context->page || wantsObjects(*context);
  if (context->masterpage || pages) {
    for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
      if (context->masterpage) context->masterpage(node, context->data);
      if (!pages) continue;
      for (void *mpg = TV_FirstNode(static_cast<MasterPage *>(node)->mpgs); mpg; mpg = TV_NextNode(mpg))
        recursive_page(mpg, context);
    }
  }
  if (pages)
    for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) recursive_page(node, context);
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    recursive_layoutelement(static_cast<LayoutElement *>(node), context);
}

// ================================================================== lists

namespace {

constexpr uint8_t kIndentItem = 1;
constexpr uint16_t kIndentStep = 8;
constexpr uint16_t kElementIcon = 246, kSingleSidedIcon = 244, kDoubleSidedIcon = 245;
constexpr uint16_t kTreeIconWidth = 8, kMasterPageIconWidth = 10;
constexpr uint8_t kWantedRow = 1;
constexpr uint32_t kElementRowFlag = 1;  // an element heading among master-page rows

// The whole mask is compared, so a master page with only some of these bits set counts as
// single-sided.
bool isDoubleSided(const MasterPage &masterpage) { return (masterpage.flags & MPFLAG_SIDES) == MPFLAG_SIDES; }

uint16_t masterPageIcon(const MasterPage &masterpage) {
  return isDoubleSided(masterpage) ? kDoubleSidedIcon : kSingleSidedIcon;
}

NodeRecord iconItem(uint16_t icon, uint16_t width) {
  NodeRecord item{};
  item.type = NRTYPE_ICON;
  item.width = width;
  item.value = icon ? reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, icon)) : 0;
  return item;
}

// The item only points into the string, which must therefore live at least until addRow has
// returned.
NodeRecord textItem(const std::string &text, bool wanted) {
  NodeRecord item{};
  item.type = NRTYPE_TEXT;
  item.reserved1 = wanted ? kWantedRow : 0;
  item.value = reinterpret_cast<uintptr_t>(text.c_str());
  return item;
}

// A row of a list: the items (copied into the node) and what it stands for.
bool addRow(List *list, std::vector<NodeRecord> items, void *standsFor, uint32_t flags = 0) {
  // TV_CreateNode gets a pointer without a count, so a zeroed record has to end the items.
  items.push_back(NodeRecord{});
  void *row = TV_CreateNode(vlmApp, 0, NODEATTR_Record, items.data(), NODEATTR_UserData, standsFor, NODEATTR_Flags,
                            flags, TAG_END);
  if (!row) return false;
  TV_AddNodeTail(list, row);
  return true;
}

bool addTreeRow(List *list, LayoutElement *element, uint16_t level) {
  NodeRecord indent{};
  indent.type = kIndentItem;
  // Level 2 is indented by 16, and the root at level 0 by nothing. The root also gets an empty
  // icon of no width, so that each row has the same three items.
  indent.value = level * kIndentStep;
  const std::string name = nativeText(element->name);
  return addRow(list, {indent, level ? iconItem(kElementIcon, kTreeIconWidth) : iconItem(0, 0), textItem(name, false)},
                element);
}

// Compares pointers, not names, and counts the nodes in the list as it stands, so it must run
// after any sorting.
int32_t rowOf(List *list, const void *wanted) {
  if (!wanted) return -1;
  int32_t row = 0;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node), ++row)
    if (reinterpret_cast<void *>(TV_GetNodeAttr(node, NODEATTR_UserData)) == wanted) return row;
  return -1;
}

void uplelist(List *list, LayoutElement *element, uint16_t level) {
  addTreeRow(list, element, level);
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    uplelist(list, static_cast<LayoutElement *>(node), static_cast<uint16_t>(level + 1));
}

// The master pages of one element, in rows from `first` on, sorted by name
// without case; a document's first master page, its default, stays first.
void sortMasterPageRows(List *list, LayoutElement *element, int32_t first) {
  int32_t count = TV_CountNodes(element->masterpages);
  // With first at 3 and four master pages, a document sorts rows 4 to 6 and a chapter rows 3 to 6.
  // This relies on each master page having its row, without gaps, from first on.
  if (typeOf(element) == NODETYPE_DOCUMENT && count > 0) {
    ++first;
    --count;
  }
  if (count >= 2) TV_SortListRange(list, SORT_ASCENDING, 0, first, first + count - 1);
}

void upmplist(List *list, LayoutElement *element, MasterPage *wanted) {
  // Climbing before adding puts the outermost element's heading and master pages at the top and
  // this element's at the bottom.
  if (LayoutElement *parent = parentElement(element)) upmplist(list, parent, wanted);
  addRow(list, {iconItem(kElementIcon, kMasterPageIconWidth), textItem(nativeText(element->name), false)}, element,
         kElementRowFlag);
  // Taken after the heading is added, which keeps the heading out of the sort.
  const int32_t first = TV_CountNodes(list);
  for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
    auto *masterpage = static_cast<MasterPage *>(node);
    addRow(list,
           {iconItem(masterPageIcon(*masterpage), kMasterPageIconWidth),
            textItem(nativeText(masterpage->name), masterpage == wanted)},
           masterpage);
  }
  sortMasterPageRows(list, element, first);
}

void uplayoutlist(List *list, LayoutElement *element, uint16_t level) {
  addTreeRow(list, element, level);
  const int32_t first = TV_CountNodes(list);
  for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
    auto *masterpage = static_cast<MasterPage *>(node);
    NodeRecord indent{};
    indent.type = kIndentItem;
    // One step deeper than the element's own row: under an element at level 1 this is 16, level
    // with that element's chapters.
    indent.value = level * kIndentStep + kIndentStep;
    addRow(
        list,
        {indent, iconItem(masterPageIcon(*masterpage), kTreeIconWidth), textItem(nativeText(masterpage->name), false)},
        masterpage);
  }
  sortMasterPageRows(list, element, first);
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    uplayoutlist(list, static_cast<LayoutElement *>(node), static_cast<uint16_t>(level + 1));
}

}  // namespace

int32_t update_lelist(List *list, LayoutElement *element) {
  if (!list) return -1;
  TV_ClearList(list);
  // Without an element the current window's one is used, and its row is then the one returned.
  if (!element && CurDWindow) element = CurDWindow->layoutelement;
  Document *document = VLM_ParentDOC(element);
  if (!document) return -1;
  // The list always starts from the document, whichever element was asked for.
  uplelist(list, &document->le, 0);
  return rowOf(list, element);
}

int32_t update_mplist(List *list, LayoutElement *element, MasterPage *masterpage) {
  if (!list) return -1;
  TV_ClearList(list);
  if (!element) return -1;
  if (!masterpage) {
    Document *document = VLM_ParentDOC(element);
    // The default is the document's first master page. It gets a row because upmplist also lists
    // the parents of the element.
    masterpage = document ? static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages)) : nullptr;
  }
  upmplist(list, element, masterpage);
  return rowOf(list, masterpage);
}

int32_t update_layoutlist(List *list, LayoutElement *element, void *wanted) {
  if (!list) return -1;
  TV_ClearList(list);
  if (!element) return -1;
  // Starts at the given element, not at its document, so nothing above it is listed.
  uplayoutlist(list, element, 0);
  // Element and master-page rows both keep their node's pointer, so either kind can be wanted.
  return rowOf(list, wanted);
}
