#include "objects/objects.h"
// Object information, an object's line and fill, the object styles.
// Each item does nothing until its dialogs and commands exist.
// STAND-IN: Object styles, info and line-and-fill
void Robject_info(void) {}
// STAND-IN: Object styles, info and line-and-fill
void Robject_linefill(void) {}
// STAND-IN: Object styles, info and line-and-fill
void Rdefine_objectstyles(void) {}
// STAND-IN: Object styles, info and line-and-fill
void execute_objectstylesmenu(uint16_t, uint16_t) {}
