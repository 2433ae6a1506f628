// The pop-up menus of the GTK backend, and the items that menus and menu
// bars share. A pop-up is made afresh from its menu each time it pops up,
// and destroyed when it closes.
#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

// Shown only: the host serves the keys itself (an accelerator group would
// take Ctrl+C and Ctrl+V from the text fields).
void showKey(GtkWidget *widget, const MenuKey &key) {
  GtkWidget *label = gtk_bin_get_child(GTK_BIN(widget));
  if (!key.key || !label || !GTK_IS_ACCEL_LABEL(label)) return;
  guint keyval = 0;
  // Twenty function keys map in sequence, so kKeyF1 + 4 becomes GDK_KEY_F5. Other keys go by their
  // character in lower case: 'S' becomes the keyval of 's'.
  if (key.key >= kKeyF1 && key.key < kKeyF1 + 20)
    keyval = GDK_KEY_F1 + (key.key - kKeyF1);
  else
    keyval = gdk_keyval_to_lower(gdk_unicode_to_keyval(key.key));
  gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), keyval, static_cast<GdkModifierType>(StateOf(key.qualifiers)));
}

// Only notes the choice in the shared pop-up state; onMenuClosed reports it once the menu is gone.
void onMenuItem(GtkMenuItem *widget, gpointer) {
  ShownPopUp &shown = CurrentGtk().popUp;
  const MenuEntry *entry = EntryOf(shown.entries, GTK_WIDGET(widget));
  if (!entry || !Choosable(*entry->menu, entry->position)) return;
  shown.chosenMenu = entry->menu;
  shown.chosen = entry->position;
}

gboolean onMenuClosed(gpointer) {
  GtkBackend &backend = CurrentGtk();
  ShownPopUp &shown = backend.popUp;
  // The source ends by itself on return, so closeMenu must not find its id and remove it as well.
  shown.idle = 0;
  // The choice is copied out because closeMenu resets the whole pop-up state. Reporting comes
  // last, so that whoever hears it can pop up another menu without having it closed here.
  Menu *menu = shown.chosenMenu;
  const int32_t position = shown.chosen;
  const uint32_t serial = shown.serial;
  backend.closeMenu();
  ReportMenuChoice(serial, menu, position);
  return G_SOURCE_REMOVE;
}

// GTK closes the menu before it activates the item chosen: the report waits
// until both are over.
void onMenuDeactivate(GtkMenuShell *shell, gpointer) {
  ShownPopUp &shown = CurrentGtk().popUp;
  // A single report is queued for each pop-up. The menu test also stops the signal that
  // closeMenu's own popdown causes, since the state is already reset by then.
  if (GTK_WIDGET(shell) != shown.menu || shown.idle) return;
  shown.idle = g_idle_add(onMenuClosed, nullptr);
}

// The data is the menu item around the drawing area, because the entry and the highlight both
// belong to the item. No entry is found once closeMenu has emptied the list.
gboolean onMenuRowDraw(GtkWidget *, cairo_t *cr, gpointer data) {
  auto *item = static_cast<GtkWidget *>(data);
  const MenuEntry *entry = EntryOf(CurrentGtk().popUp.entries, item);
  if (!entry) return TRUE;
  const bool highlighted = gtk_widget_get_state_flags(item) & GTK_STATE_FLAG_PRELIGHT;
  DrawMenuRow(*entry->menu, entry->position, cr, highlighted);
  return TRUE;
}

// A row the framework draws.
GtkWidget *drawnItem(const Menu::Item &item) {
  GtkWidget *widget = gtk_menu_item_new();
  GtkWidget *row = gtk_drawing_area_new();
  gtk_widget_set_size_request(row, item.size.width, item.size.height);
  g_signal_connect(row, "draw", G_CALLBACK(onMenuRowDraw), widget);
  gtk_container_add(GTK_CONTAINER(widget), row);
  gtk_widget_show(row);
  gtk_widget_set_sensitive(widget, !(item.flags & kMenuItemDisabled));
  return widget;
}

// Declared ahead because a submenu makes menuItemWidget and buildMenu call each other.
GtkWidget *buildMenu(ShownPopUp &shown, Menu &menu);

GtkWidget *menuItemWidget(ShownPopUp &shown, Menu &menu, int32_t position) {
  const Menu::Item &item = menu.items[static_cast<size_t>(position)];
  if (item.flags & kMenuItemSeparator) return gtk_separator_menu_item_new();
  GtkWidget *widget = item.flags & kMenuItemDrawn ? drawnItem(item) : TextMenuItem(item);
  if (item.submenu) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), buildMenu(shown, *item.submenu));
  // Connected after TextMenuItem has set any check mark, since setting it emits "activate" too and
  // would count as a choice.
  g_signal_connect(widget, "activate", G_CALLBACK(onMenuItem), nullptr);
  return widget;
}

// Submenus belong to their items, so destroying the outermost shell takes the whole tree along.
// The entries keep pointers to the menus, which must outlive the pop-up.
GtkWidget *buildMenu(ShownPopUp &shown, Menu &menu) {
  GtkWidget *shell = gtk_menu_new();
  gtk_style_context_add_class(gtk_widget_get_style_context(shell), "tv-control");
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const auto position = static_cast<int32_t>(i);
    GtkWidget *widget = menuItemWidget(shown, menu, position);
    // A submenu's entries go in before the item that opens it: for A and B, with X and Y under B,
    // the order is A, X, Y, B. An index in the list is therefore no position in a menu, and
    // lookups compare menu and position.
    shown.entries.push_back({&menu, position, widget});
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
    gtk_widget_show(widget);
  }
  return shell;
}

}  // namespace

GtkWidget *EntryWidget(const std::vector<MenuEntry> &entries, const Menu *menu, int32_t position) {
  for (const MenuEntry &entry : entries)
    if (entry.menu == menu && entry.position == position) return entry.widget;
  return nullptr;
}

// The pointer leads into the vector and holds only until entries are added or cleared.
const MenuEntry *EntryOf(const std::vector<MenuEntry> &entries, const GtkWidget *widget) {
  for (const MenuEntry &entry : entries)
    if (entry.widget == widget) return &entry;
  return nullptr;
}

GtkWidget *TextMenuItem(const Menu::Item &item) {
  GtkWidget *widget = nullptr;
  if (item.flags & kMenuItemChecked) {
    widget = gtk_check_menu_item_new_with_label(item.text.c_str());
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
  } else {
    widget = gtk_menu_item_new_with_label(item.text.c_str());
  }
  gtk_widget_set_sensitive(widget, !(item.flags & kMenuItemDisabled));
  showKey(widget, item.key);
  return widget;
}

void GtkBackend::popUpMenu(const PopUp &shown) {
  // There is one pop-up state, so an earlier menu goes first, and its reset must come before the
  // serial and entries are filled in.
  closeMenu();
  popUp.serial = shown.serial;
  popUp.menu = buildMenu(popUp, *shown.menu);
  g_signal_connect(popUp.menu, "deactivate", G_CALLBACK(onMenuDeactivate), nullptr);
  GtkWidget *anchor = shown.at ? host(*shown.at).widget : nullptr;
  // This is a copy to be freed below, or null when no event is being handled.
  GdkEvent *trigger = gtk_get_current_event();
  // The menu's top left corner meets the anchor's bottom left. An anchor not on the screen cannot
  // place it, so the pointer does.
  if (anchor && gtk_widget_get_mapped(anchor))
    gtk_menu_popup_at_widget(GTK_MENU(popUp.menu), anchor, GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  else
    gtk_menu_popup_at_pointer(GTK_MENU(popUp.menu), trigger);
  if (trigger) gdk_event_free(trigger);
  if (GtkWidget *current = EntryWidget(popUp.entries, shown.menu, shown.current))
    gtk_menu_shell_select_item(GTK_MENU_SHELL(popUp.menu), current);
}

// A report still waiting is dropped with its source, so a menu closed from here tells of no
// choice. The state is emptied before GTK is called, so handlers run by the closing find no
// pop-up.
void GtkBackend::closeMenu() {
  if (popUp.idle) g_source_remove(popUp.idle);
  GtkWidget *menu = popUp.menu;
  popUp = {};
  if (!menu) return;
  gtk_menu_popdown(GTK_MENU(menu));
  gtk_widget_destroy(menu);
}

// The item is activated as a click would, then the menu closes.
void GtkBackend::chooseMenuItem(Menu &menu, int32_t position) {
  if (!popUp.menu) return;
  if (GtkWidget *item = EntryWidget(popUp.entries, &menu, position)) gtk_widget_activate(item);
  // Deactivating leads through onMenuDeactivate to the report. It happens even when the position
  // has no item, and then no choice was noted.
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(popUp.menu));
}

// Bounds include their last pixel: a menu at x 100 and 200 wide ends at 299. Only the outermost
// menu counts, measured by the window GTK wraps around it.
Bounds GtkBackend::shownMenuBounds() {
  GdkWindow *native = popUp.menu ? gtk_widget_get_window(gtk_widget_get_toplevel(popUp.menu)) : nullptr;
  if (!native || !gdk_window_is_viewable(native)) return {};
  int x = 0, y = 0;
  gdk_window_get_origin(native, &x, &y);
  return {x, y, x + gdk_window_get_width(native) - 1, y + gdk_window_get_height(native) - 1};
}

}  // namespace talvenor::host::gtk
