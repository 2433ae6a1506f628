
#include "kinds/kinds.h"
#include "objects/objects.h"
// The column's interactive events: its information, its page of the edit
// palette, the resize drag of its handles, the keys of its tool and the
// handle under the pointer.

// Until the column dialogs exist there is nothing to show.
// STAND-IN: column tool
uintptr_t info_COLUMN(Object *, const TagItem *) { return 0; }

// Until the palette page exists the column shows none.
// STAND-IN: column tool
uintptr_t editpalette_COLUMN(Object *, const TagItem *) { return 0; }

// Until the drag exists no handle starts one.
// STAND-IN: column tool
uintptr_t resize_COLUMN(Object *, const TagItem *) { return 0; }

// Until the tool's keys exist none is handled.
// STAND-IN: column tool
uintptr_t winmsg_COLUMN(Object *, const TagItem *) { return 0; }

// Until the drag exists no handle is under the pointer.
// STAND-IN: column tool
uintptr_t pointgrab_COLUMN(Object *, const TagItem *) { return 0; }
