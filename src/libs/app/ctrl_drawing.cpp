// The drawing control: a control whose content its window draws.
#include "TalvenorApp.h"
#include "win_internal.h"

namespace talvenor::app::controls {

// STAND-IN: drawing control
uint16_t ControlId(void *) { return 0; }

}  // namespace talvenor::app::controls
