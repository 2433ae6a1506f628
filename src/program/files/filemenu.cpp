
#include "files/files.h"
// The File menu's commands, the revision log and history dialogs, the
// import, place, insert and export dialogs and file drops, and the first-run
// set-up.

// Saves the current document (asking for its revision entry first), or
// Save As when it has no file yet. Nothing is saved until documents are,
// so the answer is 0.
// STAND-IN: file menu
int32_t Rsave_document(void) { return 0; }

// Quitting asks about every changed document first.
void Rquit_vellumet(void) {
  char quit[] = "QUIT", alert[] = "ALERT";
  char *words[] = {quit, alert};
  quit_vellumet(2, words);
}

// Adds a file to the recent files of the File menu.
// STAND-IN: file menu
void add_openrecent_path(const char *) {}

// Lists the recent files in the File menu.
// STAND-IN: file menu
void refresh_recentmenu(void) {}

// The first-run set-up: the folders the user works in, written as settings.
// STAND-IN: file menu
void InstallApp(void) {}
