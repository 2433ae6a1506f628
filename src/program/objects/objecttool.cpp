#include "objects/objects.h"
#include "windows/windows.h"
// The reshape, crop and rotate tools, and the edit palette's pages of
// objects (until they exist, the general page).

// STAND-IN: reshape, crop and rotate tools
int32_t Rreshape_object(WinMsg *, void *) { return 0; }
// STAND-IN: reshape, crop and rotate tools
int32_t Rcrop_object(WinMsg *, void *) { return 0; }
// STAND-IN: reshape, crop and rotate tools
int32_t Rrotate_object(WinMsg *, void *) { return 0; }
// STAND-IN: reshape, crop and rotate tools
int32_t Rkey_reshape(WinMsg *, void *) { return 0; }
// STAND-IN: reshape, crop and rotate tools
int32_t Rkey_crop(WinMsg *, void *) { return 0; }
// STAND-IN: reshape, crop and rotate tools
int32_t Rsyskey_reshape(WinMsg *, void *) { return 0; }
// STAND-IN: reshape, crop and rotate tools
int32_t Rsyskey_crop(WinMsg *, void *) { return 0; }
// STAND-IN: reshape, crop and rotate tools
void *Rentertool_reshape(DWindow *) { return nullptr; }
// STAND-IN: reshape, crop and rotate tools
void Rleavetool_reshape(DWindow *, void *) {}
// STAND-IN: reshape, crop and rotate tools
void Rdrawtool_reshape(DWindow *, void *) {}
// STAND-IN: reshape, crop and rotate tools
void *Rentertool_crop(DWindow *) { return nullptr; }
// STAND-IN: reshape, crop and rotate tools
void Rleavetool_crop(DWindow *, void *) {}
// STAND-IN: reshape, crop and rotate tools
void Rdrawtool_crop(DWindow *, void *) {}
// STAND-IN: reshape, crop and rotate tools
void *Rentertool_rotate(DWindow *) { return nullptr; }
// STAND-IN: reshape, crop and rotate tools
void Rleavetool_rotate(DWindow *, void *) {}
// STAND-IN: reshape, crop and rotate tools
void Rdrawtool_rotate(DWindow *, void *) {}
// STAND-IN: object edit palettes
void editpalette_object(Object *, int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
// STAND-IN: object edit palettes
void editpalette_MULTIPLEOBJECTS(int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
// STAND-IN: object edit palettes
void editpalette_ROTATEMODE(int32_t) { set_editpalette(3016, 541, nullptr, nullptr); }
