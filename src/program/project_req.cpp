// The File menu's commands, the revision log and history dialogs, the
// import, place, insert and export dialogs and file drops, and the first-run
// set-up.
#include "vellumet_internal.h"

// Saves the current document (asking for its revision entry first), or
// Save As when it has no file yet. Nothing is saved until documents are,
// so the answer is 0.
// STAND-IN: file menu
int32_t Rsave_document(void) { return 0; }

// Quitting asks about every changed document first; until documents are
// saved there is nothing to ask, and the event loop ends at once.
// STAND-IN: file menu
void Rquit_vellumet(void) { TV_SetAppAttr(vlmApp, APPATTR_Quit, 1, TAG_END); }

// Lists the recent files in the File menu.
// STAND-IN: file menu
void refresh_recentmenu(void) {}

// The first-run set-up: the folders the user works in, written as settings.
// STAND-IN: file menu
void InstallApp(void) {}
