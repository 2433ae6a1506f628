// Drawing on windows: pens, draw modes, fonts and text, lines, boxes and
// bitmaps on a window's draw cycle, and the rulers.
#include "TalvenorApp.h"
#include "app_internal.h"

// No font is opened yet: the record goes on without its default font.
// STAND-IN: window drawing
void *TV_OpenFont(apphandle, const char *, int32_t) { return nullptr; }

// STAND-IN: window drawing
void TV_CloseFont(void *) {}
