
#include "common/global.h"
#include "styles/styles.h"
#include "windows/windows.h"
// Interface refresh and pointers of the document windows.

// Every document window shows the busy pointer.
// STAND-IN: palettes
void VLM_SetBusyPointer(apphandle) {}

// Every document window is marked for a pointer update, so that its tool's
// pointer returns.
// STAND-IN: palettes
void VLM_RestorePointer(apphandle) {}

// The floating palettes keep their state in the global record until they
// have windows: opening and closing only mark them.
// STAND-IN: palettes
void VLM_OpenPalette(uint16_t palette) {
  if (palette == PALETTE_COUNT)
    gd->toolboxopen = 1;
  else if (palette < PALETTE_COUNT)
    gd->palettes[palette].open = 1;
}

// STAND-IN: palettes
void VLM_ClosePalette(uint16_t palette) {
  if (palette == PALETTE_COUNT)
    gd->toolboxopen = 0;
  else if (palette < PALETTE_COUNT)
    gd->palettes[palette].open = 0;
}

// STAND-IN: palettes
void VLM_PositionPalette(uint16_t) {}

// Performs the refreshes the refresh-request word asks for, and clears it.
// Meanwhile only the tags-in-use scan is done (the bit stays while there
// is no current document).
// STAND-IN: palettes
void refresh_interface(void) {
  if ((RefreshFlags & REFRESH_TAGSINUSE) && CurDocument) {
    RefreshFlags &= ~REFRESH_TAGSINUSE;
    VLM_UpdateTagInUse(CurDocument);
  }
}

// The welcome navigator follows the open documents; it opens with the
// palettes.
// STAND-IN: palettes
void update_navigator(int16_t) {}

// STAND-IN: palettes
void close_navigator(void) {}
