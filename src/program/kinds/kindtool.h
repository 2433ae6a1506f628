// What the shape kinds' edit-palette pages and reshape drags share, beside
// the tools and resize drag of kinds.h (kinds/resize_req.cpp).
#ifndef VELLUMET_KINDS_KINDTOOL_H
#define VELLUMET_KINDS_KINDTOOL_H

#include "TalvenorApp.h"

namespace talvenor::vlm::kindtool {
// What every shape page's event function shares: Return and Enter apply,
// other system keys go to the window, the rotation fields to their own
// handling, 5 applies, 11 and 13 move the object, 15 and 17 step its size
// across and down; `other` takes the page's own controls.
struct ShapePage {
  void (*apply)(struct WindowHandle *palette, struct Object *object);
  void (*size)(struct WindowHandle *palette, struct Object *object, const struct WinMsg *message, bool across);
  void (*other)(struct WindowHandle *palette, struct Object *object, const struct WinMsg *message);
};
int32_t shapePageEvent(const ShapePage &page, struct WinMsg *message, void *object);
// Whether the message is a text field's own report of the Return typed
// into it: the field keeps the key, so the palette never sees it as a
// system key, and a page takes this report for that Return.
bool fieldReturn(struct WindowHandle *palette, const struct WinMsg *message);
// A reshape drag of one point of an object, its state in the window: the
// press pixel in draganchor, 0 until the pointer went more than 2 pixels
// from it, then 2. `id` is the object's, to see that a script has not
// taken it away meanwhile.
struct ReshapeDrag {
  void (*feedback)(struct DWindow *window, struct Object *object, int16_t bracket);
  void (*move)(struct DWindow *window, struct Object *object, const struct WinMsg *message);
  void (*issue)(struct DWindow *window, struct Object *object);
};
int32_t reshapeMessage(const ReshapeDrag &drag, struct DWindow *window, struct WinMsg *message, struct Object *object,
                       uint32_t id);
// While the reshape has not started: whether the point lies more than 2
// pixels from the press (the drag then starts).
bool reshapeStarts(struct DWindow *window, const COORD point[2]);
// The band of a tool that draws from corner to corner: its two points
// page-relative in 10, 12, 14 and 16, and with `sizes` its width and height
// in 18 and 20; of a tool that draws from the centre: the centre in 10 and
// 12, the radii in 14 and 16, the width and height in 18 and 20.
void showCornerBand(struct DWindow *window, bool sizes);
void showCentreBand(struct DWindow *window);
// The radii of a shape drawn from its centre: Shift makes them equal.
void radiiFromCentre(struct DWindow *window, bool shift);
// A page's place fields: 10 and 12 read page-relative into the object's
// coordinates, 14 and 16 as distances, 18 and 20 as scales (false when one
// is refused); the POSITION words of a kind held by two corners (the far
// ones the near plus the scaled sizes) or by a centre and radii (the radii
// scaled).
struct PlaceFields {
  COORD x, y, width, height;
  int32_t across, down;
};
bool readPlaceFields(struct WindowHandle *palette, struct Object *object, PlaceFields &f);
bool addCornerPosition(struct MacroCmd *cmd, struct Object *object, const PlaceFields &f);
bool addCentrePosition(struct MacroCmd *cmd, struct Object *object, const PlaceFields &f);
// The size arrows of a page whose kind is held by two corners: the width
// (`across`) or height one nudge step larger or smaller by the arrow, or
// as typed for other data, sent as `command` POSITION with the place.
void stepCornerSize(const char *command, struct WindowHandle *palette, struct Object *object,
                    const struct WinMsg *message, bool across);
// Runs the command when it was built, frees it otherwise.
void runBuilt(struct MacroCmd *cmd, bool built);
}  // namespace talvenor::vlm::kindtool

#endif
