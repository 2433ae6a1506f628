// The border tool, the edit-palette page, the border editor and resizing
// by the handles.
#include "borders.h"

namespace talvenor::borders {

// The tool does nothing yet: every tool event answers 0.
// STAND-IN: Borders tool and palette
uintptr_t toolboxevent(apphandle, const TagItem *) { return 0; }

// STAND-IN: Borders tool and palette
uintptr_t info_BORDER(apphandle, Object *, const TagItem *) { return 0; }

// STAND-IN: Borders tool and palette
uintptr_t editpalette_BORDER(apphandle, Object *, const TagItem *) { return 0; }

// STAND-IN: Borders tool and palette
uintptr_t resize_BORDER(apphandle, Object *, const TagItem *) { return 0; }

// STAND-IN: Borders tool and palette
uintptr_t winmsg_BORDER(apphandle, Object *, const TagItem *) { return 0; }

}  // namespace talvenor::borders
