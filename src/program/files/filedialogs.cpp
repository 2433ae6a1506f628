#include "files/files.h"
// The File menu's dialogs: PDF, import and export, text and graphics, preferences, printing, the report and the
// revision history. Each item does nothing until its dialogs and commands exist. STAND-IN: File, print, PDF and
// preference dialogs
void Rsave_pdf(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rimport(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rexport(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rinsert_text(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rplace_graphic(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rexport_text(void) {}
// STAND-IN: File, print, PDF and preference dialogs
void Rexport_graphic(void) {}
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
// STAND-IN: File, print, PDF and preference dialogs
void Rrevision_history(void) {}
// Revision tracking asks nothing until its dialog exists: the save goes on.
// STAND-IN: File, print, PDF and preference dialogs
int32_t Radd_revision(void) { return 1; }
