#include "objects/objects.h"
#include "windows/windows.h"
// The edit palette's page of one selected object: the object's kind shows
// and fills its own page for the tool in use.

using namespace talvenor::vlm;

// The entry hands the kind the object's selected parts (a path's selected
// points for the reshape page). 0 when the kind shows no page of its own.
uintptr_t editpalette_object(OBEntry *entry, int32_t dragmode) {
  WindowHandle *palette = windows::editpaletteWindow();
  if (!entry || !entry->object || !palette) return 0;
  return VLM_ObjectEvent(entry->object, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette, OBJTAG_Data, entry, OBJTAG_Mode,
                         static_cast<uintptr_t>(static_cast<uint16_t>(dragmode)), TAG_END);
}
