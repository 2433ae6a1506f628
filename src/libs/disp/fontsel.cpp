// Font selection: font settings, collections, usage history and recent
// fonts with their files, font lists and the font selection requester.
#include "TalvenorDisp.h"
#include "disp_internal.h"

// STAND-IN: font selection
int32_t initselectfont(TVD_Display *) { return 1; }

// STAND-IN: font selection
void cleanupselectfont(TVD_Display *) {}

// The catalogue keeps its default settings.
// STAND-IN: font selection
int32_t TVD_LoadFontSettings(TVD_Display *) { return 1; }

// Nothing counts the uses of a face yet, so a face that goes has none to
// hand over.
// STAND-IN: font selection
TVD_FontUsage *AddFontToUsageList(TVD_Display *, const char *, uint32_t, uint32_t, uint32_t, uint32_t) {
  return nullptr;
}

// STAND-IN: font selection
void UpdateFontEntryFromUsageList(TVD_Display *, TVD_FontEntry *) {}
