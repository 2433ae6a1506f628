// The general and typographic pages of the preferences dialog. Until they
// are built the dialog shows neither and issues nothing for them.
#include "prefs/prefs_internal.h"

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_general_prefs(struct WindowHandle *) {
  return nullptr;
}

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_typographic_prefs(struct WindowHandle *) {
  return nullptr;
}
