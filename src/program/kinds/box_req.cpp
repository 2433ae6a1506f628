// The box's interactive events: its page of the edit palette, the resize
// drag of its handles, the keys of its tool and the handle under the
// pointer.
#include <algorithm>
#include <iterator>

#include "common/common.h"
#include "kinds/kinds.h"
#include "objects/objects.h"

using talvenor::vlm::tagData;

// Until the palette page exists the box shows none.
// STAND-IN: object tools
uintptr_t editpalette_BOX(Object *, const TagItem *) { return 0; }

// Until the drag exists no handle starts one.
// STAND-IN: object tools
uintptr_t resize_BOX(Object *, const TagItem *) { return 0; }

// Until the tool's keys exist none is handled.
// STAND-IN: object tools
uintptr_t winmsg_BOX(Object *, const TagItem *) { return 0; }

namespace {

// The handle codes of the eight handles, clockwise from the top-left: the
// edges each moves (1 top, 2 right, 4 bottom, 8 left).
constexpr uintptr_t kHandleCodes[8] = {9, 1, 3, 2, 6, 4, 12, 8};

}  // namespace

// The code of the first handle of the unturned box inside the rectangle,
// placed through the map turned by the box's angles; the handle record is
// left as it is until the drag that reads it exists.
// STAND-IN: object tools
uintptr_t pointgrab_BOX(Object *object, const TagItem *tags) {
  const auto *rect = reinterpret_cast<const CBBox *>(tagData(tags, OBJTAG_Box));
  const auto *map = reinterpret_cast<const TM2D *>(tagData(tags, OBJTAG_TM2D));
  if (!object || !rect || !map) return 0;
  TM2D *t = TV_CloneTM2D(map);
  if (!t) return 0;
  TV_RotateTM2D(t, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  const Box &box = *reinterpret_cast<const Box *>(object);
  const COORD l = std::min(box.x1, box.x2), r = std::max(box.x1, box.x2);
  const COORD top = std::min(box.y1, box.y2), b = std::max(box.y1, box.y2);
  const COORD mx = static_cast<COORD>((int64_t(l) + r) >> 1), my = static_cast<COORD>((int64_t(top) + b) >> 1);
  const COORD points[8][2] = {{l, top}, {mx, top}, {r, top}, {r, my}, {r, b}, {mx, b}, {l, b}, {l, my}};
  uintptr_t code = 0;
  for (size_t i = 0; i < std::size(points) && !code; ++i)
    if (VLM_HandleInRange(t, rect, points[i][0], points[i][1])) code = kHandleCodes[i];
  TV_FreeTM2D(t);
  return code;
}
