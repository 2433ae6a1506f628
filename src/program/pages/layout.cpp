// Master pages and their master-page pages: the records with their undo
// records, names, the geometry commands, guides, and which master page and
// side serve a page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "prefs/prefs.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::pages::kPageSizes;
using talvenor::vlm::pages::PageSize;

namespace {

// Starting flags for VLM_CreateMasterPage. They are set before applyPreferences runs, which can
// change orientation and sides but does not look for INDIVIDUAL or FACING, so a new master page
// begins as facing until a command names otherwise.
constexpr uint32_t kNewMasterPageFlags = MPFLAG_FACING;
constexpr uint32_t kNewMPGFlags = MPGFLAG_EXPANDED | MPGFLAG_GUIDERANGE;
// Least snap spacing that applyGrid accepts from SNAP. Smaller, zero or negative input is raised
// to this, which keeps the divisor used by reduced() positive.
constexpr COORD kLeastGridSpacing = 6350;
constexpr int32_t kMostColumns = 10000;
constexpr uint32_t kRefreshMasterPages = REFRESH_PAGEPALETTE | REFRESH_DOCUMENTPALETTE;

// Views a fixed-size name field as the general VStr. This depends on both types sharing their
// layout, and the view does not carry the field's size, so a write through it has to pass
// VSTR_NAMESIZE as the limit.
VStr *asVStr(VStr64 &name) { return reinterpret_cast<VStr *>(&name); }
const VStr *asVStr(const VStr64 &name) { return reinterpret_cast<const VStr *>(&name); }

// The parent of a master page is the layout element whose list holds it. newNode sets it at
// creation, and move_masterpage puts it back by hand when a move fails halfway.
LayoutElement *elementOf(MasterPage *masterpage) { return static_cast<LayoutElement *>(masterpage->node.parent); }

// ------------------------------------------------------------- undo records

struct MasterPageRecord {
  // Null once the record no longer has a claim on the master page: after its ownership was handed
  // on, after it was destroyed, or when creation failed after the record was made. The undo
  // functions treat null as nothing to do.
  MasterPage *masterpage;
};

// Serves both creation and deletion of a master-page page. In a creation record the pointer refers
// to a live node; in a deletion record it owns the detached node until undo or discard.
struct MPGRecord {
  MPG *mpg;
};

// Holds the old name by value, so it stays valid however often the master page is renamed
// afterwards.
struct NameRecord {
  MasterPage *masterpage;
  VStr64 name;
};

// The complete earlier rect and flags, together with the mask of the flag bits that the command
// named. On undo just the masked bits go back, so flag bits changed by other means are left alone.
struct DimensionRecord {
  MasterPage *masterpage;
  CBBox rect;
  uint32_t flags, mask;
};

// Taking back a creation is a deletion recorded into the redo capture. In other modes the record
// is merely being dropped while the master page is still in use, so nothing may be freed here.
int32_t undo_createmasterpage(void *data, int32_t mode, UndoCapture *redo) {
  MasterPage *masterpage = static_cast<MasterPageRecord *>(data)->masterpage;
  if (mode != UNDO_TAKEBACK || !masterpage) return 1;
  return VLM_DeleteMasterPage(masterpage, redo);
}

// A deletion record owns the detached master page. Taking the deletion back passes it to a
// creation record in the redo capture; any other mode means that the record itself is going, and
// the master page is destroyed with it.
int32_t undo_deletemasterpage(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<MasterPageRecord *>(data);
  if (!record->masterpage) return 1;
  if (mode == UNDO_TAKEBACK) {
    captureundo_createmasterpage(record->masterpage, redo);
    // Ownership has moved on. Without this, a later call that discards the record would destroy a
    // master page that is back in use.
    record->masterpage = nullptr;
    return 1;
  }
  destroy_masterpage(record->masterpage);
  record->masterpage = nullptr;
  return 1;
}

// The counterpart of undo_createmasterpage for a single master-page page: VLM_DeleteMPG detaches
// its objects into the redo capture and leaves a deletion record there.
int32_t undo_creatempg(void *data, int32_t mode, UndoCapture *redo) {
  MPG *mpg = static_cast<MPGRecord *>(data)->mpg;
  if (mode != UNDO_TAKEBACK || !mpg) return 1;
  return VLM_DeleteMPG(mpg, redo);
}

// Same ownership rule as undo_deletemasterpage: taken back, the node is handed to a creation
// record; otherwise it is destroyed. Both paths clear the pointer so that the node cannot be
// released twice.
int32_t undo_deletempg(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<MPGRecord *>(data);
  if (!record->mpg) return 1;
  if (mode == UNDO_TAKEBACK)
    captureundo_creatempg(record->mpg, redo);
  else
    destroy_mpg(record->mpg);
  record->mpg = nullptr;
  return 1;
}

// Goes through the normal naming function, which first records the present name for redo.
// Uniqueness is applied again as well, so if another master page has taken the old name meanwhile,
// the restored name comes out altered.
int32_t undo_setmpname(void *data, int32_t mode, UndoCapture *redo) {
  auto *record = static_cast<NameRecord *>(data);
  if (mode != UNDO_TAKEBACK) return 1;
  return VLM_SetMasterPageNameV(record->masterpage, asVStr(record->name), redo);
}

// Moves the rect to the origin, so right and bottom become the plain width and height. A width or
// height of 0 or less keeps the present one. Only flag bits in mask change: with mask
// MPFLAG_LANDSCAPE and values 0, landscape is cleared and sides and facing stay.
void applyDimensions(MasterPage &masterpage, COORD width, COORD height, uint32_t values, uint32_t mask) {
  masterpage.rect.left = masterpage.rect.top = 0;
  if (width > 0) masterpage.rect.right = width;
  if (height > 0) masterpage.rect.bottom = height;
  masterpage.flags = (masterpage.flags & ~mask) | (values & mask);
}

// Declared ahead because the two functions need each other: undo_setmpdim records the present
// state for redo, and recordDimensions names undo_setmpdim as the function to run.
bool recordDimensions(MasterPage *masterpage, uint32_t mask, UndoCapture *capture);

int32_t undo_setmpdim(void *data, int32_t mode, UndoCapture *redo) {
  const auto *record = static_cast<DimensionRecord *>(data);
  if (mode != UNDO_TAKEBACK) return 1;
  // The present state has to be captured before it is overwritten. If that fails, the master page
  // stays as it is and the undo answers 0.
  if (!recordDimensions(record->masterpage, record->mask, redo)) return 0;
  applyDimensions(*record->masterpage, record->rect.right, record->rect.bottom, record->flags, record->mask);
  return 1;
}

// Copies the rect and flags as they stand, so it must run before the change. The mask is stored
// too, because undo and redo have to touch the same flag bits as the command did.
bool recordDimensions(MasterPage *masterpage, uint32_t mask, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_setmpdim, DimensionRecord{masterpage, masterpage->rect, masterpage->flags, mask});
}

// -------------------------------------------------------------- records

template <typename Record>
Record *newNode(uint16_t nodetype, void *parent) {
  // Record must have a node member. The type and parent are filled in here, but the node is not
  // put in a list; the caller links it once the record is complete.
  auto *record = static_cast<Record *>(TV_CreateNode(vlmApp, sizeof(Record), TAG_END));
  if (!record) return nullptr;
  record->node.nodetype = nodetype;
  record->node.parent = parent;
  return record;
}

List *newList() { return TV_CreateList(vlmApp, TAG_END); }

// The master page stores its rect in portrait terms and keeps orientation as a flag. For landscape
// the axes are exchanged: {0, 0, 100, 200} becomes {0, 0, 200, 100}.
CBBox orientedRect(const MasterPage &masterpage) {
  const CBBox &r = masterpage.rect;
  return masterpage.flags & MPFLAG_LANDSCAPE ? CBBox{r.top, r.left, r.bottom, r.right} : r;
}

// Builds an unlinked master-page page. Side 0 stands for SIDE_RIGHT, the same rule that
// VLM_SearchMPG uses, so a page made with 0 is found with 0. The rect is copied from the master
// page, whose size and orientation must therefore be settled first.
MPG *newMPG(MasterPage *masterpage, uint16_t side) {
  auto *mpg = newNode<MPG>(NODETYPE_MPG, masterpage);
  if (!mpg) return nullptr;
  mpg->flags = kNewMPGFlags;
  mpg->side = side ? side : SIDE_RIGHT;
  mpg->rect = orientedRect(*masterpage);
  mpg->guiderangex = mpg->guiderangey = MPG_GUIDERANGE;
  if (!(mpg->objects = newList())) {
    destroy_mpg(mpg);
    return nullptr;
  }
  return mpg;
}

// ------------------------------------------- defaults from the settings

// The words a geometry preference was last given, the command word first;
// false when there is none.
bool preference(const char *key, int32_t &count, char **&words) {
  return TV_GetAppArgCV(vlmApp, key, &count, &words) && count > 0;
}

// Brings a grid offset into one spacing, since whole spacings shift the grid onto itself: offset
// 10000 with spacing 6350 gives 3650. An offset below the spacing, negative ones included, stays
// as it is, and a spacing of 0 or less skips the division.
COORD reduced(COORD offset, COORD spacing) { return offset >= spacing && spacing > 0 ? offset % spacing : offset; }

// A column count as a 16-bit number, 0 taken as one column; a stored
// setting is bounded as the command bounds it.
uint16_t columnCount(const char *word) {
  // The number is cut to 16 bits before it is bounded, so 65536 becomes 0 and then 1, while -1
  // becomes 65535 and then 10000.
  const auto count = static_cast<uint16_t>(TV_AtoI(word));
  return static_cast<uint16_t>(std::clamp<int32_t>(count, 1, kMostColumns));
}

// Bounds first and narrows afterwards, unlike columnCount: 70000 gives 65535, and -1 gives the
// least value allowed.
uint16_t bounded(int32_t value, int32_t least) {
  return static_cast<uint16_t>(std::clamp<int32_t>(value, least, UINT16_MAX));
}

// The grid keywords of SetGrid, each counting only with two words after
// it; answers what changed: bit 0 the drawn or snapped grid, bit 1 the snap
// mode or range.
uint32_t applyGrid(MasterPage &mp, int32_t count, char **words) {
  uint32_t changed = 0;
  // Handles one keyword with a horizontal and a vertical value. Both are read before either is
  // stored, and the result is true only if at least one differs, so repeating the present setting
  // causes neither a redraw nor a changed mark. The reader's second argument tells which axis it
  // is reading.
  const auto pair = [&](const char *keyword, auto read, auto &h, auto &v) {
    if (!hasKeyword(count, words, keyword, 2)) return false;
    const int32_t at = TV_FindArg(count, words, keyword);
    auto newH = read(words[at + 1], true), newV = read(words[at + 2], false);
    if (newH == h && newV == v) return false;
    h = newH;
    v = newV;
    return true;
  };
  // An interval is at least 1, while a display offset may be 0. Both end up in 16-bit fields,
  // hence bounded().
  const auto interval = [](const char *w, bool) { return bounded(TV_AtoI(w), 1); };
  const auto offset = [](const char *w, bool) { return bounded(TV_AtoI(w), 0); };
  const auto spacing = [](const char *w, bool h) {
    return std::max(h ? VLM_AtoHC(w, nullptr, nullptr) : VLM_AtoVC(w, nullptr, nullptr), kLeastGridSpacing);
  };
  const auto coordinate = [](const char *w, bool h) {
    return h ? VLM_AtoHC(w, nullptr, nullptr) : VLM_AtoVC(w, nullptr, nullptr);
  };
  if (pair("DISPLAYINTERVAL", interval, mp.gridintervalx, mp.gridintervaly)) changed |= 1;
  if (pair("DISPLAYOFFSET", offset, mp.griddisplayx, mp.griddisplayy)) changed |= 1;
  // The spacing has to be stored before SNAPOFFSET is read, because the offset is reduced by the
  // new spacing. In a command with SNAP and SNAPOFFSET together, the order of the words therefore
  // does not matter.
  if (pair("SNAP", spacing, mp.gridx, mp.gridy)) changed |= 1;
  if (hasKeyword(count, words, "SNAPOFFSET", 2)) {
    const int32_t at = TV_FindArg(count, words, "SNAPOFFSET");
    const COORD x = reduced(coordinate(words[at + 1], true), mp.gridx);
    const COORD y = reduced(coordinate(words[at + 2], false), mp.gridy);
    // Compared after the reduction, so an offset that differs from the present one by whole
    // spacings counts as no change.
    if (x != mp.gridoffsetx || y != mp.gridoffsety) {
      mp.gridoffsetx = x;
      mp.gridoffsety = y;
      changed |= 1;
    }
  }
  // SNAPALL wins when SNAPRANGE is given too. It only clears the mode flag; the stored range
  // distances are kept for the next time range snapping is turned on.
  if (TV_FindArg(count, words, "SNAPALL") > 0) {
    if (mp.flags & MPFLAG_SNAPRANGE) changed |= 2;
    mp.flags &= ~MPFLAG_SNAPRANGE;
  } else if (hasKeyword(count, words, "SNAPRANGE", 2)) {
    // Bit 1 is set when the mode switches on, and again below if the distances differ. Thus
    // SNAPRANGE with the distances already stored still counts as a change when the mode was ALL
    // before.
    if (!(mp.flags & MPFLAG_SNAPRANGE)) changed |= 2;
    mp.flags |= MPFLAG_SNAPRANGE;
    if (pair("SNAPRANGE", coordinate, mp.snaprangex, mp.snaprangey)) changed |= 2;
  }
  return changed;
}

// Overlays the stored words of the geometry commands on a new master page. Word 0 is the command
// itself, so a count of 3 means two values. A preference that is missing or too short leaves the
// built-in defaults that VLM_CreateMasterPage has just set.
void applyPreferences(MasterPage &mp) {
  int32_t count = 0;
  char **words = nullptr;
  if (preference("SETDIMENSIONS", count, words)) {
    if (count >= 3) {
      const COORD width = VLM_AtoHC(words[1], nullptr, nullptr), height = VLM_AtoVC(words[2], nullptr, nullptr);
      if (width > 0) mp.rect.right = width;
      if (height > 0) mp.rect.bottom = height;
    }
    // PORTRAIT is tested before LANDSCAPE and SINGLE before DOUBLE, so the first of each pair wins
    // if both are stored. This differs from namedFlags, where the last word given wins.
    if (TV_FindArg(count, words, "PORTRAIT") > 0)
      mp.flags &= ~MPFLAG_LANDSCAPE;
    else if (TV_FindArg(count, words, "LANDSCAPE") > 0)
      mp.flags |= MPFLAG_LANDSCAPE;
    if (TV_FindArg(count, words, "SINGLE") > 0)
      mp.flags &= ~MPFLAG_SIDES;
    else if (TV_FindArg(count, words, "DOUBLE") > 0)
      mp.flags |= MPFLAG_SIDES;
  }
  if (preference("SETBLEED", count, words) && count >= 3) {
    mp.bleed.left = mp.bleed.right = VLM_AtoHC(words[1], nullptr, nullptr);
    mp.bleed.top = mp.bleed.bottom = VLM_AtoVC(words[2], nullptr, nullptr);
  }
  if (preference("SETMARGINGUIDES", count, words) && count >= 5) {
    mp.margininside = VLM_AtoHC(words[1], nullptr, nullptr);
    mp.marginoutside = VLM_AtoVC(words[2], nullptr, nullptr);
    mp.margintop = VLM_AtoHC(words[3], nullptr, nullptr);
    mp.marginbottom = VLM_AtoVC(words[4], nullptr, nullptr);
  }
  if (preference("SETCOLUMNGUIDES", count, words) && count >= 3) {
    mp.columns = columnCount(words[1]);
    mp.gutter = VLM_AtoHC(words[2], nullptr, nullptr);
  }
  if (preference("SETGRID", count, words)) {
    applyGrid(mp, count, words);
    mp.gridoffsetx = reduced(mp.gridoffsetx, mp.gridx);
    mp.gridoffsety = reduced(mp.gridoffsety, mp.gridy);
  }
}

// ------------------------------------------------------------- names

// A changed name is made unique among the master pages of the list; the
// scan starts over from the head after every change.
void makeUnique(LayoutElement *element, MasterPage *masterpage) {
  for (void *node = TV_FirstNode(element->masterpages); node;) {
    auto *other = static_cast<MasterPage *>(node);
    if (other != masterpage && VStrsEqual(asVStr(other->name), asVStr(masterpage->name))) {
      XK_VStrUnique(asVStr(masterpage->name), VSTR_NAMESIZE);
      // The altered name may now equal that of a master page already passed, so checking just the
      // remaining ones would not be enough. The loop ends when one full pass finds no clash.
      node = TV_FirstNode(element->masterpages);
      continue;
    }
    node = TV_NextNode(node);
  }
}

// Stores a copy of the present name, so it has to be called before the name is changed. A false
// answer means that nothing was recorded and the caller must leave the name alone.
bool recordName(MasterPage *masterpage, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_setmpname, NameRecord{masterpage, masterpage->name});
}

// ---------------------------------------------------- damage and windows

// Whether a window shows the MPG, or a page that the MPG serves.
bool windowShowsMPG(DWindow *window, MPG *mpg) {
  // A negative page number means that the window shows a master-page page itself, held in
  // currentpage. Otherwise the pages on view are checked one by one: find the page's master page,
  // then its side, then the MPG for that side.
  if (window->pagenumber < 0) return window->currentpage == mpg;
  for (int32_t number = window->firstpage; number <= window->lastpage; ++number) {
    MasterPage *masterpage = VLM_FindPageMasterPage(window->layoutelement, number, nullptr, nullptr);
    if (!masterpage) continue;
    if (VLM_SearchMPG(masterpage, VLM_GetPageSide(window->layoutelement, number, masterpage)) == mpg) return true;
  }
  return false;
}

// True as soon as one of the master page's MPGs is on view. It reads the mpgs list, so call it
// while that list still holds its pages; an emptied master page matches no window.
bool windowShowsMasterPage(DWindow *window, MasterPage *masterpage) {
  for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node))
    if (windowShowsMPG(window, static_cast<MPG *>(node))) return true;
  return false;
}

template <typename Shows>
void damageWindows(Document *document, Shows shows) {
  // A node without a document has no windows to redraw, so callers may pass the result of
  // VLM_ParentDOC unchecked.
  if (!document) return;
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node))
    if (shows(static_cast<DWindow *>(node))) VLM_DamageDWindow(static_cast<DWindow *>(node));
}

// Which windows match depends on how pages find their master page at this moment. A command that
// changes this lookup, such as a move, has to call it both before and after the change.
void damageMasterPage(MasterPage *masterpage) {
  damageWindows(VLM_ParentDOC(masterpage), [&](DWindow *w) { return windowShowsMasterPage(w, masterpage); });
}

// The end of every command that changes master pages.
void finishStructure(Document *document, UndoCapture *capture, uint32_t refresh) {
  // The page range update takes the capture, so it must come before the capture is ended; its
  // changes then belong to the same undo step as the command.
  VLM_UpdatePageRange(document, capture);
  VLM_EndUndoCapture(capture);
  gd->pagepaletterebuild = 1;
  RefreshFlags |= refresh;
}

// The flags a command names among its words from `first` on, and which of
// them it names.
void namedFlags(int32_t count, char **words, int32_t first, uint32_t &values, uint32_t &mask) {
  // One word of a command and what it does to the flags. Two words sharing the same bits, such as
  // PORTRAIT and LANDSCAPE, are opposites.
  struct Switch {
    const char *word;
    uint32_t bits;
    bool on;
  };
  static const Switch switches[] = {
      {"PORTRAIT", MPFLAG_LANDSCAPE, false}, {"LANDSCAPE", MPFLAG_LANDSCAPE, true}, {"SINGLE", MPFLAG_SIDES, false},
      {"DOUBLE", MPFLAG_SIDES, true},        {"INDIVIDUAL", MPFLAG_FACING, false},  {"FACING", MPFLAG_FACING, true},
  };
  values = mask = 0;
  // Starting at first keeps the leading operands from being read as flags, so a master page named
  // FACING does not switch that flag.
  for (int32_t i = first; i < count; ++i)
    for (const Switch &s : switches)
      if (TV_stricmp(words[i], s.word) == 0) {
        // The mask collects the bits that were named and values holds their wanted state; a later
        // word overrides an earlier one. LANDSCAPE SINGLE gives a mask of both MPFLAG_LANDSCAPE
        // and MPFLAG_SIDES, but values with MPFLAG_LANDSCAPE alone.
        mask |= s.bits;
        values = s.on ? values | s.bits : values & ~s.bits;
      }
}

std::string nativeText(const uint8_t *text, uint32_t length, uint32_t capacity) {
  char out[VSTR_TEXTSIZE * 4 + 1];
  // The stored length is bounded by the field's capacity, so a length that is too large cannot
  // lead to reading beyond the field. A failed conversion gives an empty string.
  const auto size = static_cast<int32_t>(std::min(length, capacity));
  return TV_UnicodeToNativeBuffer(vlmApp, out, sizeof out, text, size, 0) ? std::string(out) : std::string();
}

std::string nameOf(const VStr64 &name) { return nativeText(name.text, name.length, VSTR_NAMESIZE); }

void setText(VStr256 &field, const char *native) {
  // The converted text is a temporary that is released below. If the conversion fails the field
  // keeps its old text; otherwise the copy is limited to VSTR_TEXTSIZE.
  VStr *text = NativeToVStr(native);
  if (!text) return;
  VStrCopy(reinterpret_cast<VStr *>(&field), text, VSTR_TEXTSIZE);
  VStrFree(text);
}

}  // namespace

// Width as seen on screen, after orientation. The rect itself is not turned when orientation
// changes, so a master page of 15544800 by 20116800 in landscape has an effective width of
// 20116800.
COORD talvenor::vlm::effectiveWidth(const MasterPage &masterpage) {
  const CBBox &r = masterpage.rect;
  return masterpage.flags & MPFLAG_LANDSCAPE ? r.bottom - r.top : r.right - r.left;
}

COORD talvenor::vlm::effectiveHeight(const MasterPage &masterpage) {
  const CBBox &r = masterpage.rect;
  return masterpage.flags & MPFLAG_LANDSCAPE ? r.right - r.left : r.bottom - r.top;
}

std::string talvenor::vlm::pageText(const VStr256 &text) { return nativeText(text.text, text.length, VSTR_TEXTSIZE); }

void talvenor::vlm::setPageText(VStr256 &field, const char *native) { setText(field, native); }

void talvenor::vlm::freeRevisions(List *revisions) {
  while (auto *revision = static_cast<Revision *>(TV_RemoveNodeHead(revisions))) VLM_DeleteRevision(revision, nullptr);
}

// ------------------------------------------------------------ undo records

int32_t captureundo_createmasterpage(MasterPage *masterpage, UndoCapture *capture) {
  // The four captureundo functions work in pairs: undoing a creation leaves a deletion record in
  // the redo capture, and undoing a deletion leaves a creation record. This is how a step can be
  // undone and redone repeatedly without copying the node.
  pages::notePageEdit();
  return captureRecord(capture, undo_createmasterpage, MasterPageRecord{masterpage});
}

int32_t captureundo_deletemasterpage(MasterPage *masterpage, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_deletemasterpage, MasterPageRecord{masterpage});
}

int32_t captureundo_creatempg(MPG *mpg, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_creatempg, MPGRecord{mpg});
}

int32_t captureundo_deletempg(MPG *mpg, UndoCapture *capture) {
  pages::notePageEdit();
  return captureRecord(capture, undo_deletempg, MPGRecord{mpg});
}

// ---------------------------------------------------------------- records

// The master page is made whole (its three master-page pages included)
// before anything is recorded, so that a failure leaves nothing behind;
// undo deletes it with its master-page pages, and redo brings them back.
MasterPage *VLM_CreateMasterPage(LayoutElement *element, UndoCapture *capture) {
  if (!element) return nullptr;
  auto *masterpage = newNode<MasterPage>(NODETYPE_MASTERPAGE, element);
  if (!masterpage) return nullptr;
  masterpage->flags = kNewMasterPageFlags;
  masterpage->rect = {0, 0, LETTER_WIDTH, LETTER_HEIGHT};
  masterpage->gridx = masterpage->gridy = MP_GRIDSPACING;
  masterpage->gridintervalx = masterpage->gridintervaly = 1;
  masterpage->margininside = MP_MARGININSIDE;
  masterpage->marginoutside = MP_MARGINOUTSIDE;
  masterpage->margintop = MP_MARGINTOP;
  masterpage->marginbottom = MP_MARGINBOTTOM;
  masterpage->columns = MP_COLUMNS;
  masterpage->gutter = MP_GUTTER;
  // Must come before the master-page pages are made, because newMPG copies the size and
  // orientation found here. Run later, a stored landscape setting would reach the master page but
  // not its pages.
  applyPreferences(*masterpage);
  bool made = (masterpage->revisions = newList()) && (masterpage->mpgs = newList());
  // Once one allocation fails, made stays false and the remaining sides are skipped. The pages are
  // added directly, without undo records, because the one creation record covers the whole master
  // page.
  for (uint16_t side : {SIDE_LEFT, SIDE_CENTER, SIDE_RIGHT}) {
    MPG *mpg = made ? newMPG(masterpage, side) : nullptr;
    made = mpg != nullptr;
    if (made) TV_AddNodeTail(masterpage->mpgs, mpg);
  }
  if (!made || !captureundo_createmasterpage(masterpage, capture)) {
    destroy_masterpage(masterpage);
    return nullptr;
  }
  if (!VLM_AddHNodeTail(element, element->masterpages, masterpage, capture)) {
    // The creation record stays in the capture; it finds nothing to delete.
    auto *record = static_cast<MasterPageRecord *>(TV_FirstNode(capture->records));
    // The record made by captureundo_createmasterpage is expected at the head of the capture's
    // records. Clearing its pointer is essential, since the master page is destroyed next and a
    // later undo of this capture would otherwise reach freed memory.
    record->masterpage = nullptr;
    destroy_masterpage(masterpage);
    return nullptr;
  }
  // The first name needs no undo record, because undoing the creation takes the whole master page
  // away. makeUnique skips the master page itself, so it does not matter that it is already in the
  // list.
  setName(masterpage->name, programText(STR_MASTERPAGENAME));
  makeUnique(element, masterpage);
  return masterpage;
}

MPG *VLM_CreateMPG(MasterPage *masterpage, uint16_t side, UndoCapture *capture) {
  if (!masterpage) return nullptr;
  MPG *mpg = newMPG(masterpage, side);
  if (!mpg) return nullptr;
  // Recorded before linking, as for a master page. Up to this point nothing else refers to the new
  // node, so a failure can simply destroy it.
  if (!captureundo_creatempg(mpg, capture)) {
    destroy_mpg(mpg);
    return nullptr;
  }
  if (!VLM_AddHNodeTail(masterpage, masterpage->mpgs, mpg, capture)) {
    // As in VLM_CreateMasterPage, the creation record stays behind in the capture and has to be
    // emptied before the node is destroyed.
    static_cast<MPGRecord *>(TV_FirstNode(capture->records))->mpg = nullptr;
    destroy_mpg(mpg);
    return nullptr;
  }
  return mpg;
}

// Revisions stay in the master page's list and go with it, so that undo
// brings them back.
int32_t VLM_DeleteMasterPage(MasterPage *masterpage, UndoCapture *capture) {
  if (!masterpage) return 0;
  // Takes the first page again and again rather than stepping along the list, since each turn
  // unlinks the node it worked on. Each page is unlinked first and deleted second, so the list
  // does not hold a page that has been freed or handed to an undo record.
  while (auto *mpg = static_cast<MPG *>(TV_FirstNode(masterpage->mpgs))) {
    if (!VLM_RemoveHNode(masterpage->mpgs, mpg, capture)) return 0;
    if (!VLM_DeleteMPG(mpg, capture)) return 0;
  }
  // With a capture the memory stays and belongs to the deletion record; without one it is freed at
  // once. The caller must have taken the master page out of its element's list beforehand, as
  // delete_masterpage does.
  if (capture) return captureundo_deletemasterpage(masterpage, capture);
  destroy_masterpage(masterpage);
  return 1;
}

int32_t VLM_DeleteMPG(MPG *mpg, UndoCapture *capture) {
  if (!mpg) return 0;
  // Without a capture the objects are deleted here, because destroy_mpg releases the object list
  // but does not call deleteObjects.
  if (!capture) {
    deleteObjects(mpg->objects);
    return destroy_mpg(mpg);
  }
  // With a capture the objects leave one at a time, each removal and delete event being given the
  // capture, before the now empty page is recorded. Undo can then put the contents back.
  while (Object *object = VLM_RemoveOBHead(mpg, capture))
    VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  return captureundo_deletempg(mpg, capture);
}

// Final release, with nothing recorded for undo. Contents go before the lists that held them, and
// the node goes last. No undo record may still point at the master page, which is why the callers
// empty such records first or are the record's own undo function.
int32_t destroy_masterpage(MasterPage *masterpage) {
  if (!masterpage) return 1;
  freeRevisions(masterpage->revisions);
  while (auto *mpg = static_cast<MPG *>(TV_RemoveNodeHead(masterpage->mpgs))) destroy_mpg(mpg);
  TV_FreeList(masterpage->mpgs);
  TV_FreeList(masterpage->revisions);
  TV_FreeNode(masterpage);
  return 1;
}

// Releases the guide lists, the plates and object lists and the node itself. It does not unlink
// the page, so it has to be out of its master page's list before the call.
int32_t destroy_mpg(MPG *mpg) {
  if (!mpg) return 1;
  TV_MHFree(mpg->vguides);
  TV_MHFree(mpg->hguides);
  TV_FreeList(mpg->plates);
  TV_FreeList(mpg->objects);
  TV_FreeNode(mpg);
  return 1;
}

// ------------------------------------------------------------------ names

int32_t VLM_SetMasterPageName(MasterPage *masterpage, const char *name, UndoCapture *capture) {
  // The old name is recorded before it is touched, and without a record the rename is refused. A
  // null name is stored as an empty one. The final name may differ from the one asked for, so
  // callers that report it read it back from the master page.
  if (!masterpage || !recordName(masterpage, capture)) return 0;
  setName(masterpage->name, name ? name : "");
  makeUnique(elementOf(masterpage), masterpage);
  return 1;
}

// The same as VLM_SetMasterPageName for a name that is already a VStr. Undo uses this form, since
// it brings the name back without converting it to native text and back.
int32_t VLM_SetMasterPageNameV(MasterPage *masterpage, const VStr *name, UndoCapture *capture) {
  if (!masterpage || !name || !recordName(masterpage, capture)) return 0;
  VStrCopy(asVStr(masterpage->name), name, VSTR_NAMESIZE);
  makeUnique(elementOf(masterpage), masterpage);
  return 1;
}

// Like makeUnique, but for a master page whose present name has not yet been recorded, and checked
// against the list of the element passed in. A name without a clash is left alone and leaves no
// undo record.
int32_t VLM_UniqueMasterPageName(LayoutElement *element, MasterPage *masterpage, UndoCapture *capture) {
  if (!element || !masterpage) return 0;
  bool recorded = false;
  for (void *node = TV_FirstNode(element->masterpages); node;) {
    auto *other = static_cast<MasterPage *>(node);
    if (other == masterpage || !VStrsEqual(asVStr(other->name), asVStr(masterpage->name))) {
      node = TV_NextNode(node);
      continue;
    }
    // Recorded at the first clash only. The loop may alter the name several times, and undo has to
    // bring back the name from before the first of them.
    if (!recorded && !recordName(masterpage, capture)) return 0;
    recorded = true;
    XK_VStrUnique(asVStr(masterpage->name), VSTR_NAMESIZE);
    node = TV_FirstNode(element->masterpages);
  }
  return 1;
}

int32_t VLM_SetMasterPageDim(MasterPage *masterpage, COORD width, COORD height, uint32_t values, uint32_t mask,
                             UndoCapture *capture) {
  if (!masterpage || !recordDimensions(masterpage, mask, capture)) return 0;
  applyDimensions(*masterpage, width, height, values, mask);
  return 1;
}

MasterPage *VLM_SearchMasterPage(LayoutElement *element, const char *name) {
  char own[VSTR_NAMESIZE * 8 + 1];
  // Looks in the element itself first and then in each parent in turn, so a master page in a
  // nearer element hides one of the same name further up.
  for (auto *level = element; level; level = static_cast<LayoutElement *>(level->node.parent))
    for (void *node = TV_FirstNode(level->masterpages); node; node = TV_NextNode(node))
      if (nativeName(static_cast<MasterPage *>(node)->name, own, sizeof own) && StringsEqual(own, name))
        return static_cast<MasterPage *>(node);
  return nullptr;
}

MasterPage *VLM_SearchMasterPageV(LayoutElement *element, const VStr *name) {
  if (!name) return nullptr;
  // The same outward search as VLM_SearchMasterPage, comparing stored names directly. This is the
  // form that page lookup uses, since pages keep their master page by name and not by pointer.
  for (auto *level = element; level; level = static_cast<LayoutElement *>(level->node.parent))
    for (void *node = TV_FirstNode(level->masterpages); node; node = TV_NextNode(node))
      if (VStrsEqual(asVStr(static_cast<MasterPage *>(node)->name), name)) return static_cast<MasterPage *>(node);
  return nullptr;
}

// --------------------------------------------------- master page and side

namespace {

// A spread counts as holding objects if it has some itself or if one of its pages does. This
// decides whether the number is occupied, and so whether the element's own master page may
// override the one assigned to pages.
bool holdsObjects(void *node) {
  if (typeOf(node) == NODETYPE_SPREAD) {
    auto *spread = static_cast<Spread *>(node);
    if (!TV_IsListEmpty(spread->objects)) return true;
    for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page))
      if (!TV_IsListEmpty(static_cast<Page *>(page)->objects)) return true;
    return false;
  }
  return !TV_IsListEmpty(static_cast<Page *>(node)->objects);
}

using Assignment = MasterPageWalk::Assignment;

void passPage(Assignment &found, const Page &page) {
  // A page without a name goes on with the name of the pages before it, whereas the flags are
  // replaced by every page. If page 1 names A and page 2 names nothing, page 2 uses A with its own
  // flags. The pointer leads into the page, so the result must not outlive it.
  if (page.masterpage.length) found.name = &page.masterpage;
  found.flags = page.flags & (PAGEFLAG_SHOWMASTER | PAGEFLAG_MASTERINFRONT);
}

Assignment assignmentAt(LayoutElement *element, int32_t number) {
  Assignment found;
  // Gathers the assignment from the start of the list, because a name may come from far back. The
  // walk stops at the first node beyond the number. For a number that no page has, the name and
  // flags of the last page before it apply, and it counts as unoccupied.
  for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
    if (typeOf(node) == NODETYPE_SPREAD) {
      auto *spread = static_cast<Spread *>(node);
      if (spread->first > number) break;
      // A number within the spread counts as occupied when anything in the spread holds objects,
      // even if they lie on a neighbouring page.
      if (spread->last >= number && holdsObjects(spread)) found.occupied = true;
      for (void *page = TV_FirstNode(spread->pages); page; page = TV_NextNode(page)) {
        if (static_cast<Page *>(page)->number > number) break;
        passPage(found, *static_cast<Page *>(page));
      }
      continue;
    }
    auto *page = static_cast<Page *>(node);
    if (page->number > number) break;
    passPage(found, *page);
    if (page->number == number && holdsObjects(page)) found.occupied = true;
  }
  return found;
}

// The master page an assignment names, as the page of that number shows.
MasterPage *masterPageOf(LayoutElement *element, const Assignment &found, uint16_t *show, uint16_t *infront) {
  if (show) *show = found.flags & PAGEFLAG_SHOWMASTER ? 1 : 0;
  if (infront) *infront = found.flags & PAGEFLAG_MASTERINFRONT ? 1 : 0;
  MasterPage *masterpage = nullptr;
  // Order of choice: for an unoccupied number the element's own master page, then the one assigned
  // to the pages, then the document's first. A name that no longer matches a master page falls
  // through to the next choice, so a deleted or renamed one does not leave the page without any.
  if (element && !found.occupied && element->pagenumbering.masterpage.length)
    masterpage = VLM_SearchMasterPageV(element, asVStr(element->pagenumbering.masterpage));
  if (!masterpage && found.name) masterpage = VLM_SearchMasterPageV(element, asVStr(*found.name));
  if (masterpage) return masterpage;
  Document *document = VLM_ParentDOC(element);
  return document ? static_cast<MasterPage *>(TV_FirstNode(document->le.masterpages)) : nullptr;
}

using pages::lastNumberOf;

// Whether the node an index found for a number covers it and holds objects.
bool occupies(void *node, int32_t number) {
  // The index gives the first node that reaches the number, which may begin after it when the
  // number falls in a gap. Such a node says nothing about this number, hence the test that it
  // really covers it.
  const bool covers = typeOf(node) == NODETYPE_SPREAD ? static_cast<Spread *>(node)->first <= number
                                                      : static_cast<Page *>(node)->number == number;
  return covers && holdsObjects(node);
}

// Along pages whose numbers rise, those up to a number are the first ones.
Assignment indexedAssignment(const pages::PageIndex &index, int32_t number) {
  Assignment found;
  const auto passed =
      static_cast<size_t>(std::upper_bound(index.pages.begin(), index.pages.end(), number,
                                           [](int32_t n, const Page *page) { return n < page->number; }) -
                          index.pages.begin());
  // passed is how many pages have a number up to the one asked for. With pages 1, 2 and 4 and
  // number 3 it is 2, so the flags come from page 2. The entry in index.named then leads to the
  // page that supplies the name, and a negative entry means that none does.
  if (passed > 0) {
    found.flags = index.pages[passed - 1]->flags & (PAGEFLAG_SHOWMASTER | PAGEFLAG_MASTERINFRONT);
    if (const ptrdiff_t named = index.named[passed - 1]; named >= 0)
      found.name = &index.pages[static_cast<size_t>(named)]->masterpage;
  }
  if (const size_t k = pages::coveringNode(index, number); k < index.nodes.size())
    found.occupied = occupies(index.nodes[k], number);
  return found;
}

#ifndef NDEBUG
// Names are compared by address, so the index and the walk have to agree on which page supplied
// the name, not merely on its text.
bool sameAssignment(const Assignment &a, const Assignment &b) {
  return a.name == b.name && a.flags == b.flags && a.occupied == b.occupied;
}
#endif

}  // namespace

// The plain lookup, which walks the page list on each call. VLM_FindPageMasterPage falls back on
// it when there is no index, and it makes no demand on building one. A null element starts from an
// empty assignment.
MasterPage *talvenor::vlm::pages::walkedMasterPage(LayoutElement *element, int32_t number, uint16_t *show,
                                                   uint16_t *infront) {
  Assignment found;
  if (element) found = assignmentAt(element, number);
  return masterPageOf(element, found, show, infront);
}

// Resolves a name by the same order of choice as a numbered page, but without looking at pages:
// just the name is filled in and the rest of the assignment keeps its starting values.
MasterPage *talvenor::vlm::pages::unoccupiedMasterPage(LayoutElement *element, const VStr64 *name) {
  Assignment found;
  found.name = name;
  return masterPageOf(element, found, nullptr, nullptr);
}

// Every frame drawn asks for its page's master page: a long document
// answers from its page index rather than a walk along its pages.
MasterPage *VLM_FindPageMasterPage(LayoutElement *element, int32_t number, uint16_t *show, uint16_t *infront) {
  const pages::PageIndex *index = pages::pageIndexOf(element);
  if (!index) return pages::walkedMasterPage(element, number, show, infront);
  const Assignment found = indexedAssignment(*index, number);
#ifndef NDEBUG
  // Checking builds hold the index to the walk it stands for.
  if (!sameAssignment(found, assignmentAt(element, number))) {
    std::fprintf(stderr, "the page index of a layout element differs from its pages\n");
    std::abort();
  }
#endif
  return masterPageOf(element, found, show, infront);
}

// ------------------------------------------------------ master-page walk

// In a list whose page numbers rise from node to node and from page to
// page, each spread's pages within its range, the walk to a number passes
// exactly the pages up to it, and the page of that number is in the one
// node that covers it: the walk then goes on from where the last question
// left it. Any other list is walked from its start for every question.
MasterPageWalk::MasterPageWalk(LayoutElement *element) : element_(element) {
  if (!element) return;
  // highest is the largest number that may no longer come up. Each new number must exceed it, so
  // an equal or smaller number makes the whole list count as unordered.
  int32_t highest = INT32_MIN;
  const auto rises = [&highest](int32_t number) {
    const bool up = number > highest;
    highest = number;
    return up;
  };
  // Stops at the first number out of order, leaving nodes_ and pages_ incomplete. That does no
  // harm, because at() does not use them when ordered_ is false. Both hold plain pointers, so the
  // page list must not change during the life of the walk.
  for (void *node = TV_FirstNode(element->pages); node && ordered_; node = TV_NextNode(node)) {
    nodes_.push_back(node);
    if (typeOf(node) != NODETYPE_SPREAD) {
      ordered_ = rises(static_cast<Page *>(node)->number);
      pages_.push_back(static_cast<Page *>(node));
      continue;
    }
    auto *spread = static_cast<Spread *>(node);
    ordered_ = spread->first <= spread->last && rises(spread->first);
    // Steps back by one so that the spread's first page may carry the spread's own first number.
    // For a spread 2 to 3, the check of 2 sets highest to 2, this returns it to 1, and pages 2 and
    // 3 then both pass.
    highest = spread->first - 1;
    for (void *page = TV_FirstNode(spread->pages); page && ordered_; page = TV_NextNode(page)) {
      const int32_t n = static_cast<Page *>(page)->number;
      ordered_ = n <= spread->last && rises(n);
      pages_.push_back(static_cast<Page *>(page));
    }
    // The spread claims its whole range even if its pages do not fill it, so after a spread 2 to 3
    // the next node has to start at 4 or later.
    if (ordered_) highest = spread->last;
  }
}

MasterPage *MasterPageWalk::at(int32_t number, uint16_t *show, uint16_t *infront) {
  if (!element_) return masterPageOf(nullptr, Assignment{}, show, infront);
  // The stored position only moves forward. A number smaller than the last one asked for is
  // answered by the full lookup and leaves the position alone, so later rising questions still
  // continue from it.
  if (!ordered_ || number < asked_) return VLM_FindPageMasterPage(element_, number, show, infront);
  asked_ = number;
  // Adds just the pages between the last number and this one to found_. Asking for rising numbers
  // therefore passes each page once in total, instead of once per question.
  for (; passed_ < pages_.size() && pages_[passed_]->number <= number; ++passed_) passPage(found_, *pages_[passed_]);
  while (covering_ < nodes_.size() && lastNumberOf(nodes_[covering_]) < number) ++covering_;
  // Occupied belongs to this number alone, while names and flags carry over to later ones. Setting
  // it in a copy keeps it out of found_.
  Assignment found = found_;
  if (covering_ < nodes_.size()) found.occupied = occupies(nodes_[covering_], number);
  return masterPageOf(element_, found, show, infront);
}

namespace {

// The side within a spread that covers the number, 0 when none does.
int16_t sideInSpread(const Spread &spread, int32_t number) {
  // The first number is tested first, so a spread of one page is a left side. In a spread 2 to 4,
  // 2 is left, 3 is center and 4 is right. The caller has to make sure that the number lies in the
  // spread, since one outside would come out as center.
  if (number == spread.first) return SIDE_LEFT;
  return number == spread.last ? SIDE_RIGHT : SIDE_CENTER;
}

}  // namespace

// A spread decides the side by the position in it, whatever the master page says. Outside spreads
// a single-sided or missing master page gives SIDE_RIGHT, and a double-sided one alternates by
// number.
int16_t VLM_GetPageSide(LayoutElement *element, int32_t number, MasterPage *masterpage) {
  // Along a list whose numbers rise the walk stops at the node that covers
  // the number or comes after it: the index finds that node at once.
  const pages::PageIndex *index = pages::pageIndexOf(element);
  // When an index exists it is the sole source: a number that it finds in no spread goes straight
  // on to the rule for single pages, without a walk.
  if (index) {
    const size_t k = pages::coveringNode(*index, number);
    if (k < index->nodes.size() && typeOf(index->nodes[k]) == NODETYPE_SPREAD &&
        static_cast<Spread *>(index->nodes[k])->first <= number)
      return sideInSpread(*static_cast<Spread *>(index->nodes[k]), number);
  }
  if (element && !index) {
    for (void *node = TV_FirstNode(element->pages); node; node = TV_NextNode(node)) {
      if (typeOf(node) == NODETYPE_PAGE) {
        // A single page at or beyond the number proves that no spread covers it in a rising list,
        // so the walk can end here.
        if (static_cast<Page *>(node)->number >= number) break;
        continue;
      }
      auto *spread = static_cast<Spread *>(node);
      if (spread->first > number) break;
      if (spread->last < number) continue;
      return sideInSpread(*spread, number);
    }
  }
  if (!masterpage || !(masterpage->flags & MPFLAG_SIDES)) return SIDE_RIGHT;
  const int32_t first = element ? element->pagenumbering.start : 1;
  // The parity is counted together with the element's first page number. With a start of 1, page 2
  // gives 0 + 2, even, so left, and page 3 is right. With a start of 2, page 2 gives 1 + 2, odd,
  // so the first page is again a right one.
  return (first - 1 + number) % 2 == 0 ? SIDE_LEFT : SIDE_RIGHT;
}

// Side 0 means SIDE_RIGHT, as in newMPG. A side that is not there, or a null master page, is
// reported as ERR_NOMPG, so a failed search has an effect beyond its answer.
MPG *VLM_SearchMPG(MasterPage *masterpage, int16_t side) {
  const uint16_t wanted = side ? static_cast<uint16_t>(side) : SIDE_RIGHT;
  if (masterpage)
    for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node))
      if (static_cast<MPG *>(node)->side == wanted) return static_cast<MPG *>(node);
  return static_cast<MPG *>(SetErrorLP(vlmApp, ERR_NOMPG, 0, ERRSTR_NOMPG));
}

// ----------------------------------------------------------------- guides

namespace {

// The entries of a list in use: up to its end mark or the handle's end.
size_t usedGuides(MHandle guides) {
  if (!guides) return 0;
  // The room is taken from the handle's size, so a list without an end mark is still read only as
  // far as its memory goes.
  const size_t room = guides->size / sizeof(GuideEntry);
  const auto *entries = static_cast<const GuideEntry *>(guides->data);
  size_t used = 0;
  while (used < room && entries[used].inuse) ++used;
  return used;
}

}  // namespace

// Keeps the list sorted by position and free of duplicates, with an end mark after the last entry.
// The list is created on first use. A position already there counts as success and changes
// nothing.
int32_t VLM_AddGuide(MHandle *guides, int32_t position) {
  if (!guides) return 0;
  if (!*guides && !(*guides = TV_MHAlloc(vlmApp, sizeof(GuideEntry), 0))) return 0;
  const size_t used = usedGuides(*guides);
  auto *entries = static_cast<GuideEntry *>((*guides)->data);
  size_t at = 0;
  while (at < used && entries[at].position < position) ++at;
  if (at < used && entries[at].position == position) return 1;
  // Room for the present entries, the new one and the end mark. With guides at 10 and 30, adding
  // 20 needs four entries: 30 moves from index 1 to 2, 20 goes to index 1, and the mark to index
  // 3.
  if (!TV_MHRealloc(*guides, (used + 2) * sizeof(GuideEntry))) return 0;
  // The reallocation may have moved the data, so the pointer taken before it must not be used any
  // more.
  entries = static_cast<GuideEntry *>((*guides)->data);
  std::memmove(entries + at + 1, entries + at, (used - at) * sizeof(GuideEntry));
  entries[at] = GuideEntry{1, 0, {0, 0}, position};
  entries[used + 1] = GuideEntry{};
  return 1;
}

// Removes the position if it is there; a missing list or position is also a success. With 10, 20
// and 30, deleting 20 closes the gap, puts the end mark at index 2 and shrinks the list to three
// entries.
int32_t delete_guide(MHandle *guides, int32_t position) {
  if (!guides || !*guides) return 1;
  const size_t used = usedGuides(*guides);
  auto *entries = static_cast<GuideEntry *>((*guides)->data);
  const auto end = std::remove_if(entries, entries + used, [&](const GuideEntry &e) { return e.position == position; });
  const auto kept = static_cast<size_t>(end - entries);
  entries[kept] = GuideEntry{};
  TV_MHRealloc(*guides, (kept + 1) * sizeof(GuideEntry));
  return 1;
}

// Redraws just the windows that have guides turned on and show this page, since a change of guides
// is invisible in the others.
void VLM_DamageMPGGuides(MPG *mpg) {
  if (!mpg) return;
  damageWindows(VLM_ParentDOC(mpg), [&](DWindow *w) { return (w->flags & DWFLAG_GUIDES) && windowShowsMPG(w, mpg); });
}

// ======================================================== script commands

namespace {

Document *documentOf(void *node) { return VLM_ParentDOC(node); }

// The target master page of a geometry command.
MasterPage *targetMasterPage(int32_t count, char **words) { return VLM_GetMasterPage(count, words); }

// After a geometry setting without undo: redrawn, marked changed, kept.
int32_t keepSetting(MasterPage *masterpage, int32_t count, char **words) {
  damageMasterPage(masterpage);
  VLM_PageChanged(masterpage);
  return VLM_SavePref(count, words);
}

using ArrayFill = bool (*)(MacroArray *array, const void *data);

int32_t answerArray(const char *name, const void *data, ArrayFill fill) {
  return setArray(name, [&](MacroArray *array) { return fill(array, data); }) ? 1 : 0;
}

// A Get command of the master page: its array variable, then the target.
template <typename Fill>
int32_t getMasterPageArray(int32_t count, char **words) {
  // Word 1 names the array variable to fill, so a Get command needs it at the least.
  if (count < 2) return invalidParameter();
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  // The lambda captures nothing, which is what lets it convert to the plain function pointer
  // ArrayFill. For the same reason a Fill type must carry no state and is created anew inside the
  // call.
  return answerArray(words[1], masterpage, [](MacroArray *array, const void *data) {
    return Fill{}(array, *static_cast<const MasterPage *>(data));
  });
}

const char *snapWord(bool range) { return range ? "RANGE" : "ALL"; }

// The direction words of the guide commands: bit 0 vertical, bit 1
// horizontal.
uint32_t guideDirections(int32_t count, char **words) {
  // BOTH is checked first and settles the matter. An answer of 0 means that no direction was
  // named, which the guide commands refuse as an invalid parameter.
  if (TV_FindArg(count, words, "BOTH") > 0) return 3;
  uint32_t directions = 0;
  if (TV_FindArg(count, words, "VERTICAL") > 0) directions |= 1;
  if (TV_FindArg(count, words, "HORIZONTAL") > 0) directions |= 2;
  return directions;
}

bool errorSet() { return TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) != 0; }

// The MPG of a guide command; 1004 unless the finder said why not.
MPG *targetMPG(int32_t count, char **words) {
  MPG *mpg = VLM_GetMPG(count, words);
  if (!mpg && !errorSet()) SetError(vlmApp, ERR_NOMPG, 0, ERRSTR_NOMPG);
  return mpg;
}

template <typename Each>
void forDirections(MPG *mpg, uint32_t directions, Each each) {
  if (directions & 1) each(mpg->vguides);
  if (directions & 2) each(mpg->hguides);
}

// The positions after AT, to the end of the line.
template <typename Each>
int32_t forPositions(int32_t count, char **words, Each each) {
  const int32_t at = TV_FindArg(count, words, "AT");
  // Everything behind AT is read as a position, so AT and its list must come last on the line. The
  // answer is the number of positions: with 6 words and AT at index 3, words 4 and 5 are used and
  // 2 is returned. Without AT it is 0.
  if (at <= 0) return 0;
  for (int32_t i = at + 1; i < count; ++i) each(VLM_AtoRC(words[i], nullptr, nullptr));
  return count - at - 1;
}

}  // namespace

int32_t new_masterpage(int32_t count, char **words) {
  if (count < 4) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  Document *document = documentOf(element);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_NEWMASTERPAGE));
  if (!capture) return 0;
  MasterPage *masterpage = VLM_CreateMasterPage(element, capture);
  if (!masterpage) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  // Replaces the default name that VLM_CreateMasterPage gave. This goes through makeUnique, so the
  // name may be changed again if it is already in use.
  VLM_SetMasterPageName(masterpage, words[1], capture);
  uint32_t values = 0, mask = 0;
  // Words 1 to 3 are name, width and height, so the flag words start at 4. Flags that are not
  // named keep what the preferences have set.
  namedFlags(count, words, 4, values, mask);
  VLM_SetMasterPageDim(masterpage, VLM_AtoHC(words[2], nullptr, nullptr), VLM_AtoVC(words[3], nullptr, nullptr), values,
                       mask, capture);
  document->currentle = element;
  document->currentmasterpage = masterpage;
  damageMasterPage(masterpage);
  finishStructure(document, capture, kRefreshMasterPages);
  VLM_PageChanged(element);
  // Answers the name as stored, which can differ from the one given when that was already taken in
  // the element.
  return TV_SetCmdResultStr(vlmApp, nameOf(masterpage->name).c_str());
}

int32_t set_masterpagename(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  Document *document = documentOf(masterpage);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MASTERPAGE));
  if (!capture) return 0;
  if (!VLM_SetMasterPageName(masterpage, words[1], capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  damageMasterPage(masterpage);
  if (document) {
    document->currentle = elementOf(masterpage);
    document->currentmasterpage = masterpage;
  }
  VLM_PageChanged(masterpage);
  finishStructure(document, capture, kRefreshMasterPages);
  return 1;
}

int32_t set_masterpagedesc(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  // Descriptions are set without an undo capture and need not be unique, so the change is marked
  // but leaves no undo step.
  setText(masterpage->description, words[1]);
  VLM_PageChanged(masterpage);
  return 1;
}

int32_t get_masterpagedesc(int32_t count, char **words) {
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  return TV_SetCmdResultStr(vlmApp, pageText(masterpage->description).c_str());
}

int32_t current_masterpage(int32_t count, char **words) {
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  return TV_SetCmdResultStr(vlmApp, nameOf(masterpage->name).c_str());
}

int32_t current_masterpagepath(int32_t count, char **words) {
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  char *path = VLM_BuildMasterPagePath(masterpage, 1);
  if (!path) return 0;
  const int32_t answer = TV_SetCmdResultStr(vlmApp, path);
  // The path string belongs to the caller of VLM_BuildMasterPagePath. It is released only after
  // the result has been set from it, and on both outcomes.
  TV_FreeString(path);
  return answer;
}

int32_t get_masterpages(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  LayoutElement *element = VLM_GetLayoutElement(count, words);
  if (!element) return 0;
  const int32_t filled = answerArray(words[1], element, [](MacroArray *array, const void *data) {
    const auto *owner = static_cast<const LayoutElement *>(data);
    // Lists just the element's own master pages, although a lookup by name would also search its
    // parents. The command's result is their number.
    for (void *node = TV_FirstNode(owner->masterpages); node; node = TV_NextNode(node))
      if (!TV_AddMacroArrayStr(array, nullptr, nameOf(static_cast<MasterPage *>(node)->name).c_str())) return false;
    return true;
  });
  return filled ? TV_SetCmdResultInt(vlmApp, TV_CountNodes(element->masterpages)) : 0;
}

int32_t move_masterpage(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const int32_t to = TV_FindArg(count, words, "TO");
  // The line is split at TO. The words before it name the master page, and those from TO on are
  // passed as a line of their own in which TO stands in the place of the command word. With TO at
  // index 3 of 6, each part has three words.
  MasterPage *masterpage = targetMasterPage(to > 0 ? to : count, words);
  if (!masterpage) return 0;
  LayoutElement *destination = nullptr;
  if (to > 0)
    destination = VLM_GetLayoutElement(count - to, words + to);
  else if (CurDocument)
    destination = CurDocument->currentle ? CurDocument->currentle : &CurDocument->le;
  // With TO the failed lookup ends the command with 0; without it the failure means that there is
  // no current document to move to, and that is reported as an invalid parameter.
  if (!destination) return to > 0 ? 0 : invalidParameter();
  LayoutElement *source = elementOf(masterpage);
  Document *document = documentOf(masterpage);
  // A move within one element would change nothing, and a move to another document could not be
  // held in this document's undo capture.
  if (destination == source || documentOf(destination) != document) return invalidParameter();
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MOVEMASTERPAGE));
  if (!capture) return 0;
  // Done before the move as well as after it, because pages search their own element and its
  // parents by name. The move can take the master page away from some pages and give it to others,
  // and both groups need redrawing.
  damageMasterPage(masterpage);
  // The neighbour must be read while the master page is still linked; it is what restores the old
  // place in the list if the second half of the move fails.
  void *previous = TV_PrevNode(masterpage);
  if (!VLM_RemoveHNode(source->masterpages, masterpage, capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  if (!VLM_AddHNodeTail(destination, destination->masterpages, masterpage, capture)) {
    // Back where it was, and the step with the removal goes.
    TV_AddNodeAfter(source->masterpages, previous, masterpage);
    // elementOf reads this field, so the parent has to go back together with the place in the
    // list.
    masterpage->node.parent = source;
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  damageMasterPage(masterpage);
  // The source is named separately because the master page now belongs to the destination, and
  // marking it alone would report the change there.
  VLM_PageChanged(source);
  VLM_PageChanged(masterpage);
  finishStructure(document, capture, kRefreshMasterPages);
  return 1;
}

namespace {

// No window or document keeps showing or naming a master page that goes.
void forgetMasterPage(Document *document, MasterPage *masterpage) {
  // Has to run while the master page is whole, since the test below reads the parent of the
  // current master-page page.
  if (document->currentmasterpage == masterpage) document->currentmasterpage = nullptr;
  // currentpage is read as an MPG only when the number is negative, which marks a master-page
  // view. The document then falls back to page 1.
  if (document->currentpagenumber < 0 && document->currentpage &&
      static_cast<MPG *>(document->currentpage)->node.parent == masterpage)
    document->currentpagenumber = 1;
  for (void *node = TV_FirstNode(document->windows); node; node = TV_NextNode(node)) {
    auto *window = static_cast<DWindow *>(node);
    if (window->masterpage != masterpage) continue;
    window->masterpage = nullptr;
    if (window->pagenumber < 0) window->pagenumber = 1;
    calc_newdisplay(window, 1);
    VLM_DamageDWindow(window);
  }
}

}  // namespace

int32_t delete_masterpage(int32_t count, char **words) {
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  Document *document = documentOf(masterpage);
  // The document's first master page is what masterPageOf falls back on when no name matches, so
  // it may not be deleted. With it kept, a document's page lookup still has a result.
  if (!document || masterpage == TV_FirstNode(document->le.masterpages))
    return SetError(vlmApp, ERR_NOMASTERPAGE, 0, ERRSTR_NOMASTERPAGE);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETEMASTERPAGE));
  if (!capture) return 0;
  // The windows are turned away first and the selections are cleared next, so that neither refers
  // to the master page or to its objects when these are taken out.
  forgetMasterPage(document, masterpage);
  VLM_BeginObjectSelection(document);
  VLM_ClearSelection(document);
  VLM_EndObjectSelection(document);
  VLM_ClearTextSelection(document);
  LayoutElement *element = elementOf(masterpage);
  // Unlinked before it is deleted, because VLM_DeleteMasterPage gives the node to the undo record
  // and does not remove it from the element's list. The element was read beforehand for the same
  // reason.
  if (!VLM_RemoveHNode(element->masterpages, masterpage, capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_DeleteMasterPage(masterpage, capture);
  finishStructure(document, capture, kRefreshMasterPages);
  // Reports the element rather than the master page, which from here on belongs to the undo
  // capture.
  VLM_PageChanged(element);
  return 1;
}

// ------------------------------------------------------- geometry commands

// A master page whose dimension record cannot be made is left as it was
// and nothing is kept: the command answers 0.
int32_t set_dimensions(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  Document *document = documentOf(masterpage);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MASTERPAGE));
  if (!capture) return 0;
  uint32_t values = 0, mask = 0;
  // Words 1 and 2 are width and height, so flags are looked for from word 3 on. Those not named
  // stay outside the mask and keep their state.
  namedFlags(count, words, 3, values, mask);
  if (!VLM_SetMasterPageDim(masterpage, VLM_AtoHC(words[1], nullptr, nullptr), VLM_AtoVC(words[2], nullptr, nullptr),
                            values, mask, capture)) {
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  // The same closing steps as finishStructure, with the redraw placed between the page range
  // update and the end of the capture.
  VLM_UpdatePageRange(document, capture);
  damageMasterPage(masterpage);
  VLM_EndUndoCapture(capture);
  VLM_PageChanged(masterpage);
  gd->pagepaletterebuild = 1;
  RefreshFlags |= kRefreshMasterPages;
  return VLM_SavePref(count, words);
}

namespace {

// Reports width and height as stored, before orientation; effectiveWidth and effectiveHeight are
// not used. A landscape master page thus gives its portrait measurements along with the word
// LANDSCAPE.
struct DimensionsFill {
  bool operator()(MacroArray *a, const MasterPage &mp) const {
    return VLM_AddMacroArrayHCOORD(a, "WIDTH", mp.rect.right - mp.rect.left) &&
           VLM_AddMacroArrayVCOORD(a, "HEIGHT", mp.rect.bottom - mp.rect.top) &&
           TV_AddMacroArrayStr(a, "ORIENTATION", mp.flags & MPFLAG_LANDSCAPE ? "LANDSCAPE" : "PORTRAIT") &&
           TV_AddMacroArrayStr(a, "SIDES", mp.flags & MPFLAG_SIDES ? "DOUBLE" : "SINGLE") &&
           TV_AddMacroArrayStr(a, "SPREADS", mp.flags & MPFLAG_FACING ? "FACING" : "INDIVIDUAL");
  }
};

// Left stands for both sides and top for top and bottom, since set_bleed and the stored preference
// write the two of each pair with the same value.
struct BleedFill {
  bool operator()(MacroArray *a, const MasterPage &mp) const {
    return VLM_AddMacroArrayHCOORD(a, "H", mp.bleed.left) && VLM_AddMacroArrayVCOORD(a, "V", mp.bleed.top);
  }
};

struct MarginFill {
  bool operator()(MacroArray *a, const MasterPage &mp) const {
    return VLM_AddMacroArrayHCOORD(a, "INSIDE", mp.margininside) &&
           VLM_AddMacroArrayHCOORD(a, "OUTSIDE", mp.marginoutside) && VLM_AddMacroArrayVCOORD(a, "TOP", mp.margintop) &&
           VLM_AddMacroArrayVCOORD(a, "BOTTOM", mp.marginbottom);
  }
};

struct ColumnFill {
  bool operator()(MacroArray *a, const MasterPage &mp) const {
    return TV_AddMacroArrayInt(a, "COUNT", mp.columns) && VLM_AddMacroArrayHCOORD(a, "GUTTER", mp.gutter);
  }
};

// H and V are the snap spacing, X and Y its offset, and the DISPLAY entries the drawn grid. The
// range entries are added only in RANGE mode, so a script has to look at SNAP before reading them.
struct GridFill {
  bool operator()(MacroArray *a, const MasterPage &mp) const {
    const bool range = mp.flags & MPFLAG_SNAPRANGE;
    return TV_AddMacroArrayInt(a, "DISPLAYH", mp.gridintervalx) &&
           TV_AddMacroArrayInt(a, "DISPLAYV", mp.gridintervaly) &&
           TV_AddMacroArrayInt(a, "DISPLAYX", mp.griddisplayx) && TV_AddMacroArrayInt(a, "DISPLAYY", mp.griddisplayy) &&
           VLM_AddMacroArrayHCOORD(a, "H", mp.gridx) && VLM_AddMacroArrayVCOORD(a, "V", mp.gridy) &&
           VLM_AddMacroArrayHCOORD(a, "X", mp.gridoffsetx) && VLM_AddMacroArrayVCOORD(a, "Y", mp.gridoffsety) &&
           TV_AddMacroArrayStr(a, "SNAP", snapWord(range)) &&
           (!range || (VLM_AddMacroArrayHCOORD(a, "RANGEH", mp.snaprangex) &&
                       VLM_AddMacroArrayVCOORD(a, "RANGEV", mp.snaprangey)));
  }
};

// Guide snapping is kept on each master-page page, but set_guide writes the same values to all of
// them, so the first one answers for the master page. Without any pages the answer is ALL.
struct GuideFill {
  bool operator()(MacroArray *a, const MasterPage &mp) const {
    const auto *mpg = static_cast<const MPG *>(TV_FirstNode(mp.mpgs));
    const bool range = mpg && (mpg->flags & MPGFLAG_GUIDERANGE);
    return TV_AddMacroArrayStr(a, "SNAP", snapWord(range)) &&
           (!range || (VLM_AddMacroArrayHCOORD(a, "RANGEH", mpg->guiderangex) &&
                       VLM_AddMacroArrayVCOORD(a, "RANGEV", mpg->guiderangey)));
  }
};

}  // namespace

int32_t get_dimensions(int32_t count, char **words) { return getMasterPageArray<DimensionsFill>(count, words); }
int32_t get_bleed(int32_t count, char **words) { return getMasterPageArray<BleedFill>(count, words); }
int32_t get_marginguides(int32_t count, char **words) { return getMasterPageArray<MarginFill>(count, words); }
int32_t get_columnguides(int32_t count, char **words) { return getMasterPageArray<ColumnFill>(count, words); }
int32_t get_gridsettings(int32_t count, char **words) { return getMasterPageArray<GridFill>(count, words); }
int32_t get_guide(int32_t count, char **words) { return getMasterPageArray<GuideFill>(count, words); }

int32_t set_bleed(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  masterpage->bleed.left = masterpage->bleed.right = VLM_AtoHC(words[1], nullptr, nullptr);
  masterpage->bleed.top = masterpage->bleed.bottom = VLM_AtoVC(words[2], nullptr, nullptr);
  return keepSetting(masterpage, count, words);
}

// The margins are read horizontal, vertical, horizontal, vertical, as
// stored settings have always been written.
int32_t set_marginguides(int32_t count, char **words) {
  if (count < 5) return invalidParameter();
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  masterpage->margininside = VLM_AtoHC(words[1], nullptr, nullptr);
  masterpage->marginoutside = VLM_AtoVC(words[2], nullptr, nullptr);
  masterpage->margintop = VLM_AtoHC(words[3], nullptr, nullptr);
  masterpage->marginbottom = VLM_AtoVC(words[4], nullptr, nullptr);
  return keepSetting(masterpage, count, words);
}

int32_t set_columnguides(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  masterpage->columns = columnCount(words[1]);
  masterpage->gutter = VLM_AtoHC(words[2], nullptr, nullptr);
  return keepSetting(masterpage, count, words);
}

int32_t set_grid(int32_t count, char **words) {
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  const uint32_t changed = applyGrid(*masterpage, count, words);
  // Only bit 0 concerns what is drawn, and only windows that show the grid need it. A change of
  // snap mode or range marks the page as changed but causes no redraw.
  if (changed & 1)
    damageWindows(documentOf(masterpage),
                  [&](DWindow *w) { return (w->flags & DWFLAG_GRID) && windowShowsMasterPage(w, masterpage); });
  if (changed) VLM_PageChanged(masterpage);
  return VLM_SavePref(count, words);
}

int32_t set_guide(int32_t count, char **words) {
  MasterPage *masterpage = targetMasterPage(count, words);
  if (!masterpage) return 0;
  const bool all = TV_FindArg(count, words, "SNAPALL") > 0;
  // SNAPALL wins over SNAPRANGE. The index found below is used only when range is true, so it may
  // be invalid in the other cases.
  const bool range = !all && hasKeyword(count, words, "SNAPRANGE", 2);
  const int32_t at = TV_FindArg(count, words, "SNAPRANGE");
  for (void *node = TV_FirstNode(masterpage->mpgs); node; node = TV_NextNode(node)) {
    auto *mpg = static_cast<MPG *>(node);
    if (all) mpg->flags &= ~MPGFLAG_GUIDERANGE;
    if (!range) continue;
    mpg->flags |= MPGFLAG_GUIDERANGE;
    mpg->guiderangex = VLM_AtoHC(words[at + 1], nullptr, nullptr);
    mpg->guiderangey = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  }
  return 1;
}

int32_t set_guides(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  MPG *mpg = targetMPG(count, words);
  if (!mpg) return 0;
  const uint32_t directions = guideDirections(count, words);
  if (!directions) return invalidParameter();
  // With AT the old guides of the named directions are replaced, so AT with nothing behind it
  // clears them. Without AT the guides stay as they are.
  if (TV_FindArg(count, words, "AT") > 0) {
    forDirections(mpg, directions, [](MHandle &guides) {
      TV_MHFree(guides);
      // The handle must be null after it is freed, because VLM_AddGuide takes a null handle as the
      // sign to allocate a new list.
      guides = nullptr;
    });
    forPositions(count, words, [&](COORD position) {
      forDirections(mpg, directions, [&](MHandle &guides) { VLM_AddGuide(&guides, position); });
    });
    VLM_DamageMPGGuides(mpg);
  }
  VLM_PageChanged(mpg);
  return 1;
}

int32_t add_guides(int32_t count, char **words) {
  MPG *mpg = targetMPG(count, words);
  if (!mpg) return 0;
  const uint32_t directions = guideDirections(count, words);
  if (!directions) return invalidParameter();
  // Counts the positions given, not the guides that were really new. A position already in the
  // list therefore still causes a redraw, but no second guide.
  const int32_t added = forPositions(count, words, [&](COORD position) {
    forDirections(mpg, directions, [&](MHandle &guides) { VLM_AddGuide(&guides, position); });
  });
  if (added > 0) VLM_DamageMPGGuides(mpg);
  VLM_PageChanged(mpg);
  return 1;
}

int32_t delete_guides(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  MPG *mpg = targetMPG(count, words);
  if (!mpg) return 0;
  const uint32_t directions = guideDirections(count, words);
  if (!directions) return invalidParameter();
  // AT is tested before ALL, so a line with both deletes just the positions listed.
  if (TV_FindArg(count, words, "AT") > 0) {
    forPositions(count, words, [&](COORD position) {
      forDirections(mpg, directions, [&](MHandle &guides) { delete_guide(&guides, position); });
    });
    VLM_DamageMPGGuides(mpg);
  } else if (TV_FindArg(count, words, "ALL") > 0) {
    bool existed = false;
    forDirections(mpg, directions, [&](MHandle &guides) {
      // Noted before the handle is freed. It gathers over both directions, so a single redraw
      // follows if either list was there.
      existed = existed || guides;
      TV_MHFree(guides);
      guides = nullptr;
    });
    if (existed) VLM_DamageMPGGuides(mpg);
  }
  VLM_PageChanged(mpg);
  return 1;
}

int32_t get_guides(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  MPG *mpg = targetMPG(count, words);
  if (!mpg) return 0;
  const uint32_t directions = guideDirections(count, words);
  // The answer is one flat list, so exactly one direction is allowed; BOTH, or VERTICAL together
  // with HORIZONTAL, gives 3 and is refused.
  if (directions != 1 && directions != 2) return invalidParameter();
  MHandle guides = directions == 1 ? mpg->vguides : mpg->hguides;
  const int32_t filled = answerArray(words[1], guides, [](MacroArray *array, const void *data) {
    auto list = static_cast<MHandle>(const_cast<void *>(data));
    const auto *entries = list ? static_cast<const GuideEntry *>(list->data) : nullptr;
    // For a missing list usedGuides gives 0, so the loop does not start and the null entries
    // pointer is not read.
    for (size_t i = 0; i < usedGuides(list); ++i)
      if (!VLM_AddMacroArrayRCOORD(array, nullptr, entries[i].position)) return false;
    return true;
  });
  return filled ? TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(usedGuides(guides))) : 0;
}

// ------------------------------------------------------------- page sizes

namespace {

constexpr uint16_t kInches = UNIT_INCHES;

bool addPageSize(MacroArray *array, const char *name, COORD width, COORD height, uint16_t unit, bool user) {
  MacroArray *row = TV_BeginMacroArray(vlmApp);
  if (!row) return false;
  // With user set, the sizes go through the horizontal and vertical conversions used for page
  // measurements; otherwise they are given in the unit that belongs to the page size.
  const bool sizes =
      user ? VLM_AddMacroArrayHCOORD(row, "WIDTH", width) && VLM_AddMacroArrayVCOORD(row, "HEIGHT", height)
           : VLM_AddMacroArrayCOORD(row, "WIDTH", width, unit) && VLM_AddMacroArrayCOORD(row, "HEIGHT", height, unit);
  const bool filled = TV_AddMacroArrayStr(row, "NAME", name ? name : "") && sizes && TV_EndMacroArray(row) &&
                      TV_AddMacroArrayArray(array, nullptr, row);
  // The row is released on success and on failure alike, so a row that could not be finished or
  // added does not stay behind.
  TV_FreeMacroArray(row);
  return filled;
}

}  // namespace

int32_t get_defaultpagesizes(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const bool user = TV_FindArg(count, words, "USER") > 0;
  const bool custom = TV_FindArg(count, words, "CUSTOM") > 0;
  MacroArray *array = TV_BeginMacroArray(vlmApp);
  if (!array) return 0;
  bool filled = true;
  // After the first failed row the remaining ones are skipped, and the variable is then not set at
  // all, so a script does not see half a table.
  for (const PageSize &size : kPageSizes)
    filled = filled && addPageSize(array, programText(size.name), size.width, size.height, size.unit, user);
  if (custom) filled = filled && addPageSize(array, programText(STR_PAGESIZE_CUSTOM), 0, 0, kInches, user);
  const bool set = filled && TV_EndMacroArray(array) && TV_SetMacroVarArray(vlmApp, words[1], array);
  TV_FreeMacroArray(array);
  // Answers the number of fixed page sizes. With CUSTOM the array holds one more row, with width
  // and height 0, which this number does not include.
  return set ? TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(std::size(kPageSizes))) : 0;
}

// clang-format off
const talvenor::vlm::pages::PageSize talvenor::vlm::pages::kPageSizes[kPageSizeCount] = {
    {STR_PAGESIZE_LETTER, UNIT_INCHES, 15544800, 20116800},
    {STR_PAGESIZE_LEGAL, UNIT_INCHES, 15544800, 25603200},
    {STR_PAGESIZE_TABLOID, UNIT_INCHES, 20116800, 31089600},
    {STR_PAGESIZE_POSTER, UNIT_INCHES, 31089600, 40233600},
    {STR_PAGESIZE_HALFLETTER, UNIT_INCHES, 10058400, 15544800},
    {STR_PAGESIZE_HALFLEGAL, UNIT_INCHES, 12801600, 15544800},
    {STR_PAGESIZE_BUSINESSCARD, UNIT_INCHES, 6400800, 3657600},
    {STR_PAGESIZE_MAGAZINE, UNIT_INCHES, 15316200, 19888200},
    {STR_PAGESIZE_MAGAZINENARROW, UNIT_INCHES, 14859000, 19888200},
    {STR_PAGESIZE_MAGAZINEWIDE, UNIT_INCHES, 16459200, 19888200},
    {STR_PAGESIZE_MAGAZINEBROAD, UNIT_INCHES, 18288000, 21945600},
    {STR_PAGESIZE_ENVELOPE10, UNIT_INCHES, 17373600, 7543800},
    {STR_PAGESIZE_COMPACTDISC, UNIT_INCHES, 8686800, 8686800},
    {STR_PAGESIZE_A3, TV_UNIT_MILLIMETERS, 21384000, 30240000},
    {STR_PAGESIZE_A4, TV_UNIT_MILLIMETERS, 15120000, 21384000},
    {STR_PAGESIZE_A5, TV_UNIT_MILLIMETERS, 10656000, 15120000},
    {STR_PAGESIZE_B4, TV_UNIT_MILLIMETERS, 18000000, 25416000},
    {STR_PAGESIZE_B5, TV_UNIT_MILLIMETERS, 12672000, 18000000},
    {STR_PAGESIZE_C6, TV_UNIT_MILLIMETERS, 11664000, 8208000},
    {STR_PAGESIZE_DL, TV_UNIT_MILLIMETERS, 15840000, 7920000},
};
// clang-format on
