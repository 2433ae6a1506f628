#include "kinds/kinds.h"
// The Objects menu's drawing items.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Drawings and EPS objects
void Rcreate_drawing(void) {}
// STAND-IN: Drawings and EPS objects
void Rdissolve_drawing(void) {}
// STAND-IN: Drawings and EPS objects
void Radd_to_drawing(void) {}
