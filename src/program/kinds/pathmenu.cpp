#include "kinds/kinds.h"
// The Objects menu's path items.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Path operations, text objects and formulas I
void Rmerge_paths(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rconvert_to_path(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rflatten_path(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rsmooth_path(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rreverse_path(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rpathmath_or(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rpathmath_and(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rpathmath_xor(void) {}
// STAND-IN: Path operations, text objects and formulas I
void Rpathmath_sub(void) {}
