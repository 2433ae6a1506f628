#include <string>

#include "windows/windows.h"
// The view commands of menus, keys and the wheel: zoom, pages, scrolling
// and the ruler gestures.

namespace {

// Until the view dialogs arrive, keys and the wheel turn pages and zoom
// as the display command does.
void display(std::string what, std::string how) {
  std::string verb = "Display";
  char *words[] = {verb.data(), what.data(), how.data()};
  Cdisplay(3, words);
}

}  // namespace

// STAND-IN: Views, navigation and layout dialogs
void scroll_up(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_down(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_left(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_right(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_up10(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_down10(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_left10(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_right10(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_vert(DWindow *, COORD) {}
// STAND-IN: Views, navigation and layout dialogs
void scroll_horz(DWindow *, COORD) {}
// STAND-IN: Views, navigation and layout dialogs
void zooming_in(DWindow *, int16_t) { display("SCALE", "ZOOMIN"); }
// STAND-IN: Views, navigation and layout dialogs
void zooming_out(DWindow *, int16_t) { display("SCALE", "ZOOMOUT"); }
// STAND-IN: Views, navigation and layout dialogs
void zooming_apply(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void Rzoom_in(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void Rzoom_out(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
void Rnext_page(DWindow *) { display("PAGE", "NEXT"); }
// STAND-IN: Views, navigation and layout dialogs
void Rprevious_page(DWindow *) { display("PAGE", "PREVIOUS"); }
// STAND-IN: Views, navigation and layout dialogs
void Rgoto_page(DWindow *) {}
// STAND-IN: Views, navigation and layout dialogs
int32_t Rset_rulerwell(WinMsg *) { return 0; }
// STAND-IN: Views, navigation and layout dialogs
int32_t Rset_rulerbar(WinMsg *) { return 0; }
// STAND-IN: Views, navigation and layout dialogs
int32_t Rmagnify_page(WinMsg *, void *) { return 0; }
// STAND-IN: Views, navigation and layout dialogs
int32_t Reye_dropper(WinMsg *, void *) { return 0; }
// STAND-IN: Views, navigation and layout dialogs
int32_t Rhelp() { return 0; }
