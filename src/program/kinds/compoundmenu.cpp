#include "kinds/kinds.h"
#include "objects/objects.h"
// The Objects menu's group and compound items.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Group and compound tools
void Rcreate_compound(void) {}
// STAND-IN: Group and compound tools
void Rgroup(void) {}
// STAND-IN: Group and compound tools
void Rungroup(void) {}
