// What pictures, drawings and EPS objects share of their frame: the frame
// box, the content offset and the frame path stretched onto the box, which
// is their mask. Each kind hands the fields of its own record; the events
// and commands here edit the path and keep the frame on it.
#ifndef VELLUMET_KINDS_FRAMED_INTERNAL_H
#define VELLUMET_KINDS_FRAMED_INTERNAL_H

#include "objects/objects.h"

namespace talvenor::vlm::framed {

// The frame fields of one object's record.
struct Frame {
  CBBox &box;          // parent coordinates before the object's turn
  COORD (&offset)[2];  // the content's corner from the frame's top-left
  MHandle &path;       // the mask, or NULL
  CBBox &pathbox;      // the frame path's own bounds
};
using FrameOf = Frame (*)(Object *object);

bool hasPoints(MHandle path);
// The bounds of the path's points through `map` (NULL: its own
// coordinates); false for a path without points.
bool pathBox(MHandle path, const TM2D *map, CBBox &box);
// The path box made again from the path (empty without points).
void recomputePathBox(const Frame &frame);

// F: frame-path coordinates to parent coordinates after `outer` (NULL:
// alone), the path's bounds stretched onto the frame box; an axis without
// extent is not scaled. The window-page map of the object followed by F:
// where the frame path's points show. NULL without memory; the caller
// frees either.
TM2D *frameMap(const Frame &frame, const TM2D *outer);
TM2D *windowFrameMap(Object *object, const Frame &frame);

// The frame shape on the output, in a sub-path bracket: the frame path
// through F, or the frame box; 0 when an output step fails.
int32_t frameShape(const Frame &frame, TVD_Output *output, int32_t mode);

// After a path edit the frame follows the path, so that the points that
// did not move stay where they showed. A path that had no extent before
// (a first point added to a bare frame) was placed at the frame's corner
// unscaled, and the frame takes its box from there.
void followPath(Object *object, const Frame &frame);

// Event 15 through the object's parent-to-page map.
int32_t boundOnParentPage(Object *object);

// The frame path mapped through F into the object's own coordinates, as
// the handles show it; NULL without memory. The caller frees it.
MHandle shownFramePath(const Frame &frame);
// Event 29: the part handles of the frame path's points.
int32_t drawPartHandles(Object *object, const Frame &frame, const TagItem *tags);
// The reshape tool's handles: the frame path's outline and points.
bool drawPathHandles(TVD_Output *output, const Frame &frame, const TagItem *tags);

// Event 20: the object added to the list when `hits` takes the rectangle,
// and then the frame path's points inside it (moved by the point offset
// when the tags give one).
int32_t getSelection(Object *object, const Frame &frame, const TagItem *tags,
                     bool (*hits)(Object *object, const TagItem *tags));

// Events 33 to 38 on the frame path: a created, edited or nudged point
// fits the frame to the path and bounds the object; a split only fits it;
// deleting the last point deletes the object into the event's capture.
// Each change records the kind's geometry first (`record`, with the
// event's capture), so that Undo puts the frame back with the path.
// Other events answer 0.
using GeometryRecord = int32_t (*)(Object *object, UndoCapture *capture);
uintptr_t pointEvent(Object *object, const Frame &frame, uint32_t event, const TagItem *tags, GeometryRecord record);

// Event 49: the frame path made a path object in front of the object,
// recorded in `capture`; the path takes the frame's placing of the mask,
// so that it shows where the mask did. With `onlySelected` it becomes the
// document's one selected object, else it joins the selection. NULL when
// it cannot be made (the mask is then left as it was).
Object *releasedPath(Object *object, const Frame &frame, UndoCapture *capture, bool onlySelected);

// The mask commands of a kind over the modifiable selection, in one step
// named `step`. `passCapture`: the step records what the kind does (a
// failure takes it back), else it records nothing (a failure drops it).
// `stopAtFailure`: the first object that fails fails the command.
struct MaskCommand {
  int16_t kind;
  const char *step;
  uint32_t event;
  bool passCapture;
  bool stopAtFailure;
};
int32_t maskCommand(int32_t count, char **words, const MaskCommand &command);

// MakeXMask: the first object of the kind among the targets, sorted back
// to front, masked by the others, which go into the step. Without such an
// object the error `error` with its text. `keepFailedStep`: a kind that
// failed still ends its step, else the step is taken back.
struct MakeMaskCommand {
  int16_t kind;
  const char *step;
  uint32_t error;
  const char *errorText;
  bool keepFailedStep;
};
int32_t makeMaskCommand(int32_t count, char **words, const MakeMaskCommand &command);

// AddXMaskPoint: the command's points added to the frame path of the one
// object of the kind through its window-page map and F, in one edit; the
// frame follows the path.
int32_t addMaskPoint(int32_t count, char **words, int16_t kind, FrameOf frameOf);

}  // namespace talvenor::vlm::framed

#endif
