#include "windows/windows.h"
// The View menu's palette items and the Help menu's pages.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: File, print, PDF and preference dialogs
void Rtoolbar(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rmain_toolbox(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Redit_palette(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rcolor_palette(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rtag_palette(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rscript_palette(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rpage_palette(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rdocument_palette(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rsave_snapshot(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rhelp_index(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rhelp_tutorials(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rhelp_scripting(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rhelp_ontheweb(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rhelp_quickref(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rhelp_howtouse(void) {}
