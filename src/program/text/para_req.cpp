#include "documents/documents.h"
#include "text/text.h"
// The paragraph dialogs the text attributes and style-tag dialogs open:
// each answers "cancelled" and leaves the record as it was until the
// dialogs exist.
// STAND-IN: Type dialogs and menus
int32_t get_paragraphformat(WindowHandle *, LayoutElement *, TextAttributes *) { return 0; }
// STAND-IN: Type dialogs and menus
int32_t get_leading(WindowHandle *, LayoutElement *, TextAttributes *) { return 0; }
// STAND-IN: Type dialogs and menus
int32_t get_tracking(WindowHandle *, LayoutElement *, TextAttributes *) { return 0; }
// STAND-IN: Type dialogs and menus
int32_t get_paragraphrules(WindowHandle *, LayoutElement *, TextAttributes *) { return 0; }
