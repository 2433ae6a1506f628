// The drawing, paths and editors pages of the preferences dialog. Until they are built the
// dialog shows none of them and issues nothing for them.
#include "prefs/prefs_internal.h"

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_drawing_prefs(struct WindowHandle *) {
  return nullptr;
}

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_paths_prefs(struct WindowHandle *) {
  return nullptr;
}

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_editors_prefs(struct WindowHandle *) {
  return nullptr;
}
