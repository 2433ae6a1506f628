#include "kinds/kinds.h"
// The Objects menu's compound item.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Group and compound tools
void Rcreate_compound(void) {}
