// The font choosers: a pop-up whose menu lists the families of a font list,
// each with a submenu of its faces, and a list of the families. They show
// the caller's list in place, neither copied nor owned, and mark the chosen
// font in it; a choice is reported when the caller's callback lets it.
#include <algorithm>
#include <cstring>

#include "TalvenorApp.h"
#include "ctrl_internal.h"
#include "host.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace controls = talvenor::app::controls;
using controls::fixedMinimum;
using controls::viewOf;
using talvenor::app::tagData;
using talvenor::app::tagPointer;

namespace {

constexpr const char *kReference = "Helvetica";  // what a chooser measures at the least

// One record serves both the pop-up and the list, told apart by the control's kind. createChooser
// sets number alone, so name, fonts, callback and menu are counted on to start out null.
struct FontChooser {
  CtrlHandle common;
  List *fonts;  // the caller's
  // The chosen family's or face's number, -1 for none. It keeps a number that matched nothing in
  // the list, too.
  int32_t number;
  char *name;  // owned
  TV_FontChoiceFunc callback;
  void *callbackdata;
  // Built for pop-ups by update_popupitems; a list chooser leaves it null.
  host::Menu *menu;
};

FontChooser *chooserOf(CtrlHandle *control) { return controls::recordOf<FontChooser>(control); }

bool isPopup(const CtrlHandle *control) { return control->kind == CTRLKIND_FONTPOPUP; }

// The node's own bytes are read as the record, so the caller must build family nodes holding a
// FontListFamily and the nodes of their faces lists holding a FontListFace.
const FontListFamily &familyOf(void *node) { return *static_cast<const FontListFamily *>(node); }
const FontListFace &faceOf(void *node) { return *static_cast<const FontListFace *>(node); }

// Widened through the signed type so that -1 survives the trip: a receiver that casts the value
// back to int32_t gets -1 again.
uintptr_t number(int32_t value) { return static_cast<uintptr_t>(static_cast<intptr_t>(value)); }

// An item of the font menus: checked and disabled as its node says, its
// position kept in the node.
int32_t addFontItem(host::Menu *menu, void *node, int32_t fontNumber) {
  host::MenuItem item;
  item.text = controls::nameOf(node);
  // A nameless node becomes a separator but still takes up an item, which keeps the menu positions
  // of later families equal to their positions in the list.
  if (!item.text) return host::AddMenuItem(menu, {nullptr, 0, host::kMenuItemSeparator, {}});
  item.command = static_cast<uint32_t>(fontNumber);
  if (TV_GetNodeAttr(node, NODEATTR_Flag4)) item.flags |= host::kMenuItemChecked;
  if (TV_GetNodeAttr(node, NODEATTR_Flag1)) item.flags |= host::kMenuItemDisabled;
  const int32_t position = host::AddMenuItem(menu, item);
  // This writes into the caller's node: its user data belongs to the chooser while a pop-up shows
  // the list, and findFont reads the item's position back from it.
  TV_SetNodeAttr(node, NODEATTR_UserData, number(position), TAG_END);
  return position;
}

// The family of a font number: its node and position, and the menu and
// item of the number (the family's own, or a face's in its submenu).
struct Found {
  void *node = nullptr;
  host::Menu *menu = nullptr;
  int32_t item = -1;
  int32_t position = -1;
};

// Meaningful once addFontItem has stored the position; a list chooser builds no menu, so there the
// value is whatever the node already held.
int32_t itemOf(void *node) { return static_cast<int32_t>(TV_GetNodeAttr(node, NODEATTR_UserData)); }

// Families are searched in list order, each before its own faces, and the first match wins. For a
// face, node, menu and item are the face's, but position stays the family's: a number held by the
// second face of the third family gives item 1 of that family's submenu and position 2.
Found findFont(FontChooser &chooser, int32_t fontNumber) {
  int32_t position = 0;
  for (void *family = chooser.fonts ? TV_FirstNode(chooser.fonts) : nullptr; family;
       family = TV_NextNode(family), ++position) {
    if (familyOf(family).number == fontNumber) return {family, chooser.menu, itemOf(family), position};
    List *faces = familyOf(family).faces;
    for (void *face = faces ? TV_FirstNode(faces) : nullptr; face; face = TV_NextNode(face))
      if (faceOf(face).number == fontNumber)
        return {face, reinterpret_cast<host::Menu *>(TV_GetListAttr(faces, LISTATTR_UserData)), itemOf(face), position};
  }
  return {};
}

// The face of a pop-up: the current font name when there is one, else the
// family chosen.
void showFace(FontChooser &chooser) {
  host::View *view = viewOf(&chooser.common);
  const char *text = chooser.name;
  if (!text) {
    // The control's value is the family's position plus one, as applyPopupNumber stores it, so
    // value 3 means the node at position 2.
    void *family = chooser.fonts ? TV_FindNodePos(chooser.fonts, host::ControlValue(view) - 1) : nullptr;
    text = controls::nameOf(family);
  }
  host::SetControlText(view, text ? text : "");
}

// The button's value ends up as the family's position plus one, for a face as well: a font in the
// family at position 2 gives 3, while -1 or a number not found gives 0. The menu must already
// match the list, since the check mark is set through the positions kept in the nodes.
void applyPopupNumber(FontChooser &chooser, int32_t fontNumber) {
  CtrlHandle *control = &chooser.common;
  // The old mark goes before the new one is set; the other way round, choosing the same number
  // again would leave it unchecked.
  if (chooser.number != -1) set_popupcheckmark(control, chooser.number, 0);
  chooser.number = fontNumber;
  const int32_t position = fontNumber != -1 ? set_popupcheckmark(control, fontNumber, 1) : -1;
  host::SetControlValue(viewOf(control), position + 1);
  showFace(chooser);
}

// A number no family or face holds leaves no row current.
void applyListNumber(FontChooser &chooser, int32_t fontNumber) {
  chooser.number = fontNumber;
  // A face selects the row of its family, as the list has no rows for faces. -1 skips the search,
  // so that a node numbered -1 is not taken for the choice.
  const int32_t row = fontNumber == -1 ? -1 : findFont(chooser, fontNumber).position;
  setlistviewdata(chooser.common.view, VIEWDATA_CURRENT, sizeof(row), &row);
}

// The tags are first gathered and then applied in a fixed order, whatever order the caller gave
// them. With Current before List, the number is still looked up in the new list.
uintptr_t setChooser(FontChooser &chooser, const TagItem *tags) {
  CtrlHandle *control = &chooser.common;
  set_ctrlhandle_attrA(control, tags, nullptr);
  if (!isPopup(control)) talvenor::app::win::ShowListWidgetBar(control->view, !controls::hidden(control));
  bool listGiven = false, numberGiven = false, nameGiven = false;
  int32_t fontNumber = -1;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    const uintptr_t data = item->ti_Data;
    switch (item->ti_Tag) {
      case CTRLATTR_String:
        TV_FreeString(chooser.name);
        chooser.name = controls::copyText(control->app, reinterpret_cast<const char *>(data));
        nameGiven = true;
        break;
      case CTRLATTR_Current:
        fontNumber = static_cast<int32_t>(data);
        numberGiven = true;
        break;
      case CTRLATTR_List:
        // Just the pointer is kept, and later searches, measuring and menu building walk it again,
        // so the caller must keep the list alive until it is replaced here or the chooser is
        // destroyed.
        chooser.fonts = reinterpret_cast<List *>(data);
        listGiven = true;
        break;
      case CTRLATTR_Callback: chooser.callback = reinterpret_cast<TV_FontChoiceFunc>(data); break;
      case CTRLATTR_CallbackData: chooser.callbackdata = reinterpret_cast<void *>(data); break;
      default: break;
    }
  }
  // The list goes first: the number applied next is searched for in it, and in a pop-up its mark
  // needs the freshly built menu items.
  if (listGiven) (isPopup(control) ? update_popupitems : update_listitems)(control);
  if (numberGiven) (isPopup(control) ? applyPopupNumber : applyListNumber)(chooser, fontNumber);
  if (isPopup(control) && nameGiven) showFace(chooser);
  // The minimum size is measured from the family names, so a new list can change it.
  if (listGiven) LOCAL_control_changedsize(control);
  return 0;
}

uintptr_t createChooser(const CtrlMsg &msg) {
  const TagItem *tags = controls::creationTags(msg);
  CtrlHandle *control = controls::newControl(msg, sizeof(FontChooser));
  if (!control) return 0;
  apphandle app = control->app;
  FontChooser &chooser = *chooserOf(control);
  // Set before setChooser runs; with 0 left here, applyPopupNumber would take font 0 for the
  // previous choice and clear its mark.
  chooser.number = -1;
  const bool popup = isPopup(control);
  control->labelpos = popup ? CTRLLABEL_LEFT : CTRLLABEL_ABOVELEFT;
  const bool made = popup ? controls::makeView(control, host::ControlKind::PopUpButton, 50, 50) != nullptr
                          : controls::makeListWidget(control, false);
  if (!made) {
    controls::release(control);
    return 0;
  }
  if (!popup)
    LOCAL_control_setminsize(control, control->view, fixedMinimum(tags, CTRLATTR_Width, 8),
                             fixedMinimum(tags, CTRLATTR_Height, 16));
  LOCAL_control_addhint(app, control, control->view, tagPointer<const char>(tags, CTRLATTR_Hint));
  LOCAL_control_setfontsize(app, control, control->view, control->sizelevel);
  // Comes after the view is made, because applying the tags writes the range, value and text, or
  // the rows, to that view.
  setChooser(chooser, tags);
  return reinterpret_cast<uintptr_t>(control);
}

// The list stays its owner's.
void destroyChooser(FontChooser &chooser) {
  CtrlHandle *control = &chooser.common;
  host::DestroyMenu(chooser.menu);
  // The record is part of the control that release gives up, so the pointer is taken out
  // beforehand and the string freed afterwards.
  char *name = chooser.name;
  if (!isPopup(control)) {
    DisposeWidget(control->view);
    // Cleared so that release does not meet the widget just disposed of.
    control->view = nullptr;
  }
  controls::release(control);
  TV_FreeString(name);
}

uintptr_t getChooser(FontChooser &chooser, uint32_t tag) {
  uintptr_t value = 0;
  if (get_ctrlhandle_attr(&value, &chooser.common, tag)) return value;
  switch (tag) {
    case CTRLATTR_Current: return number(chooser.number);
    // This is the chooser's own string, not a copy: it is valid until the next CTRLATTR_String or
    // the chooser's destruction.
    case CTRLATTR_String: return reinterpret_cast<uintptr_t>(chooser.name);
    default: return 0;
  }
}

uintptr_t chooserMinimum(FontChooser &chooser) {
  CtrlHandle *control = &chooser.common;
  int32_t width = 0, height = 0;
  // Measuring starts from the reference name, so an empty or missing list still gives a usable
  // size. Faces are not measured.
  calcstringsize(control, control->view, kReference, &width, &height, 0);
  for (void *family = chooser.fonts ? TV_FirstNode(chooser.fonts) : nullptr; family; family = TV_NextNode(family)) {
    int32_t w = 0, h = 0;
    if (!calcstringsize(control, control->view, controls::nameOf(family), &w, &h, 0)) continue;
    width = std::max(width, w);
    height = std::max(height, h);
  }
  if (isPopup(control)) {
    controls::popupButtonMinimum(control, width, height);
    return 0;
  }
  // The caller's fixed minimum wins when it is larger: a widest name of 120 gives 146, or 200 if
  // that is the fixed width.
  control->minwidth = std::max(width + 26, control->fixedminwidth);
  control->minheight = std::max(height + 6, control->fixedminheight);
  return 0;
}

uintptr_t placeChooser(FontChooser &chooser) {
  CtrlHandle *control = &chooser.common;
  if (!control->view) return 0;
  // A pop-up keeps its minimum height however tall its place is; a list fills the whole of it.
  if (isPopup(control))
    LOCAL_control_resize(control, nullptr, control->x, control->y, control->width, control->minheight);
  else
    talvenor::app::win::PlaceListWidget(control->view, {control->x, control->y, control->width, control->height});
  return 0;
}

bool accepts(const FontChooser &chooser, int32_t fontNumber) {
  // Without a callback every choice is refused, so nothing is reported.
  return chooser.callback && chooser.callback(chooser.callbackdata, fontNumber) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------

uintptr_t dofont(CtrlMsg *msg) {
  if (!msg || !msg->control) return 0;
  if (msg->operation == CTRLOP_CREATE) return createChooser(*msg);
  FontChooser &chooser = *chooserOf(msg->control);
  switch (msg->operation) {
    case CTRLOP_DESTROY: destroyChooser(chooser); return 0;
    case CTRLOP_GET: return getChooser(chooser, static_cast<uint32_t>(msg->argument));
    case CTRLOP_SET: return setChooser(chooser, reinterpret_cast<const TagItem *>(msg->argument));
    case CTRLOP_ISCONTROL:
    case CTRLOP_WANTFOCUS: return 1;
    case CTRLOP_MINSIZE: return chooserMinimum(chooser);
    case CTRLOP_PLACE: return placeChooser(chooser);
    default: return 0;
  }
}

// Families with faces get a submenu of them; the faces List keeps its
// submenu, each node the position of its item.
void update_popupitems(CtrlHandle *control) {
  if (!control || !isPopup(control)) return;
  FontChooser &chooser = *chooserOf(control);
  host::DestroyMenu(chooser.menu);
  chooser.menu = host::CreateMenu(nullptr, control);
  int32_t count = 0;
  for (void *family = chooser.fonts ? TV_FirstNode(chooser.fonts) : nullptr; family;
       family = TV_NextNode(family), ++count) {
    const int32_t position = addFontItem(chooser.menu, family, familyOf(family).number);
    List *faces = familyOf(family).faces;
    if (!controls::nameOf(family) || !faces) continue;
    host::Menu *submenu = host::CreateMenu(controls::nameOf(family), control);
    // findFont hands out this submenu for a face's number, and set_popupcheckmark then checks the
    // item in it.
    TV_SetListAttr(faces, LISTATTR_UserData, submenu, TAG_END);
    for (void *face = TV_FirstNode(faces); face; face = TV_NextNode(face))
      addFontItem(submenu, face, faceOf(face).number);
    // An attached submenu goes with the main menu; one that could not be attached has no other
    // owner and is destroyed here.
    if (!host::SetSubmenu(chooser.menu, position, submenu)) host::DestroyMenu(submenu);
  }
  // 0 stands for no family and 1 to count for the families, so three families give a range of 0 to
  // 3.
  host::SetControlRange(viewOf(control), 0, count);
}

void update_listitems(CtrlHandle *control) {
  if (!control || control->kind != CTRLKIND_FONTLIST) return;
  List *fonts = chooserOf(control)->fonts;
  // The view is handed the address and size of the pointer itself, not of the list's contents.
  setlistviewdata(control->view, VIEWDATA_LIST, sizeof(fonts), &fonts);
}

// The out parameters may each be null and are written only when the font is found, so callers set
// their own defaults first.
void *find_popupitem(CtrlHandle *control, int32_t fontNumber, void **menu, int32_t *item, int32_t *position) {
  if (!control || (control->kind != CTRLKIND_FONTPOPUP && control->kind != CTRLKIND_FONTLIST)) return nullptr;
  const Found found = findFont(*chooserOf(control), fontNumber);
  if (found.node) {
    if (menu) *menu = found.menu;
    if (item) *item = found.item;
    if (position) *position = found.position;
  }
  return found.node;
}

// Returns the family's position whether the mark is set or cleared, and -1 when the number is -1
// or not found.
int32_t set_popupcheckmark(CtrlHandle *control, int32_t fontNumber, int32_t on) {
  if (!control || fontNumber == -1) return -1;
  void *menu = nullptr;
  int32_t item = -1, position = -1;
  void *node = find_popupitem(control, fontNumber, &menu, &item, &position);
  if (!node) return -1;
  host::SetMenuItemChecked(static_cast<host::Menu *>(menu), item, on != 0);
  // The node remembers the mark as well, because addFontItem reads this flag when the menu is
  // rebuilt.
  TV_SetNodeAttr(node, NODEATTR_Flag4, on ? 1 : 0, TAG_END);
  return position;
}

void controls::fontPopUpMenu(CtrlHandle *control) {
  host::PopUpMenu(chooserOf(control)->menu, viewOf(control), host::ControlValue(viewOf(control)) - 1);
}

// The chooser's own number stays: the caller sets it when it takes the font.
void controls::fontChosen(CtrlHandle *control, int32_t position, int32_t fontNumber) {
  // The position is tested first, so the callback is not asked about a cancelled or invalid pick.
  if (position < 0 || !accepts(*chooserOf(control), fontNumber)) return;
  sendControl(control, number(fontNumber));
}

// Reports the family of the row now current. The chooser's number is left alone, so reading
// CTRLATTR_Current still gives the old one until the caller sets it.
void controls::fontListChanged(CtrlHandle *control) {
  FontChooser &chooser = *chooserOf(control);
  int32_t row = -1;
  if (getlistviewdata(control->view, VIEWDATA_CURRENT, sizeof(row), &row, nullptr) != VIEWSTATUS_OK) return;
  // A row of -1 means nothing is current; it is not looked up and nothing is reported.
  void *family = chooser.fonts && row >= 0 ? TV_FindNodePos(chooser.fonts, row) : nullptr;
  if (!family || !accepts(chooser, familyOf(family).number)) return;
  sendControl(control, number(familyOf(family).number));
}
