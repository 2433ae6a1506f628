// The PostScript driver's options panel, embedded in the print-setup
// requester, and the screen requesters it opens.
#include "options.h"

namespace talvenor::ps {

// Without the panel the print-setup requester shows no options for the
// PostScript printers; their records still come from SETOUTPUT.
// STAND-IN: PostScript options panel
WindowHandle *createOptionsPanel(apphandle, apphandle, const PSPPData *, const char *, WindowHandle *, uint16_t,
                                 uint16_t) {
  return nullptr;
}

// STAND-IN: PostScript options panel
PSPPData *readOptionsPanel(apphandle, WindowHandle *) { return nullptr; }

// STAND-IN: PostScript options panel
void freeOptionsPanel(WindowHandle *) {}

}  // namespace talvenor::ps
