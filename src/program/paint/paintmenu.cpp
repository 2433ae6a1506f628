#include "paint/paint.h"
// Line and fill of text, colours, index topics and figure types.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Paint, index and figure dialogs
void Rtype_linefill(void) {}
// STAND-IN: Paint, index and figure dialogs
void Rdefine_colors(void) {}
// STAND-IN: Paint, index and figure dialogs
void Rdefine_indextopics(void) {}
// STAND-IN: Paint, index and figure dialogs
void Rdefine_figuretypes(void) {}
