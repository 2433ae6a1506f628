// The polygon's interactive events: its information, its page of the edit
// palette, the resize drag, the keys of its tool and the handle under the
// pointer.
#include "kinds/kinds.h"
#include "objects/objects.h"

// Until the information dialog exists the polygon shows none.
// STAND-IN: object tools
uintptr_t info_POLYGON(Object *, const TagItem *) { return 0; }

// Until the palette page exists the polygon shows none.
// STAND-IN: object tools
uintptr_t editpalette_POLYGON(Object *, const TagItem *) { return 0; }

// Until the drag exists no handle starts one.
// STAND-IN: object tools
uintptr_t resize_POLYGON(Object *, const TagItem *) { return 0; }

// Until the tool's keys exist none is handled.
// STAND-IN: object tools
uintptr_t winmsg_POLYGON(Object *, const TagItem *) { return 0; }

// Until the drag that reads it exists no handle is grabbed.
// STAND-IN: object tools
uintptr_t pointgrab_POLYGON(Object *, const TagItem *) { return 0; }
