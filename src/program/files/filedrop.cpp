
#include "windows/windows.h"
// Files dragged over and dropped on document windows.

// STAND-IN: File, print, PDF and preference dialogs
int32_t getdrop_text(WinMsg *) { return 0; }
// STAND-IN: File, print, PDF and preference dialogs
int32_t getdrop_object(WinMsg *) { return 0; }
// STAND-IN: File, print, PDF and preference dialogs
int32_t drop_text(WinMsg *) { return 0; }
// STAND-IN: File, print, PDF and preference dialogs
int32_t drop_graphic(WinMsg *) { return 0; }
