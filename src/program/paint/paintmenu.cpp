#include "common/global.h"
#include "paint/paint.h"
#include "windows/windows.h"  // for DWindow
// The colour styles of the current window's document, none chosen.
void Rdefine_colors(void) {
  if (CurDWindow) define_colorstyle(CurDWindow->window, CurDWindow->layoutelement, nullptr);
}
