// The control framework and control trees: building a requester's controls
// from its resource, attaching them to a window, sizing, placing and focus.
#include "TalvenorApp.h"
#include "win_internal.h"

// No control is built yet: a window has no panels and no controls.
namespace talvenor::app::controls {

// STAND-IN: controls
void *BuildPanel(WindowHandle *, uint16_t) { return nullptr; }

// STAND-IN: controls
void DestroyTree(void *) {}

// STAND-IN: controls
void AttachTree(WindowHandle *, void *) {}

// STAND-IN: controls
Size MinimumSize(void *) { return {0, 0}; }

// STAND-IN: controls
Size CurrentSize(void *) { return {0, 0}; }

// STAND-IN: controls
void PlaceTree(void *, int32_t, int32_t, int32_t, int32_t) {}

// STAND-IN: controls
void SizeWindowToControls(WindowHandle *) {}

// STAND-IN: controls
void LayoutControls(WindowHandle *) {}

// STAND-IN: controls
void FocusFirstControl(WindowHandle *) {}

// STAND-IN: controls
void *FindControl(WindowHandle *, uint16_t) { return nullptr; }

// STAND-IN: controls
void FocusControl(WindowHandle *, void *) {}

// STAND-IN: controls
uint16_t FocusedControl(WindowHandle *) { return 0; }

// STAND-IN: controls
uint16_t DefaultControl(const WindowHandle *) { return 0; }

// STAND-IN: controls
uint16_t CancelControl(const WindowHandle *) { return 0; }

// STAND-IN: controls
bool IsPushButton(WindowHandle *, uint16_t) { return false; }

}  // namespace talvenor::app::controls
