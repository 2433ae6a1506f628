// Pop-ups and mini-menus: a button that opens a menu of items. A pop-up
// shows the item chosen in it, and draws its items itself (face and menu
// rows) when one of them has more than one plain text; a mini-menu is a
// small icon button whose menu issues commands and shows nothing.
#include <cairo.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::viewOf;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

constexpr const char *kReference = "2";  // what a pop-up measures at the least
constexpr char kIconPlaceholder = 'I';
// buildMiniMenu adds each item's position to this number, so the third item of a mini-menu has the
// command 0x4D000002.
constexpr uint32_t kMiniMenuCommand = 0x4D000000;  // command of a mini-menu's first item
constexpr uint16_t kMiniMenuIcon = 116;
constexpr int32_t kCheckColumn = 19;  // a menu row's check mark
constexpr int32_t kRowInsets = 4;

// The step through intptr_t keeps the sign when the word is wider than 32 bits: -1 becomes a word
// of all one bits, and casts back to -1 at the caller.
uintptr_t number(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// Null stands for a node that is missing or has no record. menuText makes an empty text of it, and
// popupMinimum passes over it.
const NodeRecord *recordOf(void *node) {
  return node ? reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record)) : nullptr;
}

bool rowDisabled(void *node) { return node && TV_GetNodeAttr(node, NODEATTR_Flag1); }

// ------------------------------------------------------------ pop-ups

struct PopUp {
  // newControl is asked for sizeof(PopUp) bytes and returns the CtrlHandle; popupOf leads from
  // that handle to the whole record, and &popup.common leads back.
  CtrlHandle common;
  // The pop-up's own copy of the caller's list, replaced in setPopup and freed in destroyWithMenu.
  // It can be null, so it is checked before it is counted or searched.
  List *items;
  // Has one row for each node of items, separators included, so a row's position is also the
  // node's position.
  host::Menu *menu;
  uint16_t drawn;  // 1 when the pop-up draws its items
};

PopUp *popupOf(CtrlHandle *control) { return controls::recordOf<PopUp>(control); }

// The menu text of an item: its first text, else its number, else a
// placeholder for an icon; a second text, a number or an icon are more than
// a menu can show, and the pop-up draws the items then.
std::string menuText(const NodeRecord *record, bool &drawn) {
  // The walk sets drawn but does not clear it, so buildMenu can pass one flag through all its
  // items and learn whether one of them needs drawing. The text "Size" followed by the number 12
  // gives "Size" with drawn set; "Size" alone leaves drawn as it was.
  std::string text;
  bool taken = false;
  for (const NodeRecord *item = record; item && item->type != NRTYPE_END; ++item) {
    switch (item->type) {
      case NRTYPE_NUMBER: {
        // Set before the check of taken, so that a number after a text still makes the pop-up draw
        // its items, although the text already found stays.
        drawn = true;
        if (taken) break;
        char digits[TV_NUMBER_MAXCHARS + 1] = {};
        TV_ItoA(static_cast<int32_t>(item->value), digits);
        text = digits;
        taken = true;
        break;
      }
      case NRTYPE_ICON:
        // An icon entry with neither a value nor a width counts as nothing: it gives no text and
        // does not ask for drawing. A width alone is enough to count.
        if (!item->value && !item->width) break;
        drawn = true;
        // An item made of an icon alone needs a text that is not empty, because buildMenu turns an
        // empty text into a separator.
        text = kIconPlaceholder;
        taken = true;
        break;
      case NRTYPE_TEXT:
        if (taken) {
          drawn = true;
          break;
        }
        text = item->value ? reinterpret_cast<const char *>(item->value) : "";
        taken = true;
        break;
      default: break;
    }
  }
  return text;
}

// The control's value counts from 1 and keeps 0 for no choice, while list positions count from 0:
// value 3 gives 2, and value 0 gives -1. choose makes the opposite step.
int32_t chosen(const PopUp &popup) { return host::ControlValue(viewOf(&popup.common)) - 1; }

// The size of a drawn row of the menu: the record with room for the check
// column and the row's insets.
host::Size rowSize(PopUp &popup, const NodeRecord *record) {
  // The reference character's height keeps a row with a low record as tall as a line of text. A
  // record 60 wide and 12 high, with a text height of 14, gives a row of 60 + 19 + 4 = 83 by 14 +
  // 2 = 16.
  int32_t width = 0, height = 0, textHeight = 0;
  calcnamefieldsize(&popup.common, record, &width, &height);
  calcstringsize(&popup.common, nullptr, kReference, nullptr, &textHeight, 0);
  return {width + kCheckColumn + kRowInsets, std::max(height, textHeight) + 2};
}

// The face shows the chosen item: its menu text, or the row drawn as an
// image when the pop-up draws its items.
void showChoice(PopUp &popup) {
  CtrlHandle *control = &popup.common;
  host::View *view = viewOf(control);
  // With no list, or no node at the chosen position, the node is null and the face is emptied
  // below.
  void *node = popup.items ? TV_FindNodePos(popup.items, chosen(popup)) : nullptr;
  const host::Rect frame = host::ViewFrame(view);
  // What the image leaves free of the button's frame. A frame of 200 by 22 gives an image of 170
  // by 18, or 177 by 18 at a small size level.
  const int32_t inset = control->sizelevel < 0 ? 23 : 30;
  const int32_t width = frame.width - inset, height = frame.height - 4;
  // A pop-up that draws its items still takes this way when nothing is chosen or the frame has no
  // room for an image yet; placePopup calls again once the control has its size.
  if (!popup.drawn || !node || width <= 0 || height <= 0) {
    bool unused = false;
    // The last choice may have been shown as an image, as when a new list no longer needs drawing,
    // so the image is reset together with the text.
    host::SetControlImage(view, 0, 0, nullptr);
    host::SetControlText(view, node ? menuText(recordOf(node), unused).c_str() : "");
    return;
  }
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo returns a surface object even when it fails and keeps the error in its status. That is
  // why the surface is destroyed outside this block, in both cases; after a failure the face stays
  // as it was.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    cairo_t *cr = cairo_create(surface);
    const NameRect rect{0, 0, static_cast<double>(width), static_cast<double>(height)};
    draw_name_rec(cr, control, node, &rect, 0, rowDisabled(node) ? 1 : 0, NAMEREC_NOFILL);
    // The context holds a reference to the surface and is finished before the image is handed on.
    cairo_destroy(cr);
    controls::showImage(view, surface);
  }
  cairo_surface_destroy(surface);
}

// The menu follows the items: a separator for an item without text, every
// other item by its text, disabled as its node says, and drawn by the pop-up
// when any item needs it. A text that is not UTF-8 is shown repaired, so the
// positions stay those of the items.
void buildMenu(PopUp &popup) {
  CtrlHandle *control = &popup.common;
  host::DestroyMenu(popup.menu);
  popup.menu = host::CreateMenu(nullptr, control);
  popup.drawn = 0;
  struct Entry {
    std::string text;
    void *node;
  };
  // Two passes are needed: one item that needs drawing makes every row a drawn one, and that is
  // known only when all records have been read. Of two plain texts and an item with an icon, the
  // plain ones are drawn and measured too. The entries also keep the strings alive that item.text
  // points to below.
  std::vector<Entry> entries;
  bool drawn = false;
  for (void *node = TV_FirstNode(popup.items); node; node = TV_NextNode(node))
    entries.push_back({menuText(recordOf(node), drawn), node});
  popup.drawn = drawn ? 1 : 0;
  for (const Entry &entry : entries) {
    host::MenuItem item;
    item.text = entry.text.c_str();
    // A separator takes up a row like any other item, so the rows after it keep the positions of
    // their nodes.
    if (entry.text.empty()) {
      item.flags = host::kMenuItemSeparator;
    } else {
      item.flags = rowDisabled(entry.node) ? host::kMenuItemDisabled : 0;
      if (drawn) {
        item.flags |= host::kMenuItemDrawn;
        item.size = rowSize(popup, recordOf(entry.node));
      }
    }
    host::AddMenuItem(popup.menu, item);
  }
  // Value 0 is no choice and the values from 1 are the items, so five items, separators counted,
  // need the range 0 to 5.
  host::SetControlRange(viewOf(control), 0, static_cast<int32_t>(entries.size()));
}

// An index outside the items chooses none.
void choose(PopUp &popup, int32_t index) {
  // With three items, index 2 sets the value 3, while -1 and 3 both set 0. Only the control's
  // value changes here; both callers follow with showChoice to bring the face up to date.
  const int32_t count = popup.items ? TV_CountNodes(popup.items) : 0;
  host::SetControlValue(viewOf(&popup.common), index < 0 || index >= count ? 0 : index + 1);
}

uintptr_t setPopup(PopUp &popup, const TagItem *tags) {
  CtrlHandle *control = &popup.common;
  set_ctrlhandle_attrA(control, tags, nullptr);
  bool listGiven = false, indexGiven = false;
  List *items = nullptr;
  int32_t index = -1;
  const char *name = nullptr;
  // The loop only gathers the pop-up's own tags, and they are applied after it. Their order
  // therefore does not matter: an index that comes before the list still chooses from the new
  // list. Of a tag given twice, the last one counts.
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    switch (item->ti_Tag) {
      case CTRLATTR_List:
      case CTRLATTR_Items:
        items = reinterpret_cast<List *>(item->ti_Data);
        listGiven = true;
        break;
      case CTRLATTR_Current:
        index = static_cast<int32_t>(item->ti_Data);
        indexGiven = true;
        break;
      case CTRLATTR_String: name = reinterpret_cast<const char *>(item->ti_Data); break;
      default: break;
    }
  }
  if (listGiven) {
    // The flag words come along: a disabled item stays disabled.
    if (List *copy = controls::copyItems(control->app, items, true)) {
      TV_FreeList(popup.items);
      popup.items = copy;
      buildMenu(popup);
    }
  }
  // Asks for the tag itself, because a null name would otherwise look like no name at all. A name
  // takes precedence over an index in the same call.
  const bool named = controls::hasTag(tags, CTRLATTR_String);
  if (named)
    choose(popup, controls::findName(popup.items, name));
  else if (indexGiven)
    choose(popup, index);
  // Comes after the choice, which the face has to show. A new list alone needs it too, since the
  // same value may now stand for another item.
  if (listGiven || indexGiven || named) showChoice(popup);
  // The minimum width comes from all the items, not from the chosen one, so a new list can change
  // the size and a new choice does not.
  if (listGiven) LOCAL_control_changedsize(control);
  return 0;
}

uintptr_t createPopup(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(PopUp));
  if (!control) return 0;
  apphandle app = control->app;
  control->labelpos = CTRLLABEL_LEFT;
  if (!controls::makeView(control, host::ControlKind::PopUpButton, 50, 50)) {
    controls::release(control);
    return 0;
  }
  // With no list given there is nothing to choose, and the range holds only 0, which means no
  // choice. buildMenu widens it.
  host::SetControlRange(viewOf(control), 0, 0);
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  // The creation tags take the same path as a later CTRLOP_SET. It sets the view's range, value
  // and face, so the view must exist by now.
  setPopup(*popupOf(control), tags);
  return reinterpret_cast<uintptr_t>(control);
}

// A control with a menu of its own items goes with them.
void destroyWithMenu(CtrlHandle *control, host::Menu *menu, List *items) {
  // The caller reads menu and items out of the control's record for this call, so nothing has to
  // be read from the record once it is released.
  host::DestroyMenu(menu);
  controls::release(control);
  TV_FreeList(items);
}

uintptr_t getPopup(PopUp &popup, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &popup.common, tag)) return value;
  switch (tag) {
    case CTRLATTR_List:
    // The pop-up keeps ownership: the caller must not free this list, and it is gone after the
    // next successful change of list or when the control is destroyed.
    case CTRLATTR_Items: return reinterpret_cast<uintptr_t>(popup.items);
    case CTRLATTR_Current: return number(chosen(popup));
    case CTRLATTR_String: {
      void *node = popup.items ? TV_FindNodePos(popup.items, chosen(popup)) : nullptr;
      return node ? TV_GetNodeAttr(node, NODEATTR_Name) : 0;
    }
    case CTRLATTR_Total: return number(popup.items ? TV_CountNodes(popup.items) : 0);
    default: return 0;
  }
}

uintptr_t popupMinimum(PopUp &popup) {
  CtrlHandle *control = &popup.common;
  int32_t width = 0, height = 0;
  // Starts from the reference character, so that a pop-up without items has a size as well. Every
  // item is then measured, and the button fits whichever one is chosen.
  calcstringsize(control, control->view, kReference, &width, &height, 0);
  for (void *node = popup.items ? TV_FirstNode(popup.items) : nullptr; node; node = TV_NextNode(node)) {
    const NodeRecord *record = recordOf(node);
    if (!record) continue;
    int32_t rowWidth = 0, rowHeight = 0;
    calcnamefieldsize(control, record, &rowWidth, &rowHeight);
    width = std::max(width, rowWidth);
    height = std::max(height, rowHeight);
  }
  controls::popupButtonMinimum(control, width, height);
  return 0;
}

uintptr_t placePopup(PopUp &popup) {
  CtrlHandle *control = &popup.common;
  // The height is the minimum that popupMinimum worked out, not that of the cell, so
  // CTRLOP_MINSIZE has to come first. In a cell 40 high, a button with a minimum of 20 stays 20
  // high.
  LOCAL_control_resize(control, nullptr, control->x, control->y, control->width, control->minheight);
  // A drawn face is an image made to the size of the frame, so it is made again after a resize.
  if (popup.drawn) showChoice(popup);
  return 0;
}

// ------------------------------------------------------------ mini-menus

struct MiniMenu {
  CtrlHandle common;
  List *items;
  // The pointer itself is stored, and a replaced icon is not freed here, so an icon given with
  // CTRLATTR_LabelIcon has to stay valid while the control uses it.
  RsrcIcon *icon;
  // Position from 0, separators counted, or -1 for none. A pop-up's choice lives in the control's
  // value; this one is kept only here.
  int32_t current;
  host::Menu *menu;
};

MiniMenu *miniMenuOf(CtrlHandle *control) { return controls::recordOf<MiniMenu>(control); }

// Its commands count the separators.
void buildMiniMenu(MiniMenu &minimenu) {
  host::DestroyMenu(minimenu.menu);
  minimenu.menu = host::CreateMenu(nullptr, &minimenu.common);
  uint32_t position = 0;
  // The position moves on for separators too: an item, a separator and an item get the commands
  // +0, +1 and +2, which are also their positions in the list and in the menu.
  for (void *node = TV_FirstNode(minimenu.items); node; node = TV_NextNode(node), ++position) {
    host::MenuItem item;
    item.text = controls::nameOf(node);
    item.command = kMiniMenuCommand + position;
    if (!item.text) item.flags = host::kMenuItemSeparator;
    host::AddMenuItem(minimenu.menu, item);
  }
}

// Goes through all rows, so the earlier mark is taken away as the new one is set. A current of -1,
// or one past the end, leaves no row checked.
void markCurrent(MiniMenu &minimenu) {
  const int32_t count = host::MenuItemCount(minimenu.menu);
  for (int32_t position = 0; position < count; ++position)
    host::SetMenuItemChecked(minimenu.menu, position, position == minimenu.current);
}

bool showsImages(const CtrlHandle *control) { return control->app && control->app->osversion >= 1004; }

uintptr_t setMiniMenu(MiniMenu &minimenu, const TagItem *tags) {
  CtrlHandle *control = &minimenu.common;
  set_ctrlhandle_attrA(control, tags, controls::kTitleIgnore);
  bool listGiven = false, currentGiven = false, iconGiven = false;
  List *items = nullptr;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    switch (item->ti_Tag) {
      case CTRLATTR_List:
      case CTRLATTR_Items:
        items = reinterpret_cast<List *>(item->ti_Data);
        listGiven = true;
        break;
      case CTRLATTR_Current:
        minimenu.current = static_cast<int32_t>(item->ti_Data);
        currentGiven = true;
        break;
      case CTRLATTR_LabelIcon:
        minimenu.icon = reinterpret_cast<RsrcIcon *>(item->ti_Data);
        control->flags |= CTRLFLAG_ICONLABEL;
        iconGiven = true;
        break;
      default: break;
    }
  }
  if (listGiven) {
    if (List *copy = controls::copyItems(control->app, items, false)) {
      TV_FreeList(minimenu.items);
      minimenu.items = copy;
      buildMiniMenu(minimenu);
    }
  }
  // Follows the rebuilding of the menu, because the marks belong to the rows of the menu that is
  // now in place.
  if (currentGiven) markCurrent(minimenu);
  if (iconGiven) {
    if (showsImages(control)) controls::showIcon(control->app, viewOf(control), minimenu.icon);
    // The icon decides the minimum size in miniMenuMinimum, so a new icon can change the layout.
    LOCAL_control_changedsize(control);
  }
  return 0;
}

uintptr_t createMiniMenu(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(MiniMenu));
  if (!control) return 0;
  apphandle app = control->app;
  control->labelpos = CTRLLABEL_LEFT;
  MiniMenu &minimenu = *miniMenuOf(control);
  // Set before the tags are read, since 0 would mean the first item.
  minimenu.current = -1;
  minimenu.icon = TV_GetIcon(app, kMiniMenuIcon);
  if (!controls::makeView(control, host::ControlKind::BevelButton, 50, 50)) {
    controls::release(control);
    return 0;
  }
  controls::showIcon(app, viewOf(control), minimenu.icon);
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  setMiniMenu(minimenu, tags);
  return reinterpret_cast<uintptr_t>(control);
}

uintptr_t getMiniMenu(MiniMenu &minimenu, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &minimenu.common, tag)) return value;
  switch (tag) {
    case CTRLATTR_List:
    case CTRLATTR_Items: return reinterpret_cast<uintptr_t>(minimenu.items);
    case CTRLATTR_Current: return number(minimenu.current);
    case CTRLATTR_LabelIcon: return reinterpret_cast<uintptr_t>(minimenu.icon);
    default: return 0;
  }
}

uintptr_t miniMenuMinimum(MiniMenu &minimenu) {
  CtrlHandle *control = &minimenu.common;
  // With no icon, or no image for it, only the margins of 12 and 6 remain. An image of 16 by 16
  // gives 28 by 22, which a larger fixed minimum overrides.
  const RsrcIconImage *image = minimenu.icon ? TV_GetIconItem(control->app, minimenu.icon) : nullptr;
  control->minwidth = std::max((image ? image->width : 0) + 12, control->fixedminwidth);
  control->minheight = std::max((image ? image->height : 0) + 6, control->fixedminheight);
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t dopopup(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  // Creation is taken out before popupOf is used, because createPopup itself makes the record that
  // popupOf expects.
  if (msg->operation == CTRLOP_CREATE) return createPopup(*msg);
  PopUp &popup = *popupOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyWithMenu(msg->control, popup.menu, popup.items); return 0;
    case CTRLOP_GET: return getPopup(popup, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setPopup(popup, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return popupMinimum(popup);
    case CTRLOP_PLACE: return placePopup(popup);
    default: return 0;
  }
}

uintptr_t dominimenu(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createMiniMenu(*msg);
  MiniMenu &minimenu = *miniMenuOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyWithMenu(msg->control, minimenu.menu, minimenu.items); return 0;
    case CTRLOP_GET: return getMiniMenu(minimenu, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setMiniMenu(minimenu, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return miniMenuMinimum(minimenu);
    case CTRLOP_PLACE: return controls::placeInRect(msg->control);
    default: return 0;
  }
}

// A click of the primary button opens the menu, with a pop-up's chosen
// item highlighted; a mini-menu without items has no menu to open.
void controls::menuButtonHit(CtrlHandle *control, const host::Event &event) {
  if (event.kind != host::EventKind::ControlHit || event.button != host::kButtonPrimary) return;
  // The kind tells which record lies behind the handle, so it is checked before popupOf or
  // miniMenuOf is used.
  switch (control->kind) {
    case CTRLKIND_POPUP: {
      PopUp &popup = *popupOf(control);
      host::PopUpMenu(popup.menu, viewOf(control), chosen(popup));
      break;
    }
    case CTRLKIND_MINIMENU: host::PopUpMenu(miniMenuOf(control)->menu, viewOf(control), -1); break;
    case CTRLKIND_FONTPOPUP: fontPopUpMenu(control); break;
    default: break;
  }
}

// Never taller than the desktop's pop-up button: the height is capped.
void controls::popupButtonMinimum(CtrlHandle *control, int32_t width, int32_t height) {
  // A content of 50 by 30 gives 92 by 20, or 78 by 15 when small, while a height of 12 stays 12.
  // The fixed minimum is applied after the cap, so it can still make the button taller.
  const bool small = control->sizelevel < 0;
  control->minwidth = std::max(width + (small ? 28 : 42), control->fixedminwidth);
  control->minheight = std::max(std::min(height, small ? 15 : 20), control->fixedminheight);
}

void controls::popupChosen(CtrlHandle *control, int32_t position) {
  // A negative position is no choice: the old one stays and nothing is sent.
  if (position < 0) return;
  PopUp &popup = *popupOf(control);
  choose(popup, position);
  showChoice(popup);
  // The choice is read back from the control, so the message carries what was really set, -1 for a
  // position outside the items. It is sent last, when value and face already agree with it.
  sendControl(control, number(chosen(popup)));
}

// The check marks stay where CTRLATTR_Current put them.
void controls::miniMenuChosen(CtrlHandle *control, int32_t position) {
  if (position < 0) return;
  MiniMenu &minimenu = *miniMenuOf(control);
  // Stored before the message goes out, so that a handler asking for CTRLATTR_Current gets the new
  // position.
  minimenu.current = position;
  sendControl(control, number(position));
}

void controls::popupRowDraw(CtrlHandle *control, const host::Event &event) {
  PopUp &popup = *popupOf(control);
  // event.part is the row's position, which finds the node directly because buildMenu gives every
  // node a row.
  void *node = popup.items ? TV_FindNodePos(popup.items, event.part) : nullptr;
  if (!node || !event.cairo) return;
  // The bounds name the last column and row, hence the added 1: a right edge of 119 is a width of
  // 120.
  const NameRect rect{0, 0, static_cast<double>(event.bounds.right + 1), static_cast<double>(event.bounds.bottom + 1)};
  const uint32_t check = event.part == chosen(popup) ? NAMEREC_CHECKMARK : 0u;
  draw_name_rec(event.cairo, control, node, &rect, event.value & host::kMenuRowHighlighted ? 1 : 0,
                event.value & host::kMenuRowDisabled ? 1 : 0, NAMEREC_MENU | check);
}
