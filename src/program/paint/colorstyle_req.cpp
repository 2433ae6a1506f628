#include "common/common.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "styles/styles.h"
// The colour-style dialogs and files, and the colour dialog of an unnamed
// colour: each ends in script commands. Until they exist each answers as
// cancelled and issues nothing.

// STAND-IN: colour style dialogs
int32_t new_colorstyle(WindowHandle *, LayoutElement *, StyleTag *, void *) { return 0; }
// STAND-IN: colour style dialogs
int32_t edit_colorstyle(WindowHandle *, StyleTag *, void *) { return 0; }
// STAND-IN: colour style dialogs
int32_t delete_colorstyle(WindowHandle *, StyleTag *) { return 0; }
// STAND-IN: colour style dialogs
int32_t append_colorstyle(WindowHandle *) { return 0; }
// STAND-IN: colour style dialogs
int32_t save_colorstyle(void) { return 0; }
// STAND-IN: colour style dialogs
int32_t saveas_colorstyle(WindowHandle *) { return 0; }
// STAND-IN: colour style dialogs
int32_t edit_color(WindowHandle *, LayoutElement *, ColorEdit *) { return 0; }
// STAND-IN: colour style dialogs
int32_t define_colorstyle(WindowHandle *, LayoutElement *, VStr64 *) { return 0; }
