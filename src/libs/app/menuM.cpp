// The menu bar and its items, mirrored to the host's menus, the font menu,
// context menus and the text of key equivalents.
#include "TalvenorApp.h"
#include "app_internal.h"

// No bar is built yet: the record keeps the id it was given, and shows none.
// STAND-IN: menus
int32_t createmenubar(apphandle, uint16_t) { return 1; }

// STAND-IN: menus
void add_font_menu(apphandle) {}

// STAND-IN: menus
void update_app_menu_bar(apphandle) {}

// STAND-IN: menus
void freemenubar(apphandle app) { app->menubar = nullptr; }

// STAND-IN: menus
void enabledocwindow(apphandle, int32_t) {}
