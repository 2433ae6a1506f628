// Text line output: characters of equal attributes on one baseline gathered
// into lines, rendered on raster outputs and sent as text commands to
// vector outputs.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// No text reaches any output yet: lines are begun, filled and ended empty.
// STAND-IN: text line output
void TVD_BeginTextLine(TVD_Output *) {}

// STAND-IN: text line output
int32_t TVD_OutputChar(TVD_Output *, COORD, COORD, uint32_t, COORD) { return 1; }

// STAND-IN: text line output
void TVD_EndTextLine(TVD_Output *) {}
