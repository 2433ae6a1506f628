#include "kinds/kinds.h"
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
// Until the reshape drag exists a press on a path grabs nothing, so the
// tool goes on with the other objects.
// STAND-IN: reshape, crop and rotate tools
int32_t VLM_reshapePath(Object *, MHandle, const TM2D *, const TagItem *) { return 0; }
// Entering, leaving and redrawing these tools show the selection's handles
// as the object tool does, each kind drawing them for the tool at hand.
void *Rentertool_reshape(DWindow *window) { return Rentertool_object(window); }
void Rleavetool_reshape(DWindow *window, void *tooldata) { Rleavetool_object(window, tooldata); }
void Rdrawtool_reshape(DWindow *window, void *tooldata) { Rdrawtool_object(window, tooldata); }
void *Rentertool_crop(DWindow *window) { return Rentertool_object(window); }
void Rleavetool_crop(DWindow *window, void *tooldata) { Rleavetool_object(window, tooldata); }
void Rdrawtool_crop(DWindow *window, void *tooldata) { Rdrawtool_object(window, tooldata); }
void *Rentertool_rotate(DWindow *window) { return Rentertool_object(window); }
void Rleavetool_rotate(DWindow *window, void *tooldata) { Rleavetool_object(window, tooldata); }
void Rdrawtool_rotate(DWindow *window, void *tooldata) { Rdrawtool_object(window, tooldata); }
// STAND-IN: object edit palettes
void editpalette_object(Object *, int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
// STAND-IN: object edit palettes
void editpalette_MULTIPLEOBJECTS(int32_t) { set_editpalette(3016, 42, nullptr, nullptr); }
// STAND-IN: object edit palettes
void editpalette_ROTATEMODE(int32_t) { set_editpalette(3016, 541, nullptr, nullptr); }
