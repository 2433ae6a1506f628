// The preferences dialog and its settings-file commands; the measurement
// and files pages, which the dialog builds itself. Until they are built the
// dialog shows neither page and issues nothing for them.
#include "prefs/prefs_internal.h"

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_measurement_prefs(struct WindowHandle *) {
  return nullptr;
}

// STAND-IN: File, print, PDF and preference dialogs
struct PreferencePage *create_files_prefs(struct WindowHandle *) {
  return nullptr;
}
