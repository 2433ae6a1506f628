#include "objects/objects.h"
// The Edit menu and the arrangement items of the Objects menu.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Object tool, drags and the Edit menu
void Rundo(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rredo(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rcut(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rcopy(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rpaste(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rpaste_asis(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rdelete(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rselect_all(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rdeselect_all(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rduplicate(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rduplicate_nooffset(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rgroup(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rungroup(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rlock_object(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Runlock_object(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rbring_to_front(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rbring_forward(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rsend_to_back(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rsend_backward(void) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rdissolve_object(void) {}
