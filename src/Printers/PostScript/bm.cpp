// Bitmaps of the PostScript driver. Until they are written, a page with a
// bitmap fails its job with a debug line.
#include "psdriver.h"

namespace talvenor::ps {

// STAND-IN: PostScript painting
uintptr_t PS_SendBitmap(apphandle app, const TagItem *) {
  TV_dprintf(app, "PostScript: SendBitmap is not written yet; the job fails\n");
  return 0;
}

}  // namespace talvenor::ps
