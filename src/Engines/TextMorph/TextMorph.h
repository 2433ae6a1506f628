// The text-effect extension's own declarations: the effect path buffer and
// its builders, the preset shapes by button id, and the edit-frame
// requester. The extension's tests compile main.cpp in beside them.
#ifndef TEXTMORPH_TEXTMORPH_H
#define TEXTMORPH_TEXTMORPH_H

#include <stdint.h>

#include "TalvenorApp.h"

// Element types of an effect path, each starting with its 16-bit type in
// the host's byte order; the markers are two bytes long, so what follows
// one is not 4-byte aligned.
constexpr uint16_t kMorphMoveTo = 1, kMorphLineTo = 2, kMorphCurveTo = 3, kMorphAbovePath = 13, kMorphOnPath = 14,
                   kMorphBelowPath = 15;
constexpr uint32_t kMorphPointSize = 12, kMorphCurveSize = 28, kMorphMarkerSize = 2;

// Shape kinds: text between the first two subpaths, or along them.
constexpr int16_t kMorphBetween = 1, kMorphAlong = 2;

// Appends one element at `*used` (the handle grows to fit, the new bytes
// zero) and adds its size; 0 with the handle and counter untouched when the
// handle cannot grow.
int32_t AddMoveTo(MHandle handle, uint32_t *used, COORD x, COORD y);
int32_t AddLineTo(MHandle handle, uint32_t *used, COORD x, COORD y);
int32_t AddCurveTo(MHandle handle, uint32_t *used, COORD x1, COORD y1, COORD x2, COORD y2, COORD x3, COORD y3);
int32_t AddAbovePath(MHandle handle, uint32_t *used);
int32_t AddOnPath(MHandle handle, uint32_t *used);
int32_t AddBelowPath(MHandle handle, uint32_t *used);

// A preset: stores its kind, forced and default distortion where the
// pointers (each optional) say, then appends its elements to the handle;
// without a handle it only answers the outputs. 0 when an element could
// not be appended.
using TextMorphPathFunc = int32_t (*)(MHandle handle, uint32_t *used, int16_t *forced, int16_t *distort, int16_t *kind);

struct TextMorphPathRow {
  uint16_t id;
  uint16_t pad;
  TextMorphPathFunc func;
};

// The presets by the id of their button, ascending, ended by id 0.
extern const TextMorphPathRow textmorphpath_func[];

// The row of a button id, or NULL when no preset has that id.
const TextMorphPathRow *findmorphrow(uint16_t id);

// A coordinate appended to a command as inches with the letter i.
int16_t TV_AddCmdHCOORD(struct MacroCmd *cmd, COORD value);
int16_t TV_AddCmdVCOORD(struct MacroCmd *cmd, COORD value);

// The edit-frame requester for the text object of the call.
uintptr_t editframe(apphandle app, const struct TagItem *tags);
int32_t editframe_callback(struct WinMsg *message);
void apply_frame(struct WindowHandle *requester);

// The requester's user data: the call's application and the module's own.
struct TextMorphFrameData {
  apphandle app;
  apphandle module;
};

#endif
