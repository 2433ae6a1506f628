// The menu bar and the tool bar of the GTK backend's document windows: a
// lasting copy of the models, built again when they change, and the
// commands their items send.
#include "gtk_internal.h"

namespace talvenor::host::gtk {

namespace {

constexpr guint kBarsRetry = 100;  // milliseconds until an open menu bar is looked at again

// A check item the user activated shows its own state until the model says
// otherwise: the bar is built again from the model.
void onBarItem(GtkMenuItem *widget, gpointer data) {
  GtkBackend &backend = CurrentGtk();
  if (backend.barsIdle) return;  // the bar shows a model that changed since
  auto *window = static_cast<GtkHostWindow *>(data);
  const MenuEntry *entry = EntryOf(window->barEntries, GTK_WIDGET(widget));
  if (!entry || !Choosable(*entry->menu, entry->position)) return;
  const uint32_t command = entry->menu->items[static_cast<size_t>(entry->position)].command;
  if (GTK_IS_CHECK_MENU_ITEM(widget)) backend.menuBarChanged();
  ReportCommand(window, command, CurrentQualifiers());
}

void fillBarMenu(GtkHostWindow &window, Menu &menu, GtkWidget *shell) {
  for (size_t i = 0; i < menu.items.size(); ++i) {
    const Menu::Item &item = menu.items[i];
    const auto position = static_cast<int32_t>(i);
    GtkWidget *widget = item.flags & kMenuItemSeparator ? gtk_separator_menu_item_new() : TextMenuItem(item);
    if (item.submenu) {
      GtkWidget *submenu = gtk_menu_new();
      fillBarMenu(window, *item.submenu, submenu);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
    } else if (!(item.flags & kMenuItemSeparator)) {
      g_signal_connect(widget, "activate", G_CALLBACK(onBarItem), &window);
    }
    window.barEntries.push_back({&menu, position, widget});
    gtk_menu_shell_append(GTK_MENU_SHELL(shell), widget);
  }
}

// One widget an item, each knowing the item it shows.
void buildMenuBar(GtkHostWindow &window) {
  if (window.menuBar) gtk_widget_destroy(window.menuBar);
  window.barEntries.clear();
  window.menuBar = gtk_menu_bar_new();
  gtk_box_pack_start(GTK_BOX(window.bars), window.menuBar, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(window.bars), window.menuBar, 0);
  if (Menu *bar = MenuBar()) fillBarMenu(window, *bar, window.menuBar);
  gtk_widget_show_all(window.menuBar);
}

// The button shows the item's selected state, not the click's: it is set
// back before the command goes out.
void onToolItem(GtkToggleToolButton *button, gpointer data) {
  GtkBackend &backend = CurrentGtk();
  if (backend.syncingTools) return;
  auto *window = static_cast<GtkHostWindow *>(data);
  ToolBar *bar = window->Window::toolBar;
  const gint position = gtk_toolbar_get_item_index(GTK_TOOLBAR(window->toolRow), GTK_TOOL_ITEM(button));
  if (!bar || position < 0 || static_cast<size_t>(position) >= bar->items.size()) return;
  backend.syncingTools = true;
  gtk_toggle_tool_button_set_active(button, bar->items[static_cast<size_t>(position)].selected);
  backend.syncingTools = false;
  ReportCommand(window, GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(button), "tv-command")), CurrentQualifiers());
}

GtkToolItem *toolButton(GtkHostWindow &window, const ToolBar::Item &item) {
  GtkToolItem *tool = gtk_toggle_tool_button_new();
  gtk_tool_button_set_label(GTK_TOOL_BUTTON(tool), item.label.c_str());
  if (GdkPixbuf *pixbuf = item.image.empty() ? nullptr : PixbufOf(item.image, item.imageWidth, item.imageHeight)) {
    gtk_tool_button_set_icon_widget(GTK_TOOL_BUTTON(tool), gtk_image_new_from_pixbuf(pixbuf));
    g_object_unref(pixbuf);
  }
  gtk_toggle_tool_button_set_active(GTK_TOGGLE_TOOL_BUTTON(tool), item.selected);
  if (!item.hint.empty()) gtk_tool_item_set_tooltip_text(tool, item.hint.c_str());
  gtk_widget_set_sensitive(GTK_WIDGET(tool), item.enabled);
  g_object_set_data(G_OBJECT(tool), "tv-command", GUINT_TO_POINTER(item.command));
  g_signal_connect(tool, "toggled", G_CALLBACK(onToolItem), &window);
  return tool;
}

void buildToolBar(GtkHostWindow &window) {
  if (window.toolRow) gtk_widget_destroy(window.toolRow);
  window.toolRow = gtk_toolbar_new();
  gtk_toolbar_set_style(GTK_TOOLBAR(window.toolRow), GTK_TOOLBAR_BOTH);
  gtk_box_pack_start(GTK_BOX(window.bars), window.toolRow, FALSE, FALSE, 0);
  if (ToolBar *bar = window.Window::toolBar)
    for (const ToolBar::Item &item : bar->items)
      gtk_toolbar_insert(GTK_TOOLBAR(window.toolRow),
                         item.separator ? gtk_separator_tool_item_new() : toolButton(window, item), -1);
  gtk_widget_show_all(window.toolRow);
}

void rebuildBars(GtkBackend &backend) {
  for (GtkHostWindow *window : backend.windows)
    if (window->bars) {
      buildMenuBar(*window);
      ShowBars(*window);
    }
}

gboolean onBarsIdle(gpointer) {
  GtkBackend &backend = CurrentGtk();
  for (GtkHostWindow *window : backend.windows)
    if (window->menuBar && gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(window->menuBar))) {
      backend.barsIdle = g_timeout_add(kBarsRetry, onBarsIdle, nullptr);  // open: again once the user is done
      return G_SOURCE_REMOVE;
    }
  backend.barsIdle = 0;
  rebuildBars(backend);
  return G_SOURCE_REMOVE;
}

// A change waiting for the end of the pass is shown now.
void flushBars(GtkBackend &backend) {
  if (!backend.barsIdle) return;
  g_source_remove(std::exchange(backend.barsIdle, 0));
  rebuildBars(backend);
}

}  // namespace

int BarsHeight(GtkHostWindow &window) {
  if (!window.bars || !gtk_widget_get_visible(window.bars)) return 0;
  int minimum = 0, natural = 0;
  gtk_widget_get_preferred_height(window.bars, &minimum, &natural);
  return natural;
}

int ContentTop(GtkHostWindow &window) {
  if (!window.bars) return 0;
  GtkAllocation allocation;
  gtk_widget_get_allocation(window.layout, &allocation);
  return allocation.y >= 0 && gtk_widget_get_realized(window.layout) ? allocation.y : BarsHeight(window);
}

void ShowBars(GtkHostWindow &window) {
  if (!window.menuBar) buildMenuBar(window);
  if (!window.toolRow) buildToolBar(window);
  const bool menus = MenuBar() != nullptr;
  const bool tools = window.Window::toolBar && window.toolBarShown;
  gtk_widget_set_visible(window.menuBar, menus);
  gtk_widget_set_visible(window.toolRow, tools);
  gtk_widget_set_visible(window.bars, menus || tools);
  const int height = BarsHeight(window);
  if (height == window.barsShown) return;
  window.barsShown = height;
  CurrentGtk().applyFrame(window);
}

// The menu bars of the document windows are built again once the changes
// of a pass are over, and not while the user has one of them open.
void GtkBackend::menuBarChanged() {
  if (!barsIdle) barsIdle = g_idle_add(onBarsIdle, nullptr);
}

void GtkBackend::toolBarChanged(Window &window) {
  GtkHostWindow &w = host(window);
  if (!w.bars) return;
  buildToolBar(w);
  ShowBars(w);
}

bool GtkBackend::chooseMenuBarItem(Window &window, Menu &menu, int32_t position) {
  flushBars(*this);
  GtkWidget *widget = EntryWidget(host(window).barEntries, &menu, position);
  if (!widget) return false;
  gtk_widget_activate(widget);
  return true;
}

std::string GtkBackend::shownMenuKey(Window &window, Menu &menu, int32_t position) {
  flushBars(*this);
  GtkWidget *widget = EntryWidget(host(window).barEntries, &menu, position);
  GtkWidget *label = widget ? gtk_bin_get_child(GTK_BIN(widget)) : nullptr;
  if (!label || !GTK_IS_ACCEL_LABEL(label)) return {};
  guint key = 0;
  GdkModifierType modifiers{};
  gtk_accel_label_get_accel(GTK_ACCEL_LABEL(label), &key, &modifiers);
  if (!key) return {};
  gchar *text = gtk_accelerator_get_label(key, modifiers);
  std::string shown = text ? text : "";
  g_free(text);
  return shown;
}

bool GtkBackend::clickToolItem(Window &window, int32_t position) {
  GtkWidget *bar = host(window).toolRow;
  GtkToolItem *item = bar ? gtk_toolbar_get_nth_item(GTK_TOOLBAR(bar), position) : nullptr;
  if (!item || !GTK_IS_TOOL_BUTTON(item)) return false;
  gtk_widget_activate(gtk_bin_get_child(GTK_BIN(item)));
  return true;
}

// On the screen, and the content laid out below it.
bool GtkBackend::toolBarOnScreen(Window &window) {
  GtkHostWindow &w = host(window);
  GtkWidget *bar = w.toolRow;
  return bar && gtk_widget_get_visible(bar) && gtk_widget_get_mapped(bar) && ContentTop(w) == BarsHeight(w);
}

}  // namespace talvenor::host::gtk
