// Paths, clips, fills and strokes of the PostScript driver. Until they are
// written, a page with paint fails its job with a debug line, so that no
// job claims a page it left blank.
#include "psdriver.h"

namespace talvenor::ps {

namespace {

uintptr_t notYet(apphandle app, const char *command) {
  TV_dprintf(app, "PostScript: %s is not written yet; the job fails\n", command);
  return 0;
}

}  // namespace

// STAND-IN: PostScript painting
uintptr_t PS_BeginPath(apphandle app, const TagItem *) { return notYet(app, "BeginPath"); }

// STAND-IN: PostScript painting
uintptr_t PS_PathMoveTo(apphandle app, const TagItem *) { return notYet(app, "PathMoveTo"); }

// STAND-IN: PostScript painting
uintptr_t PS_PathLineTo(apphandle app, const TagItem *) { return notYet(app, "PathLineTo"); }

// STAND-IN: PostScript painting
uintptr_t PS_PathCurveTo(apphandle app, const TagItem *) { return notYet(app, "PathCurveTo"); }

// STAND-IN: PostScript painting
uintptr_t PS_PathClose(apphandle app, const TagItem *) { return notYet(app, "PathClose"); }

// STAND-IN: PostScript painting
uintptr_t PS_WritePath(apphandle app, const TagItem *) { return notYet(app, "WritePath"); }

// STAND-IN: PostScript painting
uintptr_t PS_BeginClip(apphandle app, const TagItem *) { return notYet(app, "BeginClip"); }

// STAND-IN: PostScript painting
uintptr_t PS_EndClip(apphandle app, const TagItem *) { return notYet(app, "EndClip"); }

// STAND-IN: PostScript painting
uintptr_t PS_FillPath(apphandle app, const TagItem *) { return notYet(app, "FillPath"); }

// STAND-IN: PostScript painting
uintptr_t PS_StrokePath(apphandle app, const TagItem *) { return notYet(app, "StrokePath"); }

}  // namespace talvenor::ps
