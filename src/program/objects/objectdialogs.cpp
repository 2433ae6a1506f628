#include "objects/objects.h"
// The Objects menu's dialogs: text wrap, transform, rotate, align, distribute, move.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Object dialogs and the top bar
void Rtext_wrap(void) {}
// STAND-IN: Object dialogs and the top bar
void Rtransform(void) {}
// STAND-IN: Object dialogs and the top bar
void Rtransform_defaults(void) {}
// STAND-IN: Object dialogs and the top bar
void Rrotate(void) {}
// STAND-IN: Object dialogs and the top bar
void Ralign_object(void) {}
// STAND-IN: Object dialogs and the top bar
void Rdistribute(void) {}
// STAND-IN: Object dialogs and the top bar
void Rmove_object(void) {}
// STAND-IN: Object dialogs and the top bar
void Rmove_to_page(void) {}
