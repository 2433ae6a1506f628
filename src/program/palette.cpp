// Interface refresh and pointers of the document windows.
#include "vellumet_internal.h"

// Every document window shows the busy pointer.
// STAND-IN: palettes
void VLM_SetBusyPointer(apphandle) {}

// Every document window is marked for a pointer update, so that its tool's
// pointer returns.
// STAND-IN: palettes
void VLM_RestorePointer(apphandle) {}
