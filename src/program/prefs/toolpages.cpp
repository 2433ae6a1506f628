// The toolbox and tool-bar pages of the preferences dialog. Until they are built the
// dialog shows none of them and issues nothing for them.
#include "prefs/prefs_internal.h"

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_toolbox_prefs(struct WindowHandle *) {
  return nullptr;
}

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_toolbar_prefs(struct WindowHandle *) {
  return nullptr;
}
