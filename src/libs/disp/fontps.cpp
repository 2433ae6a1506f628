// Font download to PostScript outputs: the fonts a job used and their
// PostScript programs.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// No font is sent to a job yet, so there is none to forget.
// STAND-IN: font download
void clearpsfonts(TVD_Output *) {}

// Nothing is offered yet: the text reaches vector outputs without its font.
// STAND-IN: font download
int32_t downloadfont(TVD_Output *, glyphdata *) { return 1; }

// Nothing is downloaded yet, so there is nothing to record the character for.
// STAND-IN: font download
int32_t usescharacter(TVD_Output *, fontdata *, uint32_t) { return 1; }
