// The text object's interactive side: the resize drag of its box and the
// handle grab of a resize of several objects, the reshape of its effect
// path, its keys, its information note and its page of the edit palette
// with the button that opens the text-effect extension's dialog. Each
// change of a document is one command built here; typing into the object
// is the text tool's.
#include <algorithm>
#include <cstdint>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using namespace talvenor::vlm::kindtool;

namespace {

constexpr uint16_t kTextObjPage = 3031, kTextObjIcon = 275;
constexpr uint16_t kEffectButton = 53;
// The extension's call: its edit dialog is event 0 of item 0.
constexpr uint32_t kExtensionEvent = 0x80000191u;
constexpr uintptr_t kEditDialogEvent = 0;
constexpr uint16_t kEffectItem = 0;
// More than one point each way after scaling, or nothing is sent.
constexpr int64_t kSmallestSide = 25400;

TextObj &textOf(Object *object) { return *reinterpret_cast<TextObj *>(object); }
bool isTextObj(const Object *object) { return object && object->kind == KIND_TEXTOBJ; }

// Plain text is composed first, so that its box is the one its lines make
// now.
void composeIfStale(Object *object) {
  if (object->flags & TEXTOBJ_STALE) calculate_textobjltable(object, VLM_TrueParentPG(object));
}

// The box the handles sit on.
CBBox textObjRect(Object *object) {
  composeIfStale(object);
  const TextObj &t = textOf(object);
  return {std::min(t.x1, t.x2), std::min(t.y1, t.y2), std::max(t.x1, t.x2), std::max(t.y1, t.y2)};
}

const ResizeKind kTextObjResize{KIND_TEXTOBJ, "EDITTEXTOBJ", textObjRect, Rresize_textobj, false, nullptr};

// The size arrows: the width or height one step larger or smaller by the
// arrow (other data leaves it), then the page's size as read, without the
// rotation fields' command.
void stepTextObjSize(WindowHandle *palette, Object *object, const WinMsg *message, bool across) {
  COORD x = 0, y = 0, width = 0, height = 0;
  int32_t sh = 0, sv = 0;
  if (!gettextobjcoords(palette, object, &x, &y, &width, &height, &sh, &sv)) return;
  COORD &size = across ? width : height;
  size = saturate(size + nudgeStep(message));
  settextobjcoords(object, x, y, width, height, sh, sv);
}

// The extension's dialog changes the object by its own EditTextObj lines.
void openEffectDialog(Object *object) {
  const char *name = VLM_FindInstalledName(kEffectItem, KIND_TEXTOBJ);
  if (!name) return;
  WindowHandle *window = CurDWindow ? CurDWindow->window : nullptr;
  TV_DoModule(gd->extensionmodules, MODCMD_ExtensionEvent, MODSUB_ENGINE_EXTENSION, object, MODTAG_HostFunctions,
              modfunctbl, MODINFO_Name, name, MODTAG_NoInteraction, 1, kExtensionEvent, kEditDialogEvent, OBJATTR_Kind,
              KIND_TEXTOBJ, window ? MODTAG_Window : TAG_IGNORE, window, TAG_END);
}

void textObjControl(WindowHandle *, Object *object, const WinMsg *message) {
  if (message->id == kEffectButton) openEffectDialog(object);
}

const ShapePage kTextObjPageEvents{apply_textobj, stepTextObjSize, textObjControl};

}  // namespace

// ======================================================== object events

uintptr_t pointgrab_TEXTOBJ(Object *object, const TagItem *tags) { return grabHandle(kTextObjResize, object, tags); }
uintptr_t resize_TEXTOBJ(Object *object, const TagItem *tags) { return beginResize(kTextObjResize, object, tags); }
int32_t Rresize_textobj(DWindow *window, WinMsg *message, void *record) {
  return resizeMessage(window, message, record);
}
void resizetextobj(DWindow *window, void *record, int16_t bracket) { drawResizeFeedback(window, record, bracket); }

// The effect path is reshaped through the map its points are drawn,
// selected and edited by (textobjEffectMap), so that a press on a shown
// handle takes that point and the point lands under the pointer.
uintptr_t reshape_TEXTOBJ(Object *object, const TagItem *tags) {
  if (!isTextObj(object) || !textOf(object).path) return 0;
  TM2D *parent = VLM_CreateObjectParentTM2D(object);
  TM2D *turned = parent ? turnedMap(parent, *object) : nullptr;
  TV_FreeTM2D(parent);
  TM2D *map = turned ? textobjEffectMap(object) : nullptr;
  if (!map) {
    TV_FreeTM2D(turned);
    return 0;
  }
  TV_ConcateTM2D(map, turned);
  TV_FreeTM2D(turned);
  const int32_t done = VLM_reshapePath(object, textOf(object).path, map, tags);
  TV_FreeTM2D(map);
  return static_cast<uintptr_t>(done);
}

uintptr_t winmsg_TEXTOBJ(Object *, const TagItem *tags) { return shapeKeys(tags); }
uintptr_t info_TEXTOBJ(Object *, const TagItem *) { return infoNote(); }

uintptr_t editpalette_TEXTOBJ(Object *object, const TagItem *tags) {
  WindowHandle *palette = paletteFor(tags);
  if (!palette || !isTextObj(object)) return 0;
  set_editpalette(kTextObjPage, kTextObjIcon, reinterpret_cast<void *>(editpaltextobj_event), object);
  // The page is shared with kinds that hide the button.
  TV_SetReqObjAttr(palette, kEffectButton, CTRLATTR_Hidden, 0, CTRLATTR_Disabled,
                   textmorphAvailable(kEffectItem) ? 0 : 1, TAG_END);
  composeIfStale(object);
  const TextObj &t = textOf(object);
  showObjectCoord(palette, 10, VLM_DWObjectHCtoA, object, t.x1);
  showObjectCoord(palette, 12, VLM_DWObjectVCtoA, object, t.y1);
  showCoord(palette, 14, VLM_HCtoA, saturate(int64_t{t.x2} - t.x1));
  showCoord(palette, 16, VLM_VCtoA, saturate(int64_t{t.y2} - t.y1));
  showDecimal(palette, 18, 1000, 10, "%");
  showDecimal(palette, 20, 1000, 10, "%");
  epobject_set(palette, object);
  return 1;
}

int32_t editpaltextobj_event(WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  if (!isTextObj(object)) return 0;
  return shapePageEvent(kTextObjPageEvents, message, data);
}

// The rotation fields run their own command first; the place follows.
void apply_textobj(WindowHandle *palette, Object *object) {
  if (!palette || !isTextObj(object)) return;
  COORD x = 0, y = 0, width = 0, height = 0;
  int32_t sh = 0, sv = 0;
  const bool read = gettextobjcoords(palette, object, &x, &y, &width, &height, &sh, &sv);
  epobject_apply(palette, object);
  if (read)
    settextobjcoords(object, x, y, width, height, sh, sv);
  else
    RefreshFlags |= REFRESH_EDITPALETTE;
  VLM_ActivateCurDWindow(1);
}

// A scale beyond what 16 bits hold is refused rather than read as a small
// one: false, and nothing is to be sent.
bool gettextobjcoords(WindowHandle *palette, Object *object, COORD *x, COORD *y, COORD *width, COORD *height,
                      int32_t *sh, int32_t *sv) {
  PlaceFields f{};
  if (!palette || !object || !readPlaceFields(palette, object, f)) return false;
  *x = f.x, *y = f.y, *width = f.width, *height = f.height, *sh = f.across, *sv = f.down;
  return true;
}

// The scaled sides in 64 bits, held to the coordinate range; a side of a
// point or less sends nothing and has the page show the object again.
void settextobjcoords(Object *object, COORD x, COORD y, COORD width, COORD height, int32_t sh, int32_t sv) {
  const COORD w = scaledSize(width, sh), h = scaledSize(height, sv);
  if (!object || w <= kSmallestSide || h <= kSmallestSide) {
    RefreshFlags |= REFRESH_EDITPALETTE;
    return;
  }
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITTEXTOBJ");
  if (!cmd) return;
  const bool built = TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, x) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, y) &&
                     VLM_AddCmdObjectHCOORD(cmd, object, saturate(int64_t{x} + w)) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, saturate(int64_t{y} + h));
  runBuilt(cmd, built);
}
