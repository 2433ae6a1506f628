#include "objects/objects.h"
#include "windows/windows.h"
// What the object tools wait for from other areas: the edit palette's
// pages of objects (until they exist, the general page).

// STAND-IN: object edit palettes
void editpalette_object(Object *, int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
