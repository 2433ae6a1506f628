// Font menus: the item lists that font controls show, built from the font
// catalogue by view (all fonts, a collection, the recent or most used) and
// grouping (faces, families, families with their styles); the current font
// of each control; and plain name lists of the catalogue.
#include <algorithm>
#include <vector>

#include "TalvenorDisp.h"
#include "disp_internal.h"
#include "font_internal.h"

namespace font = talvenor::disp::font;

namespace {

constexpr uint16_t kMenuKindFull = 20;  // with the view and grouping submenus
constexpr uint16_t kMenuKindPlain = 21;
constexpr size_t kMostItems = 25;  // top-level fonts of the recent and most-used views
// The name is the only mark of this collection: collectionAt finds it by this text and viewMenu
// leaves it out of the numbered collections by the same text, so both must use the one constant.
constexpr char kFavorites[] = "Favorites";
// Put in the control when shownItem has no item to offer, for instance an empty name where no
// "none" item was asked for.
constexpr char kNoItem[] = "<Error!>";

// Strings of table 101 the menus show.
constexpr uint16_t kMixedString = 20, kNoneString = 21, kGroupingString = 22, kByFaceString = 23, kByFamilyString = 24,
                   kViewString = 25, kViewStrings = 26, kNewCollectionString = 30, kEditCollectionString = 31,
                   kNewCollectionName = 33;

using Item = TVD_FontMenuItem;
using Record = TVD_FontListControl;

// A name lost to memory reads as empty.
const char *nameOf(void *node) {
  const char *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
  return name ? name : "";
}
Item *asItem(void *node) { return static_cast<Item *>(node); }
Record *asRecord(void *node) { return static_cast<Record *>(node); }

const char *stringOf(const TVD_Display &display, uint16_t id) {
  const char *text = TV_GetStringRH(display.app, display.rsrc, 101, id);
  return text ? text : "";
}

// ------------------------------------------------------------------ items

// An item; no name makes a separator, which is disabled. `checkable` items
// carry node flag 16.
Item *makeItem(const TVD_Display &display, const char *name, uint32_t id, TVD_FontEntry *entry, bool checkable) {
  auto *item = asItem(font::createNamedNode(display.app, sizeof(Item), name));
  if (!item) return nullptr;
  TV_SetNodeAttr(item, NODEATTR_Flag16, checkable ? 1 : 0, NODEATTR_Flag1, name ? 0 : 1, TAG_END);
  item->id = id;
  item->entry = entry;
  return item;
}

// Takes each node off before freeing it and goes down into its submenu first, because the submenu
// pointer lives in the node's own bytes. The font entries belong to the catalogue and are left
// alone.
void freeItems(List *items) {
  if (!items) return;
  while (void *node = TV_RemoveNodeHead(items)) {
    freeItems(asItem(node)->submenu);
    TV_FreeNode(node);
  }
  TV_FreeList(items);
}

// Takes the pointer by reference and clears it, so that a record field such as extraitem or
// fontseparator does not keep pointing at a freed node. A null item is left as it is.
void removeItem(void *&item) {
  if (!item) return;
  TV_RemoveNode(item);
  freeItems(asItem(item)->submenu);
  TV_FreeNode(item);
  item = nullptr;
}

// The item of an id among the top-level items and their submenus.
Item *findItem(List *items, uint32_t id) {
  for (void *node = items ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node)) {
    if (asItem(node)->id == id) return asItem(node);
    if (Item *inside = findItem(asItem(node)->submenu, id)) return inside;
  }
  return nullptr;
}

// ------------------------------------------------------------------ orders

int32_t compareText(const char *a, const char *b) { return TV_stricmp(a, b); }

// Compares instead of subtracting, so wide values cannot overflow or be cut when the result is
// narrowed to int32_t.
int32_t compareNumbers(int64_t a, int64_t b) { return a < b ? -1 : a > b ? 1 : 0; }

// Joins date and time into one number with the date in the high half, so that one comparison
// orders both. Date 2 with time 5 gives 0x200000005, which is above date 1 with whatever time.
uint64_t lastUse(const TVD_FontEntry &entry) { return uint64_t{entry.lastusedate} << 32 | entry.lastusetime; }

// The name is compared last, so faces of equal width, weight and slant still get a steady order.
int32_t styleOrder(const TVD_FontEntry &a, const TVD_FontEntry &b) {
  if (int32_t order = compareNumbers(a.width, b.width)) return order;
  if (int32_t order = compareNumbers(a.weight, b.weight)) return order;
  if (int32_t order = compareNumbers(a.slant, b.slant)) return order;
  return compareText(a.name, b.name);
}

// Family first, then style, which keeps the faces of one family next to each other in the faces
// grouping.
int32_t fontOrder(const TVD_FontEntry &a, const TVD_FontEntry &b) {
  if (int32_t order = compareText(a.family, b.family)) return order;
  return styleOrder(a, b);
}

// Newest first, then most used.
int32_t recentOrder(const TVD_FontEntry &a, const TVD_FontEntry &b) {
  if (lastUse(a) != lastUse(b)) return lastUse(a) > lastUse(b) ? -1 : 1;
  if (a.usecount != b.usecount) return a.usecount > b.usecount ? -1 : 1;
  return fontOrder(a, b);
}

// Most used first, then newest.
int32_t usageOrder(const TVD_FontEntry &a, const TVD_FontEntry &b) {
  if (a.usecount != b.usecount) return a.usecount > b.usecount ? -1 : 1;
  if (lastUse(a) != lastUse(b)) return lastUse(a) > lastUse(b) ? -1 : 1;
  return styleOrder(a, b);
}

using Order = int32_t (*)(const TVD_FontEntry &, const TVD_FontEntry &);

// ------------------------------------------------------------------ views

TVD_FontCollection *collectionAt(const TVD_Display &display, uint16_t view) {
  if (!display.fontcollections) return nullptr;
  if (view == TVD_FONTVIEW_FAVORITES)
    return static_cast<TVD_FontCollection *>(TV_FindNodeName(display.fontcollections, kFavorites, 1, nullptr));
  if (view < TVD_FONTVIEW_COLLECTION) return nullptr;
  return static_cast<TVD_FontCollection *>(TV_FindNodePos(display.fontcollections, view - TVD_FONTVIEW_COLLECTION));
}

// Which entries a view keeps, and in which order it lists them.
struct ViewFilter {
  uint16_t view;
  TVD_FontCollection *collection;
  Order order;

  // The two usage views drop fonts never used. A null collection keeps all fonts, so a view whose
  // collection is not found lists the whole catalogue; favoritesList tests for that case itself. A
  // font belongs to a collection either by its own name or through its family.
  bool keeps(const TVD_FontEntry &entry) const {
    if (view == TVD_FONTVIEW_RECENT || view == TVD_FONTVIEW_MOSTUSED) return entry.usecount != 0;
    if (!collection) return true;
    return FontIsInCollection(collection, entry.name) || FamilyIsInCollection(collection, entry.family);
  }
};

ViewFilter filterOf(const TVD_Display &display, uint16_t view) {
  switch (view) {
    case TVD_FONTVIEW_ALL: return {view, nullptr, fontOrder};
    case TVD_FONTVIEW_RECENT: return {view, nullptr, recentOrder};
    case TVD_FONTVIEW_MOSTUSED: return {view, nullptr, usageOrder};
    default: return {view, collectionAt(display, view), fontOrder};
  }
}

// The items of the fonts a view keeps, in its order, each numbered from 1000
// in the order made.
class FontItems {
 public:
  // Holds references to the display and the filter, so both must outlive the object. It is meant
  // for one build: the id counter and the current family carry on from entry to entry.
  FontItems(const TVD_Display &display, List *items, const ViewFilter &filter)
      : display_(display), items_(items), filter_(filter) {}

  // Gathers the kept entries first because addStyle has to look one ahead. The neighbour must be
  // the next kept entry, not the next in the catalogue: a family of four faces of which the view
  // keeps one becomes a single item without a submenu.
  void build(uint16_t grouping) {
    std::vector<TVD_FontEntry *> kept;
    for (TVD_FontEntry *entry = font::firstEntry(display_); entry; entry = font::nextEntry(entry))
      if (filter_.keeps(*entry)) kept.push_back(entry);
    for (size_t k = 0; k < kept.size(); ++k) {
      TVD_FontEntry *next = k + 1 < kept.size() ? kept[k + 1] : nullptr;
      switch (grouping) {
        case TVD_FONTGROUP_FACES: insert(make(kept[k]->name, kept[k], true)); break;
        case TVD_FONTGROUP_FAMILIES: addFamily(kept[k]); break;
        default: addStyle(kept[k], next); break;
      }
    }
  }

 private:
  // The number is used up even when the item cannot be made. A first family with two styles takes
  // 1000 for its own item and 1001 and 1002 for the styles, so ids tell the order of making, not
  // the place in the menu.
  Item *make(const char *name, TVD_FontEntry *entry, bool checkable) {
    return makeItem(display_, name, nextId_++, entry, checkable);
  }

  // Before the first item that sorts after it.
  void insert(Item *item) {
    if (!item) return;
    void *before = nullptr;
    for (void *node = TV_LastNode(items_); node; node = TV_PrevNode(node)) {
      if (filter_.order(*asItem(node)->entry, *item->entry) <= 0) break;
      before = node;
    }
    TV_AddNodeBefore(items_, before, item);
  }

  bool sameFamily(const TVD_FontEntry *a, const TVD_FontEntry *b) const {
    return a && b && compareText(a->family, b->family) == 0;
  }

  // Compares only with the family seen last, so it relies on the catalogue giving the faces of a
  // family one after another. The item carries the first kept face as its entry, and choosing the
  // item means choosing that face.
  void addFamily(TVD_FontEntry *entry) {
    if (sameFamily(familyEntry_, entry)) return;
    familyEntry_ = entry;
    insert(make(entry->family, entry, true));
  }

  // A family of two faces or more is an item with a submenu of its styles;
  // a lone face is an item of its own.
  void addStyle(TVD_FontEntry *entry, const TVD_FontEntry *next) {
    if (!sameFamily(familyEntry_, entry)) {
      familyEntry_ = entry;
      // Must be cleared before the shape is decided, or a lone face would fall through to the
      // style step and land in the submenu of the family before it.
      family_ = nullptr;
      if (sameFamily(entry, next)) {
        family_ = make(entry->family, entry, false);
        // Without a submenu the parent is of no use, so it is freed and the family's faces are
        // left out; insert accepts the null.
        if (family_ && !(family_->submenu = TV_CreateList(display_.app, TAG_END))) {
          TV_FreeNode(family_);
          family_ = nullptr;
        }
        insert(family_);
      } else {
        insert(make(entry->name, entry, true));
      }
    }
    // Null for a lone face, which is already in the list, and for a family whose parent item could
    // not be made.
    if (!family_) return;
    insertStyle(make(entry->style, entry, true));
    if (movesFamily(*entry)) family_->entry = entry;
  }

  // Same insertion as insert, but inside the family and always by style, whatever order the view
  // gives the top level.
  void insertStyle(Item *style) {
    if (!style) return;
    void *before = nullptr;
    for (void *node = TV_LastNode(family_->submenu); node; node = TV_PrevNode(node)) {
      if (styleOrder(*asItem(node)->entry, *style->entry) <= 0) break;
      before = node;
    }
    TV_AddNodeBefore(family_->submenu, before, style);
  }

  // The recent and most-used views rank a family by its most recent or most
  // used face.
  bool movesFamily(const TVD_FontEntry &entry) const {
    if (filter_.view == TVD_FONTVIEW_RECENT) return lastUse(entry) > lastUse(*family_->entry);
    if (filter_.view == TVD_FONTVIEW_MOSTUSED) return entry.usecount > family_->entry->usecount;
    return false;
  }

  const TVD_Display &display_;
  List *items_;
  const ViewFilter &filter_;
  uint32_t nextId_ = TVD_FONTITEM_FONT;
  TVD_FontEntry *familyEntry_ = nullptr;
  Item *family_ = nullptr;
};

// Counts top-level nodes only, so a family with its styles is one of the 25. A list of 30 loses
// its last five, the lowest ranked. It has to run before the option items and menus are added, as
// they would be counted too.
void trimToMost(List *items) {
  while (static_cast<size_t>(TV_CountNodes(items)) > kMostItems) {
    void *last = TV_LastNode(items);
    removeItem(last);
  }
}

// ------------------------------------------------------------ option items

void addHead(List *items, void *item) {
  if (item) TV_AddNodeHead(items, item);
}

// Each item goes to the head, so they are made in reverse: separator, mixed, none gives none,
// mixed, separator, fonts from the top down. The separator is made only when there is something to
// put above it.
void addOptionItems(Record &record) {
  const TVD_Display &display = *record.display;
  if (record.offernone || record.offermixed)
    addHead(record.items, record.fontseparator = makeItem(display, nullptr, 0, nullptr, false));
  if (record.offermixed)
    addHead(record.items,
            record.mixeditem = makeItem(display, stringOf(display, kMixedString), TVD_FONTITEM_MIXED, nullptr, true));
  if (record.offernone)
    addHead(record.items,
            record.noneitem = makeItem(display, stringOf(display, kNoneString), TVD_FONTITEM_NONE, nullptr, true));
}

// A choice of a submenu, checked when in force.
void addChoice(const TVD_Display &display, Item *menu, const char *name, uint32_t id, bool checked) {
  Item *choice = makeItem(display, name, id, nullptr, true);
  if (!choice) return;
  if (checked) TV_SetNodeAttr(choice, NODEATTR_Flag4, 1, TAG_END);
  TV_AddNodeTail(menu->submenu, choice);
}

// The title item has id 0 and is not checkable; only the choices inside carry ids that
// chooseCommand understands. If the submenu list fails, the title is freed too, so callers get a
// complete menu or null.
Item *makeSubmenu(const TVD_Display &display, uint16_t title) {
  Item *menu = makeItem(display, stringOf(display, title), 0, nullptr, false);
  if (menu && !(menu->submenu = TV_CreateList(display.app, TAG_END))) {
    TV_FreeNode(menu);
    return nullptr;
  }
  return menu;
}

// Offers two groupings: "by family" stands for families with their styles, matching setGrouping's
// use in chooseCommand. A record in the TVD_FONTGROUP_FAMILIES grouping would show neither choice
// checked.
Item *groupingMenu(const Record &record) {
  const TVD_Display &display = *record.display;
  Item *menu = makeSubmenu(display, kGroupingString);
  if (!menu) return nullptr;
  addChoice(display, menu, stringOf(display, kByFaceString), TVD_FONTITEM_BYFACE,
            record.grouping == TVD_FONTGROUP_FACES);
  addChoice(display, menu, stringOf(display, kByFamilyString), TVD_FONTITEM_BYFAMILY,
            record.grouping == TVD_FONTGROUP_STYLES);
  return menu;
}

bool showsCollection(uint16_t view) { return view == TVD_FONTVIEW_FAVORITES || view >= TVD_FONTVIEW_COLLECTION; }

Item *viewMenu(const Record &record) {
  const TVD_Display &display = *record.display;
  Item *menu = makeSubmenu(display, kViewString);
  if (!menu) return nullptr;
  for (uint16_t view = TVD_FONTVIEW_ALL; view <= TVD_FONTVIEW_MOSTUSED; ++view)
    addChoice(display, menu, stringOf(display, static_cast<uint16_t>(kViewStrings + view)), TVD_FONTITEM_VIEW + view,
              record.view == view);
  uint32_t position = 0;
  // The position also advances over Favorites, which is skipped, so that ids agree with
  // collectionAt. With Favorites at 0 and another collection at 1, the latter gets
  // TVD_FONTITEM_COLLECTION + 1 and not + 0.
  for (void *node = TV_FirstNode(display.fontcollections); node; node = TV_NextNode(node), ++position)
    if (TV_strcmp(nameOf(node), kFavorites) != 0)
      addChoice(display, menu, nameOf(node), TVD_FONTITEM_COLLECTION + position,
                record.view == TVD_FONTVIEW_COLLECTION + position);
  TV_AddNodeTail(menu->submenu, makeItem(display, nullptr, 0, nullptr, false));
  if (Item *add =
          makeItem(display, stringOf(display, kNewCollectionString), TVD_FONTITEM_NEWCOLLECTION, nullptr, false))
    TV_AddNodeTail(menu->submenu, add);
  if (Item *edit =
          makeItem(display, stringOf(display, kEditCollectionString), TVD_FONTITEM_EDITCOLLECTION, nullptr, false)) {
    // Disabled unless the view shows a collection, since there is nothing to edit in the other
    // views.
    if (!showsCollection(record.view)) TV_SetNodeAttr(edit, NODEATTR_Flag1, 1, TAG_END);
    TV_AddNodeTail(menu->submenu, edit);
  }
  return menu;
}

// Runs after addOptionItems and also adds at the head, so the finished menu reads: view, grouping,
// option separator, none, mixed, font separator, fonts.
void addMenus(Record &record) {
  addHead(record.items, record.optionseparator = makeItem(*record.display, nullptr, 0, nullptr, false));
  addHead(record.items, groupingMenu(record));
  addHead(record.items, viewMenu(record));
}

// ---------------------------------------------------------------- records

Record *findRecord(const TVD_Display *display, WindowHandle *requester, uint16_t control) {
  if (!display || !display->fontlistcontrols || !requester) return nullptr;
  const auto id = static_cast<uint16_t>(TV_GetReqWinAttr(requester, WINATTR_RequesterId));
  for (void *node = TV_FirstNode(display->fontlistcontrols); node; node = TV_NextNode(node))
    if (asRecord(node)->requesterid == id && asRecord(node)->controlid == control) return asRecord(node);
  return nullptr;
}

// The node joins the display's list as it is created. Grouping and view get their defaults only
// here, so a later TVD_SetFontList on the same control keeps the view the user chose, and the
// grouping too unless the plain menu is asked for.
Record *newRecord(TVD_Display &display, WindowHandle *requester, uint16_t control, bool plain) {
  auto *record =
      asRecord(TV_CreateNode(display.app, sizeof(Record), NODEATTR_AddTail, display.fontlistcontrols, TAG_END));
  if (!record) return nullptr;
  record->app = display.app;
  record->display = &display;
  record->requesterid = static_cast<uint16_t>(TV_GetReqWinAttr(requester, WINATTR_RequesterId));
  record->controlid = control;
  record->grouping = plain ? TVD_FONTGROUP_FACES : TVD_FONTGROUP_STYLES;
  record->view = TVD_FONTVIEW_ALL;
  return record;
}

// Needed after each rebuild or change of the items, because buildfontlist frees the list the
// control was given before.
uintptr_t handItems(const Record &record) {
  return TV_SetReqObjAttr(record.requester, record.controlid, CTRLATTR_List, record.items, TAG_END);
}

// The item that shows the current name: a font item of that name, looked
// for in the submenus of items that have one.
Item *itemNamed(List *items, const char *name) {
  for (void *node = items ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node)) {
    Item *item = asItem(node);
    if (item->submenu) {
      if (Item *inside = itemNamed(item->submenu, name)) return inside;
    } else if (item->entry && TV_stricmp(item->entry->name, name) == 0) {
      return item;
    }
  }
  return nullptr;
}

// The extra item sits just above the font separator, which is made when
// missing: below the option separator, else at the head.
bool showExtra(Record &record) {
  if (record.extraitem) {
    if (TV_strcmp(nameOf(record.extraitem), record.current) == 0) return false;
    TV_SetNodeAttr(record.extraitem, NODEATTR_Name, record.current, TAG_END);
    return true;
  }
  // Made before the separator and freed if the separator fails, so the list never gains a
  // separator without the extra item it was made for.
  Item *extra = makeItem(*record.display, record.current, TVD_FONTITEM_EXTRA, nullptr, true);
  if (!extra) return false;
  if (!record.fontseparator) {
    Item *separator = makeItem(*record.display, nullptr, 0, nullptr, false);
    if (!separator) {
      TV_FreeNode(extra);
      return false;
    }
    TV_AddNodeAfter(record.items, record.optionseparator, separator);
    record.fontseparator = separator;
  }
  TV_AddNodeBefore(record.items, record.fontseparator, extra);
  record.extraitem = extra;
  return true;
}

// Decides in the order mixed, none, listed font, extra item. Mixed comes first because its name is
// empty too and would otherwise be taken for none. An extra item made earlier stays while mixed or
// none is shown, and goes when the current name is found in the list.
Item *shownItem(Record &record, bool &changed) {
  if (record.mixed) return asItem(record.mixeditem);
  if (!record.current[0]) return asItem(record.noneitem);
  if (Item *found = itemNamed(record.items, record.current)) {
    // Must be worked out before removeItem, which sets extraitem to null.
    changed = record.extraitem != nullptr || changed;
    removeItem(record.extraitem);
    return found;
  }
  changed = showExtra(record) || changed;
  return asItem(record.extraitem);
}

void setCurrentName(Record &record, const char *name, uint16_t mixed) {
  font::copyText(record.current, name ? name : "");
  record.mixed = mixed;
}

// The mixed flag has to be compared as well: none and mixed both have the empty name and differ
// only in it.
bool sameChoice(const Record &record, const char *name, uint16_t mixed) {
  return record.mixed == mixed && TV_stricmp(record.current, name) == 0;
}

// The name an item choice stands for.
const char *choiceName(const Record &record, int32_t id) {
  switch (id) {
    case TVD_FONTITEM_NONE:
    case TVD_FONTITEM_MIXED: return "";
    // The item's own name is used, not the current one. After an extra font the user may pick
    // none, which empties the current name while the extra item stays; picking it again must bring
    // its font back.
    case TVD_FONTITEM_EXTRA: return record.extraitem ? nameOf(record.extraitem) : record.current;
    default: {
      const Item *item = findItem(record.items, static_cast<uint32_t>(id));
      // An id without a font entry yields the current name, so the name stays as it was.
      return item && item->entry ? item->entry->name : record.current;
    }
  }
}

// Returns 1 only when the choice differs from the one in force, which itemselect_callback passes
// on.
int32_t chooseFont(Record &record, int32_t id) {
  const auto mixed = static_cast<uint16_t>(id == TVD_FONTITEM_MIXED ? 1 : 0);
  // A copy is needed because choiceName may point into record.current, which setCurrentName
  // overwrites, or at the name of the extra item, which setcurrentfont may free.
  char name[TVD_FONTTEXT_SIZE];
  font::copyText(name, choiceName(record, id));
  if (sameChoice(record, name, mixed)) return 0;
  setCurrentName(record, name, mixed);
  setcurrentfont(&record, 0);
  return 1;
}

// Building drops the extra item along with the rest, so the current name is looked up afresh. The
// 1 forces the new list to be handed to the control even if that lookup changes nothing.
void rebuild(Record &record) {
  buildfontlist(&record);
  setcurrentfont(&record, 1);
}

// False when nothing changes, which spares the caller a rebuild. setView follows the same rule.
bool setGrouping(Record &record, uint16_t grouping) {
  if (record.grouping == grouping) return false;
  record.grouping = grouping;
  return true;
}

bool setView(Record &record, uint16_t view) {
  if (record.view == view) return false;
  record.view = view;
  return true;
}

// Counts Favorites as well, like viewMenu and collectionAt, so the result can be added to
// TVD_FONTVIEW_COLLECTION. The collection must be in the list; for one that is not, the result is
// the length of the list.
int32_t positionOf(const TVD_Display &display, const TVD_FontCollection *collection) {
  int32_t position = 0;
  for (void *node = TV_FirstNode(display.fontcollections); node && node != collection; node = TV_NextNode(node))
    ++position;
  return position;
}

// A new collection opens in the editor, and becomes the view once confirmed;
// cancelling takes it away again.
bool newCollection(Record &record) {
  TVD_Display &display = *record.display;
  const char *name = stringOf(display, kNewCollectionName);
  TVD_FontCollection *collection = name[0] ? AddCollection(&display, name) : nullptr;
  if (!collection) return false;
  if (!edit_collection(&display, record.requester, collection)) {
    RemoveCollection(collection);
    return false;
  }
  record.view = static_cast<uint16_t>(TVD_FONTVIEW_COLLECTION + positionOf(display, collection));
  return true;
}

// True once the editor is confirmed, although the view stays the same, because the fonts in the
// collection may have changed and the items must be rebuilt.
bool editCollection(Record &record) {
  TVD_FontCollection *collection = collectionAt(*record.display, record.view);
  return collection && showsCollection(record.view) && edit_collection(record.display, record.requester, collection);
}

// Returns whether the items must be rebuilt. The single commands are tested before the id ranges
// of views and collections, and an unknown id does nothing.
bool chooseCommand(Record &record, int32_t id) {
  switch (id) {
    case TVD_FONTITEM_BYFACE: return setGrouping(record, TVD_FONTGROUP_FACES);
    case TVD_FONTITEM_BYFAMILY: return setGrouping(record, TVD_FONTGROUP_STYLES);
    case TVD_FONTITEM_NEWCOLLECTION: return newCollection(record);
    case TVD_FONTITEM_EDITCOLLECTION: return editCollection(record);
    default: break;
  }
  if (id >= TVD_FONTITEM_VIEW && id <= TVD_FONTITEM_VIEW + TVD_FONTVIEW_MOSTUSED)
    return setView(record, static_cast<uint16_t>(id - TVD_FONTITEM_VIEW));
  // Turns the item id back into a view: TVD_FONTITEM_COLLECTION + 3 becomes
  // TVD_FONTVIEW_COLLECTION + 3. Collection ids end where the font ids start.
  if (id >= TVD_FONTITEM_COLLECTION && id < TVD_FONTITEM_FONT)
    return setView(record, static_cast<uint16_t>(TVD_FONTVIEW_COLLECTION + id - TVD_FONTITEM_COLLECTION));
  return false;
}

// ------------------------------------------------------------ name lists

// What TVD_FreeFontList frees under each node: the form is kept in the list.
constexpr uintptr_t kStylesForm = 2, kItemsForm = 3;

// Starts a new family node whenever the family name differs from the last one, so it needs the
// catalogue to keep families together. In the styles form each family node owns a list of its
// faces through its user data; otherwise that is null.
List *familyList(const TVD_Display &display, bool styles) {
  List *list = TV_CreateList(display.app, TAG_END);
  if (!list) return nullptr;
  // Set before the first node is added, because the failure path below calls TVD_FreeFontList,
  // which reads this form to know whether there are style lists to free.
  TV_SetListAttr(list, LISTATTR_UserData, styles ? kStylesForm : 1, TAG_END);
  void *family = nullptr;
  List *faces = nullptr;
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry)) {
    if (!family || TV_stricmp(nameOf(family), entry->family) != 0) {
      faces = styles ? TV_CreateList(display.app, TAG_END) : nullptr;
      family = font::createNamedNode(display.app, 0, entry->family);
      // The new pair is not in the list yet, so it is freed by hand before the list itself.
      if (!family || (styles && !faces)) {
        if (family) TV_FreeNode(family);
        TV_FreeList(faces);
        TVD_FreeFontList(list);
        return nullptr;
      }
      TV_SetNodeAttr(family, NODEATTR_UserData, faces, TAG_END);
      TV_AddNodeTail(list, family);
    }
    if (!styles) continue;
    // The style's node keeps the face's full name in its own bytes.
    auto *style = static_cast<char *>(font::createNamedNode(display.app, TVD_FONTTEXT_SIZE, entry->style));
    // A style that cannot be made is left out and the family goes on without it; the loop below
    // deals with a family left with no styles at all.
    if (!style) continue;
    font::copyText(style, TVD_FONTTEXT_SIZE, entry->name);
    // The user data points at the node's own bytes, so the full name is valid just as long as the
    // node is.
    TV_SetNodeAttr(style, NODEATTR_UserData, style, NODEATTR_Flag16, 1, TAG_END);
    TV_AddNodeTail(faces, style);
  }
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) {
    List *styleList = reinterpret_cast<List *>(TV_GetNodeAttr(node, NODEATTR_UserData));
    // A family is checkable itself when it has no styles to choose from: in the plain form, or
    // when its style list stayed empty.
    if (!styles || TV_IsListEmpty(styleList)) TV_SetNodeAttr(node, NODEATTR_Flag16, 1, TAG_END);
  }
  return list;
}

List *faceList(const TVD_Display &display) {
  List *list = TV_CreateList(display.app, TAG_END);
  if (!list) return nullptr;
  for (TVD_FontEntry *entry = font::firstEntry(display); entry; entry = font::nextEntry(entry)) {
    void *face = font::createNamedNode(display.app, 0, entry->name);
    if (!face) {
      TVD_FreeFontList(list);
      return nullptr;
    }
    TV_SetNodeAttr(face, NODEATTR_Flag16, 1, TAG_END);
    TV_AddNodeTail(list, face);
  }
  return list;
}

// Gives readers of the list the catalogue entry as user data, down through the submenus. The
// entries are borrowed, so they must not be freed with the list.
void markEntries(List *items) {
  for (void *node = items ? TV_FirstNode(items) : nullptr; node; node = TV_NextNode(node)) {
    TV_SetNodeAttr(node, NODEATTR_UserData, asItem(node)->entry, TAG_END);
    markEntries(asItem(node)->submenu);
  }
}

List *favoritesList(const TVD_Display &display) {
  List *list = TV_CreateList(display.app, TAG_END);
  if (!list) return nullptr;
  TV_SetListAttr(list, LISTATTR_UserData, kItemsForm, TAG_END);
  const ViewFilter filter = filterOf(display, TVD_FONTVIEW_FAVORITES);
  // Without a Favorites collection the list stays empty. The test is needed because the filter
  // would otherwise keep the whole catalogue.
  if (filter.collection) FontItems(display, list, filter).build(TVD_FONTGROUP_STYLES);
  markEntries(list);
  return list;
}

}  // namespace

// =================================================================== items

void buildfontlist(Record *record) {
  if (!record || !record->display) return;
  clearfontlist(record);
  record->items = TV_CreateList(record->app, TAG_END);
  if (!record->items) return;
  const ViewFilter filter = filterOf(*record->display, record->view);
  // The vector in build can throw when memory runs out, hence tryAll. Items inserted up to then
  // already belong to record->items.
  font::tryAll([&] { FontItems(*record->display, record->items, filter).build(record->grouping); });
  if (record->view == TVD_FONTVIEW_RECENT || record->view == TVD_FONTVIEW_MOSTUSED) trimToMost(record->items);
  addOptionItems(*record);
  if (record->menukind == kMenuKindFull) addMenus(*record);
}

void clearfontlist(Record *record) {
  if (!record) return;
  freeItems(record->items);
  record->items = nullptr;
  // These all point into the list just freed, so they are cleared together with it.
  record->optionseparator = record->noneitem = record->mixeditem = record->extraitem = record->fontseparator = nullptr;
}

// Brings the control in line with record->current and record->mixed, which must be set beforehand.
// A nonzero `changed` means the list is new to the control and has to be handed over in any case.
// Returns whether it was.
int32_t setcurrentfont(Record *record, int32_t changed) {
  if (!record || !record->items) return 0;
  bool itemsChanged = changed != 0;
  Item *shown = shownItem(*record, itemsChanged);
  // The separator may have been made by showExtra only. Once a listed font replaces the extra
  // item, nothing is left above the separator and it goes too.
  if (record->fontseparator && !record->noneitem && !record->mixeditem && !record->extraitem) {
    removeItem(record->fontseparator);
    itemsChanged = true;
  }
  // Handed over before text and id are set, so that both refer to the list the control now holds.
  if (itemsChanged) handItems(*record);
  const char *text = shown ? (shown->entry ? shown->entry->name : nameOf(shown)) : kNoItem;
  TV_SetReqObjAttr(record->requester, record->controlid, CTRLATTR_String, text, CTRLATTR_Current, shown ? shown->id : 0,
                   TAG_END);
  return itemsChanged ? 1 : 0;
}

// Returns 1 only when another font was chosen. Commands that change grouping, view or collections
// rebuild the menu but return 0, since the current font stays the same.
int32_t itemselect_callback(void *data, int32_t id) {
  auto *record = static_cast<Record *>(data);
  if (!record) return 0;
  if (id == TVD_FONTITEM_NONE || id == TVD_FONTITEM_MIXED || id == TVD_FONTITEM_EXTRA || id >= TVD_FONTITEM_FONT)
    return chooseFont(*record, id);
  if (chooseCommand(*record, id)) rebuild(*record);
  return 0;
}

// =================================================================== controls

uintptr_t TVD_SetFontList(TVD_Display *display, WindowHandle *requester, uint16_t control, uint32_t options) {
  if (!display || !display->fontlistcontrols || !requester) return 0;
  const bool plain = (options & TVD_FONTLIST_PLAIN) != 0;
  Record *record = findRecord(display, requester, control);
  if (!record && !(record = newRecord(*display, requester, control, plain))) return 0;
  // Refreshed on each call, as a record found by id may still hold the pointer of an earlier
  // window.
  record->requester = requester;
  record->offermixed = options & TVD_FONTLIST_MIXED ? 1 : 0;
  record->offernone = options & TVD_FONTLIST_NONE ? 1 : 0;
  record->menukind = plain ? kMenuKindPlain : kMenuKindFull;
  if (plain) record->grouping = TVD_FONTGROUP_FACES;
  buildfontlist(record);
  // The control starts without a current font; TVD_SetCurrentFont sets one and shows it.
  setCurrentName(*record, "", 0);
  // The record itself is the callback data, so it must stay alive as long as the control can call
  // back.
  return TV_SetReqObjAttr(requester, control, CTRLATTR_List, record->items, CTRLATTR_Callback, itemselect_callback,
                          CTRLATTR_CallbackData, record, TAG_END);
}

void TVD_UpdateFontList(TVD_Display *display, WindowHandle *requester, uint16_t control) {
  if (Record *record = findRecord(display, requester, control)) {
    buildfontlist(record);
    handItems(*record);
  }
}

// Unlike a choice in the menu, this rebuilds even when the view is already in force. Null means
// the control has no record.
TVD_FontListControl *tvd_SetFontListView(TVD_Display *display, WindowHandle *requester, uint16_t control,
                                         uint16_t view) {
  Record *record = findRecord(display, requester, control);
  if (!record) return nullptr;
  record->view = view;
  buildfontlist(record);
  handItems(*record);
  return record;
}

void TVD_ClearFontList(TVD_Display *display, WindowHandle *requester, uint16_t control) {
  Record *record = findRecord(display, requester, control);
  if (!record) return;
  // The list is taken from the control before it is freed. The record stays, with its view and
  // grouping, for a later TVD_SetFontList.
  TV_SetReqObjAttr(requester, control, CTRLATTR_List, nullptr, TAG_END);
  clearfontlist(record);
}

void TVD_SetCurrentFont(TVD_Display *display, WindowHandle *requester, uint16_t control, const char *name) {
  if (!display || !display->fontlistcontrols || !requester) return;
  const auto id = static_cast<uint16_t>(TV_GetReqWinAttr(requester, WINATTR_RequesterId));
  // The lookup replaces the caller's spelling by the catalogue's. A name the catalogue lacks is
  // kept as given and is then shown as the extra item.
  const TVD_FontEntry *entry = name && name[0] ? findfontentry(display, name, nullptr) : nullptr;
  for (void *node = TV_FirstNode(display->fontlistcontrols); node; node = TV_NextNode(node)) {
    Record &record = *asRecord(node);
    if (record.requesterid != id || record.controlid != control) continue;
    const bool none = !name || !name[0];
    // No name means mixed where the control offers it, and none otherwise.
    setCurrentName(record, entry ? entry->name : name, none && record.offermixed ? 1 : 0);
    setcurrentfont(&record, 0);
  }
}

// Returns 0 and leaves the buffer untouched for a mixed choice or an unknown control. 1 with an
// empty string means none. The buffer must have room for the whole current name, as no size is
// passed.
int32_t TVD_GetCurrentFont(TVD_Display *display, WindowHandle *requester, uint16_t control, char *buffer) {
  const Record *record = findRecord(display, requester, control);
  if (!record || record->mixed) return 0;
  if (buffer) TV_strcpy(buffer, record->current);
  return 1;
}

// =================================================================== name lists

List *TVD_GetFontList(TVD_Display *display, int32_t form) {
  if (!display) return nullptr;
  List *list = nullptr;
  font::tryAll([&] {
    switch (form) {
      case 1: list = familyList(*display, false); break;
      case 2: list = familyList(*display, true); break;
      case 3: list = favoritesList(*display); break;
      default: list = faceList(*display); break;
    }
  });
  return list;
}

void TVD_FreeFontList(List *list) {
  if (!list) return;
  switch (TV_GetListAttr(list, LISTATTR_UserData)) {
    case kStylesForm:
      // The style lists are reachable only through the family nodes, so they go before the nodes
      // do.
      for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node))
        TV_FreeList(reinterpret_cast<List *>(TV_GetNodeAttr(node, NODEATTR_UserData)));
      TV_FreeList(list);
      break;
    case kItemsForm: freeItems(list); break;
    default: TV_FreeList(list); break;
  }
}
