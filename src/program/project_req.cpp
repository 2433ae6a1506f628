// The File menu's commands, the revision log and history dialogs, the
// import, place, insert and export dialogs and file drops.
#include "vellumet_internal.h"

// Saves the current document (asking for its revision entry first), or
// Save As when it has no file yet. Nothing is saved until documents are,
// so the answer is 0.
// STAND-IN: file menu
int32_t Rsave_document(void) { return 0; }
