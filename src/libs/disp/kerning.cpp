// User kerning tables and their editor.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// STAND-IN: user kerning tables
TVD_KerningHandle *loadkerningfile(TVD_Display *) { return nullptr; }

// STAND-IN: user kerning tables
void TVD_DestroyKerningHandle(TVD_KerningHandle *) {}
