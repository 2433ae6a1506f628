#include "common/global.h"
#include "paint/paint.h"
#include "windows/windows.h"  // for DWindow
// Line and fill of text, colours, index topics and figure types.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Paint, index and figure dialogs
void Rtype_linefill(void) {}
// STAND-IN: Paint, index and figure dialogs
void Rdefine_indextopics(void) {}
// STAND-IN: Paint, index and figure dialogs
void Rdefine_figuretypes(void) {}

// The colour styles of the current window's document, none chosen.
void Rdefine_colors(void) {
  if (CurDWindow) define_colorstyle(CurDWindow->window, CurDWindow->layoutelement, nullptr);
}
