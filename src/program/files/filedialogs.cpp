// The File menu's preferences dialog: the item does nothing until the
// dialog and its pages exist.
#include "files/files.h"

// STAND-IN: File, print, PDF and preference dialogs
void Rpreferences(void) {}
