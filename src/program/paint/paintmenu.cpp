#include "common/global.h"
#include "paint/paint.h"
#include "windows/windows.h"  // for DWindow
// The Type menu's line and fill, and the colour styles. Line and fill of
// text does nothing until its dialog exists.
// STAND-IN: Paint, index and figure dialogs
void Rtype_linefill(void) {}

// The colour styles of the current window's document, none chosen.
void Rdefine_colors(void) {
  if (CurDWindow) define_colorstyle(CurDWindow->window, CurDWindow->layoutelement, nullptr);
}
