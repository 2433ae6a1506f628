
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
// The fill and stroke dialogs and the commands they issue.

// Runs the line-and-fill dialog on the record; 1 when the user confirmed.
// Until the dialog exists nothing is confirmed.
// STAND-IN: fill and stroke dialogs
int32_t get_linefill(WindowHandle *, LayoutElement *, FillStrokeEdit *, int32_t, void *, UndoCapture **) { return 0; }
