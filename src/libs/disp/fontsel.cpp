// Font selection: font settings, collections, usage history and recent
// fonts with their files, font lists and the font selection requester.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// STAND-IN: font selection
int32_t initselectfont(TVD_Display *) { return 1; }

// STAND-IN: font selection
void cleanupselectfont(TVD_Display *) {}
