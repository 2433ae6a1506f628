// What the display library's own areas share inside the library: the
// services of areas not built yet, answered as their callers' quiet paths
// need until those areas arrive.
#ifndef TALVENOR_DISP_INTERNAL_H
#define TALVENOR_DISP_INTERNAL_H

#include "TalvenorDisp.h"

// Releases the output's current font, so that the next text output selects
// it again from the graphics state.
void closecurrentfont(TVD_Output *output);

#endif
