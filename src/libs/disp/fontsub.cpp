// Font substitution: the global and document tables, their file and the
// substitution requesters.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// No global table is read yet: a missing font falls to the default font.
// STAND-IN: font substitution
TVD_FontSubstitutionHandle *loadfontsubstitutefile(TVD_Display *) { return nullptr; }

// STAND-IN: font substitution
void TVD_DestroyFontSubstitutionHandle(TVD_FontSubstitutionHandle *) {}

// No table is read yet, so no font has a replacement.
// STAND-IN: font substitution
const char *getsubstitutefont(TVD_Output *, const char *) { return nullptr; }
