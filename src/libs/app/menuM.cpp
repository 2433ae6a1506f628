// The menu bar and its items, mirrored to the host's menus, the font menu,
// context menus and the text of key equivalents.
//
// The model is the application's: lists of MenuItem nodes (titles, their
// items, the items' sub-items), each list keeping the host menu that shows
// it as its user data and each entry its 1-based place there. The host
// menus follow every change as it is made.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "TalvenorApp.h"
#include "app_internal.h"
#include "host/host.h"

namespace host = talvenor::host;
using talvenor::app::wholeCharacters;

namespace {

constexpr uint16_t kNoId = 0xFFFF;
constexpr uint32_t kAboutCommand = 0x61626F75;  // 'abou'
constexpr uint32_t kPrefsCommand = 0x70726566;  // 'pref'
constexpr uint16_t kAboutText = 16;             // "About %s..." of the framework's table
constexpr uint16_t kPrefsText = 18;             // "Preferences..."
constexpr int32_t kPrefsPosition = 2;           // in the application menu, after About and a line
constexpr uint16_t kFirstFontTitleItem = 65000;
constexpr uint16_t kOldButton2Down = 10;  // the right button's press under its older number
constexpr uint16_t kCheckable = MENUFLAG_CHECK | MENUFLAG_RADIO;
constexpr int32_t kFirstSpecialKey = static_cast<int32_t>(0x80000020u);  // F1
constexpr int32_t kLastGlyphKey = static_cast<int32_t>(0x8000002Eu);     // F15: the last with a glyph
constexpr int32_t kLastSpecialKey = static_cast<int32_t>(0x80000033u);   // F20

MenuBar *barOf(apphandle app, int32_t bar) {
  auto *menubar = app ? static_cast<MenuBar *>(app->menubar) : nullptr;
  return menubar && menubar->id == static_cast<uint16_t>(bar) ? menubar : nullptr;
}

bool none(int32_t id) { return static_cast<uint16_t>(id) == kNoId; }

host::Menu *menuOf(List *list) {
  return list ? reinterpret_cast<host::Menu *>(OS_GetListAttr(list, LISTATTR_UserData)) : nullptr;
}

void setMenuOf(List *list, host::Menu *menu) {
  OS_SetListAttr(list, LISTATTR_UserData, reinterpret_cast<uintptr_t>(menu), TAG_END);
}

MenuItem *first(List *list) { return list ? static_cast<MenuItem *>(OS_FirstNode(list)) : nullptr; }
MenuItem *next(MenuItem *item) { return static_cast<MenuItem *>(OS_NextNode(item)); }

MenuItem *findId(List *list, int32_t id) {
  for (MenuItem *item = first(list); item; item = next(item))
    if (item->id == static_cast<uint16_t>(id)) return item;
  return nullptr;
}

// The application menu stands before the titles of the root menu and is not
// counted in their places.
int32_t hostPosition(const MenuItem *item, host::Menu *menu) {
  const auto *owner = static_cast<const MenuBar *>(item->owner);
  const auto *bar = owner && owner->app ? static_cast<const MenuBar *>(owner->app->menubar) : nullptr;
  const bool shifted = bar == owner && menu == bar->rootmenu && bar->appmenu;
  return item->position - 1 + (shifted ? 1 : 0);
}

// Every entry after `from` moved by `delta` places in its host menu.
void shiftPositions(MenuItem *from, int32_t delta) {
  for (MenuItem *item = from; item; item = next(item)) item->position = static_cast<uint16_t>(item->position + delta);
}

// The label as a host item shows it: cut to MENU_LABELSIZE - 1 bytes after a
// whole character.
std::string shownText(std::string_view label) {
  return std::string(label.substr(0, wholeCharacters(label, MENU_LABELSIZE - 1)));
}

// Menu keys are the framework's bits; the command key is Ctrl here, as is
// the control key.
uint16_t hostQualifiers(uint16_t modifiers) {
  uint16_t bits = 0;
  if (modifiers & MENUKEY_ALT) bits |= host::kQualOption;
  if (modifiers & MENUKEY_SHIFT) bits |= host::kQualShift;
  if (modifiers & (MENUKEY_CONTROL | MENUKEY_COMMAND)) bits |= host::kQualControl;
  return bits;
}

// Function keys F1 to F15 show their name and are served by TV_MenuKeyCheck;
// F16 to F20 show nothing.
host::MenuKey hostKey(const MenuItem &item, bool served) {
  host::MenuKey key;
  if (item.key > 0) {
    key.key = static_cast<uint32_t>(item.key);
    key.qualifiers = hostQualifiers(item.modifiers);
    key.served = served;
  } else if (item.key >= kFirstSpecialKey && item.key <= kLastGlyphKey) {
    key.key = static_cast<uint32_t>(item.key);
  }
  return key;
}

// A plain key (nothing or shift) acts only while a document window has the
// keyboard; the others always.
bool plainKey(const MenuItem &item) { return item.key > 0 && (item.modifiers & ~MENUKEY_SHIFT & 0xFF) == 0; }

uint32_t hostFlags(const MenuItem &item) {
  uint32_t flags = 0;
  if (item.flags & MENUFLAG_DISABLED) flags |= host::kMenuItemDisabled;
  if (item.flags & MENUFLAG_CHECKED) flags |= host::kMenuItemChecked;
  return flags;
}

// The host item of an entry at `at` (-1: the end); its place, -1 when none.
int32_t addHostItem(apphandle app, host::Menu *menu, int32_t at, MenuItem &item) {
  char label[MENU_LABELSIZE];
  host::MenuItem made;
  made.command = MENU_COMMAND + item.id;
  made.flags = hostFlags(item);
  if (item.type == MENUTYPE_ITEM && !item.label) {
    made.flags |= host::kMenuItemSeparator;
  } else {
    made.text = createmenustring(item.label ? item.label : "", label);
  }
  const int32_t position = host::InsertMenuItem(menu, at, made);
  if (position < 0) return -1;
  if (item.type == MENUTYPE_ITEM && item.label) host::SetMenuItemKey(menu, position, hostKey(item, true));
  if (item.children && (item.type == MENUTYPE_TITLE || item.type == MENUTYPE_SUBMENU)) {
    host::Menu *submenu = static_cast<host::Menu *>(buildmenu(app, item.id, item.children));
    host::SetMenuTitle(submenu, made.text);
    if (submenu && host::SetSubmenu(menu, position, submenu)) item.submenu = submenu;
  }
  return position;
}

// The check mark changes with MENUFLAG_CHANGING set: a pick the host
// reports meanwhile is not the user's.
void setCheck(MenuItem &item, host::Menu *menu, int32_t position, bool on) {
  item.flags |= MENUFLAG_CHANGING;
  host::SetMenuItemChecked(menu, position, on);
  item.flags =
      static_cast<uint16_t>((on ? item.flags | MENUFLAG_CHECKED : item.flags & ~MENUFLAG_CHECKED) & ~MENUFLAG_CHANGING);
}

void setDisabled(MenuItem &item, host::Menu *menu, int32_t position, bool on) {
  item.flags = static_cast<uint16_t>(on ? item.flags | MENUFLAG_DISABLED : item.flags & ~MENUFLAG_DISABLED);
  host::SetMenuItemEnabled(menu, position, !on);
}

// ------------------------------------------------------------ adding and removing

// The entry with its host menu and its place there from 0.
MenuItem *findEntry(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, void *&menu, int32_t &index) {
  MenuItem *found = find_menu_item(app, bar, title, item, sub, &menu, &index);
  --index;
  return found;
}

struct NewEntry {
  const char *label;
  uint32_t modifiers;
  int32_t key;
  int32_t checkable;
  int32_t id;
};

MenuItem *makeEntry(MenuBar *bar, const NewEntry &entry, bool withKey) {
  MenuItem *item = newmenuitem();
  if (!item) return nullptr;
  item->owner = bar;
  item->type = MENUTYPE_ITEM;
  item->id = static_cast<uint16_t>(entry.id);
  if (entry.label) {
    char *copy = TV_DuplicateString(bar->app, entry.label);
    if (!copy) {
      freemitem(item);
      return nullptr;
    }
    item->label = copy;
    item->flags = MENUFLAG_OWNLABEL;
    if (entry.checkable & 1) item->flags |= MENUFLAG_RADIO;
  }
  if (withKey) {
    item->modifiers = static_cast<uint16_t>(entry.modifiers & 0xFF);
    item->key = entry.key;
  }
  return item;
}

// A parent's first child gives it a list and a host menu of its own, shown
// at the parent's place.
bool giveChildren(apphandle app, MenuItem &parent, host::Menu *menu, int32_t position) {
  if (parent.children) return true;
  parent.children = newmenulist();
  if (!parent.children) return false;
  if (parent.type == MENUTYPE_ITEM) parent.type = MENUTYPE_SUBMENU;
  addsubmenu(app, &parent, menu, position);
  return true;
}

// `before` NULL: at the end of the parent's list.
int32_t linkEntry(apphandle app, MenuItem &parent, MenuItem *item, MenuItem *before) {
  host::Menu *menu = menuOf(parent.children);
  if (before) {
    item->position = before->position;
    OS_AddNodeBefore(parent.children, before, item);
    shiftPositions(before, 1);
  } else {
    MenuItem *last = static_cast<MenuItem *>(OS_LastNode(parent.children));
    item->position = static_cast<uint16_t>(last ? last->position + 1 : 1);
    OS_AddNodeTail(parent.children, item);
  }
  if (menu) addHostItem(app, menu, item->position - 1, *item);
  return 1;
}

// place 1 first, 2 last, else before the entry with that id: for items the
// call fails without one, sub-items go last.
int32_t insertEntry(apphandle app, int32_t bar, int32_t title, int32_t itemId, int32_t place, const NewEntry &entry,
                    bool sub) {
  MenuBar *menubar = barOf(app, bar);
  if (!menubar) return 0;
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *parent = findEntry(app, bar, title, sub ? itemId : MENU_NONE, MENU_NONE, menu, position);
  if (!parent) return 0;
  MenuItem *item = makeEntry(menubar, entry, !sub);
  if (!item) return 0;
  if (!giveChildren(app, *parent, static_cast<host::Menu *>(menu), position)) {
    freemitem(item);
    return 0;
  }
  MenuItem *before = nullptr;
  if (place == MENU_PLACEFIRST) {
    before = first(parent->children);
  } else if (place != MENU_PLACELAST) {
    before = findId(parent->children, place);
    if (!before && !sub) {
      freemitem(item);
      return 0;
    }
  }
  return linkEntry(app, *parent, item, before);
}

int32_t removeEntry(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub) {
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *entry = findEntry(app, bar, title, item, sub, menu, position);
  if (!entry) return 0;
  shiftPositions(next(entry), -1);
  OS_RemoveNode(entry);
  freemitem(entry);
  host::RemoveMenuItem(static_cast<host::Menu *>(menu), position);
  return 1;
}

int32_t renameEntry(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, const char *label) {
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *entry = findEntry(app, bar, title, item, sub, menu, position);
  if (!entry || !label) return 0;
  char *copy = TV_DuplicateString(app, label);
  if (!copy) return 0;
  if (entry->flags & MENUFLAG_OWNLABEL) TV_FreeString(const_cast<char *>(entry->label));
  entry->label = copy;
  entry->flags |= MENUFLAG_OWNLABEL;
  host::SetMenuItemText(static_cast<host::Menu *>(menu), position, shownText(copy).c_str());
  return 1;
}

int32_t checkEntry(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, int32_t on) {
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *entry = findEntry(app, bar, title, item, sub, menu, position);
  if (!entry || !(entry->flags & kCheckable)) return 0;
  setCheck(*entry, static_cast<host::Menu *>(menu), position, on != 0);
  return 1;
}

int32_t disableEntry(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, int32_t on) {
  void *menu = nullptr;
  int32_t position = 0;
  MenuItem *entry = findEntry(app, bar, title, item, sub, menu, position);
  if (!entry) return 0;
  setDisabled(*entry, static_cast<host::Menu *>(menu), position, on != 0);
  return 1;
}

// ------------------------------------------------------------ walks

// Every item of the titles and every sub-item, in order; `visit` answering
// true ends the walk at that entry.
template <typename Visit>
MenuItem *walkItems(List *titles, Visit visit) {
  for (MenuItem *title = first(titles); title; title = next(title))
    for (MenuItem *item = first(title->children); item; item = next(item)) {
      if (item->children && !OS_IsListEmpty(item->children)) {
        for (MenuItem *sub = first(item->children); sub; sub = next(sub))
          if (visit(*sub, item->children)) return sub;
      } else if (visit(*item, title->children)) {
        return item;
      }
    }
  return nullptr;
}

// ------------------------------------------------------------ the application menu

// The application's name without the digits some names end in.
std::string plainName(apphandle app) {
  const auto *name = reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name));
  if (!name) return {};
  std::string_view text(name);
  while (!text.empty() && text.back() >= '0' && text.back() <= '9') text.remove_suffix(1);
  return std::string(text);
}

// "About <name>..." and a separator, and the Preferences item that
// update_app_menu_bar enables, under a title named as the application.
void addApplicationMenu(apphandle app, MenuBar &bar) {
  auto *resources = static_cast<RsrcHandle *>(app->libraryrsrc);
  const char *format = TV_GetStringRH(app, resources, RSRC_TABLE_FRAMEWORK, kAboutText);
  const std::string name = plainName(app);
  if (!format || name.empty()) return;
  char about[256];
  TV_sprintf(about, sizeof about, format, name.c_str());
  char label[MENU_LABELSIZE];
  host::Menu *menu = host::CreateMenu(name.c_str(), nullptr);
  if (!menu) return;
  host::MenuItem item;
  item.text = createmenustring(about, label);
  item.command = kAboutCommand;
  host::AddMenuItem(menu, item);
  host::MenuItem separator;
  separator.flags = host::kMenuItemSeparator;
  host::AddMenuItem(menu, separator);
  if (const char *prefs = TV_GetStringRH(app, resources, RSRC_TABLE_FRAMEWORK, kPrefsText)) {
    host::MenuItem preferences;
    preferences.text = createmenustring(prefs, label);
    preferences.command = kPrefsCommand;
    preferences.flags = host::kMenuItemDisabled;
    host::AddMenuItem(menu, preferences);
  }
  auto *root = static_cast<host::Menu *>(bar.rootmenu);
  host::MenuItem title;
  title.text = name.c_str();
  if (host::InsertMenuItem(root, 0, title) != 0 || !host::SetSubmenu(root, 0, menu)) {
    host::DestroyMenu(menu);
    return;
  }
  bar.appmenu = menu;
}

// ------------------------------------------------------------ context menus

MenuItem *findContextEntry(ContextMenu *menu, int32_t id, host::Menu *&hostMenu, int32_t &position) {
  void *found = nullptr;
  MenuItem *entry = menu ? find_context_menu_item(menu->entries, id, &found, &position) : nullptr;
  hostMenu = static_cast<host::Menu *>(found);
  --position;
  return entry;
}

// ------------------------------------------------------------ key text

struct KeyLabel {
  int32_t code;
  const char *name;
};

// clang-format off
constexpr KeyLabel keylabel[] = {
    {kFirstSpecialKey, "F1"},       {kFirstSpecialKey + 1, "F2"},   {kFirstSpecialKey + 2, "F3"},
    {kFirstSpecialKey + 3, "F4"},   {kFirstSpecialKey + 4, "F5"},   {kFirstSpecialKey + 5, "F6"},
    {kFirstSpecialKey + 6, "F7"},   {kFirstSpecialKey + 7, "F8"},   {kFirstSpecialKey + 8, "F9"},
    {kFirstSpecialKey + 9, "F10"},  {kFirstSpecialKey + 10, "F11"}, {kFirstSpecialKey + 11, "F12"},
    {kFirstSpecialKey + 12, "F13"}, {kFirstSpecialKey + 13, "F14"}, {kFirstSpecialKey + 14, "F15"},
    {kFirstSpecialKey + 15, "F16"}, {kFirstSpecialKey + 16, "F17"}, {kFirstSpecialKey + 17, "F18"},
    {kFirstSpecialKey + 18, "F19"}, {kLastSpecialKey, "F20"},       {0, nullptr},
};
// clang-format on

std::string keyText(int32_t key, uint32_t modifiers) {
  std::string text;
  if (modifiers & MENUKEY_ALT) text += "Alt+";
  if (modifiers & (MENUKEY_CONTROL | 0x10 | MENUKEY_COMMAND)) text += "Ctrl+";
  if (modifiers & MENUKEY_SHIFT) text += "Shift+";
  if (key < 0) {
    for (const KeyLabel *row = keylabel; row->code; ++row)
      if (row->code == key) text += row->name;
  } else {
    const char32_t c = static_cast<char32_t>(key);
    text += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building.

MenuItem *newmenuitem() { return static_cast<MenuItem *>(OS_CreateNodeA(sizeof(MenuItem), nullptr)); }

List *newmenulist() { return OS_CreateListA(nullptr); }

// Resource texts stay the resources'.
List *createmenulist(apphandle app, void *owner, List *nodes) {
  List *list = newmenulist();
  if (!list) return nullptr;
  for (void *node = nodes ? OS_FirstNode(nodes) : nullptr; node; node = OS_NextNode(node)) {
    const auto *source = static_cast<const RsrcMenuNode *>(node);
    MenuItem *item = newmenuitem();
    if (!item) continue;
    item->owner = owner;
    item->id = source->id;
    item->type = source->type;
    item->flags = source->flags;
    item->modifiers = static_cast<uint16_t>(source->modifiers & 0xFF);
    item->key = static_cast<uint8_t>(source->key);
    if (source->label && source->label != kNoId) item->label = TV_GetString(app, RSRC_TABLE_AUTO, source->label);
    if (source->hint && source->hint != kNoId) item->hint = TV_GetString(app, RSRC_TABLE_AUTO, source->hint);
    // A title or item the resource gave no label still shows (empty).
    if (!item->label && item->type != MENUTYPE_ITEM) item->label = "";
    if (source->children) item->children = createmenulist(app, owner, source->children);
    OS_AddNodeTail(list, item);
  }
  return list;
}

// Host menus are known by their handles, not by the entry's id.
void *buildmenu(apphandle app, uint16_t, List *list) {
  if (!list) return nullptr;
  host::Menu *menu = host::CreateMenu(nullptr, nullptr);
  setMenuOf(list, menu);
  if (!menu) return nullptr;
  for (MenuItem *item = first(list); item; item = next(item)) buildmenuitem(app, menu, item);
  return menu;
}

int32_t buildmenuitem(apphandle app, void *menu, MenuItem *item) {
  if (!menu || !item) return 0;
  const int32_t position = addHostItem(app, static_cast<host::Menu *>(menu), -1, *item);
  if (position < 0) return 0;
  item->position = static_cast<uint16_t>(position + 1);
  return 1;
}

int32_t addsubmenu(apphandle app, MenuItem *item, void *menu, int32_t position) {
  if (!app || !item) return 0;
  host::Menu *submenu = host::CreateMenu(item->label, nullptr);
  if (!submenu) return 0;
  if (!host::SetSubmenu(static_cast<host::Menu *>(menu), position, submenu)) {
    host::DestroyMenu(submenu);
    return 0;
  }
  item->submenu = submenu;
  if (item->children) setMenuOf(item->children, submenu);
  return 1;
}

// Underscores (the resource's mnemonic marks) go; a label that ends in
// exactly three full stops ends in an ellipsis instead.
char *createmenustring(const char *label, char *buffer) {
  if (!buffer) return nullptr;
  std::string text;
  for (const char *p = label ? label : ""; *p; ++p)
    if (*p != '_') text += *p;
  const bool dots = text.size() >= 3 && text.ends_with("...") && (text.size() == 3 || text[text.size() - 4] != '.');
  if (dots) text.replace(text.size() - 3, 3, "\u2026");
  const size_t length = wholeCharacters(text, MENU_LABELSIZE - 1);
  std::memcpy(buffer, text.data(), length);
  buffer[length] = 0;
  return buffer;
}

void freemitem(MenuItem *item) {
  if (!item) return;
  if (item->flags & MENUFLAG_OWNLABEL) TV_FreeString(const_cast<char *>(item->label));
  if (item->flags & MENUFLAG_OWNHINT) TV_FreeString(const_cast<char *>(item->hint));
  freemenulist(item->children);
  OS_DestroyNode(item);
}

void freemenulist(List *list) {
  if (!list) return;
  while (auto *item = static_cast<MenuItem *>(OS_RemoveNodeHead(list))) freemitem(item);
  OS_DestroyList(list);
}

int32_t createmenubar(apphandle app, uint16_t id) {
  auto *resources = app ? static_cast<RsrcHandle *>(app->rsrc) : nullptr;
  const auto *source = static_cast<const RsrcMenuBar *>(RSRC_GetRsrc(resources, RSRC_KIND_MENUBAR, id));
  if (!source) return 0;
  auto *bar = static_cast<MenuBar *>(TV_MAlloc(app, sizeof(MenuBar)));
  if (!bar) return 0;
  bar->app = app;
  bar->id = id;
  bar->titles = createmenulist(app, bar, source->nodes);
  if (!bar->titles) {
    TV_MFree(bar);
    return 0;
  }
  app->menubar = bar;
  buildmenubar(app);
  return 1;
}

void buildmenubar(apphandle app) {
  auto *bar = app ? static_cast<MenuBar *>(app->menubar) : nullptr;
  if (!bar) return;
  host::DestroyMenu(static_cast<host::Menu *>(bar->rootmenu));
  bar->appmenu = nullptr;
  bar->rootmenu = buildmenu(app, bar->id, bar->titles);
  if (bar->rootmenu && app->menucommands[0]) addApplicationMenu(app, *bar);
}

// The Preferences item works when the application names its command.
void update_app_menu_bar(apphandle app) {
  auto *bar = app ? static_cast<MenuBar *>(app->menubar) : nullptr;
  if (bar && bar->appmenu)
    host::SetMenuItemEnabled(static_cast<host::Menu *>(bar->appmenu), kPrefsPosition, app->prefscommand != 0);
  host::SetMenuBar(bar ? static_cast<host::Menu *>(bar->rootmenu) : nullptr);
}

void freemenubar(apphandle app) {
  auto *bar = app ? static_cast<MenuBar *>(app->menubar) : nullptr;
  if (!bar) return;
  if (host::MenuBar() && host::MenuBar() == bar->rootmenu) host::SetMenuBar(nullptr);
  freemenulist(bar->titles);
  host::DestroyMenu(static_cast<host::Menu *>(bar->rootmenu));
  TV_MFree(bar);
  app->menubar = nullptr;
}

// ---------------------------------------------------------------------------
// Look-up and changes.

MenuItem *find_menu_item(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, void **menu,
                         int32_t *position) {
  MenuBar *menubar = barOf(app, bar);
  if (!menubar || !menubar->titles) return nullptr;
  List *list = menubar->titles;
  MenuItem *found = none(title) ? first(list) : findId(list, title);
  if (found && !none(title) && !none(item)) {
    list = found->children;
    found = list ? findId(list, item) : nullptr;
    if (found && !none(sub)) {
      list = found->children;
      found = list ? findId(list, sub) : nullptr;
    }
  }
  if (!found) return nullptr;
  host::Menu *shown = menuOf(list);
  if (menu) *menu = shown;
  if (position) *position = hostPosition(found, shown) + 1;
  return found;
}

int32_t TV_AddMenuItem(apphandle app, int32_t bar, int32_t title, const char *label, uint32_t modifiers, int32_t key,
                       int32_t checkable, int32_t id) {
  return TV_InsertMenuItem(app, bar, title, MENU_PLACELAST, label, modifiers, key, checkable, id);
}

int32_t TV_InsertMenuItem(apphandle app, int32_t bar, int32_t title, int32_t place, const char *label,
                          uint32_t modifiers, int32_t key, int32_t checkable, int32_t id) {
  return insertEntry(app, bar, title, MENU_NONE, place, {label, modifiers, key, checkable, id}, false);
}

int32_t TV_AddSubItem(apphandle app, int32_t bar, int32_t title, int32_t item, const char *label, uint32_t, int32_t,
                      int32_t checkable, int32_t id) {
  return TV_InsertSubItem(app, bar, title, item, MENU_PLACELAST, label, 0, 0, checkable, id);
}

// Sub-items added at run time have no key equivalent.
int32_t TV_InsertSubItem(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t place, const char *label,
                         uint32_t, int32_t, int32_t checkable, int32_t id) {
  return insertEntry(app, bar, title, item, place, {label, 0, 0, checkable, id}, true);
}

int32_t TV_RemoveMenuItem(apphandle app, int32_t bar, int32_t title, int32_t item) {
  return removeEntry(app, bar, title, item, MENU_NONE);
}

int32_t TV_RemoveSubItem(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub) {
  return removeEntry(app, bar, title, item, sub);
}

int32_t TV_RenameMenuItem(apphandle app, int32_t bar, int32_t title, int32_t item, const char *label) {
  return renameEntry(app, bar, title, item, MENU_NONE, label);
}

int32_t TV_RenameSubItem(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, const char *label) {
  return renameEntry(app, bar, title, item, sub, label);
}

int32_t TV_CheckMenuItem(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t on) {
  return checkEntry(app, bar, title, item, MENU_NONE, on);
}

int32_t TV_CheckSubItem(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, int32_t on) {
  return checkEntry(app, bar, title, item, sub, on);
}

int32_t TV_DisableMenuItem(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t on) {
  return disableEntry(app, bar, title, item, MENU_NONE, on);
}

int32_t TV_DisableSubItem(apphandle app, int32_t bar, int32_t title, int32_t item, int32_t sub, int32_t on) {
  return disableEntry(app, bar, title, item, sub, on);
}

// The title stays enabled on the bar; its items follow, and enabling again
// leaves disabled the items disabled on their own.
int32_t TV_DisableMenu(apphandle app, int32_t bar, int32_t title, int32_t on) {
  MenuBar *menubar = barOf(app, bar);
  MenuItem *found = menubar ? (none(title) ? first(menubar->titles) : findId(menubar->titles, title)) : nullptr;
  if (!found) return 0;
  found->flags = static_cast<uint16_t>(on ? found->flags | MENUFLAG_DISABLED : found->flags & ~MENUFLAG_DISABLED);
  host::Menu *menu = menuOf(found->children);
  for (MenuItem *item = menu ? first(found->children) : nullptr; item; item = next(item))
    host::SetMenuItemEnabled(menu, item->position - 1, !on && !(item->flags & MENUFLAG_DISABLED));
  return 1;
}

// Key messages carry the command key as 0x10, which no menu modifier is:
// command-key entries are the host's to serve.
int32_t TV_MenuKeyCheck(apphandle app, int32_t bar, int32_t key, uint16_t qualifiers) {
  MenuBar *menubar = barOf(app, bar);
  if (!menubar || !app->callback) return 0;
  const int32_t folded = key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
  MenuItem *found = walkItems(menubar->titles, [&](const MenuItem &item, List *) {
    return !(item.flags & MENUFLAG_DISABLED) && item.key == folded && (item.modifiers & 0xFF) == qualifiers;
  });
  if (!found) return 0;
  postappmsg(app, APPMSG_MENU, static_cast<uintptr_t>(found->id) << 16 | qualifiers);
  return 1;
}

// The host menus change with each operation already.
void TV_BeginMenuUpdate(apphandle, int32_t) {}
void TV_EndMenuUpdate(apphandle, int32_t) {}

// Keys without modifiers (or with shift alone) act in the menus only while a
// document window has the keyboard; function keys are left alone.
void enabledocwindow(apphandle app, int32_t on) {
  auto *bar = app ? static_cast<MenuBar *>(app->menubar) : nullptr;
  if (!bar) return;
  walkItems(bar->titles, [on](MenuItem &item, List *list) {
    if (plainKey(item)) {
      host::Menu *menu = menuOf(list);
      host::SetMenuItemKey(menu, hostPosition(&item, menu), on ? hostKey(item, true) : host::MenuKey{});
    }
    return false;
  });
}

// ---------------------------------------------------------------------------
// The font menu.

// At most MENU_MAXFONTS fonts: ids past them would reach 62000 and above,
// which are no font picks, and wrap past 65535 onto other entries.
void add_font_menu(apphandle app) {
  if (!app || app->fontmenuid == kNoId) return;
  app->checkedfontitem = app->pickedfontitem = -1;
  const int32_t bar = app->menubarid, title = app->fontmenuid, item = app->fontsubmenuitem;
  for (int32_t id = MENU_FIRSTFONT; TV_RemoveSubItem(app, bar, title, item, id); ++id) {
  }
  for (int32_t id = kFirstFontTitleItem; id <= 0xFFFF && TV_RemoveMenuItem(app, bar, title, id); ++id) {
  }
  int32_t count = 0;
  for (void *node = app->fontnames ? OS_FirstNode(app->fontnames) : nullptr; node && count < MENU_MAXFONTS;
       node = OS_NextNode(node), ++count) {
    const int32_t id = MENU_FIRSTFONT + count;
    OS_SetNodeAttr(node, NODEATTR_UserData, static_cast<uintptr_t>(id), TAG_END);
    const auto *name = reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name));
    TV_InsertSubItem(app, bar, title, item, MENU_PLACELAST, name ? name : "", 0, 0, 1, id);
  }
}

int32_t TV_CheckFontMenuItem(apphandle app, const char *name) {
  if (!app) return 0;
  const int32_t bar = app->menubarid, title = app->fontmenuid, item = app->fontsubmenuitem;
  void *menu = nullptr;
  int32_t position = 0;
  if (app->checkedfontitem >= 0)
    if (MenuItem *old = findEntry(app, bar, title, item, app->checkedfontitem, menu, position))
      setCheck(*old, static_cast<host::Menu *>(menu), position, false);
  void *node = name && app->fontnames ? OS_FindNodeName(app->fontnames, name, 0, nullptr) : nullptr;
  if (!node) return 0;
  app->checkedfontitem = static_cast<int32_t>(OS_GetNodeAttr(node, NODEATTR_UserData));
  MenuItem *font = findEntry(app, bar, title, item, app->checkedfontitem, menu, position);
  if (font && (font->flags & kCheckable)) setCheck(*font, static_cast<host::Menu *>(menu), position, true);
  return 1;
}

// The name is cut after a whole character to fit MENU_FONTNAMESIZE bytes.
char *TV_GetFontMenuName(apphandle app, char *buffer) {
  if (!buffer) return nullptr;
  buffer[0] = 0;
  if (!app || app->pickedfontitem < 0 || !app->fontnames) return nullptr;
  void *node = OS_FindNodeUserData(app->fontnames, static_cast<uintptr_t>(app->pickedfontitem), nullptr);
  const auto *name = node ? reinterpret_cast<const char *>(OS_GetNodeAttr(node, NODEATTR_Name)) : nullptr;
  if (!name) return nullptr;
  const size_t length = wholeCharacters(name, MENU_FONTNAMESIZE - 1);
  std::memcpy(buffer, name, length);
  buffer[length] = 0;
  return buffer + length;
}

// ---------------------------------------------------------------------------
// Context menus.

ContextMenu *TV_CreateContextMenu(apphandle app, uint16_t id) {
  auto *resources = app ? static_cast<RsrcHandle *>(app->rsrc) : nullptr;
  const auto *source = static_cast<const RsrcMenuBar *>(RSRC_GetRsrc(resources, RSRC_KIND_MENUBAR, id));
  if (!source) return nullptr;
  auto *menu = static_cast<ContextMenu *>(TV_MAlloc(app, sizeof(ContextMenu)));
  if (!menu) return nullptr;
  menu->app = app;
  menu->id = id;
  menu->entries = createmenulist(app, menu, source->nodes);
  if (!menu->entries) {
    TV_MFree(menu);
    return nullptr;
  }
  if (MenuItem *title = first(menu->entries)) menu->menu = buildmenu(app, id, title->children);
  return menu;
}

void TV_FreeContextMenu(ContextMenu *menu) {
  if (!menu) return;
  freemenulist(menu->entries);
  host::DestroyMenu(static_cast<host::Menu *>(menu->menu));
  TV_MFree(menu);
}

// The record keeps the menu built last; the one before it goes.
void *buildcontext(apphandle app, ContextMenu *menu) {
  MenuItem *title = menu ? first(menu->entries) : nullptr;
  if (!title) return nullptr;
  host::DestroyMenu(static_cast<host::Menu *>(menu->menu));
  menu->menu = buildmenu(app, menu->id, title->children);
  return menu->menu;
}

MenuItem *find_context_menu_item(List *entries, int32_t id, void **menu, int32_t *position) {
  for (MenuItem *title = first(entries); title; title = next(title)) {
    List *list = entries;
    MenuItem *found = title->id == static_cast<uint16_t>(id) ? title : nullptr;
    if (!found) {
      list = title->children;
      found = findId(list, id);
    }
    if (!found) continue;
    if (menu) *menu = menuOf(list);
    if (position) *position = found->position;
    return found;
  }
  return nullptr;
}

int32_t TV_DisableContextMenuItem(ContextMenu *menu, int32_t id, int32_t on) {
  host::Menu *hostMenu = nullptr;
  int32_t position = 0;
  MenuItem *entry = findContextEntry(menu, id, hostMenu, position);
  if (!entry) return 0;
  setDisabled(*entry, hostMenu, position, on != 0);
  return 1;
}

int32_t TV_CheckContextMenuItem(ContextMenu *menu, int32_t id, int32_t on) {
  host::Menu *hostMenu = nullptr;
  int32_t position = 0;
  MenuItem *entry = findContextEntry(menu, id, hostMenu, position);
  if (!entry) return 0;
  setCheck(*entry, hostMenu, position, on != 0);
  return 1;
}

// Opened at the pointer, where the button went down. A choice is a pick of
// the menu bar's entry with the same id.
void TV_StartContextMenu(ContextMenu *menu, WinMsg *message) {
  if (!menu || !menu->menu || !message) return;
  switch (message->type) {
    case WINMSG_BUTTONDOWN:
    case WINMSG_BUTTON3DOWN:
    case kOldButton2Down:
    case WINMSG_BUTTON2DOWN: break;
    default: return;
  }
  if (const uint32_t command = host::RunMenu(static_cast<host::Menu *>(menu->menu)))
    talvenor::app::menuCommand(menu->app, command, menu->app->qualifiers);
}

// ---------------------------------------------------------------------------
// Key-equivalent text.

// The key part is kept whole; a long label is cut after a whole character
// to leave room for it.
int32_t add_kbe_to_menu_text(char *buffer, const char *label, int32_t key, uint32_t modifiers) {
  if (!buffer) return 0;
  std::string text;
  for (const char *p = label ? label : ""; *p; ++p) {
    if (*p == '&')
      text += "&&";
    else
      text += *p == '_' ? '&' : *p;
  }
  const std::string keys = key ? '\t' + keyText(key, modifiers) : std::string();
  const size_t length = wholeCharacters(text, MENU_KBETEXTSIZE - 1 - keys.size());
  text.resize(length);
  text += keys;
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = 0;
  return 1;
}
