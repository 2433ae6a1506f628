
#include "objects/objects.h"
#include "windows/windows.h"
// The object, reshape, crop and rotate tools.

// STAND-IN: Object tool, drags and the Edit menu
int32_t Rselect_object(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rreshape_object(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rcrop_object(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rrotate_object(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rkey_object(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rkey_reshape(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rkey_crop(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rsyskey_object(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rsyskey_reshape(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
int32_t Rsyskey_crop(WinMsg *, void *) { return 0; }
// STAND-IN: Object tool, drags and the Edit menu
void *Rentertool_object(DWindow *) { return nullptr; }
// STAND-IN: Object tool, drags and the Edit menu
void Rleavetool_object(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rdrawtool_object(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void *Rentertool_reshape(DWindow *) { return nullptr; }
// STAND-IN: Object tool, drags and the Edit menu
void Rleavetool_reshape(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rdrawtool_reshape(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void *Rentertool_crop(DWindow *) { return nullptr; }
// STAND-IN: Object tool, drags and the Edit menu
void Rleavetool_crop(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rdrawtool_crop(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void *Rentertool_rotate(DWindow *) { return nullptr; }
// STAND-IN: Object tool, drags and the Edit menu
void Rleavetool_rotate(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void Rdrawtool_rotate(DWindow *, void *) {}
// STAND-IN: Object tool, drags and the Edit menu
void editpalette_object(Object *, int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
// STAND-IN: Object tool, drags and the Edit menu
void editpalette_MULTIPLEOBJECTS(int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
// STAND-IN: Object tool, drags and the Edit menu
void editpalette_ROTATEMODE(int32_t) { set_editpalette(3016, 541, nullptr, nullptr); }
