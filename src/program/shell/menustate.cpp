
#include "common/global.h"
#include "shell/shell.h"
// Menu state: the context menus and the menu bar's checks, greying and
// run-time lists.

int32_t VLM_InitMenus(void) {
  if (!gd->textcontextmenu) gd->textcontextmenu = TV_CreateContextMenu(vlmApp, MENU_TEXTCONTEXT);
  if (!gd->objectcontextmenu) gd->objectcontextmenu = TV_CreateContextMenu(vlmApp, MENU_OBJECTCONTEXT);
  return 1;
}

void VLM_ExitMenus(void) {
  TV_FreeContextMenu(gd->textcontextmenu);
  TV_FreeContextMenu(gd->objectcontextmenu);
  gd->textcontextmenu = gd->objectcontextmenu = nullptr;
}

// Checks, greys and fills the menu bar's items for the current document,
// window and selection.
// STAND-IN: menu state
void refresh_menu(void) {}
