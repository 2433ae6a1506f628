
#include "documents/documents.h"
#include "text/text.h"
#include "windows/windows.h"
// The text tool: the mouse, the caret and selection feedback on screen, the
// keyboard and the input method.

// Tells the input method the caret moved; without the text tool there is
// no input method to tell.
// STAND-IN: text tool
void VLM_InputMethodReset(Document *) {}

// Switches the input method off; without the text tool there is none.
// STAND-IN: text tool
void VLM_InputMethodOff(Document *) {}

// Finds no text under a point until the text tool's hit tests exist, so a
// drop finds no target.
// STAND-IN: text tool
TextSelect *VLM_GetSelection(void *, void *, const CBBox *, COORD, COORD, int16_t) { return nullptr; }
// The text tool: selecting text with the mouse, typing and its keys.

// STAND-IN: text tool
int32_t Rselect_text(WinMsg *, void *) { return 0; }
// STAND-IN: text tool
int32_t Rkey_text(WinMsg *, void *) { return 0; }
// STAND-IN: text tool
int32_t Rsyskey_text(WinMsg *, void *) { return 0; }
// STAND-IN: text tool
void *Rentertool_text(DWindow *) { return nullptr; }
// STAND-IN: text tool
void Rleavetool_text(DWindow *, void *) {}
// STAND-IN: text tool
void Rdrawtool_text(DWindow *, void *) {}
// STAND-IN: text tool
void VLM_FlushTextBuffer(DWindow *) {}
