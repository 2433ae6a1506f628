// User tracking tables and their editor.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// STAND-IN: user tracking tables
TVD_TrackingHandle *loadtrackingfile(TVD_Display *) { return nullptr; }

// STAND-IN: user tracking tables
void TVD_DestroyTrackingHandle(TVD_TrackingHandle *) {}
