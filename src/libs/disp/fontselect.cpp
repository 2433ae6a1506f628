// The font selection requester: a font chosen from a font list, narrowed to
// a collection or to the recently or most used fonts, with a sample line
// set in it.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// Nothing is chosen yet: the caller's font stays as it was.
// STAND-IN: font selection requester
int32_t TVD_SelectFont(TVD_Display *, WindowHandle *, void *, char *, int32_t, uint16_t *, uint32_t, const uint8_t *,
                       int32_t) {
  return 0;
}
