// Tool bars: the application's tool bar, its items and their states, and
// its place in every document window.
//
// The host tool bar shows the allowed items in order; what the host knows
// of an item is made from it when the items are handed over, as the host
// would ask for them by identifier.
#include <cstring>
#include <string>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "app_internal.h"
#include "host/host.h"
#include "tagargs.h"

namespace host = talvenor::host;

namespace {

// The help text of a source node is read from its user bytes up to this
// length at most.
constexpr size_t kHelpLimit = 256;
constexpr int32_t kIconSize = 2;            // the icon image a tool item shows
constexpr uint32_t kHandsOverItems = 1003;  // host systems from this code on show the items given

host::ToolBar *hostOf(const ToolBarRecord *toolbar) { return static_cast<host::ToolBar *>(toolbar->hosttoolbar); }

ToolBarItem *firstItem(List *list) { return list ? static_cast<ToolBarItem *>(TV_FirstNode(list)) : nullptr; }
ToolBarItem *nextItem(ToolBarItem *item) { return static_cast<ToolBarItem *>(TV_NextNode(item)); }

const char *nameOf(const void *node) {
  return reinterpret_cast<const char *>(TV_GetNodeAttr(const_cast<void *>(node), NODEATTR_Name));
}

// The icon of the record, else its first number.
uint32_t iconOf(const void *node) {
  void *own = const_cast<void *>(node);
  if (const uintptr_t icon = TV_GetNodeAttr(own, NODEATTR_Icon)) return static_cast<uint32_t>(icon);
  return static_cast<uint32_t>(TV_GetNodeAttr(own, NODEATTR_Number));
}

void freeItems(List *list) {
  if (!list) return;
  while (auto *item = static_cast<ToolBarItem *>(TV_RemoveNodeHead(list))) {
    TV_FreeString(item->help);
    TV_FreeNode(item);
  }
}

void freeList(List *&list) {
  freeItems(list);
  TV_FreeList(list);
  list = nullptr;
}

// An item of each source node: its record copied, its command the node's
// user data, its help text the node's user bytes.
bool fillItems(ToolBarRecord *toolbar, List *&list, List *sources) {
  if (!list) list = TV_CreateList(nullptr, TAG_END);
  if (!list) return false;
  freeItems(list);
  for (void *source = sources ? TV_FirstNode(sources) : nullptr; source; source = TV_NextNode(source)) {
    const uintptr_t command = TV_GetNodeAttr(source, NODEATTR_UserData);
    auto *item = static_cast<ToolBarItem *>(TV_CreateNode(toolbar->app, sizeof(ToolBarItem), NODEATTR_Record,
                                                          TV_GetNodeAttr(source, NODEATTR_Record), NODEATTR_UserData,
                                                          command, TAG_END));
    if (!item) return false;
    const auto *bytes = static_cast<const char *>(source);
    item->toolbar = toolbar;
    item->command = static_cast<uint32_t>(command);
    item->enabled = 1;
    item->help = TV_DuplicateString(toolbar->app, std::string(bytes, strnlen(bytes, kHelpLimit)).c_str());
    TV_AddNodeTail(list, item);
  }
  return true;
}

// The icon's image at the tool bar's size, as the host takes images.
std::vector<uint32_t> iconPixels(apphandle app, uint32_t id, int32_t &width, int32_t &height) {
  RsrcIcon *icon = TV_GetIcon(app, static_cast<uint16_t>(id));
  IconImage *image = icon ? get_imageref_from_icon(app, icon, kIconSize, nullptr, 0, 0) : nullptr;
  if (!image) image = icon ? get_imageref_from_icon(app, icon, 0, nullptr, 0, 0) : nullptr;
  std::vector<uint32_t> pixels;
  width = height = 0;
  if (!image) return pixels;
  width = image->width;
  height = image->height;
  pixels.resize(size_t{image->width} * image->height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t *rgba = image->pixels + i * 4;
    pixels[i] = uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
  }
  TV_MFree(image);
  return pixels;
}

// The item the host makes for an identifier: looked for among the default
// items when there are any, else among the allowed ones.
ToolBarItem *itemFor(ToolBarRecord *toolbar, const char *identifier) {
  List *list = toolbar->defaults && !TV_IsListEmpty(toolbar->defaults) ? toolbar->defaults : toolbar->allowed;
  char own[TOOLBAR_IDSIZE];
  for (ToolBarItem *item = firstItem(list); item; item = nextItem(item)) {
    if (!iconOf(item)) continue;
    talvenor::app::toolItemIdentifier(toolbar, item, own);
    if (TV_stricmp(own, identifier) == 0) return item;
  }
  return nullptr;
}

// The host shows the allowed items in order, separators where an item has no icon.
void handOver(ToolBarRecord *toolbar) {
  struct Made {
    std::string label, hint;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
  };
  std::vector<Made> made;
  std::vector<host::ToolItem> items;
  for (ToolBarItem *item = firstItem(toolbar->allowed); item; item = nextItem(item)) made.emplace_back();
  size_t index = 0;
  for (ToolBarItem *item = firstItem(toolbar->allowed); item; item = nextItem(item), ++index) {
    host::ToolItem shown;
    char identifier[TOOLBAR_IDSIZE];
    talvenor::app::toolItemIdentifier(toolbar, item, identifier);
    ToolBarItem *source = iconOf(item) ? itemFor(toolbar, identifier) : nullptr;
    if (!source) {
      shown.separator = true;
    } else {
      Made &m = made[index];
      m.label = nameOf(source) ? nameOf(source) : "";
      m.hint = source->help ? source->help : "";
      m.pixels = iconPixels(toolbar->app, iconOf(source), m.width, m.height);
      shown.label = m.label.c_str();
      shown.hint = m.hint.c_str();
      shown.command = TOOLBAR_COMMAND + source->command;
      shown.imageWidth = m.width;
      shown.imageHeight = m.height;
      shown.pixels = m.pixels.empty() ? nullptr : m.pixels.data();
      source->hostitem = static_cast<int32_t>(index) + 1;
    }
    items.push_back(shown);
  }
  host::SetToolBarItems(hostOf(toolbar), items.data(), static_cast<int32_t>(items.size()));
}

template <typename Visit>
void forDocumentWindows(apphandle app, Visit visit) {
  for (auto *window = static_cast<WindowHandle *>(app->windows ? TV_FirstNode(app->windows) : nullptr); window;
       window = static_cast<WindowHandle *>(TV_NextNode(window)))
    if (window->kind == WINKIND_DOCUMENT) visit(window);
}

void showEverywhere(ToolBarRecord *toolbar) {
  forDocumentWindows(toolbar->app, [toolbar](WindowHandle *window) {
    host::ShowToolBar(static_cast<host::Window *>(window->hostwindow), toolbar->visible != 0);
  });
}

ToolBarItem *findCommand(ToolBarRecord *toolbar, uint32_t command) {
  for (ToolBarItem *item = toolbar ? firstItem(toolbar->allowed) : nullptr; item; item = nextItem(item))
    if (item->command == command) return item;
  return nullptr;
}

}  // namespace

// The bar's identifier, a period and the item's name, else its help text,
// else its icon id in hexadecimal; at most TOOLBAR_IDSIZE bytes with the zero.
void talvenor::app::toolItemIdentifier(const ToolBarRecord *toolbar, const ToolBarItem *item, char *buffer) {
  const char *name = nameOf(item);
  if (name && *name)
    TV_sprintf(buffer, TOOLBAR_IDSIZE, "%s.%s", toolbar->identifier, name);
  else if (item->help && *item->help)
    TV_sprintf(buffer, TOOLBAR_IDSIZE, "%s.%s", toolbar->identifier, item->help);
  else
    TV_sprintf(buffer, TOOLBAR_IDSIZE, "%s.%X", toolbar->identifier, iconOf(item));
}

// The identifier is the application's name in reverse-DNS form with the
// bar's running number.
ToolBarRecord *TV_CreateToolBar(apphandle app) {
  const auto *name = app ? reinterpret_cast<const char *>(TV_GetAppAttr(app, APPATTR_Name)) : nullptr;
  if (!name || !*name) return nullptr;
  if (!app->toolbars && !(app->toolbars = TV_CreateList(nullptr, TAG_END))) return nullptr;
  auto *toolbar = static_cast<ToolBarRecord *>(TV_CreateNode(app, sizeof(ToolBarRecord), TAG_END));
  if (!toolbar) return nullptr;
  toolbar->app = app;
  toolbar->allowed = TV_CreateList(nullptr, TAG_END);
  toolbar->defaults = TV_CreateList(nullptr, TAG_END);
  TV_sprintf(toolbar->identifier, TOOLBAR_IDSIZE, "org.talvenor.%s.toolbar%d", name, TV_CountNodes(app->toolbars) + 1);
  toolbar->hosttoolbar = host::CreateToolBar(toolbar->identifier);
  if (!toolbar->allowed || !toolbar->defaults || !toolbar->hosttoolbar) {
    host::DestroyToolBar(hostOf(toolbar));
    freeList(toolbar->allowed);
    freeList(toolbar->defaults);
    TV_FreeNode(toolbar);
    return nullptr;
  }
  TV_AddNodeTail(app->toolbars, toolbar);
  forDocumentWindows(app, install_toolbar);
  return toolbar;
}

void TV_SetToolBarAttrA(ToolBarRecord *toolbar, const TagItem *tags) {
  if (!toolbar) return;
  const TagItem *visible = nullptr;
  const TagItem *cursor = tags;
  while (const TagItem *item = OS_NextTagItem(&cursor)) {
    switch (item->ti_Tag) {
      case TOOLBARATTR_Items:
        if (fillItems(toolbar, toolbar->allowed, reinterpret_cast<List *>(item->ti_Data)) &&
            toolbar->app->osversion >= kHandsOverItems)
          handOver(toolbar);
        break;
      case TOOLBARATTR_DefaultItems:
        fillItems(toolbar, toolbar->defaults, reinterpret_cast<List *>(item->ti_Data));
        break;
      case TOOLBARATTR_DisplayMode: toolbar->displaymode = static_cast<uint16_t>(item->ti_Data); break;
      case TOOLBARATTR_Visible: visible = item; break;
      default: break;
    }
  }
  if (!visible) return;
  toolbar->visible = visible->ti_Data ? 1 : 0;
  showEverywhere(toolbar);
}

void(TV_SetToolBarAttr)(ToolBarRecord *toolbar, ...) {
  COLLECT_TAGS(tags, toolbar, toolbar ? toolbar->app : nullptr, "TV_SetToolBarAttr");
  TV_SetToolBarAttrA(toolbar, tags);
}

uintptr_t TV_GetToolBarAttr(ToolBarRecord *toolbar, uint32_t tag) {
  if (!toolbar) return 0;
  if (tag == TOOLBARATTR_Visible) return toolbar->visible;
  if (tag == TOOLBARATTR_DisplayMode) return toolbar->displaymode;
  return 0;
}

void TV_SetToolItemAttrA(ToolBarRecord *toolbar, uint32_t command, const TagItem *tags) {
  ToolBarItem *item = findCommand(toolbar, command);
  if (!item) return;
  const TagItem *cursor = tags;
  while (const TagItem *tag = OS_NextTagItem(&cursor)) {
    if (tag->ti_Tag == TOOLITEMATTR_Disabled) {
      item->enabled = tag->ti_Data ? 0 : 1;
      if (item->hostitem) host::SetToolItemEnabled(hostOf(toolbar), item->hostitem - 1, item->enabled != 0);
    } else if (tag->ti_Tag == TOOLITEMATTR_Selected) {
      item->selected = tag->ti_Data ? 1 : 0;
      if (item->hostitem) host::SetToolItemSelected(hostOf(toolbar), item->hostitem - 1, item->selected != 0);
    }
  }
}

void(TV_SetToolItemAttr)(ToolBarRecord *toolbar, uint32_t command, ...) {
  COLLECT_TAGS(tags, command, toolbar ? toolbar->app : nullptr, "TV_SetToolItemAttr");
  TV_SetToolItemAttrA(toolbar, command, tags);
}

// What the host shows is read back first.
uintptr_t TV_GetToolItemAttr(ToolBarRecord *toolbar, uint32_t command, uint32_t tag) {
  ToolBarItem *item = findCommand(toolbar, command);
  if (!item) return 0;
  if (tag == TOOLITEMATTR_Disabled) {
    if (item->hostitem) item->enabled = host::ToolItemEnabled(hostOf(toolbar), item->hostitem - 1) ? 1 : 0;
    return item->enabled ? 0 : 1;
  }
  if (tag == TOOLITEMATTR_Selected) {
    if (item->hostitem) item->selected = host::ToolItemSelected(hostOf(toolbar), item->hostitem - 1) ? 1 : 0;
    return item->selected;
  }
  return 0;
}

void TV_FreeToolBar(ToolBarRecord *toolbar) {
  if (!toolbar) return;
  host::DestroyToolBar(hostOf(toolbar));
  freeList(toolbar->defaults);
  freeList(toolbar->allowed);
  TV_RemoveNode(toolbar);
  TV_FreeNode(toolbar);
}

// A document window shows the application's first tool bar, or hides it.
void install_toolbar(WindowHandle *window) {
  if (!window || window->kind != WINKIND_DOCUMENT || !window->app || !window->app->toolbars) return;
  auto *toolbar = static_cast<ToolBarRecord *>(TV_FirstNode(window->app->toolbars));
  if (!toolbar) return;
  auto *host = static_cast<host::Window *>(window->hostwindow);
  host::AttachToolBar(host, hostOf(toolbar));
  host::ShowToolBar(host, toolbar->visible != 0);
}

namespace talvenor::app {

void freeToolbars(apphandle app) {
  if (!app || !app->toolbars) return;
  while (auto *toolbar = static_cast<ToolBarRecord *>(TV_FirstNode(app->toolbars))) TV_FreeToolBar(toolbar);
}

}  // namespace talvenor::app
