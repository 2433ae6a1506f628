// Lining objects up and spacing them out. Align puts the targets' edges or
// centre lines on a reference line: given coordinates, the page, the locked
// targets or the targets' common box. Distribute spaces the targets evenly,
// across and then down. Both measure each object by its coordinate bounds
// in the layout of the window's page, move objects only through the move
// event and make one undo step.
#include <algorithm>
#include <cstdint>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"

using namespace talvenor::vlm;

namespace {

// The line of a box a command goes by on one axis.
constexpr int kNoLine = 0;
constexpr int kNearEdge = 1;  // left or top
constexpr int kCentre = 2;    // centre or middle
constexpr int kFarEdge = 3;   // right or bottom
constexpr int kGap = 4;       // Distribute only: equal gaps between objects

// One axis of the plane with the words that name its lines.
struct Axis {
  int index;              // 0 across, 1 down: the slot of an offset pair
  const char *lines[3];   // the near edge, the centre and the far edge
  const char *direction;  // Distribute's keyword of the axis
  COORD (*read)(const char *text, OS_ExpressionWordFunc callback, void *data);

  int64_t nearEdge(const CBBox &box) const { return index ? box.top : box.left; }
  int64_t farEdge(const CBBox &box) const { return index ? box.bottom : box.right; }
  int64_t extent(const CBBox &box) const { return farEdge(box) - nearEdge(box); }

  // The centre is halved by a shift: it rounds toward minus infinity.
  int64_t line(const CBBox &box, int mode) const {
    if (mode == kCentre) return (nearEdge(box) + farEdge(box)) >> 1;
    return mode == kFarEdge ? farEdge(box) : nearEdge(box);
  }
};

const Axis kAcross{0, {"LEFT", "CENTER", "RIGHT"}, "HORIZONTAL", VLM_AtoHC};
const Axis kDown{1, {"TOP", "MIDDLE", "BOTTOM"}, "VERTICAL", VLM_AtoVC};
const Axis *const kAxes[2] = {&kAcross, &kDown};

void moveAlong(const Axis &axis, COORD offset[2], int64_t distance) { offset[axis.index] = saturate(distance); }

// ----------------------------------------------------------------- align

// The first of the axis's line keywords on the command line, in the order
// near, centre, far; none: kNoLine.
int alignModeOf(int32_t count, char **words, const Axis &axis) {
  for (int mode = kNearEdge; mode <= kFarEdge; ++mode)
    if (TV_FindArg(count, words, axis.lines[mode - 1]) > 0) return mode;
  return kNoLine;
}

// The box the reference lines come from when no AT gives them: the page or
// spread of the first target for a lone target or with OFPAGE, else the
// common box of the locked targets, or of all when none is locked.
CBBox referenceBox(Step &step, bool ofPage) {
  List *targets = step.targets();
  CBBox box;
  if (ofPage || VLM_OBListCount(targets) == 1) {
    VLM_GetPageDimensions(VLM_TopParentPG(VLM_FirstObject(targets, nullptr)), &box);
    return box;
  }
  CBBox all, locked;
  VLM_ClearCBBox(&all);
  VLM_ClearCBBox(&locked);
  bool anyLocked = false;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor)) {
    const CBBox bounds = step.bounds(object);
    VLM_AddCBBoxCBBox(&all, &bounds);
    if (object->flags & OBFLAG_LOCKED) {
      VLM_AddCBBoxCBBox(&locked, &bounds);
      anyLocked = true;
    }
  }
  return anyLocked ? locked : all;
}

// ------------------------------------------------------------ distribute

// The mode of an axis from the word after its keyword: its line names, GAP,
// or kNoLine for any other word.
int distributeModeOf(const char *word, const Axis &axis) {
  for (int mode = kNearEdge; mode <= kFarEdge; ++mode)
    if (StringsEqual(word, axis.lines[mode - 1])) return mode;
  return StringsEqual(word, "GAP") ? kGap : kNoLine;
}

// The targets of one pass in the pass's order; a pass needs two objects.
List *passTargets(Document **document, int32_t count, char **words, int16_t order) {
  List *targets = VLM_CloneModifiableSelection(document, count, words, LOCKMODE_CHANGE, order, 2, 0);
  if (targets && VLM_OBListCount(targets) < 2) {
    VLM_FreeOBList(targets);
    return static_cast<List *>(SetErrorLP(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION));
  }
  return targets;
}

// Where the first object's line starts and how far apart the lines go: a
// given SPACING from the first object, or the outermost lines (for GAP the
// outer edges less every object's extent) shared out over the steps.
struct Spacing {
  int64_t start, step;
};

Spacing spacingOf(Step &step, int32_t count, char **words, int32_t at, const Axis &axis, int mode) {
  List *targets = step.targets();
  if (at + 3 < count && StringsEqual(words[at + 2], "SPACING"))
    return {axis.line(step.bounds(VLM_FirstObject(targets, nullptr)), mode),
            axis.read(words[at + 3], nullptr, nullptr)};
  int64_t lowest = INT32_MAX, highest = -INT32_MAX, extents = 0;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor)) {
    const CBBox box = step.bounds(object);
    if (mode == kGap) extents += axis.extent(box);
    lowest = std::min(lowest, mode == kGap ? axis.nearEdge(box) : axis.line(box, mode));
    highest = std::max(highest, mode == kGap ? axis.farEdge(box) : axis.line(box, mode));
  }
  // Every object but the first is one step on: the full count less one,
  // which the target list keeps at 1 or more.
  const int64_t steps = int64_t{VLM_OBListCount(targets)} - 1;
  return {lowest, (highest - lowest - extents) / steps};
}

// One pass along the axis, when its keyword is followed by a mode: the
// first target stays and each following one moves so that its line (for
// GAP its near edge) lies one step beyond the last one placed.
bool distributeAlong(Step &step, int32_t count, char **words, const Axis &axis) {
  const int32_t at = TV_FindArg(count, words, axis.direction);
  if (at <= 0 || at + 1 >= count) return true;
  const int mode = distributeModeOf(words[at + 1], axis);
  if (mode == kNoLine) return true;
  const Spacing spacing = spacingOf(step, count, words, at, axis, mode);
  OBEntry *cursor = nullptr;
  const CBBox first = step.bounds(VLM_FirstObject(step.targets(), &cursor));
  int64_t position = spacing.start + spacing.step + (mode == kGap ? axis.extent(first) : 0);
  for (Object *object = VLM_NextObject(&cursor); object; object = VLM_NextObject(&cursor)) {
    const CBBox box = step.bounds(object);
    COORD offset[2] = {0, 0};
    if (mode == kGap) {
      moveAlong(axis, offset, position - axis.nearEdge(box));
      position += spacing.step + axis.extent(box);  // the extent before the move
    } else {
      moveAlong(axis, offset, position - axis.line(box, mode));
      position += spacing.step;
    }
    if (!step.move(object, offset, nullptr)) return false;
    step.rehome(object);
  }
  return true;
}

}  // namespace

// Align [LEFT | CENTER | RIGHT] [TOP | MIDDLE | BOTTOM] [AT [x] [y]]
// [OFPAGE]: every target that is not locked moved so that its chosen edge
// or centre line lies on the reference line. AT gives x when a horizontal
// line is chosen and then y when a vertical one is.
int32_t align_object(int32_t count, char **words) {
  const int modes[2] = {alignModeOf(count, words, kAcross), alignModeOf(count, words, kDown)};
  int64_t reference[2] = {0, 0};
  const int32_t at = TV_FindArg(count, words, "AT");
  if (at > 0) {
    int32_t next = at + 1;
    // Values the line lacks would leave a reference at 0: refused before
    // anything moves.
    if (next + (modes[0] ? 1 : 0) + (modes[1] ? 1 : 0) > count) return invalidParameter();
    for (const Axis *axis : kAxes)
      if (modes[axis->index]) reference[axis->index] = axis->read(words[next++], nullptr, nullptr);
  }
  const bool ofPage = TV_FindArg(count, words, "OFPAGE") > 0;
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_NONE, 0, 1, 0);
  if (!targets) return 0;
  return runStep(
      document, targets, STR_UNDO_ALIGN,
      [&](Step &step) {
        if (at <= 0) {
          const CBBox box = referenceBox(step, ofPage);
          for (const Axis *axis : kAxes) reference[axis->index] = axis->line(box, modes[axis->index]);
        }
        OBEntry *cursor = nullptr;
        for (Object *object = VLM_FirstObject(step.targets(), &cursor); object; object = VLM_NextObject(&cursor)) {
          // Locked targets are the reference and never move.
          if (object->flags & OBFLAG_LOCKED) continue;
          const CBBox box = step.bounds(object);
          COORD offset[2] = {0, 0};
          for (const Axis *axis : kAxes)
            if (const int mode = modes[axis->index])
              moveAlong(*axis, offset, reference[axis->index] - axis->line(box, mode));
          if (!offset[0] && !offset[1]) continue;
          if (!step.move(object, offset, nullptr)) return false;
          step.rehome(object);
        }
        return true;
      },
      false, VLM_CreateObjectParentTM2D);
}

// Distribute [HORIZONTAL mode [SPACING s]] [VERTICAL mode [SPACING s]]:
// the targets spaced evenly left to right, then top to bottom, the first
// of each pass staying; modes LEFT, CENTER, RIGHT or GAP across and TOP,
// MIDDLE, BOTTOM or GAP down. With OBJECTIDLIST the list's own order
// decides.
int32_t distribute_object(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = nullptr;
  List *targets = passTargets(&document, count, words, OBORDER_HORIZONTAL);
  if (!targets) return 0;
  return runStep(
      document, targets, STR_UNDO_DISTRIBUTE,
      [&](Step &step) {
        if (!distributeAlong(step, count, words, kAcross)) return false;
        // The pass down takes the targets again in their vertical order; a
        // list that cannot be had ends the command with the moves across
        // kept in the step.
        List *down = passTargets(nullptr, count, words, OBORDER_VERTICAL);
        if (!down) return false;
        VLM_FreeOBList(step.targets());
        step.retarget(down);
        return distributeAlong(step, count, words, kDown);
      },
      false, VLM_CreateObjectParentTM2D);
}
