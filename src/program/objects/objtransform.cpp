// The single-step transforms of objects: Rotate and Skew turn the targets
// about a centre, GetRotation reads an object's two angles, Move and Nudge
// move them, ScaleObject scales them about an anchor and EditObject fits
// them to a box and sets their angles about each object's own centre.
// Every changing command finds its targets, opens one named undo step,
// changes the objects only through their events, puts each where it now
// lies and closes the step.
#include <cstdint>

#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int16_t kOnlyWhenWrapping = 1;
constexpr uint16_t kRecompose = 3;  // recompute the lines and the shape
// Grid, guides, ruler guides and page guides.
constexpr uint32_t kSnapModes = DWFLAG_SNAPGRID | DWFLAG_SNAPGUIDES | DWFLAG_SNAPRULERGUIDES | DWFLAG_SNAPPAGEGUIDES;
// A SCALE pair stands for a point four inches from the centre.
constexpr COORD kScaleReach = 7315200;

// Move modes of the move event.
constexpr uintptr_t kMoveAll = 0;
constexpr uintptr_t kMoveFrameOnly = 1;
constexpr uintptr_t kMoveContentOnly = 2;

// Angles in thousandths of a degree, percentages in tenths.
int32_t angleOf(const char *word) { return TV_AtoD(word, 1000, nullptr, nullptr); }
int32_t tenthsOf(const char *word) { return TV_AtoD(word, 10, nullptr, nullptr); }

// The n-th value of a keyword that has all its values.
const char *valueOf(int32_t count, char **words, const char *keyword, int32_t n) {
  const int32_t at = TV_FindArg(count, words, keyword);
  return at > 0 && at + n < count ? words[at + n] : nullptr;
}

uintptr_t moveModeOf(int32_t count, char **words) {
  if (hasKeyword(count, words, "FRAMEONLY")) return kMoveFrameOnly;
  if (hasKeyword(count, words, "CONTENTONLY")) return kMoveContentOnly;
  return kMoveAll;
}

COORD middleOf(COORD a, COORD b) { return static_cast<COORD>((int64_t{a} + b) >> 1); }

// ------------------------------------------------------ the command frame

// Runs the frame: `before` once (with the step), then `each` with every
// target until one answers false; the targets are freed.
template <typename Before, typename Each>
int32_t transformTargets(Document *document, List *targets, ProgramStringId name, Before before, Each each,
                         bool handlesAfterClose) {
  return runStep(
      document, targets, name,
      [&](Step &step) {
        bool done = before(step);
        OBEntry *cursor = nullptr;
        for (Object *object = VLM_FirstObject(targets, &cursor); object && done; object = VLM_NextObject(&cursor))
          done = each(step, object);
        return done;
      },
      handlesAfterClose);
}

template <typename Each>
int32_t transformTargets(Document *document, List *targets, ProgramStringId name, Each each) {
  return transformTargets(
      document, targets, name, [](Step &) { return true; }, each, false);
}

List *changeableTargets(Document **document, int32_t count, char **words) {
  return VLM_CloneModifiableSelection(document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
}

void rebound(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

// A ratio of two coordinate distances as the 32-bit pair a scale takes.
void scaleRatio(int64_t num, int64_t den, int32_t &n, int32_t &d) {
  while (num > INT32_MAX || num < INT32_MIN || den > INT32_MAX || den < INT32_MIN) {
    num /= 2;
    den /= 2;
  }
  n = static_cast<int32_t>(num);
  d = static_cast<int32_t>(den);
}

// One axis of a ScaleObject anchor: the names of the box's near edge,
// middle and far edge, or a coordinate.
struct Anchor {
  const char *names[3];
  COORD low, high;
  COORD (*read)(const char *text, OS_ExpressionWordFunc callback, void *data);

  COORD at(const char *word) const {
    if (!TV_stricmp(word, names[0])) return low;
    if (!TV_stricmp(word, names[1])) return middleOf(low, high);
    if (!TV_stricmp(word, names[2])) return high;
    return read(word, nullptr, nullptr);
  }
};

// ------------------------------------------------------- rotate and skew

int32_t turnTargets(int32_t count, char **words, const int32_t angles[2]) {
  Document *document = nullptr;
  List *targets = changeableTargets(&document, count, words);
  if (!targets) return 0;
  COORD centre[2] = {0, 0};
  if (hasKeyword(count, words, "ABOUT", 2)) {
    centre[0] = VLM_AtoHC(valueOf(count, words, "ABOUT", 1), nullptr, nullptr);
    centre[1] = VLM_AtoVC(valueOf(count, words, "ABOUT", 2), nullptr, nullptr);
  } else {
    VLM_OBListRotatePoint(targets, centre);
  }
  return transformTargets(document, targets, STR_UNDO_ROTATE, [&](Step &step, Object *object) {
    const TagItem tags[] = {{OBJTAG_Angles, reinterpret_cast<uintptr_t>(angles)},
                            {OBJTAG_Center, reinterpret_cast<uintptr_t>(centre)},
                            {TAG_END, 0}};
    if (!step.change(object, OBJEVENT_ROTATE, tags)) return false;
    step.rehome(object);
    return true;
  });
}

// ----------------------------------------------------------------- moves

// The master page whose grid and guides govern the object's page, with
// the layout element and the page number snapping takes; none for an
// object on the pasteboard or a spread.
struct Governing {
  MasterPage *masterpage = nullptr;
  LayoutElement *element = nullptr;
  int32_t number = 0;
};

Governing governingOf(Object *object) {
  Governing g;
  void *page = VLM_ParentPG(object);
  const uint16_t type = page ? static_cast<TreeNode *>(page)->nodetype : 0;
  if (type == NODETYPE_PAGE) {
    g.element = VLM_ParentLE(page);
    g.number = static_cast<Page *>(page)->number;
    g.masterpage = g.element ? VLM_FindPageMasterPage(g.element, g.number, nullptr, nullptr) : nullptr;
  } else if (type == NODETYPE_MPG) {
    auto *mpg = static_cast<MPG *>(page);
    g.masterpage = static_cast<MasterPage *>(mpg->node.parent);
    g.element = VLM_ParentLE(page);
    g.number = DW_MPGVIEW | mpg->side;
  }
  return g;
}

// Moves the object back by how far its bounds lie from their snapped
// place; an object that no master page governs stays where it is.
bool snapObject(Step &step, Object *object, uintptr_t mode) {
  const Governing g = governingOf(object);
  if (!g.masterpage) return true;
  CBBox box = step.bounds(object);
  COORD offset[2] = {0, 0};
  VLM_SnapMPBBox(g.masterpage, g.element, g.number, kSnapModes, &box, offset);
  const COORD back[2] = {saturate(-int64_t{offset[0]}), saturate(-int64_t{offset[1]})};
  if (!step.move(object, back, &mode)) return false;
  step.rehome(object);
  return true;
}

int32_t moveTargets(Document *document, List *targets, ProgramStringId name, const COORD offset[2], uintptr_t mode,
                    bool snap) {
  return transformTargets(document, targets, name, [&](Step &step, Object *object) {
    if (!step.move(object, offset, &mode)) return false;
    step.rehome(object);
    return !snap || snapObject(step, object, mode);
  });
}

// ----------------------------------------------------------- edit object

// POSITION x1 y1 x2 y2: the targets' common box moved to (x1, y1) and
// scaled about it to the new size.
bool fitTargets(Step &step, List *targets, int32_t count, char **words) {
  const COORD x1 = VLM_AtoHC(valueOf(count, words, "POSITION", 1), nullptr, nullptr);
  const COORD y1 = VLM_AtoVC(valueOf(count, words, "POSITION", 2), nullptr, nullptr);
  const COORD x2 = VLM_AtoHC(valueOf(count, words, "POSITION", 3), nullptr, nullptr);
  const COORD y2 = VLM_AtoVC(valueOf(count, words, "POSITION", 4), nullptr, nullptr);
  CBBox box;
  VLM_OBListCoordBBox(targets, &box);
  const COORD offset[2] = {static_cast<COORD>(int64_t{x1} - box.left), static_cast<COORD>(int64_t{y1} - box.top)};
  TM2D *scale = TV_CreateTM2D(vlmApp);
  if (!scale) return false;
  int32_t xn = 1, xd = 1, yn = 1, yd = 1;
  if (x2 != x1 && box.right != box.left) scaleRatio(int64_t{x2} - x1, int64_t{box.right} - box.left, xn, xd);
  if (y2 != y1 && box.bottom != box.top) scaleRatio(int64_t{y2} - y1, int64_t{box.bottom} - box.top, yn, yd);
  TV_TranslateTM2D(scale, x1, y1);
  TV_ScaleTM2D(scale, xn, xd, yn, yd);
  TV_TranslateTM2D(scale, -x1, -y1);
  const COORD centre[2] = {x1, y1};
  const int32_t angles[2] = {0, 0};
  const uintptr_t mode = kMoveAll;
  const TagItem tags[] = {{OBJTAG_ScaleTM2D, reinterpret_cast<uintptr_t>(scale)},
                          {OBJTAG_Center, reinterpret_cast<uintptr_t>(centre)},
                          {OBJTAG_Angles, reinterpret_cast<uintptr_t>(angles)},
                          {TAG_END, 0}};
  bool done = true;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object && done; object = VLM_NextObject(&cursor)) {
    if (offset[0] || offset[1]) done = step.move(object, offset, &mode);
    done = done && step.change(object, OBJEVENT_SCALE, tags);
    if (done) step.rehome(object);
  }
  TV_FreeTM2D(scale);
  return done;
}

// The rotation keywords set on one object, which is then moved so that
// the centre of its bounds stays where it was: it turns about that centre
// whatever its rotation centre.
bool turnInPlace(Step &step, Object *object, int32_t count, char **words) {
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  const CBBox before = step.bounds(object);
  if (!captureundo_objectheader(object, step.capture())) return false;
  VLM_SetObjectAttrCV(object, count, words);
  rebound(object);
  const CBBox after = step.bounds(object);
  const COORD dx = static_cast<COORD>(int64_t{middleOf(before.left, before.right)} - middleOf(after.left, after.right));
  const COORD dy = static_cast<COORD>(int64_t{middleOf(before.top, before.bottom)} - middleOf(after.top, after.bottom));
  if (dx || dy) {
    // The move event moves the geometry in the object's unturned frame:
    // the shift goes back through the object's own turn first, and the
    // rotation centre, which the move takes along, stays put.
    TM2D *turn = TV_CreateTM2D(vlmApp);
    if (!turn) return false;
    TV_RotateTM2D(turn, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
    COORD shift[2] = {0, 0};
    TV_InverseDeltaApplyTM2D(turn, &shift[0], &shift[1], dx, dy);
    TV_FreeTM2D(turn);
    if (!step.move(object, shift, nullptr)) return false;
    object->centerx -= shift[0];
    object->centery -= shift[1];
    rebound(object);
  }
  VLM_SetContainerFlags(object, kRecompose);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  step.rehome(object);
  return true;
}

}  // namespace

// ------------------------------------------------------- header record

namespace {

// The flags of the common keywords.
constexpr uint32_t kKeywordFlags = OBFLAG_CONSTRAINED | OBFLAG_NOPRINT | OBFLAG_FIXEDCENTER;

struct HeaderRecord {
  Object *object;
  uint32_t flags;
  int32_t angle1, angle2;
  COORD centerx, centery;
  CBBox coordbox, displaybox;
};

}  // namespace

// EditObject and the kinds' Edit commands set the angles, the rotation
// centre and the flags of the common keywords directly in the header:
// this record gives them back.
int32_t captureundo_objectheader(Object *object, UndoCapture *capture) {
  const HeaderRecord record{object,           object->flags & kKeywordFlags,
                            object->angle1,   object->angle2,
                            object->centerx,  object->centery,
                            object->coordbox, object->displaybox};
  return captureRecord(capture, undo_objectheader, record);
}

// A redo record that cannot be made does not stop the undo.
int32_t undo_objectheader(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const HeaderRecord &record = *static_cast<HeaderRecord *>(data);
  Object *object = record.object;
  captureundo_objectheader(object, redo);
  object->flags = (object->flags & ~kKeywordFlags) | record.flags;
  object->angle1 = record.angle1;
  object->angle2 = record.angle2;
  object->centerx = record.centerx;
  object->centery = record.centery;
  object->coordbox = record.coordbox;
  object->displaybox = record.displaybox;
  VLM_SetContainerFlags(object, kRecompose);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  return 1;
}

// ------------------------------------------------------------- the step

bool Step::change(Object *object, uint32_t event, const TagItem *more) {
  TM2D *map = mapOf_(object);
  const TagItem tags[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(map)},
                          {OBJTAG_Capture, reinterpret_cast<uintptr_t>(capture_)},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(more)}};
  const uintptr_t answer = VLM_ObjectEventA(object, event, tags);
  TV_FreeTM2D(map);
  return answer != 0;
}

bool Step::move(Object *object, const COORD offset[2], const uintptr_t *mode) {
  const TagItem withMode[] = {
      {OBJTAG_Data, reinterpret_cast<uintptr_t>(offset)}, {OBJTAG_Mode, mode ? *mode : 0}, {TAG_END, 0}};
  const TagItem withoutMode[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(offset)}, {TAG_END, 0}};
  return change(object, OBJEVENT_NUDGE, mode ? withMode : withoutMode);
}

CBBox Step::bounds(Object *object) const {
  CBBox box;
  VLM_ClearCBBox(&box);
  TM2D *map = mapOf_(object);
  VLM_ObjectEvent(object, OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
  return box;
}

void Step::rehome(Object *object) {
  VLM_ObjectChanged(object);
  VLM_FixObjectLocation(document_->currenttoppage, object, capture_);
}

bool Step::open() {
  if (!VLM_ObjectDamageUndoCapture(capture_, document_, targets_, 1)) return false;
  unchanged_ = recordsIn(capture_);
  VLM_SetBusyPointer(vlmApp);
  if (style_.redraw) {
    VLM_RefreshSelectionHandles(document_);
    VLM_DamageOBList(targets_);
  }
  return true;
}

int32_t Step::close(bool done, bool handlesAfterClose) {
  if (style_.redraw) {
    VLM_DamageOBList(targets_);
    if (!handlesAfterClose) VLM_RefreshSelectionHandles(document_);
  }
  VLM_RestorePointer(vlmApp);
  done = done && VLM_ObjectDamageUndoCapture(capture_, document_, targets_, 0);
  const bool range = style_.range == StepStyle::Range::WhenDone      ? done
                     : style_.range == StepStyle::Range::WhenChanged ? recordsIn(capture_) > unchanged_
                                                                     : false;
  if (range) VLM_UpdatePageRange(document_, capture_);
  if (style_.refreshAlways) RefreshFlags |= style_.refresh;
  const int32_t answer = done ? finish() : fail();
  if (style_.redraw && handlesAfterClose) VLM_RefreshSelectionHandles(document_);
  return answer;
}

int32_t Step::fail() { return closeFailedStep(capture_, unchanged_); }

int32_t Step::finish() {
  VLM_EndUndoCapture(capture_);
  RefreshFlags |= style_.refresh;
  return 1;
}

// Rotate a [ABOUT x y]: turns the targets by a about the point, or their
// common rotation centre.
int32_t rotate_object(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  const int32_t angle = angleOf(words[1]);
  const int32_t angles[2] = {angle, angle};
  return turnTargets(count, words, angles);
}

// Skew a b [ABOUT x y]: turns the y axis by a and the x axis by b.
int32_t skew_object(int32_t count, char **words) {
  if (count < 3) return invalidParameter();
  const int32_t angles[2] = {angleOf(words[1]), angleOf(words[2])};
  return turnTargets(count, words, angles);
}

// GetRotation var: the one target's angles as {SLANT, TWIST} in degrees.
int32_t get_rotation(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  List *targets = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_NONE, 0, 1, 1);
  if (!targets) return 0;
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(targets, &cursor);
  const bool one = VLM_OBListCount(targets) == 1;
  VLM_FreeOBList(targets);
  if (!one || !object) return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  const bool set = setArray(words[1], [&](MacroArray *array) {
    return VLM_AddMacroArrayDec(array, "SLANT", object->angle1, 1000) &&
           VLM_AddMacroArrayDec(array, "TWIST", object->angle2, 1000);
  });
  return set ? 1 : 0;
}

// OFFSET dx dy, or the preference's move offset.
void talvenor::vlm::moveOffset(int32_t count, char **words, COORD offset[2]) {
  offset[0] = gd->movex;
  offset[1] = gd->movey;
  if (hasKeyword(count, words, "OFFSET", 2)) {
    offset[0] = VLM_AtoHC(valueOf(count, words, "OFFSET", 1), nullptr, nullptr);
    offset[1] = VLM_AtoVC(valueOf(count, words, "OFFSET", 2), nullptr, nullptr);
  }
}

// LEFT or RIGHT go along the x axis and across it down or up; UP or DOWN
// go along the y axis and across it left or right. The first word of each
// pair wins.
void talvenor::vlm::nudgeOffset(int32_t count, char **words, COORD along, COORD across, COORD offset[2]) {
  int64_t dx = 0, dy = 0;
  if (hasKeyword(count, words, "LEFT"))
    dx -= along, dy -= across;
  else if (hasKeyword(count, words, "RIGHT"))
    dx += along, dy += across;
  if (hasKeyword(count, words, "UP"))
    dx -= across, dy -= along;
  else if (hasKeyword(count, words, "DOWN"))
    dx += across, dy += along;
  offset[0] = static_cast<COORD>(dx);
  offset[1] = static_cast<COORD>(dy);
}

// Move [OFFSET dx dy] [SNAP | NOSNAP] [FRAMEONLY | CONTENTONLY]: by the
// offset, or the preference's, then onto the grid and guides on request.
int32_t move_object(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = changeableTargets(&document, count, words);
  if (!targets) return 0;
  COORD offset[2];
  moveOffset(count, words, offset);
  bool snap = gd->movesnap != 0;
  if (hasKeyword(count, words, "SNAP"))
    snap = true;
  else if (hasKeyword(count, words, "NOSNAP"))
    snap = false;
  return moveTargets(document, targets, STR_UNDO_MOVE, offset, moveModeOf(count, words), snap);
}

// Nudge [TAP] [SCALE p] [LEFT | RIGHT] [UP | DOWN] [FRAMEONLY |
// CONTENTONLY]: by the nudge distance and its minor distance across, the
// tap pair with TAP, divided by the view scale p (in percent).
int32_t nudge_object(int32_t count, char **words) {
  const bool tap = hasKeyword(count, words, "TAP");
  COORD along = tap ? gd->nudgealternate : gd->nudgestep;
  COORD across = tap ? gd->nudgealternateminor : gd->nudgeminor;
  if (hasKeyword(count, words, "SCALE", 1)) {
    // A view scale is above 0 and may pass 6553.5 %: the division is wide.
    const int32_t scale = tenthsOf(valueOf(count, words, "SCALE", 1));
    if (scale <= 0) return invalidParameter();
    along = mulDivCOORD(along, 1000, scale);
    across = mulDivCOORD(across, 1000, scale);
  }
  COORD offset[2];
  nudgeOffset(count, words, along, across, offset);
  Document *document = nullptr;
  List *targets = changeableTargets(&document, count, words);
  if (!targets) return 0;
  return moveTargets(document, targets, STR_UNDO_NUDGE, offset, moveModeOf(count, words), false);
}

// ScaleObject [ABOUT h v] (SCALE sx sy | OLDPOINT x y NEWPOINT x y)
// [ROTATE a | SKEW a b]: each axis by (new - centre) / (old - centre).
int32_t scale_object(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = changeableTargets(&document, count, words);
  if (!targets) return 0;
  CBBox box;
  VLM_OBListCoordBBox(targets, &box);
  COORD centre[2] = {middleOf(box.left, box.right), middleOf(box.top, box.bottom)};
  if (hasKeyword(count, words, "ABOUT", 2)) {
    const Anchor horizontal{{"LEFT", "CENTER", "RIGHT"}, box.left, box.right, VLM_AtoHC};
    const Anchor vertical{{"TOP", "MIDDLE", "BOTTOM"}, box.top, box.bottom, VLM_AtoVC};
    centre[0] = horizontal.at(valueOf(count, words, "ABOUT", 1));
    centre[1] = vertical.at(valueOf(count, words, "ABOUT", 2));
  }
  int64_t oldPoint[2], newPoint[2];
  if (hasKeyword(count, words, "SCALE", 2)) {
    for (int axis = 0; axis < 2; ++axis) {
      const int32_t tenths = tenthsOf(valueOf(count, words, "SCALE", axis + 1));
      oldPoint[axis] = int64_t{centre[axis]} + kScaleReach;
      newPoint[axis] = int64_t{centre[axis]} + mulDivCOORD(kScaleReach, tenths, 1000);
    }
  } else if (hasKeyword(count, words, "OLDPOINT", 2) && hasKeyword(count, words, "NEWPOINT", 2)) {
    oldPoint[0] = VLM_AtoHC(valueOf(count, words, "OLDPOINT", 1), nullptr, nullptr);
    oldPoint[1] = VLM_AtoVC(valueOf(count, words, "OLDPOINT", 2), nullptr, nullptr);
    newPoint[0] = VLM_AtoHC(valueOf(count, words, "NEWPOINT", 1), nullptr, nullptr);
    newPoint[1] = VLM_AtoVC(valueOf(count, words, "NEWPOINT", 2), nullptr, nullptr);
  } else {
    VLM_FreeOBList(targets);
    return 0;
  }
  int32_t angles[2] = {0, 0};
  if (hasKeyword(count, words, "ROTATE", 1)) {
    angles[0] = angles[1] = angleOf(valueOf(count, words, "ROTATE", 1));
  } else if (hasKeyword(count, words, "SKEW", 2)) {
    angles[0] = angleOf(valueOf(count, words, "SKEW", 1));
    angles[1] = angleOf(valueOf(count, words, "SKEW", 2));
  }
  // An axis whose old or new point is the centre is left as it is.
  int32_t ratio[2][2] = {{1, 1}, {1, 1}};
  for (int axis = 0; axis < 2; ++axis)
    if (newPoint[axis] != oldPoint[axis] && oldPoint[axis] != centre[axis] && newPoint[axis] != centre[axis])
      scaleRatio(newPoint[axis] - centre[axis], oldPoint[axis] - centre[axis], ratio[axis][0], ratio[axis][1]);
  TM2D *scale = TV_CreateTM2D(vlmApp);
  if (!scale) {
    VLM_FreeOBList(targets);
    return 0;
  }
  TV_TranslateTM2D(scale, centre[0], centre[1]);
  TV_ScaleTM2D(scale, ratio[0][0], ratio[0][1], ratio[1][0], ratio[1][1]);
  TV_TranslateTM2D(scale, -centre[0], -centre[1]);
  const TagItem tags[] = {{OBJTAG_ScaleTM2D, reinterpret_cast<uintptr_t>(scale)},
                          {OBJTAG_Center, reinterpret_cast<uintptr_t>(centre)},
                          {OBJTAG_Angles, reinterpret_cast<uintptr_t>(angles)},
                          {TAG_END, 0}};
  const int32_t answer = transformTargets(document, targets, STR_UNDO_SCALE, [&](Step &step, Object *object) {
    if (!step.change(object, OBJEVENT_SCALE, tags)) return false;
    step.rehome(object);
    return true;
  });
  TV_FreeTM2D(scale);
  return answer;
}

// EditObject [POSITION x1 y1 x2 y2] [ROTATE a | SKEW a b | SLANT a TWIST
// b] and the other common keywords: the targets fitted to the box, then
// each turned about the centre of its own bounds.
int32_t edit_object(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = changeableTargets(&document, count, words);
  if (!targets) return 0;
  const bool position = hasKeyword(count, words, "POSITION", 4);
  // The handles go back on after the step is closed.
  return transformTargets(
      document, targets, STR_UNDO_EDITOBJECT,
      [&](Step &step) { return !position || fitTargets(step, targets, count, words); },
      [&](Step &step, Object *object) { return turnInPlace(step, object, count, words); }, true);
}
