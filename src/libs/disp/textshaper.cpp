// The text shaper: runs of text shaped with the catalogue's faces.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// STAND-IN: text shaper
int32_t inittextshaper(TVD_Display *) { return 1; }

// STAND-IN: text shaper
void cleanuptextshaper(TVD_Display *) {}
