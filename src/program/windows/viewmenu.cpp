#include "windows/windows.h"
// The View menu's items still to come: what windows show by default and
// the layer palette. Each does nothing until its dialogs and
// commands exist; the scales and the window menu are the view commands'.
// STAND-IN: Views, navigation and layout dialogs
void Rviewwireframe_toggle(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rviewpictures_toggle(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rviewdrawings_toggle(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rviewoutline_toggle(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rviewtextlinks_toggle(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rviewinvisibles_toggle(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rlayer_palette(void) {}
