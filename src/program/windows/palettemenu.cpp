#include "windows/windows.h"
// The View menu's palette items and the Help menu's pages.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Palettes
void Rtoolbar(void) {}
// STAND-IN: Palettes
void Rmain_toolbox(void) {}
// STAND-IN: Palettes
void Redit_palette(void) {}
// STAND-IN: Palettes
void Rcolor_palette(void) {}
// STAND-IN: Palettes
void Rtag_palette(void) {}
// STAND-IN: Palettes
void Rscript_palette(void) {}
// STAND-IN: Palettes
void Rpage_palette(void) {}
// STAND-IN: Palettes
void Rdocument_palette(void) {}
// STAND-IN: Palettes
void Rsave_snapshot(void) {}
// STAND-IN: Palettes
void Rhelp_index(void) {}
// STAND-IN: Palettes
void Rhelp_tutorials(void) {}
// STAND-IN: Palettes
void Rhelp_scripting(void) {}
// STAND-IN: Palettes
void Rhelp_ontheweb(void) {}
// STAND-IN: Palettes
void Rhelp_quickref(void) {}
// STAND-IN: Palettes
void Rhelp_howtouse(void) {}
