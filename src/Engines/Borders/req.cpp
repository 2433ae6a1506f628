// The border tool, the edit-palette page, the border editor and resizing
// by the handles.
#include "borders.h"

namespace talvenor::borders {

// STAND-IN: Borders tool and palette
uintptr_t editpalette_BORDER(apphandle, Object *, const TagItem *) { return 0; }

// --------------------------------------------- the edit palette's page

WindowHandle *borderPalette(BorderInstance *instance) {
  if (!instance) return nullptr;
  if (!instance->editpalette && instance->moduleapp)
    instance->editpalette = TV_CreateSubRequester(instance->moduleapp, kPaletteRequester);
  return instance->editpalette;
}

WindowHandle *showDragPalette(BorderInstance *instance) {
  WindowHandle *page = borderPalette(instance);
  if (!page || !TVO_SetEditPalette(instance->application, page, instance->icon, nullptr, nullptr)) return nullptr;
  return page;
}

void setPaletteText(WindowHandle *palette, uint16_t id, const char *text) {
  if (palette) TV_SetReqObjAttr(palette, id, CTRLATTR_String, text ? text : "", TAG_END);
}

// STAND-IN: Borders tool and palette
int32_t editpalborder_event(WinMsg *, void *) { return 0; }

// STAND-IN: Borders tool and palette
int32_t apply_border(BorderInstance *, WindowHandle *, Object *) { return 0; }

// STAND-IN: Borders tool and palette
int32_t ep_rotate(BorderInstance *, WindowHandle *, Object *, int32_t, int32_t, int32_t) { return 0; }

// ---------------------------------------------------- the border editor

// STAND-IN: Borders tool and palette
int32_t editborder(BorderInstance *, Object *) { return 0; }

// STAND-IN: Borders tool and palette
int32_t editborder_callback(WinMsg *) { return 0; }

// STAND-IN: Borders tool and palette
void editborder_update(WindowHandle *) {}

// STAND-IN: Borders tool and palette
void draw_borderselect(WindowHandle *) {}

// STAND-IN: Borders tool and palette
int32_t applyborder(WindowHandle *) { return 0; }

}  // namespace talvenor::borders
