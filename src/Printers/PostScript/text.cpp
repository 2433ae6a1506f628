// Fonts, re-encoding and text lines of the PostScript driver. Until they
// are written, a page with text fails its job with a debug line; the font
// query answers that the driver takes no font, so none is prepared for it.
#include "psdriver.h"

namespace talvenor::ps {

namespace {

uintptr_t textNotYet(apphandle app, const char *command) {
  TV_dprintf(app, "PostScript: %s is not written yet; the job fails\n", command);
  return 0;
}

}  // namespace

// STAND-IN: PostScript painting
uintptr_t PS_DownloadFontQ(apphandle app, const TagItem *) { return textNotYet(app, "DownloadFontQ"); }

// STAND-IN: PostScript painting
uintptr_t PS_DownloadFont(apphandle app, const TagItem *) { return textNotYet(app, "DownloadFont"); }

// STAND-IN: PostScript painting
uintptr_t PS_FillText(apphandle app, const TagItem *) { return textNotYet(app, "FillText"); }

// STAND-IN: PostScript painting
uintptr_t PS_StrokeText(apphandle app, const TagItem *) { return textNotYet(app, "StrokeText"); }

}  // namespace talvenor::ps
