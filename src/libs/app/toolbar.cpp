// Tool bars: the application's tool bar, its items and their states, and
// its place in every document window.
#include "TalvenorApp.h"
#include "app_internal.h"

// STAND-IN: tool bars
void install_toolbar(WindowHandle *) {}

namespace talvenor::app {

// No tool bar is made yet, so there is none to free.
// STAND-IN: tool bars
void freeToolbars(apphandle) {}

}  // namespace talvenor::app
