// Master pages, master-page pages, pages and spreads: their records, pages
// made on demand, the master page and side of a page, guides and object
// location.
#include <algorithm>
#include <cstring>

#include "vellumet_internal.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kNewMasterPageFlags = MPFLAG_FACING;
constexpr uint32_t kNewMPGFlags = MPGFLAG_EXPANDED | MPGFLAG_GUIDERANGE;
constexpr uint32_t kNewPageFlags = PAGEFLAG_EXPANDED | PAGEFLAG_SHOWMASTER;
constexpr uint32_t kMasterBits = PAGEFLAG_SHOWMASTER | PAGEFLAG_MASTERINFRONT;

template <typename Record>
Record *newNode(uint16_t nodetype, void *parent) {
  auto *record = static_cast<Record *>(TV_CreateNode(vlmApp, sizeof(Record), TAG_END));
  if (!record) return nullptr;
  record->node.nodetype = nodetype;
  record->node.parent = parent;
  return record;
}

List *newList() { return TV_CreateList(vlmApp, TAG_END); }

uint16_t typeOf(void *node) { return static_cast<TreeNode *>(node)->nodetype; }

// The list of pages (and spreads) of a layout element or a spread.
List *pagesOf(void *container) {
  if (typeOf(container) == NODETYPE_SPREAD) return static_cast<Spread *>(container)->pages;
  return static_cast<LayoutElement *>(container)->pages;
}

void destroyMPG(MPG *mpg) {
  TV_MHFree(mpg->vguides);
  TV_MHFree(mpg->hguides);
  TV_FreeList(mpg->plates);
  TV_FreeList(mpg->objects);
  TV_FreeNode(mpg);
}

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

void pass(PagePlace &place, const Page &page) {
  place.highest = std::max(place.highest, page.number);
  place.flags = (place.flags & ~kMasterBits) | (page.flags & kMasterBits);
}

void findPlace(PagePlace &place, void *container, int32_t number) {
  place.container = container;
  for (void *node = TV_FirstNode(pagesOf(container)); node; node = TV_NextNode(node)) {
    if (typeOf(node) == NODETYPE_SPREAD) {
      auto *spread = static_cast<Spread *>(node);
      if (spread->first > number) {
        place.before = node;
        return;
      }
      if (spread->last >= number) return findPlace(place, spread, number);
      place.highest = std::max(place.highest, spread->last);
      for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
        pass(place, *static_cast<Page *>(page));
      continue;
    }
    auto *page = static_cast<Page *>(node);
    if (page->number == number) {
      place.page = page;
      return;
    }
    if (page->number > number) {
      place.before = node;
      return;
    }
    pass(place, *page);
  }
}

// The page or spread that holds a page.
void *topOf(Page *page) {
  return typeOf(page->node.parent) == NODETYPE_SPREAD ? page->node.parent : static_cast<void *>(page);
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
  document->currenttoppage = topOf(page);
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node)) {
    auto *window = static_cast<DWindow *>(node);
    if (window->layoutelement != element || window->pagenumber != page->number) continue;
    window->currentpage = page;
    window->toppage = topOf(page);
  }
}

Page *newPage(const PagePlace &place, int32_t number) {
  auto *page = newNode<Page>(NODETYPE_PAGE, place.container);
  if (!page) return nullptr;
  page->objects = newList();
  page->revisions = newList();
  page->flags = place.flags;
  page->number = number;
  LayoutElement *element = VLM_ParentLE(place.container);
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  page->rect = {0, 0, masterpage ? effectiveWidth(*masterpage) : LETTER_WIDTH,
                masterpage ? effectiveHeight(*masterpage) : LETTER_HEIGHT};
  if (place.before)
    TV_AddNodeBefore(pagesOf(place.container), place.before, page);
  else
    TV_AddNodeTail(pagesOf(place.container), page);
  return page;
}

}  // namespace

COORD talvenor::vlm::effectiveWidth(const MasterPage &masterpage) {
  const CBBox &r = masterpage.rect;
  return masterpage.flags & MPFLAG_LANDSCAPE ? r.bottom - r.top : r.right - r.left;
}

COORD talvenor::vlm::effectiveHeight(const MasterPage &masterpage) {
  const CBBox &r = masterpage.rect;
  return masterpage.flags & MPFLAG_LANDSCAPE ? r.right - r.left : r.bottom - r.top;
}

// ---------------------------------------------------------------- records

// A master page with the defaults of a new one (the settings preferences
// over them) and its three master-page pages, at the end of the layout
// element's list, named uniquely, with its undo records. Until then the
// built-in defaults hold, the name is not made unique, and nothing is made
// under a capture.
// STAND-IN: pages and spreads
MasterPage *VLM_CreateMasterPage(LayoutElement *element, UndoCapture *capture) {
  if (!element || capture) return nullptr;
  auto *masterpage = newNode<MasterPage>(NODETYPE_MASTERPAGE, element);
  if (!masterpage) return nullptr;
  masterpage->flags = kNewMasterPageFlags;
  masterpage->revisions = newList();
  masterpage->mpgs = newList();
  masterpage->rect = {0, 0, LETTER_WIDTH, LETTER_HEIGHT};
  masterpage->gridx = masterpage->gridy = MP_GRIDSPACING;
  masterpage->gridintervalx = masterpage->gridintervaly = 1;
  masterpage->margininside = MP_MARGININSIDE;
  masterpage->marginoutside = MP_MARGINOUTSIDE;
  masterpage->margintop = MP_MARGINTOP;
  masterpage->marginbottom = MP_MARGINBOTTOM;
  masterpage->columns = MP_COLUMNS;
  masterpage->gutter = MP_GUTTER;
  TV_AddNodeTail(element->masterpages, masterpage);
  for (uint16_t side : {SIDE_LEFT, SIDE_CENTER, SIDE_RIGHT}) VLM_CreateMPG(masterpage, side, nullptr);
  setName(masterpage->name, programText(STR_MASTERPAGENAME));
  return masterpage;
}

// An MPG with the defaults of a new one at the end of the master page's
// list, with its undo record; until that exists nothing is made under a
// capture.
// STAND-IN: pages and spreads
MPG *VLM_CreateMPG(MasterPage *masterpage, uint16_t side, UndoCapture *capture) {
  if (!masterpage || capture) return nullptr;
  auto *mpg = newNode<MPG>(NODETYPE_MPG, masterpage);
  if (!mpg) return nullptr;
  mpg->flags = kNewMPGFlags;
  mpg->side = side ? side : SIDE_RIGHT;
  const CBBox &r = masterpage->rect;
  mpg->rect = masterpage->flags & MPFLAG_LANDSCAPE ? CBBox{r.top, r.left, r.bottom, r.right} : r;
  mpg->objects = newList();
  mpg->guiderangex = mpg->guiderangey = MPG_GUIDERANGE;
  TV_AddNodeTail(masterpage->mpgs, mpg);
  return mpg;
}

void destroy_masterpage(MasterPage *masterpage) {
  if (!masterpage) return;
  while (auto *mpg = static_cast<MPG *>(TV_RemoveNodeHead(masterpage->mpgs))) destroyMPG(mpg);
  TV_FreeList(masterpage->mpgs);
  TV_FreeList(masterpage->revisions);
  TV_FreeNode(masterpage);
}

int32_t destroy_page(void *node) {
  if (!node) return 1;
  if (typeOf(node) == NODETYPE_PAGE) {
    auto *page = static_cast<Page *>(node);
    TV_FreeList(page->revisions);
    TV_FreeList(page->objects);
    TV_FreeList(page->plates);
  } else if (typeOf(node) == NODETYPE_SPREAD) {
    auto *spread = static_cast<Spread *>(node);
    TV_FreeList(spread->revisions);
    TV_FreeList(spread->pages);
    TV_FreeList(spread->objects);
    TV_FreeList(spread->plates);
  }
  TV_FreeNode(node);
  return 1;
}

// ------------------------------------------------------------------ pages

// The page of that number, made when missing with its undo records, joins
// the automatic spreads and becomes the current page. Until the undo
// records and the automatic spreads exist a new page joins no spread, and
// a missing page is not made under a capture.
// STAND-IN: pages and spreads
Page *VLM_AutoPage(void *container, int32_t number, UndoCapture *capture) {
  if (!container) return nullptr;
  PagePlace place;
  findPlace(place, container, number);
  Page *page = place.page;
  if (!page) {
    if (capture) return nullptr;
    page = newPage(place, number == PAGE_LASTRECORD ? place.highest : number);
    if (!page || number == PAGE_LASTRECORD) return page;
  }
  makeCurrent(page);
  return page;
}

Page *VLM_FindPage(LayoutElement *element, int32_t number) {
  if (!element) return nullptr;
  PagePlace place;
  findPlace(place, element, number);
  return place.page;
}

// Recomputes chapter numbers, first page numbers, page counts and the
// automatic spreads of the document; until then everything stays as the
// pages were made.
// STAND-IN: pages and spreads
int32_t VLM_UpdatePageRange(Document *, UndoCapture *) { return 1; }

// --------------------------------------------------- master page and side

MasterPage *VLM_SearchMasterPage(LayoutElement *element, const char *name) {
  char own[VSTR_NAMESIZE * 8 + 1];
  for (auto *level = element; level; level = static_cast<LayoutElement *>(level->node.parent))
    for (void *node = TV_FirstNode(level->masterpages); node; node = TV_NextNode(node))
      if (nativeName(static_cast<MasterPage *>(node)->name, own, sizeof own) && TV_stricmp(own, name) == 0)
        return static_cast<MasterPage *>(node);
  return nullptr;
}

// The master page that governs a page number, from the assignments of the
// pages up to it and of the layout element, with the master-object switches
// in force there. Until assignments are read the document's first master
// page governs every page; the switches come from the pages up to the number.
// STAND-IN: pages and spreads
MasterPage *VLM_FindPageMasterPage(LayoutElement *element, int32_t number, uint16_t *show, uint16_t *infront) {
  PagePlace place;
  if (element) findPlace(place, element, std::min(number, PAGE_LASTRECORD) + 1);
  if (show) *show = place.flags & PAGEFLAG_SHOWMASTER ? 1 : 0;
  if (infront) *infront = place.flags & PAGEFLAG_MASTERINFRONT ? 1 : 0;
  Document *document = VLM_ParentDOC(element);
  return document ? static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages)) : nullptr;
}

int16_t VLM_GetPageSide(LayoutElement *element, int32_t number, MasterPage *masterpage) {
  if (element) {
    for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
      if (typeOf(node) == NODETYPE_PAGE) {
        if (static_cast<Page *>(node)->number >= number) break;
        continue;
      }
      auto *spread = static_cast<Spread *>(node);
      if (spread->first > number) break;
      if (spread->last < number) continue;
      if (number == spread->first) return SIDE_LEFT;
      return number == spread->last ? SIDE_RIGHT : SIDE_CENTER;
    }
  }
  if (!masterpage || !(masterpage->flags & MPFLAG_SIDES)) return SIDE_RIGHT;
  const int32_t first = element ? element->pagenumbering.start : 1;
  return (first - 1 + number) % 2 == 0 ? SIDE_LEFT : SIDE_RIGHT;
}

MPG *VLM_SearchMPG(MasterPage *masterpage, int16_t side) {
  const uint16_t wanted = side ? static_cast<uint16_t>(side) : SIDE_RIGHT;
  if (masterpage)
    for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node))
      if (static_cast<MPG *>(node)->side == wanted) return static_cast<MPG *>(node);
  return static_cast<MPG *>(SetErrorLP(vlmApp, ERR_NOMPG, 0, ERRSTR_NOMPG));
}

// ----------------------------------------------------------------- guides

int32_t VLM_AddGuide(MHandle *guides, int32_t position) {
  if (!guides) return 0;
  if (!*guides && !(*guides = TV_MHAlloc(vlmApp, sizeof(GuideEntry), 0))) return 0;
  const size_t room = (*guides)->size / sizeof(GuideEntry);
  auto *entries = static_cast<GuideEntry *>((*guides)->data);
  size_t at = 0;
  while (at < room && entries[at].inuse && entries[at].position < position) ++at;
  if (at < room && entries[at].inuse && entries[at].position == position) return 1;
  // A list without its end mark ends at the handle's size.
  size_t used = at;
  while (used < room && entries[used].inuse) ++used;
  if (!TV_MHRealloc(*guides, (used + 2) * sizeof(GuideEntry))) return 0;
  entries = static_cast<GuideEntry *>((*guides)->data);
  std::memmove(entries + at + 1, entries + at, (used - at) * sizeof(GuideEntry));
  entries[at] = GuideEntry{1, 0, {0, 0}, position};
  entries[used + 1] = GuideEntry{};
  return 1;
}

// ------------------------------------------------------------ object place

// Moves the object onto the page, spread or pasteboard that its box now
// lies on; until then objects stay where they are.
// STAND-IN: pages and spreads
int32_t VLM_FixObjectLocation(void *, Object *, UndoCapture *) { return 1; }

// -------------------------------------------------------------- deletion

namespace {

// Until deletion records what it takes apart, a master page or page deleted
// under a capture stays whole, kept by the step: the list records put it
// back, and it is freed with the step unless undo did.
using DeleteFunc = int32_t (*)(void *node, UndoCapture *capture);
struct HeldRecord {
  void *node;
  DeleteFunc remove;
};

int32_t undo_heldnode(void *record, int32_t mode, UndoCapture *redo);

int32_t undo_restorednode(void *record, int32_t mode, UndoCapture *redo) {
  const HeldRecord &held = *static_cast<HeldRecord *>(record);
  return mode == UNDO_TAKEBACK ? held.remove(held.node, redo) : 1;
}

bool hold(void *node, DeleteFunc remove, UndoFunc fn, UndoCapture *capture) {
  auto *record = static_cast<HeldRecord *>(VLM_AddToUndoCapture(capture, fn, sizeof(HeldRecord)));
  if (!record) return false;
  *record = {node, remove};
  return true;
}

int32_t undo_heldnode(void *record, int32_t mode, UndoCapture *redo) {
  HeldRecord &held = *static_cast<HeldRecord *>(record);
  if (!held.node) return 1;
  if (mode == UNDO_TAKEBACK) {
    if (redo) hold(held.node, held.remove, undo_restorednode, redo);
    held.node = nullptr;
    return 1;
  }
  held.remove(held.node, nullptr);
  return 1;
}

int32_t deleteMasterPageNode(void *node, UndoCapture *capture) {
  return VLM_DeleteMasterPage(static_cast<MasterPage *>(node), capture);
}

int32_t deletePageNode(void *node, UndoCapture *capture) { return VLM_DeletePage(node, capture); }

void freeRevisions(List *revisions) {
  while (auto *revision = static_cast<Revision *>(TV_RemoveNodeHead(revisions))) VLM_DeleteRevision(revision, nullptr);
}

}  // namespace

// Deletes the master page with its MPGs, their objects and its revisions.
// STAND-IN: pages and spreads
int32_t VLM_DeleteMasterPage(MasterPage *masterpage, UndoCapture *capture) {
  if (!masterpage) return 1;
  if (capture) return hold(masterpage, deleteMasterPageNode, undo_heldnode, capture) ? 1 : 0;
  for (void *mpg = TV_FirstNode(masterpage->mpgs); mpg; mpg = TV_NextNode(mpg))
    deleteObjects(static_cast<MPG *>(mpg)->objects);
  freeRevisions(masterpage->revisions);
  destroy_masterpage(masterpage);
  return 1;
}

// Deletes a page, or a spread with its pages, with their objects and
// revisions.
// STAND-IN: pages and spreads
int32_t VLM_DeletePage(void *node, UndoCapture *capture) {
  if (!node) return 1;
  if (capture) return hold(node, deletePageNode, undo_heldnode, capture) ? 1 : 0;
  if (typeOf(node) == NODETYPE_SPREAD) {
    auto *spread = static_cast<Spread *>(node);
    while (void *page = TV_RemoveNodeHead(spread->pages)) VLM_DeletePage(page, nullptr);
    deleteObjects(spread->objects);
    freeRevisions(spread->revisions);
  } else if (typeOf(node) == NODETYPE_PAGE) {
    deleteObjects(static_cast<Page *>(node)->objects);
    freeRevisions(static_cast<Page *>(node)->revisions);
  }
  return destroy_page(node);
}
