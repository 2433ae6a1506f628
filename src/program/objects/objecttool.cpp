#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"
// What the object tools wait for from other areas: the reshape drag of
// paths, and the edit palette's pages of objects (until they exist, the
// general page).

// Until the reshape drag exists a press on a path grabs nothing, so the
// tool goes on with the other objects.
// STAND-IN: path reshape drag
int32_t VLM_reshapePath(Object *, MHandle, const TM2D *, const TagItem *) { return 0; }
// STAND-IN: object edit palettes
void editpalette_object(Object *, int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
