
#include "common/global.h"
#include "documents/documents.h"
#include "windows/windows.h"
// Document windows: their record, opening and closing.

// The window leaves its document's list and the current window; the
// framework window, the output and the damage list go. Remembering the
// frame, the function tables, the pens and the typing buffer come with the
// document windows.
// STAND-IN: document windows
int32_t VLM_DWindowClose(DWindow *window) {
  if (!window) return 1;
  if (CurDWindow == window) CurDWindow = nullptr;
  if (window->document) TV_RemoveNode(window);
  TVD_CloseOutput(window->output);
  TV_FreeWindow(window->window);
  TV_MHFree(window->damage);
  TV_MHFree(window->typing);
  TV_FreeList(window->functiontables);
  TV_FreeNode(window);
  return 1;
}

// Every window of the document is titled "%s-%s" (document name, window
// name) again, with the document's changed mark; the titles come with the
// document windows.
// STAND-IN: document windows
void VLM_WindowRenamed(Document *) {}

// The window's tool data is cleared and handed to its tool's leave
// handler; tools come with the document windows.
// STAND-IN: document windows
void VLM_LeaveTool(DWindow *window) {
  if (window) window->tooldata = nullptr;
}

// Releases every document window's output and pens, and takes the palettes
// off the screen, while the screen changes.
// STAND-IN: document windows
void VLM_GetOffScreen(void) {}

// Reads the ruler sizes again and gives every window its output back.
// STAND-IN: document windows
void VLM_GetOnScreen(void) {}

// Opens a document window on the document and makes it current; until
// document windows are built there is none to open.
// STAND-IN: document windows
DWindow *VLM_OpenDWindow(Document *) { return nullptr; }
