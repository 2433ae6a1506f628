#include "compose/compose.h"
// Find and replace, spelling and formulas.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Text tool and text dialogs II
void Rfindreplace(void) {}
// STAND-IN: Text tool and text dialogs II
void Rfind_next(void) {}
// STAND-IN: Text tool and text dialogs II
void Rfind_previous(void) {}
// STAND-IN: Text tool and text dialogs II
void Rreplace_next(void) {}
// STAND-IN: Text tool and text dialogs II
void Rreplace_previous(void) {}
// STAND-IN: Text tool and text dialogs II
void Rreplace_attributes(void) {}
// STAND-IN: Text tool and text dialogs II
void Rinsert_formula(void) {}
