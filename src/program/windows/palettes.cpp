
#include "common/global.h"
#include "windows/windows.h"
// The floating palettes and the navigator.

// STAND-IN: Palettes
void refresh_paragraphstyles() {}
// STAND-IN: Palettes
void refresh_characterstyles() {}
// STAND-IN: Palettes
void refresh_languagelist() {}
// STAND-IN: Palettes
void newta_editpalette() {}
// STAND-IN: Palettes
void newta_colorpalette() {}
// STAND-IN: Palettes
void refresh_objectstyles() {}
// STAND-IN: Palettes
void newobj_colorpalette() {}
// STAND-IN: Palettes
void refresh_tagpalette() {}
// STAND-IN: Palettes
void refresh_colorpalette() {}
// STAND-IN: Palettes
void refresh_maintoolbox() {}
// STAND-IN: Palettes
void refresh_layerpalette() {}
// STAND-IN: Palettes
void refresh_pagepalette() {}
// STAND-IN: Palettes
void refresh_documentpalette() {}
// STAND-IN: Palettes
void refresh_editpalette() {}
// STAND-IN: Palettes
void refresh_scriptpalette() {}
// STAND-IN: Palettes
void set_editpalette(uint16_t, uint16_t, void *, void *) {}
// STAND-IN: Palettes
void VLM_HidePalette(uint16_t) {}
// STAND-IN: Palettes
void VLM_RevealPalette(uint16_t) {}
// STAND-IN: Palettes
void palettesOffScreen() {}
// STAND-IN: Palettes
void palettesOnScreen() {}
// STAND-IN: Palettes
void update_navigator(int16_t) {}
// STAND-IN: Palettes
void close_navigator() {}
// STAND-IN: Palettes
void VLM_OpenPalette(uint16_t palette) {
  if (palette == PALETTE_COUNT)
    gd->toolboxopen = 1;
  else if (palette < PALETTE_COUNT)
    gd->palettes[palette].open = 1;
}
// STAND-IN: Palettes
void VLM_ClosePalette(uint16_t palette) {
  if (palette == PALETTE_COUNT)
    gd->toolboxopen = 0;
  else if (palette < PALETTE_COUNT)
    gd->palettes[palette].open = 0;
}
// STAND-IN: Palettes
void VLM_PositionPalette(uint16_t) {}
