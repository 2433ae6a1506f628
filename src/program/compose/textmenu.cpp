#include "compose/compose.h"
// Find and replace, spelling and formulas.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Text tool and text dialogs II
void Rspell_check(void) {}
// STAND-IN: Text tool and text dialogs II
void Rlookup_spelling(void) {}
