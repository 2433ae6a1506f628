// Spreads: made by hand or by the automatic pass that pairs left and right
// pages, their layout, the objects they hold for their pages, and where an
// object belongs after it changed.
#include <assert.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::pages::Pairing;

namespace {

constexpr uint32_t kHandMadeFlags = SPREADFLAG_EXPANDED;
constexpr uint32_t kAutomaticFlags = SPREADFLAG_EXPANDED | SPREADFLAG_AUTOMATIC;
constexpr uint32_t kVertical = 1;
constexpr uint32_t kHorizontal = 2;
constexpr COORD kPasteboardOffset = 182880000;  // 100 in

bool isSpread(const void *node) { return node && typeOf(node) == NODETYPE_SPREAD; }
bool isPage(const void *node) { return node && typeOf(node) == NODETYPE_PAGE; }

const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

struct FlagsRecord {
  Spread *spread;
  uint32_t flags, mask;
};

struct RangeRecord {
  Spread *spread;
  int32_t first, last;
};

// Restored even when the inverse cannot be recorded: only redo is lost.
int32_t undo_setspreadflags(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<FlagsRecord *>(data);
  if (mode != UNDO_TAKEBACK) return 1;
  if (!VLM_SetSpreadFlags(record->spread, record->flags, record->mask, redo))
    VLM_SetSpreadFlags(record->spread, record->flags, record->mask, nullptr);
  return 1;
}

int32_t undosetspreadstartend(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<RangeRecord *>(data);
  if (mode != UNDO_TAKEBACK) return 1;
  if (!VLM_SetSpreadStartEnd(record->spread, record->first, record->last, redo))
    VLM_SetSpreadStartEnd(record->spread, record->first, record->last, nullptr);
  return 1;
}

Spread *newSpread(LayoutElement *element, int32_t first, int32_t last, uint32_t flags, UndoCapture *capture) {
  auto *spread = static_cast<Spread *>(TV_CreateNode(vlmApp, sizeof(Spread), TAG_END));
  if (!spread) return nullptr;
  spread->node = {NODETYPE_SPREAD, 0, element};
  spread->flags = flags;
  spread->first = first;
  spread->last = last;
  spread->pages = TV_CreateList(vlmApp, TAG_END);
  spread->objects = TV_CreateList(vlmApp, TAG_END);
  spread->revisions = TV_CreateList(vlmApp, TAG_END);
  if (!spread->pages || !spread->objects || !spread->revisions || !captureundo_createpage(spread, capture)) {
    destroy_page(spread);
    return nullptr;
  }
  return spread;
}

// A page moves (recorded) from its list into another, before a node or at
// the end.
bool movePage(Page *page, void *container, void *before, UndoCapture *capture) {
  if (!VLM_RemoveHNode(get_pghlisthandle(page->node.parent), page, capture)) return false;
  List *list = get_pghlisthandle(container);
  if (before) return VLM_AddHNodeBefore(container, list, before, page, capture) != nullptr;
  return VLM_AddHNodeTail(container, list, page, capture) != 0;
}

bool holdsObjects(Spread *spread) {
  if (!TV_IsListEmpty(spread->objects)) return true;
  for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
    if (!TV_IsListEmpty(static_cast<Page *>(page)->objects)) return true;
  return false;
}

void nudge(Object *object, COORD dx, COORD dy, TM2D *map, UndoCapture *capture) {
  COORD delta[2] = {dx, dy};
  VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, delta, OBJTAG_TM2D, map, OBJTAG_Capture, capture, TAG_END);
}

// A page leaves its spread: into the layout element's list before a node,
// laid out alone again.
bool releasePage(LayoutElement *element, Page *page, void *before, UndoCapture *capture) {
  if (!movePage(page, element, before, capture)) return false;
  MasterPage *masterpage = VLM_FindPageMasterPage(element, page->number, nullptr, nullptr);
  const COORD w = masterpage ? effectiveWidth(*masterpage) : LETTER_WIDTH;
  const COORD h = masterpage ? effectiveHeight(*masterpage) : LETTER_HEIGHT;
  VLM_SetPageDimensions(page, 0, 0, w, h, capture);
  return true;
}

// Pages leave a spread going away: back into its layout element's list
// before it.
void releasePages(Spread *spread, UndoCapture *capture) {
  auto *element = static_cast<LayoutElement *>(spread->node.parent);
  while (auto *page = static_cast<Page *>(TV_FirstNode(spread->pages)))
    if (!releasePage(element, page, spread, capture)) break;
}

// A spread dissolved: objects to their pages, pages out, the spread gone.
void dissolve(Spread *spread, UndoCapture *capture) {
  VLM_ObjectsOutOfSpread(spread, capture);
  releasePages(spread, capture);
  auto *element = static_cast<LayoutElement *>(spread->node.parent);
  if (VLM_RemoveHNode(element->pages, spread, capture)) VLM_DeletePage(spread, capture);
}

// ------------------------------------------------------- automatic spreads

bool facingOf(const MasterPage *masterpage) {
  return masterpage && (masterpage->flags & MPFLAG_SIDES) && (masterpage->flags & MPFLAG_FACING);
}

// The facing state follows the master pages the pages name; counting
// goes on from the number after the page or spread passed.
void follow(Pairing &pairing, const Page &page) {
  if (!page.masterpage.length) return;
  if (MasterPage *masterpage = VLM_SearchMasterPageV(pairing.element, asVStr(page.masterpage)))
    pairing.facing = facingOf(masterpage);
}

void stepTo(Pairing &pairing, int32_t number) {
  for (; pairing.next < number; ++pairing.next) check_autospread(pairing, pairing.next);
}

void stepPage(Pairing &pairing, const Page &page) {
  stepTo(pairing, page.number);
  follow(pairing, page);
  check_autospread(pairing, page.number);
  pairing.next = std::max(pairing.next, page.number + 1);
}

// A spread made by hand stays as it is; counting resumes after it.
void skipSpread(Pairing &pairing, const Spread &spread) {
  stepTo(pairing, spread.first);
  for (void *page = TV_FirstNode(spread.pages); page; page = TV_NextNode(page))
    follow(pairing, *static_cast<Page *>(page));
  pairing.pending = 0;
  pairing.next = std::max(pairing.next, spread.last + 1);
}

// The highest number the pairing looks at: a last left page finds the
// right page after it.
int32_t highestNumber(const LayoutElement *element) {
  const int32_t offset = element->pagenumbering.start - 1;
  int32_t highest = element->pagenumbering.length;
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    int32_t number = isSpread(node) ? static_cast<Spread *>(node)->last : static_cast<Page *>(node)->number;
    if ((number + offset) % 2 == 0) ++number;
    highest = std::max(highest, number);
  }
  return highest;
}

std::vector<std::pair<int32_t, int32_t>> wantedPairs(LayoutElement *element, MasterPage *masterpage, bool &facing) {
  Pairing pairing{element, element->pagenumbering.start - 1, facingOf(masterpage)};
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      stepPage(pairing, *static_cast<Page *>(node));
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    if (!(spread->flags & SPREADFLAG_AUTOMATIC)) {
      skipSpread(pairing, *spread);
      continue;
    }
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      stepPage(pairing, *static_cast<Page *>(page));
  }
  stepTo(pairing, highestNumber(element) + 1);
  facing = pairing.facing;
  return std::move(pairing.wanted);
}

// A new automatic spread over a pair, placed from `cursor` on: the pages
// of the pair move into it and it goes before the first node past it.
void *placeSpread(LayoutElement *element, const std::pair<int32_t, int32_t> &pair, void *cursor, UndoCapture *capture) {
  Spread *spread = newSpread(element, pair.first, pair.second, kAutomaticFlags, capture);
  if (!spread) return cursor;
  void *node = cursor;
  while (node) {
    void *next = TV_NextNode(node);
    if (isSpread(node) ? static_cast<Spread *>(node)->first > pair.second
                       : static_cast<Page *>(node)->number > pair.second)
      break;
    if (isPage(node) && static_cast<Page *>(node)->number >= pair.first)
      movePage(static_cast<Page *>(node), spread, nullptr, capture);
    node = next;
  }
  const bool linked = node ? VLM_AddHNodeBefore(element, element->pages, node, spread, capture) != nullptr
                           : VLM_AddHNodeTail(element, element->pages, spread, capture) != 0;
  if (!linked) {
    releasePages(spread, capture);
    VLM_DeletePage(spread, capture);
  }
  return node;
}

struct Size {
  COORD width, height;
};

Size sizeAt(MasterPageWalk &masterpages, int32_t number) {
  MasterPage *masterpage = masterpages.at(number);
  if (!masterpage) return {LETTER_WIDTH, LETTER_HEIGHT};
  return {effectiveWidth(*masterpage), effectiveHeight(*masterpage)};
}

void setRect(void *node, const CBBox &rect, UndoCapture *capture) {
  CBBox now{};
  VLM_GetPageDimensions(node, &now);
  if (now.left == rect.left && now.top == rect.top && now.right == rect.right && now.bottom == rect.bottom) return;
  VLM_SetPageDimensions(node, rect.left, rect.top, rect.right, rect.bottom, capture);
}

uint32_t arrangementOf(Spread *spread, MasterPageWalk &masterpages) {
  if (const uint32_t bits = spread->flags & SPREADFLAG_ARRANGEMENT) return bits;
  MasterPage *masterpage = masterpages.at(spread->first);
  if (!masterpage) return kVertical;
  return masterpage->flags & MPFLAG_LANDSCAPE ? kVertical : kHorizontal;
}

// Lays a top-level node out at (x, y): a page at its size, a spread's pages
// one after another across or down. The nodes are laid out in their order,
// so that one walk answers the master pages of them all.
int32_t layOut(MasterPageWalk &masterpages, void *node, COORD x, COORD y, UndoCapture *capture) {
  if (isPage(node)) {
    const Size size = sizeAt(masterpages, static_cast<Page *>(node)->number);
    setRect(node, {x, y, saturate(int64_t{x} + size.width), saturate(int64_t{y} + size.height)}, capture);
    return 1;
  }
  if (!isSpread(node)) return 0;
  auto *spread = static_cast<Spread *>(node);
  const uint32_t arrangement = arrangementOf(spread, masterpages);
  COORD px = x, py = y, right = x, bottom = y;
  auto *page = static_cast<Page *>(TV_FirstNode(spread->pages));
  for (int32_t number = spread->first; number <= spread->last; ++number) {
    // Pages far enough along a long spread stop at the coordinate limit
    // rather than wrap round.
    const Size size = sizeAt(masterpages, number);
    const COORD pageRight = saturate(int64_t{px} + size.width), pageBottom = saturate(int64_t{py} + size.height);
    while (page && page->number < number) page = static_cast<Page *>(TV_NextNode(page));
    if (page && page->number == number) setRect(page, {px, py, pageRight, pageBottom}, capture);
    right = std::max(right, pageRight);
    bottom = std::max(bottom, pageBottom);
    if (arrangement == kHorizontal)
      px = pageRight;
    else
      py = pageBottom;
  }
  setRect(spread, {x, y, right, bottom}, capture);
  if (holdsObjects(spread)) VLM_ObjectsIntoSpread(spread, capture);
  return 1;
}

// A pair of page numbers as one key.
uint64_t pairKey(int32_t first, int32_t last) {
  return uint64_t{static_cast<uint32_t>(first)} << 32 | static_cast<uint32_t>(last);
}

}  // namespace

// The pairing step for one number: facing off, nothing waits; a right
// page pairs with the left page waiting; a left page waits when nothing
// did.
void check_autospread(Pairing &pairing, int32_t number) {
  if (!pairing.facing) {
    pairing.pending = 0;
    return;
  }
  const bool left = (number + pairing.offset) % 2 == 0;
  if (pairing.pending) {
    if (!left) pairing.wanted.emplace_back(pairing.pending, number);
    pairing.pending = 0;
    return;
  }
  if (left) pairing.pending = number;
}

// A page at its size; a spread's pages one after another across or down,
// pages without records keeping their room.
int32_t recursive_setspreaddimension(LayoutElement *element, void *node, COORD x, COORD y, UndoCapture *capture) {
  if (!element || !node) return 0;
  MasterPageWalk masterpages(element);
  return layOut(masterpages, node, x, y, capture);
}

namespace {

// Starts above 0, the count of an element never laid out.
uint64_t pageEdits = 1;
// The same without the edits of objects alone, which the page index never
// keeps: a frame drawn on each new page leaves it good.
uint64_t listEdits = 1;
// The page-edit count each layout element was last laid out at. An entry
// left by an element gone can only match a new one at its address before
// any page, master page or chapter was made for it: the pass has nothing
// to do there either.
struct Settled {
  uint64_t at = 0;
  MasterPage *masterpage = nullptr;  // the default the pass was given
  bool facing = false;               // whether the pairing faces past the last page
};
std::unordered_map<const LayoutElement *, Settled> settledAt;
uint64_t nodesLaidOut = 0;

int32_t layOutSpreads(LayoutElement *element, MasterPage *masterpage, UndoCapture *capture, bool &facing);

// A settled element is left as it is; where assertions run, the pass runs
// all the same and must change nothing.
bool settled(LayoutElement *element, MasterPage *masterpage) {
  const auto at = settledAt.find(element);
  if (at == settledAt.end() || at->second.at != pageEdits || at->second.masterpage != masterpage) return false;
#ifndef NDEBUG
  UndoCapture *check = VLM_BeginRedoCapture(nullptr, nullptr);
  bool facing = false;
  const uint64_t counted = nodesLaidOut;
  layOutSpreads(element, masterpage, check, facing);
  nodesLaidOut = counted;
  assert(!check || TV_IsListEmpty(check->records));
  VLM_FreeUndo(check);
#else
  (void)masterpage;
#endif
  return true;
}

}  // namespace

void talvenor::vlm::pages::notePageEdit() {
  ++pageEdits;
  ++listEdits;
}

uint64_t talvenor::vlm::pages::pageListEdits() { return listEdits; }

uint64_t talvenor::vlm::pages::pagesLaidOut() { return nodesLaidOut; }

void talvenor::vlm::pages::notePageListEdit(void *parent, void *node) {
  if (!node || typeOf(node) != NODETYPE_OBJECT) {
    if (node && typeOf(node) != NODETYPE_ARTICLE && typeOf(node) != NODETYPE_STYLETAG &&
        typeOf(node) != NODETYPE_VARIABLE && typeOf(node) != NODETYPE_REVISION)
      notePageEdit();
    return;
  }
  // An object counts where its page's master page follows whether the
  // page holds objects, and on a spread or a spread's page.
  const auto objectEdit = [] { ++pageEdits; };
  if (isSpread(parent)) return objectEdit();
  if (!isPage(parent)) return;
  auto *page = static_cast<Page *>(parent);
  if (isSpread(page->node.parent)) return objectEdit();
  if (LayoutElement *element = VLM_ParentLE(page); !element || element->pagenumbering.masterpage.length) objectEdit();
}

int32_t autospread(LayoutElement *element, MasterPage *masterpage, UndoCapture *capture) {
  if (!element) return 0;
  bool facing = false;
  const int32_t done = layOutSpreads(element, masterpage, capture, facing);
  settledAt[element] = {pageEdits, masterpage, facing};
  return done;
}

int32_t talvenor::vlm::pages::autospreadChanged(LayoutElement *element, MasterPage *masterpage, UndoCapture *capture) {
  return element && settled(element, masterpage) ? 1 : autospread(element, masterpage, capture);
}

bool talvenor::vlm::pages::settledWithoutFacing(LayoutElement *element) {
  const auto at = settledAt.find(element);
  return at != settledAt.end() && at->second.at == pageEdits && !at->second.facing;
}

void talvenor::vlm::pages::forgetLayout(const LayoutElement *element) {
  settledAt.erase(element);
  forgetPageIndex(element);
}

void talvenor::vlm::pages::appendedToSettled(LayoutElement *element) { settledAt[element].at = pageEdits; }

void talvenor::vlm::pages::noteLengthEdit(LayoutElement *element) {
  if (const auto at = settledAt.find(element); at != settledAt.end() && at->second.facing) settledAt.erase(at);
}

namespace {

int32_t layOutSpreads(LayoutElement *element, MasterPage *masterpage, UndoCapture *capture, bool &facing) {
  std::vector<std::pair<int32_t, int32_t>> wanted = wantedPairs(element, masterpage, facing);
  std::vector<std::pair<int32_t, int32_t>> damaged;
  // Each spread finds its pair in one look-up: searching the pairs for every
  // spread took time in the square of the page count.
  std::unordered_map<uint64_t, size_t> wantedAt;
  for (size_t at = 0; at < wanted.size(); ++at) wantedAt.emplace(pairKey(wanted[at].first, wanted[at].second), at);
  for (void *node = TV_FirstNode(element->pages); node;) {
    void *next = TV_NextNode(node);
    auto *spread = static_cast<Spread *>(node);
    if (isSpread(node) && (spread->flags & SPREADFLAG_AUTOMATIC)) {
      const auto kept = wantedAt.find(pairKey(spread->first, spread->last));
      if (kept != wantedAt.end() && wanted[kept->second].first) {
        wanted[kept->second].first = 0;  // used up
      } else {
        damaged.emplace_back(spread->first, spread->last);
        dissolve(spread, capture);
      }
    }
    node = next;
  }
  void *cursor = TV_FirstNode(element->pages);
  for (const auto &pair : wanted) {
    if (!pair.first) continue;
    cursor = placeSpread(element, pair, cursor, capture);
    damaged.push_back(pair);
  }
  MasterPageWalk masterpages(element);
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    layOut(masterpages, node, 0, 0, capture);
    ++nodesLaidOut;
  }
  for (void *node = TV_FirstNode(element->masterpages); node; node = TV_NextNode(node)) {
    auto *mp = static_cast<MasterPage *>(node);
    const CBBox &r = mp->rect;
    const CBBox oriented = mp->flags & MPFLAG_LANDSCAPE ? CBBox{r.top, r.left, r.bottom, r.right} : r;
    for (void *mpg = TV_FirstNode(mp->mpgs); mpg; mpg = TV_NextNode(mpg)) static_cast<MPG *>(mpg)->rect = oriented;
  }
  for (const auto &range : damaged) VLM_DamagePageRange(element, range.first, range.second);
  return 1;
}

}  // namespace

// ---------------------------------------------------------------- spreads

namespace {

int32_t lastNumberOf(void *node) {
  return isSpread(node) ? static_cast<Spread *>(node)->last : static_cast<Page *>(node)->number;
}

// A hand-made spread linked before `at` (at the end for none), taking the
// pages and the parts of spreads from `at` on that its numbers cover.
Spread *makeSpreadBefore(LayoutElement *element, void *at, int32_t first, int32_t last, UndoCapture *capture) {
  Spread *spread = newSpread(element, first, last, kHandMadeFlags, capture);
  if (!spread) return nullptr;
  const bool linked = at ? VLM_AddHNodeBefore(element, element->pages, at, spread, capture) != nullptr
                         : VLM_AddHNodeTail(element, element->pages, spread, capture) != 0;
  if (!linked) {
    VLM_DeletePage(spread, capture);
    return nullptr;
  }
  for (void *node = at; node;) {
    void *next = TV_NextNode(node);
    if (isPage(node)) {
      if (static_cast<Page *>(node)->number > last) break;
      movePage(static_cast<Page *>(node), spread, nullptr, capture);
      node = next;
      continue;
    }
    auto *other = static_cast<Spread *>(node);
    if (other->first > last) break;
    VLM_ObjectsOutOfSpread(other, capture);
    // Its pages before the new spread's first leave it as single pages: in
    // the new spread they would lie outside the numbers it covers, where
    // no layout reaches them and their stale places would claim the
    // objects of its own pages.
    while (auto *page = static_cast<Page *>(TV_FirstNode(other->pages))) {
      if (page->number > last) break;
      const bool moved =
          page->number < first ? releasePage(element, page, spread, capture) : movePage(page, spread, nullptr, capture);
      if (!moved) break;
    }
    VLM_SetSpreadStartEnd(other, last + 1, other->last, capture);
    if (other->first >= other->last) {
      releasePages(other, capture);
      if (VLM_RemoveHNode(element->pages, other, capture)) VLM_DeletePage(other, capture);
    }
    node = next;
  }
  return spread;
}

}  // namespace

Spread *VLM_MakePageSpread(LayoutElement *element, int32_t first, int32_t last, UndoCapture *capture) {
  if (!element) return nullptr;
  void *at = TV_FirstNode(element->pages);
  while (at && lastNumberOf(at) < first) at = TV_NextNode(at);
  return makeSpreadBefore(element, at, first, last, capture);
}

// Numbers past every page and spread: where the list runs in number
// order, as every list the program makes does, the walk above ends at the
// end too; a load appending thousands of spreads walked it once for each.
Spread *talvenor::vlm::pages::appendSpread(LayoutElement *element, int32_t first, int32_t last, UndoCapture *capture) {
  return element ? makeSpreadBefore(element, nullptr, first, last, capture) : nullptr;
}

int32_t VLM_SetSpreadFlags(Spread *spread, uint32_t values, uint32_t mask, UndoCapture *capture) {
  pages::notePageEdit();
  if (!spread || !captureRecord(capture, undo_setspreadflags, FlagsRecord{spread, spread->flags, mask})) return 0;
  spread->flags = (spread->flags & ~mask) | (values & mask);
  return 1;
}

int32_t VLM_SetSpreadStartEnd(Spread *spread, int32_t first, int32_t last, UndoCapture *capture) {
  pages::notePageEdit();
  if (!spread || !captureRecord(capture, undosetspreadstartend, RangeRecord{spread, spread->first, spread->last}))
    return 0;
  spread->first = first;
  spread->last = last;
  return 1;
}

int32_t VLM_GetPageSpread(LayoutElement *element, int32_t number, void **node, int32_t *first, int32_t *last) {
  void *found = nullptr;
  int32_t from = number, to = number;
  for (void *at = element ? TV_FirstNode(element->pages) : nullptr; at; at = TV_NextNode(at)) {
    if (isSpread(at)) {
      auto *spread = static_cast<Spread *>(at);
      if (spread->first <= number && number <= spread->last) {
        found = spread;
        from = spread->first;
        to = spread->last;
        break;
      }
    } else if (static_cast<Page *>(at)->number == number) {
      found = at;
      break;
    }
  }
  if (node) *node = found;
  if (first) *first = from;
  if (last) *last = to;
  return to + 1;
}

int32_t VLM_GetPageSpreadDimensions(LayoutElement *element, int32_t number, COORD *width, COORD *height) {
  void *node = nullptr;
  VLM_GetPageSpread(element, number, &node, nullptr, nullptr);
  if (node) {
    CBBox rect{};
    VLM_GetPageDimensions(node, &rect);
    if (width) *width = rect.right - rect.left;
    if (height) *height = rect.bottom - rect.top;
    return 1;
  }
  MasterPage *masterpage = VLM_FindPageMasterPage(element, number, nullptr, nullptr);
  if (!masterpage) return 0;
  if (width) *width = effectiveWidth(*masterpage);
  if (height) *height = effectiveHeight(*masterpage);
  return 1;
}

int32_t VLM_ObjectsIntoSpread(void *node, UndoCapture *capture) {
  if (!isSpread(node)) return 1;
  auto *spread = static_cast<Spread *>(node);
  TM2D *map = TV_CreateTM2D(vlmApp);
  if (!map) return 0;
  TV_TranslateTM2D(map, spread->rect.left, spread->rect.top);
  for (void *at = TV_FirstNode(spread->pages); at; at = TV_NextNode(at)) {
    auto *page = static_cast<Page *>(at);
    const COORD dx = page->rect.left - spread->rect.left, dy = page->rect.top - spread->rect.top;
    while (Object *object = VLM_RemoveOBHead(page, capture)) {
      VLM_AddOBTail(spread, object, capture);
      if (dx || dy) nudge(object, dx, dy, map, capture);
    }
  }
  TV_FreeTM2D(map);
  return 1;
}

int32_t VLM_ObjectsOutOfSpread(Spread *spread, UndoCapture *capture) {
  if (!spread || TV_IsListEmpty(spread->pages)) return 1;
  TM2D *map = TV_CreateTM2D(vlmApp);
  if (!map) return 0;
  while (auto *object = static_cast<Object *>(TV_FirstNode(spread->objects))) {
    auto *page = static_cast<Page *>(VLM_TrueParentPG(object));
    if (!isPage(page)) page = static_cast<Page *>(TV_FirstNode(spread->pages));
    if (!VLM_RemoveObject(object, capture) || !VLM_AddOBTail(page, object, capture)) break;
    const COORD dx = spread->rect.left - page->rect.left, dy = spread->rect.top - page->rect.top;
    if (dx || dy) nudge(object, dx, dy, map, capture);
  }
  TV_FreeTM2D(map);
  return 1;
}

int32_t VLM_CleanOutSpread(void *node, UndoCapture *capture) {
  if (!isSpread(node)) return node ? typeOf(node) : 0;
  auto *spread = static_cast<Spread *>(node);
  if (spread->first < spread->last) return spread->first;
  releasePages(spread, capture);
  auto *element = static_cast<LayoutElement *>(spread->node.parent);
  if (!VLM_RemoveHNode(element->pages, spread, capture)) return 0;
  return VLM_DeletePage(spread, capture);
}

// ------------------------------------------------------------ object place

namespace {

bool isPageLevel(const void *node) {
  if (!node) return false;
  const uint16_t type = typeOf(node);
  return type == NODETYPE_MPG || type == NODETYPE_PAGE || type == NODETYPE_SPREAD;
}

// The anchors of an object on the pasteboard: from the edges of the page
// shown, so that it keeps its distance from them whatever that page is.
uint32_t pasteboardFlags(Object *object, const CBBox &box, const CBBox &rect, bool onPasteboard, COORD &dx, COORD &dy) {
  uint32_t flags = object->flags;
  const bool anchoredH = flags & OBFLAG_PASTEBOARDH, anchoredV = flags & OBFLAG_PASTEBOARDV;
  if (!onPasteboard) {
    flags &= ~(OBFLAG_PASTEBOARDH | OBFLAG_PASTEBOARDV);
    if (box.left > 0) {
      flags |= OBFLAG_PASTEBOARDH;
      dx = kPasteboardOffset - rect.right;
    }
    if (box.top > 0) {
      flags |= OBFLAG_PASTEBOARDV;
      dy = kPasteboardOffset - rect.bottom;
    }
    return flags;
  }
  if (!anchoredH && box.left > 0) {
    flags |= OBFLAG_PASTEBOARDH;
    dx = kPasteboardOffset - rect.right;
  } else if (anchoredH && box.right < 0) {
    flags &= ~OBFLAG_PASTEBOARDH;
    dx = rect.right - kPasteboardOffset;
  }
  if (!anchoredV && box.top > 0) {
    flags |= OBFLAG_PASTEBOARDV;
    dy = kPasteboardOffset - rect.bottom;
  } else if (anchoredV && box.bottom < 0) {
    flags &= ~OBFLAG_PASTEBOARDV;
    dy = rect.bottom - kPasteboardOffset;
  }
  return flags;
}

}  // namespace

// Members of a group or any other container stay with their container,
// and objects on master pages on theirs.
int32_t VLM_FixObjectLocation(void *target, Object *object, UndoCapture *capture) {
  if (!object || !object->node.parent || typeOf(object->node.parent) == NODETYPE_OBJECT) return 1;
  CBBox box;
  VLM_ClearCBBox(&box);
  TM2D *parentMap = VLM_CreateObjectParentTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, parentMap, TAG_END);
  TV_FreeTM2D(parentMap);
  void *parent = VLM_ParentPG(object);
  LayoutElement *element = VLM_ParentLE(object);
  // Master objects and page objects never trade places by a move.
  const bool master = parent && typeOf(parent) == NODETYPE_MPG;
  if (!target || master || typeOf(target) == NODETYPE_MPG) target = master ? parent : VLM_TopParentPG(object);
  if (!isPageLevel(target) || !element) return 1;
  CBBox rect{};
  VLM_GetPageDimensions(target, &rect);
  COORD dx = 0, dy = 0;
  const bool apart = box.right < rect.left || box.left > rect.right || box.bottom < rect.top || box.top > rect.bottom;
  if (apart) {
    const bool onPasteboard = parent == element;
    const uint32_t flags = pasteboardFlags(object, box, rect, onPasteboard, dx, dy);
    if (flags != object->flags) VLM_SetOBFlags(object, flags, capture);
    if (!onPasteboard && VLM_RemoveObject(object, capture)) VLM_AddOBTail(element, object, capture);
  } else if (parent != target) {
    VLM_GetObjectOffset(target, object, &dx, &dy);
    dx -= rect.left;
    dy -= rect.top;
    if (VLM_RemoveObject(object, capture)) VLM_AddOBTail(target, object, capture);
    if (object->flags & (OBFLAG_PASTEBOARDH | OBFLAG_PASTEBOARDV))
      VLM_SetOBFlags(object, object->flags & ~(OBFLAG_PASTEBOARDH | OBFLAG_PASTEBOARDV), capture);
  }
  if (dx || dy) {
    TM2D *map = VLM_CreateObjectParentPageTM2D(object);
    nudge(object, dx, dy, map, capture);
    VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
    TV_FreeTM2D(map);
  }
  return 1;
}

// ---------------------------------------------------------------- command

int32_t make_pagespread(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t first = 0;
  if (!VLM_GetPageNumber(count, words, &element, &first)) return 0;
  int32_t last = first;
  if (TV_FindArg(count, words, "TO") > 0) {
    const char *to = keywordValue(count, words, "TO");
    const int32_t number = to ? TV_AtoI(to) : 0;
    if (!to || number < first || number > PAGE_LASTRECORD) return invalidParameter();
    last = number;
  }
  Document *document = VLM_ParentDOC(element);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MAKESPREAD));
  if (!capture) return 0;
  if (last == first) {
    for (void *node = TV_FirstNode(element->pages); node;) {
      void *next = TV_NextNode(node);
      auto *spread = static_cast<Spread *>(node);
      if (isSpread(node) && spread->first <= first && first <= spread->last) dissolve(spread, capture);
      node = next;
    }
  } else {
    VLM_MakePageSpread(element, first, last, capture);
    VLM_PageChanged(element);
  }
  VLM_DamagePageRange(element, first, last);
  VLM_UpdatePageRange(document, capture);
  VLM_EndUndoCapture(capture);
  gd->pagepaletterebuild = 1;
  RefreshFlags |= REFRESH_PAGEPALETTE;
  return 1;
}
