#include "windows/windows.h"
// The View menu's items still to come: what windows show, bookmarks, the
// layer palette and the views of a document. Each does nothing until its
// dialogs and commands exist; the scales are the view commands'.
// STAND-IN: Views, navigation and layout dialogs
void Rviewwireframe_toggle(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rbookmarks(void) {}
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
// STAND-IN: Views, navigation and layout dialogs
void Rnew_view(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rhide_current(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rhide_others(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rhide_all(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rreveal_all(void) {}
// STAND-IN: Views, navigation and layout dialogs
void hide_windowmenu(uint16_t, uint16_t) {}
// STAND-IN: Views, navigation and layout dialogs
void reveal_windowmenu(uint16_t, uint16_t) {}
