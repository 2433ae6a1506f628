// Inserting, deleting and moving pages: pages exist only where something
// was made, so each is a renumbering of the records of one or two layout
// elements, every change recorded in the command's undo step.
#include <algorithm>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::pages::confirmDelete;
using talvenor::vlm::pages::rangeHoldsObjects;

namespace {

// Null gives false, so a node pointer that a lookup left unset can be passed in. Inside the list
// walks a false result is taken to mean a Page, and the node is cast to one.
bool isSpread(const void *node) { return node && typeOf(node) == NODETYPE_SPREAD; }

// Every change of a renumbering is made with its undo record; after one
// record could not be made nothing more changes, and the command takes its
// changes back and fails, rather than leave two pages of one number.
void renumber(PageRenumbering &r, Page *page, int32_t value) {
  if (!r.failed && !VLM_SetPageNumber(page, value, r.capture)) r.failed = 1;
}
void setRange(PageRenumbering &r, Spread *spread, int32_t first, int32_t last) {
  if (!r.failed && !VLM_SetSpreadStartEnd(spread, first, last, r.capture)) r.failed = 1;
}
void setFlags(PageRenumbering &r, Spread *spread, uint32_t values, uint32_t mask) {
  if (!r.failed && !VLM_SetSpreadFlags(spread, values, mask, r.capture)) r.failed = 1;
}

// The undo function of a record is kept as the user data of its list node.
UndoFunc recordFunction(void *record) { return reinterpret_cast<UndoFunc>(TV_GetNodeAttr(record, NODEATTR_UserData)); }

// Takes back what the command recorded after `mark` records, newest first,
// and closes its level of the capture.
void rollBack(UndoCapture *capture, int32_t mark) {
  // The newest record is at the head of the list. Each is unlinked before its function runs, so
  // the count falls on each pass and the loop stops with exactly the records that were there at
  // the mark.
  while (TV_CountNodes(capture->records) > mark) {
    void *record = TV_RemoveNodeHead(capture->records);
    recordFunction(record)(record, UNDO_TAKEBACK, nullptr);
    TV_FreeNode(record);
  }
  // Within an outer capture only this level is closed, so the records made before the mark stay
  // with the outer command. At the outermost level the whole capture is dropped.
  if (capture->nesting > 0)
    VLM_EndUndoCapture(capture);
  else
    VLM_AbortUndoCapture(capture);
}

// A number word of a page command; false when it is missing or no number
// of a page record.
bool pageNumberWord(int32_t count, char **words, const char *keyword, int32_t least, int32_t &value) {
  // An absent keyword is no error: value keeps the default the caller put in it, such as a COUNT
  // of 1 or a TO equal to the first page.
  if (TV_FindArg(count, words, keyword) <= 0) return true;
  const char *word = keywordValue(count, words, keyword);
  if (!word) return false;
  // The first character must be a digit, which refuses signs and empty words before the
  // conversion.
  if (*word < '0' || *word > '9') return false;
  const int32_t number = TV_AtoI(word);
  // The lower bound keeps ranges in order: for TO it is the first page, so b can't fall below a.
  if (number < least || number > PAGE_LASTRECORD) return false;
  value = number;
  return true;
}

// INSPREAD and the arrangement after it: -1 without INSPREAD.
int32_t spreadArrangement(int32_t count, char **words) {
  // The results 0, 1 and 2 go into the arrangement bits of the spread's flags, and callers test
  // for >= 0 to learn whether INSPREAD was given. INSPREAD as the last word, or followed by some
  // other word, gives 0.
  const int32_t at = TV_FindArg(count, words, "INSPREAD");
  if (at <= 0) return -1;
  if (at + 1 < count && TV_stricmp(words[at + 1], "HORIZONTAL") == 0) return 2;
  if (at + 1 < count && TV_stricmp(words[at + 1], "VERTICAL") == 0) return 1;
  return 0;
}

// Keeps what getmpage gives for a page number before a renumbering, so that it can be set again
// afterwards under the number the page has then. It must be built before the first number changes.
// Deleting 3 to 5, for instance, notes page 6 and pins it to 3.
struct Noted {
  VStr *name = nullptr;
  uint16_t flags = 0;
  Noted(LayoutElement *element, int32_t number) : name(getmpage(element, number, &flags)) {}
  ~Noted() { VStrFree(name); }
  // The destructor frees the name, so a copy would free it a second time.
  Noted(const Noted &) = delete;
  Noted &operator=(const Noted &) = delete;
  void pin(LayoutElement *element, int32_t number, UndoCapture *capture) const {
    if (name) setmpage(element, number, name, flags, capture);
  }
};

// The page range is updated while the capture is still open, so that this change belongs to the
// same undo step. Call it once, after the last recorded change, since it closes the capture.
void finish(Document *document, UndoCapture *capture) {
  VLM_UpdatePageRange(document, capture);
  VLM_EndUndoCapture(capture);
  gd->pagepaletterebuild = 1;
  RefreshFlags |= REFRESH_PAGEPALETTE;
}

// ---------------------------------------------------------------- insert

// ------------------------------------------------------------------ move

// The range of the spread a move with INSPREAD makes: the neighbour's
// spread grown by the count, or the neighbour page and the moved ones.
void neighbourRange(LayoutElement *element, int32_t number, int32_t k, int32_t &first, int32_t &last) {
  // With k = 2, a neighbour page 4 outside any spread gives 4 to 6, and a neighbour in a spread 4
  // to 5 gives 4 to 7. The number must be counted after the moved pages were taken out and before
  // they are put in.
  void *node = nullptr;
  VLM_GetPageSpread(element, number, &node, &first, &last);
  if (!isSpread(node)) first = last = number;
  last += k;
}

}  // namespace

// ---------------------------------------------------------------- delete

bool talvenor::vlm::pages::rangeHoldsObjects(LayoutElement *element, int32_t a, int32_t b) {
  // Null and nodes that aren't pages are accepted and give false, which lets the result of
  // VLM_TrueParentPG be passed in unchecked.
  const auto within = [&](void *page) {
    return page && typeOf(page) == NODETYPE_PAGE && static_cast<Page *>(page)->number >= a &&
           static_cast<Page *>(page)->number <= b;
  };
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      if (within(node) && !TV_IsListEmpty(static_cast<Page *>(node)->objects)) return true;
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      if (within(page) && !TV_IsListEmpty(static_cast<Page *>(page)->objects)) return true;
    // Objects can also hang on the spread itself. Each is counted by the page VLM_TrueParentPG
    // names for it, so a spread only partly in the range doesn't count for objects of its other
    // pages.
    for (void *object = TV_FirstNode(spread->objects); object; object = TV_NextNode(object))
      if (within(VLM_TrueParentPG(object))) return true;
  }
  return false;
}

bool talvenor::vlm::pages::confirmDelete(int32_t a, int32_t b) {
  const uintptr_t args[2] = {static_cast<uintptr_t>(a), static_cast<uintptr_t>(b)};
  const char *message = programText(a == b ? STR_DELETEPAGE : STR_DELETEPAGES);
  WindowHandle *window = CurDWindow ? CurDWindow->window : nullptr;
  // Only answer 1 confirms; any other result leaves the pages alone.
  return TV_AlertRequesterA(vlmApp, window, 2, message, programText(STR_DELETEPAGEBUTTONS), args) == 1;
}

// Opens a gap for k pages at n by moving the pages from n on up by k; it makes no page records.
// The result is 1 when a spread in this list grew to take the new numbers, which tells insert_page
// that INSPREAD needs no new spread.
int32_t recursive_insertpage(void *node, int32_t n, int32_t k, uint16_t inspread, uint16_t after, PageRenumbering *r) {
  int32_t took = 0;
  for (; node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      auto *page = static_cast<Page *>(node);
      if (page->number >= n) renumber(*r, page, page->number + k);
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    // A spread ending just before n matters only for AFTER with INSPREAD: inserting after page 5
    // gives n = 6, and a spread 4 to 5 then grows to hold the new page.
    const bool concerned = n <= spread->last || (after && inspread && n == spread->last + 1);
    if (!concerned) continue;
    // Decides between moving the whole spread and growing it. With a spread 4 to 5 and k = 1, n =
    // 5 grows it to 4 to 6. At n = 4 it moves to 5 to 6, unless INSPREAD without AFTER asks for
    // the new page inside, which also gives 4 to 6.
    if (spread->first > n || (spread->first == n && !(inspread && !after))) {
      setRange(*r, spread, spread->first + k, spread->last + k);
    } else {
      setRange(*r, spread, spread->first, spread->last + k);
      setFlags(*r, spread, 0, SPREADFLAG_AUTOMATIC);
      took = 1;
    }
    // Needed in both cases, since the pages in the spread carry their own numbers; those below n
    // keep theirs.
    recursive_insertpage(TV_FirstNode(spread->pages), n, k, inspread, after, r);
  }
  return took;
}

namespace {

// Handles a spread by where it lies: after the range it moves down whole, before it nothing
// changes, inside it the spread goes with its pages, and one that overlaps is cut down.
void deleteInSpread(PageRenumbering &r, Spread *spread, int32_t a, int32_t b) {
  auto *element = static_cast<LayoutElement *>(spread->node.parent);
  const int32_t c = b - a + 1;
  if (spread->first > b) {
    setRange(r, spread, spread->first - c, spread->last - c);
    recursive_movepageadj(TV_FirstNode(spread->pages), -c, &r);
    return;
  }
  if (spread->last < a) return;
  if (spread->first >= a && spread->last <= b) {
    if (VLM_RemoveHNode(element->pages, spread, r.capture)) VLM_DeletePage(spread, r.capture);
    return;
  }
  VLM_ObjectsOutOfSpread(spread, r.capture);
  // Gives the range left after the cut. For a spread 4 to 7, deleting 3 to 5 leaves 3 to 4,
  // deleting 5 to 6 leaves 4 to 5, and deleting 6 to 9 leaves 4 to 5.
  if (spread->first >= a)
    setRange(r, spread, a, spread->last - c);
  else if (spread->last > b)
    setRange(r, spread, spread->first, spread->last - c);
  else
    setRange(r, spread, spread->first, a - 1);
  recursive_deletepage(spread, a, b, &r);
  // With a single page left, or none, there is nothing to spread, and the spread is cleaned out.
  if (spread->first >= spread->last) VLM_CleanOutSpread(spread, r.capture);
}

}  // namespace

// Works on a layout element or on a spread, as get_pghlisthandle finds the page list of either;
// deleteInSpread calls back here for a spread that is only partly in the range.
int32_t recursive_deletepage(void *container, int32_t a, int32_t b, PageRenumbering *r) {
  List *list = get_pghlisthandle(container);
  for (void *node = TV_FirstNode(list); node;) {
    // Read before the node is handled, because the node may be unlinked and deleted by then.
    void *next = TV_NextNode(node);
    if (isSpread(node)) {
      deleteInSpread(*r, static_cast<Spread *>(node), a, b);
    } else {
      auto *page = static_cast<Page *>(node);
      if (page->number > b)
        renumber(*r, page, page->number - (b - a + 1));
      else if (page->number >= a && VLM_RemoveHNode(list, page, r->capture))
        VLM_DeletePage(page, r->capture);
    }
    node = next;
  }
  return r->failed ? 0 : 1;
}

namespace {

// The counterpart of deleteInSpread for a move. A spread wholly in the range is held as one node
// with its pages still in it; from one that overlaps, only the pages in the range are held, as
// loose pages.
void takeOutSpread(PageRenumbering &r, List *held, Spread *spread, int32_t a, int32_t b) {
  auto *element = static_cast<LayoutElement *>(spread->node.parent);
  const int32_t k = b - a + 1;
  if (spread->first > b) {
    setRange(r, spread, spread->first - k, spread->last - k);
    recursive_movepageadj(TV_FirstNode(spread->pages), -k, &r);
    return;
  }
  if (spread->last < a) return;
  if (spread->first >= a && spread->last <= b) {
    // Range and pages are counted from 0 while held: moving 4 to 6, a spread 5 to 6 becomes 1 to
    // 2. recursive_movepage2 later adds the destination number.
    setRange(r, spread, spread->first - a, spread->last - a);
    recursive_movepageadj(TV_FirstNode(spread->pages), -a, &r);
    if (VLM_RemoveHNode(element->pages, spread, r.capture)) TV_AddNodeTail(held, spread);
    return;
  }
  VLM_ObjectsOutOfSpread(spread, r.capture);
  // For a spread 4 to 7, taking out 3 to 5 leaves 3 to 4, taking out 5 to 6 leaves 4 to 5, and
  // taking out 6 to 9 leaves 4 to 5.
  setRange(r, spread, std::min(spread->first, a), spread->last > b ? spread->last - k : a - 1);
  recursive_movepage1(held, spread, a, b, &r);
  if (spread->first >= spread->last) VLM_CleanOutSpread(spread, r.capture);
}

}  // namespace

// The pages a..b leave their lists for the holding list, numbered from 0;
// the pages after them close the gap.
int32_t recursive_movepage1(List *held, void *container, int32_t a, int32_t b, PageRenumbering *r) {
  List *list = get_pghlisthandle(container);
  for (void *node = TV_FirstNode(list); node;) {
    void *next = TV_NextNode(node);
    if (isSpread(node)) {
      takeOutSpread(*r, held, static_cast<Spread *>(node), a, b);
    } else {
      auto *page = static_cast<Page *>(node);
      if (page->number > b) {
        renumber(*r, page, page->number - (b - a + 1));
      } else if (page->number >= a) {
        renumber(*r, page, page->number - a);
        if (VLM_RemoveHNode(list, page, r->capture)) TV_AddNodeTail(held, page);
      }
    }
    node = next;
  }
  return r->failed ? 0 : 1;
}

// Finds the list and the node a page of this number goes before. With a spread 4 to 5, number 4
// gives the place before the spread in the outer list, while number 5 gives the spread as
// container and a place inside it. A null before means the end of the container's list.
void *recursive_findbeforepage(void *container, int32_t number, void **into, void **before) {
  *into = container;
  *before = nullptr;
  for (void *node = TV_FirstNode(get_pghlisthandle(container)); node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      if (static_cast<Page *>(node)->number < number) continue;
      return *before = node;
    }
    auto *spread = static_cast<Spread *>(node);
    if (spread->first >= number) return *before = node;
    if (spread->last >= number) return recursive_findbeforepage(spread, number, into, before);
  }
  return nullptr;
}

// Shifts the given node and all that follow it in its list, not the one node alone. Spreads take
// their inner pages along, the offset may be negative, and a null node changes nothing.
int32_t recursive_movepageadj(void *node, int32_t offset, PageRenumbering *r) {
  for (; node; node = TV_NextNode(node)) {
    if (!isSpread(node)) {
      renumber(*r, static_cast<Page *>(node), static_cast<Page *>(node)->number + offset);
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    setRange(*r, spread, spread->first + offset, spread->last + offset);
    recursive_movepageadj(TV_FirstNode(spread->pages), offset, r);
  }
  return r->failed ? 0 : 1;
}

namespace {

// A spread held for a place inside another spread gives up its pages to
// the holding list in its place, and goes.
void flattenHeld(PageRenumbering &r, List *held) {
  for (void *node = TV_FirstNode(held); node;) {
    void *next = TV_NextNode(node);
    if (isSpread(node)) {
      auto *spread = static_cast<Spread *>(node);
      VLM_ObjectsOutOfSpread(spread, r.capture);
      while (void *page = TV_FirstNode(spread->pages)) {
        // If a page can't be unlinked the loop ends, as it would otherwise meet the same first
        // page forever.
        if (!VLM_RemoveHNode(spread->pages, page, r.capture)) break;
        // Each page goes in just before its spread, so the pages keep their order and their place
        // among the other held nodes.
        TV_AddNodeBefore(held, spread, page);
      }
      TV_RemoveNode(spread);
      VLM_DeletePage(spread, r.capture);
    }
    node = next;
  }
}

}  // namespace

// The held pages go in at d in the destination, the nodes after them
// moving up by k; a spread the place lies in grows by k.
int32_t recursive_movepage2(List *held, LayoutElement *destination, int32_t d, int32_t k, PageRenumbering *r) {
  void *container = nullptr;
  void *before = nullptr;
  recursive_findbeforepage(destination, d, &container, &before);
  if (container != destination) flattenHeld(*r, held);
  // Has to come before the held nodes are linked in, or they would be shifted as well.
  recursive_movepageadj(before, k, r);
  if (container != destination) {
    auto *spread = static_cast<Spread *>(container);
    setRange(*r, spread, spread->first, spread->last + k);
    // The shift from before stays within the spread's own list, so the nodes after the spread need
    // one of their own.
    recursive_movepageadj(TV_NextNode(spread), k, r);
  }
  List *list = get_pghlisthandle(container);
  // Taking from the head and adding before the same node, or at the tail, keeps the held order.
  // The loop goes on after a failure, so the holding list is empty when move_page frees it.
  while (void *node = TV_RemoveNodeHead(held)) {
    if (isSpread(node)) {
      auto *spread = static_cast<Spread *>(node);
      setRange(*r, spread, spread->first + d, spread->last + d);
      recursive_movepageadj(TV_FirstNode(spread->pages), d, r);
    } else {
      renumber(*r, static_cast<Page *>(node), static_cast<Page *>(node)->number + d);
    }
    const bool linked = before ? VLM_AddHNodeBefore(container, list, before, node, r->capture) != nullptr
                               : VLM_AddHNodeTail(container, list, node, r->capture) != 0;
    if (!linked) r->failed = 1;
  }
  return r->failed ? 0 : 1;
}

int32_t insert_page(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t p = 0;
  if (!VLM_GetPageNumber(count, words, &element, &p)) return 0;
  const bool after = TV_FindArg(count, words, "AFTER") > 0;
  int32_t k = 1;
  if (!pageNumberWord(count, words, "COUNT", 1, k) || p + k + 1 > PAGE_LASTRECORD) return invalidParameter();
  // The first new number: inserting at 5 gives 5, inserting after 5 gives 6.
  const int32_t n = after ? p + 1 : p;
  const int32_t arrangement = spreadArrangement(count, words);
  const Noted first(element, 1);
  Document *document = VLM_ParentDOC(element);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_INSERTPAGE));
  if (!capture) return 0;
  // A nested capture may already hold records of an outer command; only those beyond this count
  // are taken back on failure.
  const auto mark = static_cast<int32_t>(TV_CountNodes(capture->records));
  PageRenumbering r{capture, 0};
  const bool took = recursive_insertpage(TV_FirstNode(element->pages), n, k, arrangement >= 0, after, &r) != 0;
  if (r.failed) {
    rollBack(capture, mark);
    return 0;
  }
  // No spread grew, so one is made of page p and the new ones. The range is the same either way:
  // with p = 5 and k = 2, the new pages are 5 and 6 before the old page, now 7, or 6 and 7 after
  // it.
  if (arrangement >= 0 && !took) {
    if (Spread *spread = VLM_MakePageSpread(element, p, p + k, capture))
      VLM_SetSpreadFlags(spread, static_cast<uint32_t>(arrangement), SPREADFLAG_ARRANGEMENT, capture);
  }
  int32_t spreadFirst = 0;
  VLM_GetPageSpread(element, n, nullptr, &spreadFirst, nullptr);
  if (n == 1) first.pin(element, 1, capture);
  // A spread that n lies in may begin before n, and the damage then starts at the spread's first
  // page.
  VLM_DamagePageRange(element, std::min(n, spreadFirst), 0);
  finish(document, capture);
  VLM_PageChanged(element);
  return 1;
}

int32_t delete_page(int32_t count, char **words) {
  LayoutElement *element = nullptr;
  int32_t a = 0;
  if (!VLM_GetPageNumber(count, words, &element, &a)) return 0;
  int32_t b = a;
  if (!pageNumberWord(count, words, "TO", a, b)) return invalidParameter();
  // ALERT asks even when the pages are empty and takes precedence over FORCE. With neither word, a
  // range that holds objects is refused.
  if (TV_FindArg(count, words, "ALERT") > 0) {
    if (!confirmDelete(a, b)) return invalidParameter();
  } else if (TV_FindArg(count, words, "FORCE") <= 0 && rangeHoldsObjects(element, a, b)) {
    return invalidParameter();
  }
  const Noted following(element, b + 1);
  Document *document = VLM_ParentDOC(element);
  // The selections are dropped before any page goes, since they could refer to objects on the
  // deleted pages.
  VLM_BeginObjectSelection(document);
  VLM_ClearSelection(document);
  VLM_EndObjectSelection(document);
  VLM_ClearTextSelection(document);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETEPAGE));
  if (!capture) return 0;
  const auto mark = static_cast<int32_t>(TV_CountNodes(capture->records));
  PageRenumbering r{capture, 0};
  recursive_deletepage(element, a, b, &r);
  if (r.failed) {
    rollBack(capture, mark);
    return 0;
  }
  following.pin(element, a, capture);
  // The current page pointers are cleared when the current number lay in the range, because the
  // pages they may point to have been deleted.
  if (document && document->currentle == element && document->currentpagenumber >= a &&
      document->currentpagenumber <= b) {
    document->currentpage = nullptr;
    document->currenttoppage = nullptr;
  }
  VLM_DamagePageRange(element, a, 0);
  finish(document, capture);
  VLM_PageChanged(element);
  return 1;
}

// A destination inside the moved range itself, its first page excepted,
// is refused: the pages cannot go before one of their own.
int32_t move_page(int32_t count, char **words) {
  LayoutElement *source = nullptr;
  int32_t a = 0;
  if (!VLM_GetPageNumber(count, words, &source, &a)) return 0;
  int32_t b = a;
  if (!pageNumberWord(count, words, "TO", a, b)) return invalidParameter();
  const char *beforeWord = keywordValue(count, words, "BEFORE");
  const char *afterWord = beforeWord ? nullptr : keywordValue(count, words, "AFTER");
  if (!beforeWord && !afterWord) return invalidParameter();
  LayoutElement *destination = source;
  int32_t d = 0;
  if (!VLM_GetArgPageNumber(beforeWord ? beforeWord : afterWord, &destination, &d)) return 0;
  if (afterWord) ++d;
  if (d > a && d <= b) return invalidParameter();
  const int32_t k = b - a + 1;
  if (d > b) d -= k;
  Document *document = VLM_ParentDOC(source);
  // One undo capture belongs to one document, so a move between documents is refused.
  if (VLM_ParentDOC(destination) != document) return invalidParameter();
  const int32_t arrangement = spreadArrangement(count, words);
  const Noted firstMoved(source, a);
  const Noted following(source, b + 1);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MOVEPAGE));
  if (!capture) return 0;
  const auto mark = static_cast<int32_t>(TV_CountNodes(capture->records));
  List *held = TV_CreateList(vlmApp, TAG_END);
  if (!held) {
    // Nothing has been recorded at this point, so this only closes the capture.
    rollBack(capture, mark);
    return 0;
  }
  PageRenumbering r{capture, 0};
  recursive_movepage1(held, source, a, b, &r);
  following.pin(source, a, capture);
  int32_t spreadFirst = 0, spreadLast = 0;
  // Has to run between taking out and putting in, when d counts the closed-up numbers. The
  // neighbour is page d for BEFORE and d - 1 for AFTER.
  if (arrangement >= 0) neighbourRange(destination, beforeWord ? d : d - 1, k, spreadFirst, spreadLast);
  recursive_movepage2(held, destination, d, k, &r);
  TV_FreeList(held);
  if (r.failed) {
    rollBack(capture, mark);
    return 0;
  }
  firstMoved.pin(destination, d, capture);
  if (arrangement >= 0) {
    if (Spread *spread = VLM_MakePageSpread(destination, spreadFirst, spreadLast, capture))
      spread->flags = (spread->flags & ~SPREADFLAG_ARRANGEMENT) | static_cast<uint32_t>(arrangement);
  }
  if (destination == source) {
    // Within one element the numbers change from the lower of the two places on, and a new spread
    // may begin one or more pages earlier still.
    const int32_t from = std::min(a, d);
    VLM_DamagePageRange(source, arrangement >= 0 ? std::min(from, spreadFirst) : from, 0);
  } else {
    VLM_DamagePageRange(source, a, 0);
    VLM_DamagePageRange(destination, d, 0);
  }
  finish(document, capture);
  VLM_PageChanged(source);
  if (destination != source) VLM_PageChanged(destination);
  return 1;
}
