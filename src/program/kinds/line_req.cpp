// The line's interactive events: its page of the edit palette, the resize
// drag of its ends, the keys of its tool and the end under the pointer.
#include "kinds/kinds.h"
#include "objects/objects.h"

// Until the palette page exists the line shows none.
// STAND-IN: object tools
uintptr_t editpalette_LINE(Object *, const TagItem *) { return 0; }

// Until the drag exists no end starts one.
// STAND-IN: object tools
uintptr_t resize_LINE(Object *, const TagItem *) { return 0; }

// Until the tool's keys exist none is handled.
// STAND-IN: object tools
uintptr_t winmsg_LINE(Object *, const TagItem *) { return 0; }

// Until the drag that reads it exists no end is grabbed.
// STAND-IN: object tools
uintptr_t pointgrab_LINE(Object *, const TagItem *) { return 0; }
