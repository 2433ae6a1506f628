// Pages: made on demand, their names, numbers and master-page assignments
// with their undo records, the numbering of a whole document, and the page
// commands.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kNewPageFlags = PAGEFLAG_EXPANDED | PAGEFLAG_SHOWMASTER;
constexpr uint32_t kMasterBits = PAGEFLAG_SHOWMASTER | PAGEFLAG_MASTERINFRONT;

bool isSpread(const void *node) { return typeOf(node) == NODETYPE_SPREAD; }

VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

List *pagesOf(void *container) { return get_pghlisthandle(container); }

// ------------------------------------------------------------- undo records

struct PageNodeRecord {
  void *node;
};

struct NumberRecord {
  Page *page;
  int32_t number;
};

struct RectRecord {
  void *node;
  CBBox rect;
};

struct AssignmentRecord {
  Page *page;
  uint32_t flags;
  VStr64 name;
};

int32_t undo_createpage(void *data, int32_t mode, UndoCapture *redo) {
  void *node = static_cast<PageNodeRecord *>(data)->node;
  if (mode != UNDO_TAKEBACK || !node) return 1;
  return VLM_DeletePage(node, redo);
}

int32_t undo_deletepage(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<PageNodeRecord *>(data);
  if (!record->node) return 1;
  if (mode == UNDO_TAKEBACK)
    captureundo_createpage(record->node, redo);
  else
    destroy_page(record->node);
  record->node = nullptr;
  return 1;
}

// The value-restoring records restore even when their inverse cannot be
// recorded: only redo is lost then.
int32_t undo_setpagenumber(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<NumberRecord *>(data);
  if (mode != UNDO_TAKEBACK) return 1;
  VLM_SetPageNumber(record->page, record->number, redo) || VLM_SetPageNumber(record->page, record->number, nullptr);
  return 1;
}

int32_t undo_setpagedimensions(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<RectRecord *>(data);
  if (mode != UNDO_TAKEBACK) return 1;
  const CBBox &r = record->rect;
  if (!VLM_SetPageDimensions(record->node, r.left, r.top, r.right, r.bottom, redo))
    VLM_SetPageDimensions(record->node, r.left, r.top, r.right, r.bottom, nullptr);
  return 1;
}

int32_t undo_setmpage(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<AssignmentRecord *>(data);
  if (mode != UNDO_TAKEBACK) return 1;
  captureundo_setmpage(record->page, redo);
  record->page->masterpage = record->name;
  record->page->flags = (record->page->flags & ~kMasterBits) | (record->flags & kMasterBits);
  return 1;
}

// ------------------------------------------------------------ finding pages

// Where a page of number n is, or goes: the page itself when it exists,
// else the container and the node it goes before (NULL: at the end). The
// highest number passed and the master-object bits of the last page passed
// are what a new page takes.
struct PagePlace {
  Page *page = nullptr;
  void *container = nullptr;
  void *before = nullptr;
  int32_t highest = 1;
  uint32_t flags = kNewPageFlags;
};

void passPage(const Page &page, int32_t *highest, uint32_t *flags) {
  *highest = std::max(*highest, page.number);
  *flags = (*flags & ~kMasterBits) | (page.flags & kMasterBits);
}

bool isElement(const void *node) { return typeOf(node) == NODETYPE_DOCUMENT || typeOf(node) == NODETYPE_CHAPTER; }

PagePlace walkedPlace(void *container, int32_t number) {
  PagePlace place;
  Spread *entered = nullptr;
  place.page = recursive_autopage(TV_FirstNode(pagesOf(container)), number, &place.highest, &entered, &place.before,
                                  &place.flags);
  place.container = entered ? entered : container;
  return place;
}

// In a list whose numbers rise the walk passes every node before the one
// that covers the number, and that node alone decides the rest.
PagePlace indexedPlace(const pages::PageIndex &index, void *container, int32_t number) {
  PagePlace place;
  const size_t k = pages::coveringNode(index, number);
  if (k > 0) place.highest = std::max(place.highest, pages::lastNumberOf(index.nodes[k - 1]));
  const size_t passed = k < index.nodes.size() ? index.pagesBefore[k] : index.pages.size();
  if (passed > 0) place.flags = (place.flags & ~kMasterBits) | (index.pages[passed - 1]->flags & kMasterBits);
  place.container = container;
  if (k == index.nodes.size()) return place;
  void *node = index.nodes[k];
  if (!isSpread(node)) {
    auto *page = static_cast<Page *>(node);
    if (page->number == number)
      place.page = page;
    else
      place.before = node;
    return place;
  }
  auto *spread = static_cast<Spread *>(node);
  if (spread->first > number) {
    place.before = node;
    return place;
  }
  Spread *entered = spread;
  place.page =
      recursive_autopage(TV_FirstNode(spread->pages), number, &place.highest, &entered, &place.before, &place.flags);
  place.container = entered;
  return place;
}

#ifndef NDEBUG
bool samePlace(const PagePlace &a, const PagePlace &b) {
  return a.page == b.page && a.container == b.container && a.before == b.before && a.highest == b.highest &&
         a.flags == b.flags;
}
#endif

// Pages are found for every frame drawn on a page: a long document answers
// from its index rather than a walk along its pages.
PagePlace findPlace(void *container, int32_t number) {
  const pages::PageIndex *index =
      isElement(container) ? pages::pageIndexOf(static_cast<LayoutElement *>(container)) : nullptr;
  if (!index) return walkedPlace(container, number);
  const PagePlace place = indexedPlace(*index, container, number);
#ifndef NDEBUG
  // Checking builds hold the index to the walk it stands for.
  if (!samePlace(place, walkedPlace(container, number))) {
    std::fprintf(stderr, "the page index of a layout element differs from its pages\n");
    std::abort();
  }
#endif
  return place;
}

// A page that was looked for becomes its document's current page, and that
// of every window showing its number of its layout element.
void makeCurrent(Page *page) {
  LayoutElement *element = VLM_ParentLE(page);
  Document *document = VLM_ParentDOC(page);
  if (!document) return;
  document->currentle = element;
  document->currentpagenumber = page->number;
  document->currentpage = page;
  document->currenttoppage = VLM_TopParentPG(page);
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node)) {
    auto *window = static_cast<DWindow *>(node);
    if (window->layoutelement != element || window->pagenumber != page->number) continue;
    window->currentpage = page;
    window->toppage = VLM_TopParentPG(page);
  }
}

// A page of a number at a place, at the size of the master page it shows.
Page *makePage(const PagePlace &place, int32_t number, MasterPage *masterpage, UndoCapture *capture) {
  auto *page = static_cast<Page *>(TV_CreateNode(vlmApp, sizeof(Page), TAG_END));
  if (!page) return nullptr;
  page->node = {NODETYPE_PAGE, 0, place.container};
  page->flags = place.flags;
  page->number = number;
  page->objects = TV_CreateList(vlmApp, TAG_END);
  page->revisions = TV_CreateList(vlmApp, TAG_END);
  page->rect = {0, 0, masterpage ? effectiveWidth(*masterpage) : LETTER_WIDTH,
                masterpage ? effectiveHeight(*masterpage) : LETTER_HEIGHT};
  if (!page->objects || !page->revisions || !captureundo_createpage(page, capture)) {
    destroy_page(page);
    return nullptr;
  }
  List *list = pagesOf(place.container);
  const bool linked = place.before ? VLM_AddHNodeBefore(place.container, list, place.before, page, capture) != nullptr
                                   : VLM_AddHNodeTail(place.container, list, page, capture) != 0;
  if (!linked) {
    static_cast<PageNodeRecord *>(TV_FirstNode(capture->records))->node = nullptr;
    destroy_page(page);
    return nullptr;
  }
  return page;
}

Page *newPage(const PagePlace &place, int32_t number, UndoCapture *capture) {
  LayoutElement *element = VLM_ParentLE(place.container);
  return makePage(place, number, VLM_FindPageMasterPage(element, number, nullptr, nullptr), capture);
}

MasterPage *firstMasterPage(void *node) {
  Document *document = VLM_ParentDOC(node);
  return document ? static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages)) : nullptr;
}

// Every page of a layout element, spreads entered, in list order.
template <typename Each>
void forEveryPage(LayoutElement *element, Each each) {
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      each(static_cast<Page *>(node));
      continue;
    }
    for (void *page = TV_FirstNode(static_cast<Spread *>(node)->pages); page; page = TV_NextNode(page))
      each(static_cast<Page *>(page));
  }
}

bool holdsObjects(const Page &page) { return !TV_IsListEmpty(page.objects); }

}  // namespace

// ------------------------------------------------------------ page index

namespace {

std::unordered_map<const LayoutElement *, pages::PageIndex> pageIndexes;

void addIndexedPage(pages::PageIndex &index, Page *page) {
  const ptrdiff_t before = index.named.empty() ? -1 : index.named.back();
  index.named.push_back(page->masterpage.length ? static_cast<ptrdiff_t>(index.pages.size()) : before);
  index.pages.push_back(page);
}

// The element's pages as they are now; false for a list whose numbers do
// not rise (the walks answer it) or when memory runs out.
bool readPageIndex(LayoutElement *element, pages::PageIndex &index) {
  index.nodes.clear();
  index.pagesBefore.clear();
  index.pages.clear();
  index.named.clear();
  int64_t highest = INT64_MIN;
  try {
    for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
      index.pagesBefore.push_back(index.pages.size());
      index.nodes.push_back(node);
      if (!isSpread(node)) {
        auto *page = static_cast<Page *>(node);
        if (page->number <= highest) return false;
        highest = page->number;
        addIndexedPage(index, page);
        continue;
      }
      auto *spread = static_cast<Spread *>(node);
      if (spread->first > spread->last || spread->first <= highest) return false;
      highest = int64_t{spread->first} - 1;
      for (void *each = TV_FirstNode(spread->pages); each; each = TV_NextNode(each)) {
        auto *page = static_cast<Page *>(each);
        if (page->number <= highest || page->number > spread->last) return false;
        highest = page->number;
        addIndexedPage(index, page);
      }
      highest = spread->last;
    }
  } catch (const std::bad_alloc &) {
    return false;
  }
  return true;
}

}  // namespace

const talvenor::vlm::pages::PageIndex *talvenor::vlm::pages::pageIndexOf(LayoutElement *element) {
  if (!element) return nullptr;
  try {
    PageIndex &index = pageIndexes[element];
    // A list out of order is read again only after the next edit: the
    // walks answer it meanwhile.
    if (index.at != pageListEdits()) {
      index.at = pageListEdits();
      ++index.reads;
      index.ordered = readPageIndex(element, index);
    }
    return index.ordered ? &index : nullptr;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

void talvenor::vlm::pages::pageAppended(LayoutElement *element, Page *page, uint64_t before) {
  const auto found = pageIndexes.find(element);
  if (found == pageIndexes.end()) return;
  PageIndex &index = found->second;
  if (index.at != before || !index.ordered || TV_LastNode(element->pages) != page ||
      (!index.nodes.empty() && lastNumberOf(index.nodes.back()) >= page->number))
    return;
  try {
    index.pagesBefore.push_back(index.pages.size());
    index.nodes.push_back(page);
    addIndexedPage(index, page);
    index.at = pageListEdits();
  } catch (const std::bad_alloc &) {
    index.at = 0;
  }
}

int32_t talvenor::vlm::pages::lastNumberOf(const void *node) {
  return isSpread(node) ? static_cast<const Spread *>(node)->last : static_cast<const Page *>(node)->number;
}

size_t talvenor::vlm::pages::coveringNode(const PageIndex &index, int32_t number) {
  const auto at = std::lower_bound(index.nodes.begin(), index.nodes.end(), number,
                                   [](const void *node, int32_t n) { return lastNumberOf(node) < n; });
  return static_cast<size_t>(at - index.nodes.begin());
}

// ------------------------------------------------------------ undo records

int32_t captureundo_createpage(void *node, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_createpage, PageNodeRecord{node});
}

int32_t captureundo_deletepage(void *node, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_deletepage, PageNodeRecord{node});
}

int32_t captureundo_setmpage(Page *page, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_setmpage, AssignmentRecord{page, page->flags & kMasterBits, page->masterpage});
}

// ------------------------------------------------------------------ pages

Page *recursive_autopage(void *node, int32_t number, int32_t *highest, Spread **entered, void **before,
                         uint32_t *flags) {
  for (; node; node = TV_NextNode(node)) {
    if (isSpread(node)) {
      auto *spread = static_cast<Spread *>(node);
      if (spread->first > number) {
        *before = node;
        return nullptr;
      }
      if (spread->last >= number) {
        *entered = spread;
        return recursive_autopage(TV_FirstNode(spread->pages), number, highest, entered, before, flags);
      }
      *highest = std::max(*highest, spread->last);
      for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
        passPage(*static_cast<Page *>(page), highest, flags);
      continue;
    }
    auto *page = static_cast<Page *>(node);
    if (page->number == number) return page;
    if (page->number > number) {
      *before = node;
      return nullptr;
    }
    passPage(*page, highest, flags);
  }
  *before = nullptr;
  return nullptr;
}

Page *VLM_AutoPage(void *container, int32_t number, UndoCapture *capture) {
  if (!container) return nullptr;
  const PagePlace place = findPlace(container, number);
  Page *page = place.page;
  if (!page && number == PAGE_LASTRECORD) {
    // Any page: the page of the highest number there is, else one made
    // with that number, never a second page of one number.
    if (Page *highest = findPlace(container, place.highest).page) return highest;
  }
  if (!page) {
    // Past every page of the element: nothing else moves.
    auto *element = static_cast<LayoutElement *>(container);
    const bool appended =
        !place.before && place.container == container && !isSpread(container) && pages::settledWithoutFacing(element);
    const uint64_t listed = pages::pageListEdits();
    page = newPage(place, number == PAGE_LASTRECORD ? place.highest : number, capture);
    if (page && !place.before && place.container == container && isElement(container))
      pages::pageAppended(element, page, listed);
    if (!page || number == PAGE_LASTRECORD) return page;
    if (appended) pages::appendedToSettled(element);
    // The pairing goes into the page's own undo step: undoing the page
    // then takes back the spread it was paired into as well.
    pages::autospreadChanged(VLM_ParentLE(page), firstMasterPage(page), capture);
  }
  makeCurrent(page);
  return page;
}

// ------------------------------------------------------- appending pages

namespace {

// A file read back appends its pages one by one with number 0 until the
// element ends, so no index serves them and each append would walk every
// page made before it. What an append reads of the pages before the last
// is kept instead; the last one is read live. It stands while nothing but
// that last page's own attributes changed since.
struct Tail {
  uint64_t at = 0;  // pageListEdits() it stands for
  Page *last = nullptr;
  // Of the pages before the last: the highest number (at least 1), the
  // first page of that number and the master page the last naming one names.
  int32_t highest = 1;
  Page *firstAtHighest = nullptr;
  const VStr64 *named = nullptr;
};

std::unordered_map<const LayoutElement *, Tail> tails;

void passTail(Tail &tail, Page *page) {
  if (page->number > tail.highest) {
    tail.highest = page->number;
    tail.firstAtHighest = page;
  } else if (page->number == tail.highest && !tail.firstAtHighest) {
    tail.firstAtHighest = page;
  }
  if (page->masterpage.length) tail.named = &page->masterpage;
}

// NULL where the element's top-level list holds a spread (the walks enter
// those), is empty, or memory runs out.
Tail *tailOf(LayoutElement *element) {
  void *last = TV_LastNode(element->pages);
  if (!last || isSpread(last)) return nullptr;
  try {
    Tail &tail = tails[element];
    if (tail.at == pages::pageListEdits() && tail.last == last) return &tail;
    tail = Tail{};
    for (void *node = TV_FirstNode(element->pages); node != last; node = TV_NextNode(node)) {
      if (isSpread(node)) return nullptr;
      passTail(tail, static_cast<Page *>(node));
    }
    tail.last = static_cast<Page *>(last);
    tail.at = pages::pageListEdits();
    return &tail;
  } catch (const std::bad_alloc &) {
    return nullptr;
  }
}

// Past every page of the element: no page is numbered above the highest
// and the new number is no page's, so the walks pass every page and the
// master page shown is never one held back for an occupied page.
Page *appendToTail(LayoutElement *element, Tail &tail) {
  Page *const last = tail.last;
  PagePlace place;
  place.container = element;
  place.highest = std::max(tail.highest, last->number);
  place.flags = (place.flags & ~kMasterBits) | (last->flags & kMasterBits);
  Page *const taken = tail.highest == place.highest && tail.firstAtHighest ? tail.firstAtHighest
                      : last->number == place.highest                      ? last
                                                                           : nullptr;
  const int32_t number = taken ? place.highest + 1 : place.highest;
  if (number > PAGE_LASTRECORD) return nullptr;
  MasterPage *masterpage =
      pages::unoccupiedMasterPage(element, last->masterpage.length ? &last->masterpage : tail.named);
#ifndef NDEBUG
  // Checking builds hold what was kept to the walks it stands for.
  if (!samePlace(place, walkedPlace(element, INT32_MAX)) || taken != walkedPlace(element, place.highest).page ||
      masterpage != pages::walkedMasterPage(element, number, nullptr, nullptr)) {
    std::fprintf(stderr, "the pages kept for appending differ from the pages of the layout element\n");
    std::abort();
  }
#endif
  Page *page = makePage(place, number, masterpage, nullptr);
  if (!page) return nullptr;
  passTail(tail, last);
  tail.last = page;
  tail.at = pages::pageListEdits();
  return page;
}

}  // namespace

void talvenor::vlm::pages::keepTail(LayoutElement *element, const Page *edited, uint64_t before) {
  const auto found = tails.find(element);
  if (found == tails.end() || found->second.at != before) return;
  if (edited && edited != found->second.last) return;
  found->second.at = pageListEdits();
}

void talvenor::vlm::pages::forgetPageIndex(const LayoutElement *element) {
  pageIndexes.erase(element);
  tails.erase(element);
}

Page *appendPage(void *container) {
  if (!container) return nullptr;
  if (isElement(container))
    if (Tail *tail = tailOf(static_cast<LayoutElement *>(container)))
      return appendToTail(static_cast<LayoutElement *>(container), *tail);
  // No page is numbered above every number, so the walk passes them all.
  const PagePlace place = findPlace(container, INT32_MAX);
  // The highest number there is (at least 1), unless a page has it already.
  const int32_t number = findPlace(container, place.highest).page ? place.highest + 1 : place.highest;
  return number <= PAGE_LASTRECORD ? newPage(place, number, nullptr) : nullptr;
}

Page *VLM_FindPage(LayoutElement *element, int32_t number) {
  if (!element) return nullptr;
  return findPlace(element, number).page;
}

int32_t VLM_SetPageName(Page *page, const char *name) {
  if (!page) return 0;
  setName(page->name, name ? name : "");
  return VLM_SetPageNameV(page, asVStr(page->name));
}

// A name is made unique among the pages of its layout element; the
// comparison starts over after every change.
int32_t VLM_SetPageNameV(Page *page, const VStr *name) {
  if (!page || !name) return 0;
  if (name != asVStr(page->name)) VStrCopy(asVStr(page->name), name, VSTR_NAMESIZE);
  LayoutElement *element = VLM_ParentLE(page);
  if (!page->name.length || !element) return 1;
  for (bool again = true; again;) {
    again = false;
    forEveryPage(element, [&](Page *other) {
      if (again || other == page || !VStrsEqual(asVStr(other->name), asVStr(page->name))) return;
      XK_VStrUnique(asVStr(page->name), VSTR_NAMESIZE);
      again = true;
    });
  }
  return 1;
}

int32_t VLM_SetPageNumber(Page *page, int32_t number, UndoCapture *capture) {
  pages::notePageEdit();
  if (!page || !captureRecord(capture, undo_setpagenumber, NumberRecord{page, page->number})) return 0;
  page->number = number;
  return 1;
}

int32_t VLM_SetPageDimensions(void *node, COORD left, COORD top, COORD right, COORD bottom, UndoCapture *capture) {
  if (!node || (typeOf(node) != NODETYPE_PAGE && !isSpread(node))) return 1;
  CBBox &rect = isSpread(node) ? static_cast<Spread *>(node)->rect : static_cast<Page *>(node)->rect;
  pages::notePageEdit();
  if (!captureRecord(capture, undo_setpagedimensions, RectRecord{node, rect})) return 0;
  rect = {left, top, right, bottom};
  return 1;
}

// The node's revisions stay in its list and go with it.
int32_t VLM_DeletePage(void *node, UndoCapture *capture) {
  if (!node) return 0;
  if (isSpread(node)) {
    auto *spread = static_cast<Spread *>(node);
    while (void *page = VLM_RemoveHNodeHead(spread->pages, capture)) VLM_DeletePage(page, capture);
  }
  if (!capture) {
    deleteObjects(get_obhlisthandle(node));
    return destroy_page(node);
  }
  while (Object *object = VLM_RemoveOBHead(node, capture))
    VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  return captureundo_deletepage(node, capture);
}

int32_t destroy_page(void *node) {
  if (!node) return 1;
  if (typeOf(node) == NODETYPE_PAGE) {
    auto *page = static_cast<Page *>(node);
    freeRevisions(page->revisions);
    TV_FreeList(page->revisions);
    TV_FreeList(page->objects);
    TV_FreeList(page->plates);
  } else if (isSpread(node)) {
    auto *spread = static_cast<Spread *>(node);
    freeRevisions(spread->revisions);
    TV_FreeList(spread->revisions);
    TV_FreeList(spread->pages);
    TV_FreeList(spread->objects);
    TV_FreeList(spread->plates);
  }
  TV_FreeNode(node);
  return 1;
}

// ------------------------------------------------------------- numbering

// Along a list whose numbers rise, the last node that holds objects
// holds the highest number: the count is found from the end.
int32_t VLM_GetLayoutElementPageCount(LayoutElement *element) {
  const pages::PageIndex *index = pages::pageIndexOf(element);
  if (!index) return pages::walkedPageCount(element);
  int32_t highest = 0;
  bool found = false;
  for (size_t k = index->nodes.size(); k-- > 0 && !found;) {
    void *node = index->nodes[k];
    const auto take = [&](int32_t number) {
      highest = std::max(0, number);
      found = true;
    };
    if (!isSpread(node)) {
      if (holdsObjects(*static_cast<Page *>(node))) take(static_cast<Page *>(node)->number);
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    if (!TV_IsListEmpty(spread->objects)) {
      take(spread->last);
      continue;
    }
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      if (holdsObjects(*static_cast<Page *>(page))) take(static_cast<Page *>(page)->number);
  }
#ifndef NDEBUG
  if (highest != pages::walkedPageCount(element)) {
    std::fprintf(stderr, "the page index of a layout element differs from its pages\n");
    std::abort();
  }
#endif
  return highest;
}

int32_t talvenor::vlm::pages::walkedPageCount(LayoutElement *element) {
  if (!element) return 0;
  int32_t highest = 0;
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      if (holdsObjects(*static_cast<Page *>(node))) highest = std::max(highest, static_cast<Page *>(node)->number);
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    if (!TV_IsListEmpty(spread->objects)) highest = std::max(highest, spread->last);
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      if (holdsObjects(*static_cast<Page *>(page))) highest = std::max(highest, static_cast<Page *>(page)->number);
  }
  return highest;
}

int32_t VLM_GetPageCount(LayoutElement *element) {
  if (!element) return 0;
  int32_t count = element->pagenumbering.length;
  for (void *node = TV_FirstNode(element->chapters); node; node = TV_NextNode(node))
    count += VLM_GetPageCount(static_cast<LayoutElement *>(node));
  return count;
}

int32_t VLM_GetNextPageNumber(LayoutElement *element) {
  if (!element || TV_IsListEmpty(element->pages)) return 1;
  int32_t highest = 0;
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      if (holdsObjects(*static_cast<Page *>(node))) highest = std::max(highest, static_cast<Page *>(node)->number);
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      if (holdsObjects(*static_cast<Page *>(page))) highest = std::max(highest, static_cast<Page *>(page)->number);
    for (void *object = TV_FirstNode(spread->objects); object; object = TV_NextNode(object)) {
      void *under = VLM_TrueParentPG(object);
      highest = std::max(highest,
                         under && typeOf(under) == NODETYPE_PAGE ? static_cast<Page *>(under)->number : spread->first);
    }
  }
  return highest + 1;
}

char *VLM_PGNUMtoA(LayoutElement *element, int32_t number, char *buffer) {
  if (!buffer) return nullptr;
  const int64_t shown = int64_t{number} + (element ? element->pagenumbering.start : 1) - 1;
  VLM_ItoA(saturate(shown), buffer);
  return buffer;
}

// A number typed with any of "!#$%@" in it is the internal one: the user
// names the fifth page of a chapter numbered from 12 as "#5" as well as
// "16". Whatever the text, the answer is a number from 1 to 65,535; the
// page commands refuse one that cannot be made.
int32_t VLM_AtoPGNUM(LayoutElement *element, const char *text) {
  static constexpr char kInternalMarks[] = "!#$%@";
  static constexpr int64_t kHighestTyped = 65535;
  if (!text) text = "";
  int64_t offset = 0;
  if (element) {
    offset = int64_t{element->pagenumbering.start} - 1;
    const char *after = text + std::strspn(text, kInternalMarks);
    if (after != text || std::strpbrk(after, kInternalMarks)) offset = 0;
    text = after;
  }
  const int64_t number = int64_t{VLM_AtoI(text, nullptr, nullptr)} - offset;
  return static_cast<int32_t>(std::clamp<int64_t>(number, PAGE_FIRST, kHighestTyped));
}

// Blanks may stand around the digits; anything else is no page number.
int32_t talvenor::vlm::pages::namedPageNumber(LayoutElement *element, const char *text) {
  if (!text) return 0;
  while (*text == ' ') ++text;
  int64_t shown = 0;
  const char *digit = text;
  for (; *digit >= '0' && *digit <= '9' && shown <= PAGE_LASTRECORD + int64_t{INT32_MAX}; ++digit)
    shown = shown * 10 + (*digit - '0');
  if (digit == text) return 0;
  while (*digit == ' ') ++digit;
  if (*digit) return 0;
  const int64_t number = shown - (element ? element->pagenumbering.start : 1) + 1;
  return number >= PAGE_FIRST && number <= PAGE_LASTRECORD ? static_cast<int32_t>(number) : 0;
}

namespace {

uint16_t startMode(const NumberingSettings &settings) { return settings.modes & 0xF; }
uint16_t lengthMode(const NumberingSettings &settings) { return (settings.modes >> 4) & 0xF; }

int32_t countedLength(LayoutElement *element) {
  const uint16_t mode = lengthMode(element->pagenumbering);
  if (mode == NUMBERING_CUSTOM) return element->pagenumbering.length;
  int32_t count = VLM_GetLayoutElementPageCount(element);
  if (mode == NUMBERING_AUTOODD) count |= 1;
  if (mode == NUMBERING_AUTOEVEN && count % 2) ++count;
  return count;
}

int32_t firstNumberFrom(LayoutElement *element, int32_t running) {
  switch (startMode(element->pagenumbering)) {
    case NUMBERING_CUSTOM: return element->pagenumbering.start;
    case NUMBERING_AUTOEVEN: return running % 2 ? running + 1 : running;
    case NUMBERING_AUTOODD: return running % 2 ? running : running + 1;
    default: return running;
  }
}

// The automatic spreads read the numbering's start, and its length where
// they pair pages past the last one.
void setStart(LayoutElement &le, int32_t value) {
  if (le.pagenumbering.start == value) return;
  le.pagenumbering.start = value;
  pages::notePageEdit();
}

void setLength(LayoutElement &le, int32_t value) {
  if (le.pagenumbering.length == value) return;
  le.pagenumbering.length = value;
  pages::noteLengthEdit(&le);
}

// One list of chapters: numbered from the counter of that list, their
// pages from the running number; their sub-chapters share one counter.
void numberChapters(List *chapters, int32_t &counter, int32_t &running, MasterPage *masterpage, UndoCapture *capture) {
  int32_t subcounter = 1;
  for (void *node = TV_FirstNode(chapters); node; node = TV_NextNode(node)) {
    auto *chapter = static_cast<Chapter *>(node);
    LayoutElement &le = chapter->le;
    pages::autospreadChanged(&le, masterpage, capture);
    chapter->number = counter++;
    setStart(le, firstNumberFrom(&le, running));
    running = le.pagenumbering.start;
    setLength(le, countedLength(&le));
    running += le.pagenumbering.length;
    if (startMode(le.chapternumbering) == NUMBERING_CUSTOM) subcounter = le.chapternumbering.start;
    numberChapters(le.chapters, subcounter, running, masterpage, capture);
  }
}

}  // namespace

int32_t VLM_UpdatePageRange(Document *document, UndoCapture *capture) {
  if (!document) return 1;
  LayoutElement &le = document->le;
  int32_t counter = 1;
  if (startMode(le.chapternumbering) == NUMBERING_CUSTOM)
    counter = le.chapternumbering.start;
  else
    le.chapternumbering.start = 1;
  const uint16_t start = startMode(le.pagenumbering);
  if (start != NUMBERING_CUSTOM) setStart(le, start == NUMBERING_AUTOEVEN ? 2 : 1);
  MasterPage *masterpage = static_cast<MasterPage *>(TV_FirstNode(le.masterpages));
  pages::autospreadChanged(&le, masterpage, capture);
  setLength(le, countedLength(&le));
  int32_t running = le.pagenumbering.start + le.pagenumbering.length;
  numberChapters(le.chapters, counter, running, masterpage, capture);
  return 1;
}

// --------------------------------------------------- master-page assignment

namespace {

struct InForce {
  VStr64 name{};
  uint32_t flags = PAGEFLAG_SHOWMASTER;
};

InForce inForceAt(LayoutElement *element, int32_t number) {
  InForce found;
  if (MasterPage *first = firstMasterPage(element)) found.name = first->name;
  const auto passPage = [&](const Page &page) {
    if (page.masterpage.length) found.name = page.masterpage;
    found.flags = page.flags & kMasterBits;
  };
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (isSpread(node)) {
      auto *spread = static_cast<Spread *>(node);
      if (spread->first > number) break;
      for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
        if (static_cast<Page *>(page)->number <= number) passPage(*static_cast<Page *>(page));
      continue;
    }
    if (static_cast<Page *>(node)->number > number) break;
    passPage(*static_cast<Page *>(node));
  }
  return found;
}

}  // namespace

VStr *getmpage(LayoutElement *element, int32_t number, uint16_t *flags) {
  if (!element) return nullptr;
  const InForce found = inForceAt(element, number);
  if (flags) *flags = static_cast<uint16_t>(found.flags);
  return VStrCreate(std::min<uint32_t>(found.name.length, VSTR_NAMESIZE), found.name.text);
}

int32_t setmpage(LayoutElement *element, int32_t number, const VStr *name, uint16_t flags, UndoCapture *capture) {
  if (!element || !name) return 0;
  const InForce found = inForceAt(element, number);
  if ((found.flags & kMasterBits) == (flags & kMasterBits) && VStrsEqual(asVStr(found.name), name)) return 1;
  Page *page = VLM_AutoPage(element, number, capture);
  if (!page || !captureundo_setmpage(page, capture)) return 0;
  VStrCopy(asVStr(page->masterpage), name, VSTR_NAMESIZE);
  page->flags = (page->flags & ~kMasterBits) | (flags & kMasterBits);
  return 1;
}

// The landscape flag of the master page that governs the page (a spread's
// first page); a spread laid out by hand is never landscape.
int32_t VLM_IsLandscape(void *node) {
  if (!node) return 0;
  int32_t number = 0;
  if (typeOf(node) == NODETYPE_PAGE) {
    number = static_cast<Page *>(node)->number;
  } else if (isSpread(node) && !(static_cast<Spread *>(node)->flags & SPREADFLAG_ARRANGEMENT)) {
    number = static_cast<Spread *>(node)->first;
  } else {
    return 0;
  }
  MasterPage *masterpage = VLM_FindPageMasterPage(VLM_ParentLE(node), number, nullptr, nullptr);
  return masterpage && (masterpage->flags & MPFLAG_LANDSCAPE) ? 1 : 0;
}

// ======================================================== script commands

namespace {

const char *sideWord(uint16_t side) {
  if (side == SIDE_LEFT) return "LEFT";
  if (side == SIDE_CENTER) return "CENTER";
  return "RIGHT";
}

// The MPG the current window, or else the current document, shows; NULL
// when a page is shown.
MPG *shownMPG() {
  if (CurDWindow) return CurDWindow->pagenumber < 0 ? static_cast<MPG *>(CurDWindow->currentpage) : nullptr;
  if (CurDocument && CurDocument->currentpagenumber < 0) return static_cast<MPG *>(CurDocument->currentpage);
  return nullptr;
}

// The page a command names, made when missing, without undo.
Page *targetPage(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!VLM_GetPageNumber(count, words, &element, &number)) return nullptr;
  return VLM_AutoPage(element, number, nullptr);
}

Page *existingPage(int32_t count, char **words, bool &found) {
  LayoutElement *element = nullptr;
  int32_t number = 0;
  found = queriedPageNumber(count, words, &element, &number) != 0;
  return found ? VLM_FindPage(element, number) : nullptr;
}

}  // namespace

int32_t current_page(int32_t count, char **words) {
  if (MPG *mpg = shownMPG()) return TV_SetCmdResultStr(vlmApp, sideWord(mpg->side));
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!VLM_GetPageNumber(count, words, &element, &number)) return 0;
  return TV_SetCmdResultInt(vlmApp, number);
}

int32_t current_pagepath(int32_t count, char **words) {
  char *path = nullptr;
  if (MPG *mpg = shownMPG()) {
    path = VLM_BuildMPGPath(mpg, 1);
  } else {
    LayoutElement *element = nullptr;
    int32_t number = 0;
    if (!VLM_GetPageNumber(count, words, &element, &number)) return 0;
    path = VLM_BuildPagePath(element, number, 1);
  }
  if (!path) return 0;
  const int32_t answer = TV_SetCmdResultStr(vlmApp, path);
  TV_FreeString(path);
  return answer;
}

int32_t get_pagenumber(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!VLM_GetPageNumber(count, words, &element, &number)) return 0;
  return TV_SetCmdResultInt(vlmApp, number);
}

int32_t set_pagename(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Page *page = targetPage(count, words);
  if (!page) return 0;
  VLM_SetPageName(page, words[1]);
  VLM_PageChanged(page);
  return 1;
}

int32_t get_pagename(int32_t count, char **words) {
  bool found = false;
  Page *page = existingPage(count, words, found);
  if (!found) return 0;
  return TV_SetCmdResultStr(vlmApp, page ? nameText(page->name).c_str() : "");
}

int32_t set_pagedesc(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Page *page = targetPage(count, words);
  if (!page) return 0;
  setPageText(page->description, words[1]);
  VLM_PageChanged(page);
  return 1;
}

int32_t get_pagedesc(int32_t count, char **words) {
  bool found = false;
  Page *page = existingPage(count, words, found);
  if (!found) return 0;
  return TV_SetCmdResultStr(vlmApp, page ? pageText(page->description).c_str() : "");
}

int32_t select_masterpage(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!VLM_GetPageNumber(count, words, &element, &number)) return 0;
  const bool ripple = TV_FindArg(count, words, "RIPPLE") > 0;
  const char *to = keywordValue(count, words, "TO");
  const int32_t last = ripple ? 0 : to ? std::clamp(TV_AtoI(to), number, PAGE_LAST) : number;
  uint32_t mask = 0, values = 0;
  if (TV_FindArg(count, words, "INFRONT") > 0) values |= PAGEFLAG_MASTERINFRONT;
  if (TV_FindArg(count, words, "INFRONT") > 0 || TV_FindArg(count, words, "INBACK") > 0) mask |= PAGEFLAG_MASTERINFRONT;
  if (TV_FindArg(count, words, "SHOW") > 0) values |= PAGEFLAG_SHOWMASTER;
  if (TV_FindArg(count, words, "SHOW") > 0 || TV_FindArg(count, words, "HIDE") > 0) mask |= PAGEFLAG_SHOWMASTER;
  VStr64 name{};
  if (const char *given = keywordValue(count, words, "NAME")) setName(name, given);
  uint16_t inforce = 0;
  VStrFree(getmpage(element, number, &inforce));
  const auto flags = static_cast<uint16_t>(values | (inforce & ~mask));
  Document *document = VLM_ParentDOC(element);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_SELECTMASTERPAGE));
  if (!capture) return 0;
  if (ripple) {
    setmpage(element, number, asVStr(name), flags, capture);
  } else {
    uint16_t nextflags = 0;
    VStr *next = getmpage(element, last + 1, &nextflags);
    for (int32_t page = number; page <= last; ++page) {
      setmpage(element, page, asVStr(name), flags, capture);
      if (Page *made = VLM_FindPage(element, page)) VLM_PageChanged(made);
    }
    if (next) setmpage(element, last + 1, next, nextflags, capture);
    VStrFree(next);
  }
  VLM_UpdatePageRange(document, capture);
  VLM_DamagePageRange(element, number, last);
  VLM_EndUndoCapture(capture);
  VLM_PageChanged(element);
  gd->pagepaletterebuild = 1;
  RefreshFlags |= REFRESH_PAGEPALETTE;
  return 1;
}

int32_t get_pagemasterpage(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t number = 0;
  if (!queriedPageNumber(count, words, &element, &number)) return 0;
  uint16_t show = 0, infront = 0;
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, &show, &infront);
  if (const char *variable = keywordValue(count, words, "MASTERPAGE"))
    TV_SetMacroVarStr(vlmApp, variable, masterpage ? nameText(masterpage->name).c_str() : "");
  if (const char *variable = keywordValue(count, words, "SIDE"))
    TV_SetMacroVarStr(vlmApp, variable, sideWord(VLM_GetPageSide(element, number, masterpage)));
  if (const char *variable = keywordValue(count, words, "DEPTH"))
    TV_SetMacroVarStr(vlmApp, variable, infront ? "INFRONT" : "INBACK");
  return TV_SetCmdResultStr(vlmApp, show ? "ON" : "OFF");
}
