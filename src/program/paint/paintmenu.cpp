#include "common/global.h"
#include "paint/paint.h"
#include "windows/windows.h"  // for DWindow
// The Type menu's line and fill, and the colour styles. Line and fill of
// text waits for the rest of the Type menu's dialogs.
// STAND-IN: Type dialogs and menus
void Rtype_linefill(void) {}

// The colour styles of the current window's document, none chosen.
void Rdefine_colors(void) {
  if (CurDWindow) define_colorstyle(CurDWindow->window, CurDWindow->layoutelement, nullptr);
}
