// Master pages, their pages, spreads, pages and guides as plug-ins read
// and build them through the host function table. Nothing here records
// undo: plug-ins work on documents being loaded or written.
#include <algorithm>

#include "VellumetHost.h"
#include "common/common.h"
#include "documents/documents.h"
#include "pages/pages.h"

namespace {

// These ids are the contract with plug-ins: setters and getters share them, and kName and
// kDescription serve master pages and pages alike. A changed value would no longer match the tags
// plug-ins pass. kSide is answered by Mget_mpgattr but not accepted by Mset_mpgattr.
constexpr uint32_t kName = 0x80000029u;
constexpr uint32_t kDescription = 0x8000002Au;
constexpr uint32_t kDouble = 0x80000033u;
constexpr uint32_t kSide = 0x80000034u;
constexpr uint32_t kArrangement = 0x80000035u;
constexpr uint32_t kFirst = 0x80000036u;
constexpr uint32_t kLast = 0x80000037u;
constexpr uint32_t kNumber = 0x80000038u;
constexpr uint32_t kShowMaster = 0x80000039u;
constexpr uint32_t kMasterInFront = 0x8000003Au;
constexpr uint32_t kPageMasterPage = 0x8000003Bu;
constexpr uint32_t kLandscape = 0x8000003Cu;
constexpr uint32_t kRect = 0x8000003Du;
constexpr uint32_t kBleed = 0x8000003Eu;
constexpr uint32_t kGrid = 0x8000003Fu;
constexpr uint32_t kGridInterval = 0x80000040u;
constexpr uint32_t kMargins = 0x80000041u;
constexpr uint32_t kColumns = 0x80000042u;
constexpr uint32_t kVGuideRange = 0x80000043u;
constexpr uint32_t kHGuideRange = 0x80000044u;
constexpr uint32_t kFacing = 0x800000ACu;
constexpr uint32_t kAutomatic = 0x800000B9u;

// Declared uint16_t like the plug-in's column count, since std::min needs both arguments to have
// one type.
constexpr uint16_t kMostColumns = 10000;
// Spread arrangements as plug-ins number them: the stored numbering is the
// reverse.
constexpr uint32_t kHostSideBySide = 1, kHostAbove = 2;
// A host value of 1 is thus stored as 2, and a host value of 2 as 1.
constexpr uint32_t kStoredVertical = 1, kStoredHorizontal = 2;

// Applies the pairs in order up to TAG_END, so when a tag occurs twice in a setter the later one
// wins. A null list applies nothing.
template <typename F>
void eachPair(const TagItem *tags, F &&apply) {
  for (const TagItem *item = tags; item && item->ti_Tag != TAG_END; ++item) apply(item->ti_Tag, item->ti_Data);
}

// The tag alone decides the type behind the value, so the plug-in's storage must have that width:
// in the getters 16 bits for switches, 32 for page numbers.
template <typename T>
T *out(uintptr_t data) {
  return reinterpret_cast<T *>(data);
}

// The cast drops the field's fixed size, so whoever copies into the result must pass the matching
// limit, VSTR_NAMESIZE or VSTR_TEXTSIZE.
VStr *asVStr(VStr64 &field) { return reinterpret_cast<VStr *>(&field); }
VStr *asVStr(VStr256 &field) { return reinterpret_cast<VStr *>(&field); }
const VStr *given(uintptr_t data) { return reinterpret_cast<const VStr *>(data); }

// Hands the plug-in a copy made for the given slot, not the field itself. If no copy can be made
// the plug-in's pointer is left as it was and the result is false.
template <typename Field>
bool answerCopy(HostCopySlot slot, Field &field, uintptr_t data) {
  VStr *copy = VLM_HostCopy(slot, asVStr(field));
  if (!copy) return false;
  *out<VStr *>(data) = copy;
  return true;
}

void setFlag(uint32_t &flags, uint32_t bit, bool on) {
  if (on)
    flags |= bit;
  else
    flags &= ~bit;
}

// The export context's object range stands for the node in its page field.
void *followReference(void *node) {
  // The page may be null, so the getters test the result and not the node they were given. They
  // then cast it without looking at its type: the caller must pass the kind of node the getter is
  // for.
  if (node && static_cast<TreeNode *>(node)->nodetype == NODETYPE_OBJECTRANGE)
    return static_cast<ObjectRange *>(node)->page;
  return node;
}

// The four values come in the order left, top, right, bottom, the same order in which getBox
// returns them.
void setBox(CBBox &box, uintptr_t data) {
  const auto *values = out<const int32_t>(data);
  box = {values[0], values[1], values[2], values[3]};
}
// The largest page a master page takes from a file, 200 inches each way
// (the largest page PDF describes): a spread of several still fits the
// coordinate range.
constexpr int64_t kLargestPage = 200 * int64_t{1828800};

// A page rectangle from a plug-in: ordered, not empty, and no larger than
// the largest page; any other leaves the master page as it was.
bool setPageRect(CBBox &box, uintptr_t data) {
  // The subtraction is done in 64 bits because two int32_t edges can lie further apart than
  // int32_t holds: from -2,000,000,000 to 2,000,000,000 is 4,000,000,000.
  const auto *v = out<const int32_t>(data);
  const int64_t width = int64_t{v[2]} - v[0], height = int64_t{v[3]} - v[1];
  // The limit works out at 365,760,000 units each way, and a page of exactly that size is still
  // accepted.
  if (width <= 0 || height <= 0 || width > kLargestPage || height > kLargestPage) return false;
  setBox(box, data);
  return true;
}

// A page number from a plug-in names a page record: 1 to PAGE_LASTRECORD.
bool pageNumber(uintptr_t data) { return data >= PAGE_FIRST && data <= PAGE_LASTRECORD; }

void getBox(const CBBox &box, uintptr_t data) {
  auto *values = out<int32_t>(data);
  values[0] = box.left;
  values[1] = box.top;
  values[2] = box.right;
  values[3] = box.bottom;
}

// The distance is taken only when bit 0 of the record's flag is set; otherwise the old distance
// stays while the flag is cleared. One flag serves both ranges of the page, so when a call sets
// both, the later tag decides it.
void setGuideRange(MPG &mpg, COORD &range, const HostGuideRange &record) {
  setFlag(mpg.flags, MPGFLAG_GUIDERANGE, record.flag & 1u);
  if (record.flag & 1u) range = record.distance;
}
// Reports the distance even when the flag is off, so a plug-in must look at the flag before using
// it.
void getGuideRange(const MPG &mpg, COORD range, HostGuideRange &record) {
  record.flag = (mpg.flags & MPGFLAG_GUIDERANGE) ? 1 : 0;
  record.distance = range;
}

// Accepts a master-page page or a reference to one and gives the page itself. Null or any other
// type of node gives null.
MPG *guideOwner(void *node) {
  auto *tree = static_cast<TreeNode *>(node);
  if (tree && tree->nodetype == NODETYPE_MPGREF) return static_cast<MPGRef *>(node)->mpg;
  return tree && tree->nodetype == NODETYPE_MPG ? static_cast<MPG *>(node) : nullptr;
}

}  // namespace

// ---------------------------------------------------------- master pages

int32_t Mset_masterpageattr(MasterPage *masterpage, const TagItem *tags) {
  // Noted before the null test, so a call without a master page counts as an edit too.
  talvenor::vlm::pages::notePageEdit();
  if (!masterpage) return 1;
  // Unknown tags are skipped, and so are null pointers for the tags that take one; the function
  // returns 1 in either case.
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    switch (tag) {
      case kName:
        if (!data) break;
        VStrCopy(asVStr(masterpage->name), given(data), VSTR_NAMESIZE);
        // Has to follow the copy, as it works on the name now in the master page, among those of
        // the parent element.
        VLM_UniqueMasterPageName(static_cast<LayoutElement *>(masterpage->node.parent), masterpage, nullptr);
        break;
      case kDescription:
        if (data) VStrCopy(asVStr(masterpage->description), given(data), VSTR_TEXTSIZE);
        break;
      case kDouble:
        // A value above 1 leaves this switch and the landscape one unchanged, while the facing
        // switch takes any value but 0 as on.
        if (data <= 1) setFlag(masterpage->flags, MPFLAG_SIDES, data == 1);
        break;
      case kLandscape:
        if (data <= 1) setFlag(masterpage->flags, MPFLAG_LANDSCAPE, data == 1);
        break;
      case kFacing: setFlag(masterpage->flags, MPFLAG_FACING, data != 0); break;
      case kRect:
        // A refused rectangle is not reported to the plug-in: the result is dropped and the
        // remaining tags still apply.
        if (data) setPageRect(masterpage->rect, data);
        break;
      case kBleed:
        if (data) setBox(masterpage->bleed, data);
        break;
      case kGrid:
        if (data) {
          const auto &grid = *out<const HostGrid>(data);
          setFlag(masterpage->flags, MPFLAG_SNAPRANGE, grid.flags & 1u);
          masterpage->gridx = grid.spacingx;
          masterpage->gridy = grid.spacingy;
          masterpage->gridoffsetx = grid.offsetx;
          masterpage->gridoffsety = grid.offsety;
          masterpage->snaprangex = grid.rangex;
          masterpage->snaprangey = grid.rangey;
        }
        break;
      case kGridInterval:
        if (data) {
          masterpage->gridintervalx = out<const uint16_t>(data)[0];
          masterpage->gridintervaly = out<const uint16_t>(data)[1];
        }
        break;
      case kMargins:
        if (data) {
          const auto *margins = out<const int32_t>(data);
          masterpage->margininside = margins[0];
          masterpage->margintop = margins[1];
          masterpage->marginoutside = margins[2];
          masterpage->marginbottom = margins[3];
        }
        break;
      case kColumns:
        if (data) {
          const auto &columns = *out<const HostColumns>(data);
          // Keeps the count between 1 and 10,000: 0 becomes 1 and 20,000 becomes 10,000.
          masterpage->columns = columns.count == 0 ? 1 : std::min(columns.count, kMostColumns);
          masterpage->gutter = columns.gutter;
        }
        break;
      default: break;
    }
  });
  return 1;
}

// Returns 0 only when a text could not be copied; the other answers are still written. A null node
// gives 1 with nothing written.
int32_t Mget_masterpageattr(void *node, const TagItem *tags) {
  auto *masterpage = static_cast<MasterPage *>(followReference(node));
  if (!masterpage) return 1;
  bool copied = true;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (!data) return;
    switch (tag) {
      // The copy stands to the left of && so that it is made even after an earlier one failed.
      // With the operands swapped, one failure would leave the later texts unanswered.
      case kName: copied = answerCopy(HOSTCOPY_NAME, masterpage->name, data) && copied; break;
      case kDescription: copied = answerCopy(HOSTCOPY_DESCRIPTION, masterpage->description, data) && copied; break;
      // Compared with the whole mask, so if MPFLAG_SIDES has more than one bit, having just some
      // of them set counts as off.
      case kDouble: *out<uint16_t>(data) = (masterpage->flags & MPFLAG_SIDES) == MPFLAG_SIDES ? 1 : 0; break;
      case kLandscape: *out<uint16_t>(data) = (masterpage->flags & MPFLAG_LANDSCAPE) ? 1 : 0; break;
      case kFacing: *out<uint16_t>(data) = (masterpage->flags & MPFLAG_FACING) ? 1 : 0; break;
      case kRect: getBox(masterpage->rect, data); break;
      case kBleed: getBox(masterpage->bleed, data); break;
      case kGrid: {
        auto &grid = *out<HostGrid>(data);
        grid = {(masterpage->flags & MPFLAG_SNAPRANGE) ? 1u : 0u,
                masterpage->gridx,
                masterpage->gridy,
                masterpage->gridoffsetx,
                masterpage->gridoffsety,
                masterpage->snaprangex,
                masterpage->snaprangey};
        break;
      }
      case kGridInterval:
        out<uint16_t>(data)[0] = masterpage->gridintervalx;
        out<uint16_t>(data)[1] = masterpage->gridintervaly;
        break;
      case kMargins: {
        auto *margins = out<int32_t>(data);
        margins[0] = masterpage->margininside;
        margins[1] = masterpage->margintop;
        margins[2] = masterpage->marginoutside;
        margins[3] = masterpage->marginbottom;
        break;
      }
      case kColumns: *out<HostColumns>(data) = {masterpage->columns, 0, masterpage->gutter}; break;
      default: break;
    }
  });
  return copied ? 1 : 0;
}

MasterPage *Mnew_masterpage(LayoutElement *element, const TagItem *tags) {
  talvenor::vlm::pages::notePageEdit();
  MasterPage *masterpage = VLM_CreateMasterPage(element, nullptr);
  // The attributes go through the ordinary setter, so a name given here is made unique in the same
  // way as a later change.
  if (masterpage) Mset_masterpageattr(masterpage, tags);
  return masterpage;
}

// ------------------------------------------------------ master-page pages

int32_t Mset_mpgattr(MPG *mpg, const TagItem *tags) {
  talvenor::vlm::pages::notePageEdit();
  if (!mpg) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (!data) return;
    // The V tag belongs to guiderangey and the H tag to guiderangex. Mget_mpgattr uses the same
    // pairing, so a value reads back under the tag that set it.
    if (tag == kVGuideRange) setGuideRange(*mpg, mpg->guiderangey, *out<const HostGuideRange>(data));
    if (tag == kHGuideRange) setGuideRange(*mpg, mpg->guiderangex, *out<const HostGuideRange>(data));
  });
  return 1;
}

int32_t Mget_mpgattr(void *node, const TagItem *tags) {
  auto *mpg = static_cast<MPG *>(followReference(node));
  if (!mpg) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (!data) return;
    if (tag == kSide) *out<uint16_t>(data) = mpg->side;
    if (tag == kVGuideRange) getGuideRange(*mpg, mpg->guiderangey, *out<HostGuideRange>(data));
    if (tag == kHGuideRange) getGuideRange(*mpg, mpg->guiderangex, *out<HostGuideRange>(data));
  });
  return 1;
}

MPG *Mnew_mpg(MasterPage *masterpage, int16_t side, const TagItem *tags) {
  talvenor::vlm::pages::notePageEdit();
  // Tags are applied only if the search gives a page for this side; otherwise the null goes back
  // to the plug-in.
  MPG *mpg = VLM_SearchMPG(masterpage, side);
  if (mpg) Mset_mpgattr(mpg, tags);
  return mpg;
}

// ----------------------------------------------------------------- guides

int32_t Mwrite_guidedata(void *node, int16_t kind, const int32_t *positions, uint16_t count) {
  MPG *mpg = guideOwner(node);
  // A wrong node, a kind other than 0 or 1, or missing positions add nothing, yet the call still
  // returns 1.
  if (!mpg || (kind != 0 && kind != 1) || !positions) return 1;
  // The address of the handle is passed on, so VLM_AddGuide can work on the field in the page
  // itself. Guides are added to those already there, not put in their place.
  MHandle *guides = kind == 0 ? &mpg->hguides : &mpg->vguides;
  for (uint16_t i = 0; i < count; ++i) VLM_AddGuide(guides, positions[i]);
  return 1;
}

int32_t Mread_guidedata(void *node, int16_t kind, MHandle data, uint16_t *count) {
  // Cleared first so that the early returns report no guides instead of leaving an old count in
  // place.
  if (count) *count = 0;
  MPG *mpg = guideOwner(node);
  if (!mpg) return 1;
  if (kind != 0 && kind != 1) return 0;
  MHandle guides = kind == 0 ? mpg->hguides : mpg->vguides;
  // A page without a guide table is a success with count 0, and the plug-in's handle is left
  // untouched.
  if (!guides) return 1;
  const auto *entries = static_cast<const GuideEntry *>(guides->data);
  // The handle's size bounds the scan. Entries in use lie together at the front, so the first free
  // one ends the list even where the table has room for more.
  const size_t capacity = guides->size / sizeof(GuideEntry);
  size_t used = 0;
  while (used < capacity && entries[used].inuse) ++used;
  // Resized to exactly four bytes a guide, so 3 guides need 12. The data pointer is fetched
  // afterwards because resizing may move the block.
  if (!data || !TV_MHRealloc(data, static_cast<uint32_t>(used * sizeof(int32_t)))) return 0;
  auto *positions = static_cast<int32_t *>(data->data);
  for (size_t i = 0; i < used; ++i) positions[i] = entries[i].position;
  if (count) *count = static_cast<uint16_t>(used);
  return 1;
}

// ---------------------------------------------------------------- spreads

int32_t Mset_spreadattr(Spread *spread, const TagItem *tags) {
  talvenor::vlm::pages::notePageEdit();
  if (!spread) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    switch (tag) {
      // Translates the host's number to the stored one: 1 becomes 2, 2 becomes 1, and 0 clears the
      // arrangement. For any other value the break leaves the switch, and the flags keep their old
      // arrangement.
      case kArrangement: {
        uint32_t stored = 0;
        if (data == kHostSideBySide)
          stored = kStoredHorizontal;
        else if (data == kHostAbove)
          stored = kStoredVertical;
        else if (data != 0)
          break;
        spread->flags = (spread->flags & ~SPREADFLAG_ARRANGEMENT) | stored;
        break;
      }
      case kFirst:
        if (pageNumber(data)) spread->first = static_cast<int32_t>(data);
        break;
      case kLast:
        if (pageNumber(data)) spread->last = static_cast<int32_t>(data);
        break;
      case kAutomatic: setFlag(spread->flags, SPREADFLAG_AUTOMATIC, data != 0); break;
      default: break;
    }
  });
  // Done after the last tag, so first and last may come in either order. A spread of 2 to 3 given
  // only a first page of 6 becomes 6 to 6.
  spread->last = std::max(spread->last, spread->first);
  return 1;
}

int32_t Mget_spreadattr(void *node, const TagItem *tags) {
  auto *spread = static_cast<Spread *>(followReference(node));
  if (!spread) return 1;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (!data) return;
    switch (tag) {
      case kArrangement: {
        // A stored value that is neither of the two arrangements is answered as 0, the same as
        // none.
        const uint32_t stored = spread->flags & SPREADFLAG_ARRANGEMENT;
        *out<uint16_t>(data) = stored == kStoredHorizontal ? kHostSideBySide
                               : stored == kStoredVertical ? kHostAbove
                                                           : 0;
        break;
      }
      case kFirst: *out<uint32_t>(data) = static_cast<uint32_t>(spread->first); break;
      case kLast: *out<uint32_t>(data) = static_cast<uint32_t>(spread->last); break;
      case kAutomatic: *out<uint16_t>(data) = (spread->flags & SPREADFLAG_AUTOMATIC) ? 1 : 0; break;
      default: break;
    }
  });
  return 1;
}

// 32,767 for both ends asks for a spread after the last page there is.
Spread *Mnew_spread(LayoutElement *element, int32_t first, int32_t last, const TagItem *tags) {
  const bool appended = element && first == PAGE_LASTRECORD && last == PAGE_LASTRECORD;
  if (appended) {
    // The number comes from the last node in the list, a spread giving its last page and a page
    // its own number. After a spread of 4 to 5 the new one is page 6; in an empty list it is page
    // 1.
    void *tail = TV_LastNode(element->pages);
    const int32_t highest = !tail                                            ? 0
                            : talvenor::vlm::typeOf(tail) == NODETYPE_SPREAD ? static_cast<Spread *>(tail)->last
                                                                             : static_cast<Page *>(tail)->number;
    first = last = highest + 1;
  }
  // The cast turns a negative number into a huge unsigned one, so the range test refuses it as
  // well: -1 becomes 4,294,967,295. Appending after page 32,767 gives 32,768 and is refused too.
  if (!pageNumber(static_cast<uint32_t>(first)) || !pageNumber(static_cast<uint32_t>(last)) || last < first)
    return static_cast<Spread *>(talvenor::vlm::invalidParameterLP());
  // Placed after the range test, so unlike in the setters a refused call is not noted as an edit.
  talvenor::vlm::pages::notePageEdit();
  Spread *spread = appended ? talvenor::vlm::pages::appendSpread(element, first, last, nullptr)
                            : VLM_MakePageSpread(element, first, last, nullptr);
  if (spread) Mset_spreadattr(spread, tags);
  return spread;
}

// ------------------------------------------------------------------ pages

int32_t Mset_pageattr(Page *page, const TagItem *tags) {
  // Read before notePageEdit so that keepTail below gets the value from before this call's own
  // edit. The two lines must keep this order.
  const uint64_t before = talvenor::vlm::pages::pageListEdits();
  talvenor::vlm::pages::notePageEdit();
  if (!page) return 1;
  // The parent is treated as a layout element only when it is a document or a chapter; under any
  // other parent keepTail is not called.
  if (const uint16_t parent = talvenor::vlm::typeOf(page->node.parent);
      parent == NODETYPE_DOCUMENT || parent == NODETYPE_CHAPTER)
    talvenor::vlm::pages::keepTail(static_cast<LayoutElement *>(page->node.parent), page, before);
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    switch (tag) {
      case kName:
        if (data) VLM_SetPageNameV(page, given(data));
        break;
      case kDescription:
        if (data) VStrCopy(asVStr(page->description), given(data), VSTR_TEXTSIZE);
        break;
      case kNumber:
        // Page number 0 is accepted here, whereas the ends of a spread start at 1. Only the number
        // changes: this code does not move the page within its list.
        if (data <= PAGE_LASTRECORD) page->number = static_cast<int32_t>(data);
        break;
      case kShowMaster: setFlag(page->flags, PAGEFLAG_SHOWMASTER, data != 0); break;
      case kMasterInFront: setFlag(page->flags, PAGEFLAG_MASTERINFRONT, data != 0); break;
      case kPageMasterPage:
        // The page refers to its master page by name, and whether a master page of that name
        // exists is not checked at this point.
        if (data) VStrCopy(asVStr(page->masterpage), given(data), VSTR_NAMESIZE);
        break;
      default: break;
    }
  });
  return 1;
}

// Works like Mget_masterpageattr: a text that can't be copied makes the result 0, but the tags
// after it are still answered.
int32_t Mget_pageattr(void *node, const TagItem *tags) {
  auto *page = static_cast<Page *>(followReference(node));
  if (!page) return 1;
  bool copied = true;
  eachPair(tags, [&](uint32_t tag, uintptr_t data) {
    if (!data) return;
    switch (tag) {
      case kName: copied = answerCopy(HOSTCOPY_NAME, page->name, data) && copied; break;
      case kDescription: copied = answerCopy(HOSTCOPY_DESCRIPTION, page->description, data) && copied; break;
      case kNumber: *out<uint32_t>(data) = static_cast<uint32_t>(page->number); break;
      case kShowMaster: *out<uint16_t>(data) = (page->flags & PAGEFLAG_SHOWMASTER) ? 1 : 0; break;
      case kMasterInFront: *out<uint16_t>(data) = (page->flags & PAGEFLAG_MASTERINFRONT) ? 1 : 0; break;
      case kPageMasterPage: copied = answerCopy(HOSTCOPY_PAGEMASTERPAGE, page->masterpage, data) && copied; break;
      default: break;
    }
  });
  return copied ? 1 : 0;
}

// A plug-in asking for the last record's number wants a new page after the
// others, never one it already filled.
Page *Mnew_page(LayoutElement *element, int32_t number, const TagItem *tags) {
  // The same order as in Mset_pageattr: the value is taken first, then the edit is noted. No page
  // exists yet, so keepTail gets null for it.
  const uint64_t before = talvenor::vlm::pages::pageListEdits();
  talvenor::vlm::pages::notePageEdit();
  if (element) talvenor::vlm::pages::keepTail(element, nullptr, before);
  // Numbers above the last record are appended as well, so VLM_AutoPage sees only smaller ones.
  // The appended page's number is not the one the plug-in passed, so it should read the number
  // back.
  Page *page = number >= PAGE_LASTRECORD ? appendPage(element) : VLM_AutoPage(element, number, nullptr);
  if (page) Mset_pageattr(page, tags);
  return page;
}
