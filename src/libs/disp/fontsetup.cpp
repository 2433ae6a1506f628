// The font setup requester: the font settings and the user's font folders.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// Nothing is shown yet: the setup answers as if cancelled.
// STAND-IN: font setup requester
int32_t TVD_FontSetup(TVD_Display *) { return 0; }
