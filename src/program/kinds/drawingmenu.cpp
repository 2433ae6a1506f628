#include "kinds/kinds.h"
// The Objects menu's drawing and mask items.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Drawings and EPS objects
void Rcreate_drawing(void) {}
// STAND-IN: Drawings and EPS objects
void Rdissolve_drawing(void) {}
// STAND-IN: Drawings and EPS objects
void Radd_to_drawing(void) {}
// STAND-IN: Drawings and EPS objects
void Rmake_mask(void) {}
// STAND-IN: Drawings and EPS objects
void Rrelease_mask(void) {}
// STAND-IN: Drawings and EPS objects
void Rclear_mask(void) {}
// STAND-IN: Drawings and EPS objects
void Rgenerate_mask(void) {}
// STAND-IN: Drawings and EPS objects
void Rmask_options(void) {}
