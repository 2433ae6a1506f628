
#include "windows/windows.h"
// Menu picks that close views, run stored scripts by key and list undo
// steps and scripts.

// STAND-IN: Menus, stored scripts and the File menu
int32_t Rclose_view(DWindow *) { return 0; }
// STAND-IN: Menus, stored scripts and the File menu
int32_t execute_scriptkey(WinMsg *) { return 0; }
// STAND-IN: Menus, stored scripts and the File menu
void refresh_undomenu() {}
// STAND-IN: Menus, stored scripts and the File menu
void refresh_scriptmenu() {}
// STAND-IN: Menus, stored scripts and the File menu
void talvenor::vlm::windows::rebuildWindowMenu() {}
