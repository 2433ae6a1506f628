#include "windows/windows.h"
// The View menu: scales, what windows show, bookmarks, the layer palette and the views of a document.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Views, navigation and layout dialogs
void Ractual_size(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rfull_page(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rfull_pasteboard(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rfull_pagewidth(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rfull_pageheight(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rtwentyfive(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rfifty(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rseventyfive(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Ronehundredfifty(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rtwohundered(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rfourhundered(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Ruser_scale(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rlastused_scale(void) {}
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
// STAND-IN: Views, navigation and layout dialogs
void Rview_quickicon(void) {}
// STAND-IN: Views, navigation and layout dialogs
void Rproofmode_toggle(void) {}
