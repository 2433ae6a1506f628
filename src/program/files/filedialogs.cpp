// The File menu's dialogs: PDF, preferences, printing and the report; each
// item does nothing until its dialogs and commands exist.
#include <cstring>

#include "files/files.h"

// STAND-IN: File, print, PDF and preference dialogs
void Rsave_pdf(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rpreferences(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rfont_prefs(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rset_screen_mode(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rprint_prefs(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rprint_document(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rreports(void) {}
