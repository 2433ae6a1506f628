// Commands on the selected parts of objects: the points of paths and the
// other point kinds, and the cells of tables. SelectPoint and SelectCell
// move or extend the selected parts; CreatePoint, EditPoint, DeletePoint,
// MovePoint, NudgePoint and SplitPoint hand each target's list entry to its
// kind in one named undo step. What a point or a cell is belongs to the
// kinds: these commands choose the targets, carry the arguments and keep
// undo, damage and the selection in order.
#include <cstdint>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kRefreshPointsAdded = REFRESH_MENUS | REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE |
                                         REFRESH_LAYERPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshPointsChanged =
    REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE | REFRESH_LAYERPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshNone = 0;
constexpr int16_t kOnlyWhenWrapping = 1;

// Modes of the part-selection event; 0 only names the part.
constexpr uintptr_t kStepPrevious = 1;
constexpr uintptr_t kStepNext = 2;
constexpr uintptr_t kStepUp = 3;
constexpr uintptr_t kStepDown = 4;
constexpr uintptr_t kStepLeft = 5;
constexpr uintptr_t kStepRight = 6;
constexpr uintptr_t kNoStep = 0;

struct Direction {
  const char *keyword;
  uintptr_t mode;
};
// Tested in this order: the first present wins.
constexpr Direction kPointDirections[] = {{"NEXT", kStepNext}, {"PREVIOUS", kStepPrevious}};
constexpr Direction kCellDirections[] = {{"NEXT", kStepNext}, {"PREVIOUS", kStepPrevious}, {"UP", kStepUp},
                                         {"DOWN", kStepDown}, {"LEFT", kStepLeft},         {"RIGHT", kStepRight}};

template <size_t N>
uintptr_t directionOf(int32_t count, char **words, const Direction (&directions)[N]) {
  for (const Direction &d : directions)
    if (hasKeyword(count, words, d.keyword)) return d.mode;
  return kNoStep;
}

List *pointTargets(Document **document, int32_t count, char **words, int16_t lockmode) {
  return VLM_CloneModifiableSelection(document, count, words, lockmode, 0, 1, 0);
}

bool hasSelectedPoint(OBEntry *entry) { return VLM_FirstPart(entry, OBPART_POINT) != nullptr; }

// A point of the command line in layout coordinates: the two values after
// the keyword.
struct WordPoint {
  bool given = false;
  COORD xy[2] = {0, 0};
};

WordPoint pointAfter(int32_t count, char **words, const char *keyword) {
  WordPoint point;
  if (!hasKeyword(count, words, keyword, 2)) return point;
  const int32_t at = TV_FindArg(count, words, keyword);
  point.given = true;
  point.xy[0] = VLM_AtoHC(words[at + 1], nullptr, nullptr);
  point.xy[1] = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  return point;
}

// A control point of EditPoint: REMOVE takes it away (tag data 0), two
// values set it, one value alone is ignored.
struct ControlPoint {
  bool present = false;
  bool remove = false;
  WordPoint point;
};

ControlPoint controlAfter(int32_t count, char **words, const char *keyword) {
  ControlPoint control;
  const char *first = keywordValue(count, words, keyword);
  if (first && !TV_stricmp(first, "REMOVE")) {
    control.present = control.remove = true;
    return control;
  }
  control.point = pointAfter(count, words, keyword);
  control.present = control.point.given;
  return control;
}

// The frame of the commands that change points, in one named undo step:
// the targets recorded for redrawing before and after, each target handed
// to `each`, and (unless `quiet`, as SplitPoint is) the handles taken off
// and put back, the targets damaged and the page range recomputed. A late
// record that fails leaves what the kinds changed in the step, stored, and
// answers 0.
template <typename Each>
int32_t changePoints(Document *document, List *targets, ProgramStringId name, uint32_t refresh, bool quiet, Each each) {
  const StepStyle style{
      .refresh = refresh, .redraw = !quiet, .range = quiet ? StepStyle::Range::Never : StepStyle::Range::WhenChanged};
  return runStep(
      document, targets, name,
      [&](Step &step) {
        for (auto *entry = static_cast<OBEntry *>(TV_FirstNode(step.targets())); entry;
             entry = static_cast<OBEntry *>(TV_NextNode(entry)))
          each(entry, step.capture());
        return true;
      },
      false, VLM_CreateObjectParentPageTM2D, style);
}

// Hands one target to its kind: the text that wraps around it is marked
// before and after, and the object is put where it now lies.
void handleTarget(Document *document, Object *object, uint32_t event, const TagItem *tags, UndoCapture *capture) {
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  VLM_ObjectEventA(object, event, tags);
  VLM_FixObjectLocation(document->currenttoppage, object, capture);
  VLM_DamageContainers(object, kOnlyWhenWrapping);
  VLM_ObjectChanged(object);
}

// Moves the selected points of the targets that have any by the offset.
int32_t movePoints(Document *document, List *targets, const COORD offset[2]) {
  return changePoints(document, targets, STR_UNDO_MOVE, kRefreshPointsChanged, false,
                      [&](OBEntry *entry, UndoCapture *capture) {
                        if (!hasSelectedPoint(entry)) return;
                        const TagItem tags[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(entry)},
                                                {OBJTAG_Point, reinterpret_cast<uintptr_t>(offset)},
                                                {OBJTAG_Capture, reinterpret_cast<uintptr_t>(capture)},
                                                {TAG_END, 0}};
                        handleTarget(document, entry->object, OBJEVENT_NUDGEPOINT, tags, capture);
                      });
}

// SelectPoint and SelectCell: the targets' parts stepped by their kinds
// when a direction is given, then made the selected parts. `kind` is the
// part kind that counts (0: every part); `extend` keeps the former parts.
int32_t selectParts(int32_t count, char **words, uintptr_t mode, uint16_t kind, bool extend) {
  Document *document = nullptr;
  List *targets = pointTargets(&document, count, words, LOCKMODE_NONE);
  if (!targets) return 0;
  auto counts = [kind](const OBPart &part) { return kind == 0 || part.kind == kind; };
  if (mode != kNoStep)
    for (auto *entry = static_cast<OBEntry *>(TV_FirstNode(targets)); entry;
         entry = static_cast<OBEntry *>(TV_NextNode(entry)))
      VLM_ObjectEvent(entry->object, OBJEVENT_SELECTPART, OBJTAG_Data, entry, OBJTAG_Mode, mode, TAG_END);

  BusyPointer busy;
  // The former selection tells what to take away afterwards: without it
  // nothing is changed.
  List *former = VLM_CloneOBList(document->selection);
  if (!former) {
    VLM_FreeOBList(targets);
    return 0;
  }
  VLM_BeginObjectSelection(document);
  for (auto *entry = static_cast<OBEntry *>(TV_FirstNode(targets)); entry;
       entry = static_cast<OBEntry *>(TV_NextNode(entry))) {
    VLM_AddObjectToSelection(entry->object);
    for (void *node = TV_FirstNode(entry->parts); node; node = TV_NextNode(node))
      if (counts(*static_cast<OBPart *>(node))) VLM_AddPartToSelection(entry->object, static_cast<OBPart *>(node));
  }
  if (!extend) {
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(former, &cursor); object; object = VLM_NextObject(&cursor)) {
      OBEntry *target = VLM_FindObjectInOBList(targets, object);
      if (!target) {
        VLM_RemoveObjectFromSelection(object);
        continue;
      }
      for (void *node = TV_FirstNode(cursor->parts); node; node = TV_NextNode(node)) {
        const auto &part = *static_cast<OBPart *>(node);
        if (counts(part) && !VLM_PartInOBList(targets, object, &part)) VLM_RemovePartFromSelection(object, &part);
      }
    }
  }
  VLM_EndObjectSelection(document);
  VLM_FreeOBList(former);
  VLM_FreeOBList(targets);
  RefreshFlags |= REFRESH_EDITPALETTE;
  return 1;
}

}  // namespace

// SelectPoint [target keywords] [NEXT | PREVIOUS]: the targets' points,
// stepped by their kinds on request, become the only selected points.
// Selection changes make no undo step.
int32_t select_point(int32_t count, char **words) {
  return selectParts(count, words, directionOf(count, words, kPointDirections), 0, false);
}

// SelectCell [target keywords] [NEXT | PREVIOUS | UP | DOWN | LEFT | RIGHT]
// [EXTEND]: the targets' cells, stepped by their kinds on request, become
// the selected cells; EXTEND adds them to those selected before.
int32_t select_cell(int32_t count, char **words) {
  return selectParts(count, words, directionOf(count, words, kCellDirections), OBPART_CELL,
                     hasKeyword(count, words, "EXTEND"));
}

// CreatePoint NEAR x y [target keywords]: each target's kind makes a new
// point near the given one.
int32_t create_point(int32_t count, char **words) {
  const WordPoint near = pointAfter(count, words, "NEAR");
  if (!near.given) return invalidParameter();
  Document *document = nullptr;
  List *targets = pointTargets(&document, count, words, LOCKMODE_CHANGE);
  if (!targets) return 0;
  return changePoints(document, targets, STR_UNDO_CREATEPOINT, kRefreshPointsAdded, false,
                      [&](OBEntry *entry, UndoCapture *capture) {
                        const TagItem tags[] = {{OBJTAG_Point, reinterpret_cast<uintptr_t>(near.xy)},
                                                {OBJTAG_Capture, reinterpret_cast<uintptr_t>(capture)},
                                                {TAG_END, 0}};
                        handleTarget(document, entry->object, OBJEVENT_CREATEPOINT, tags, capture);
                      });
}

// EditPoint [target keywords] [ANCHOR x y] [CONTROLBEFORE (x y | REMOVE)]
// [CONTROLAFTER (x y | REMOVE)] [SMOOTHJOIN | CORNERJOIN]: the selected
// points of each target as given; what is not given stays.
int32_t edit_point(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = pointTargets(&document, count, words, LOCKMODE_CHANGE);
  if (!targets) return 0;
  const WordPoint anchor = pointAfter(count, words, "ANCHOR");
  const ControlPoint before = controlAfter(count, words, "CONTROLBEFORE");
  const ControlPoint after = controlAfter(count, words, "CONTROLAFTER");
  const bool smooth = hasKeyword(count, words, "SMOOTHJOIN");
  const bool corner = !smooth && hasKeyword(count, words, "CORNERJOIN");
  auto controlData = [](const ControlPoint &control) {
    return control.remove ? uintptr_t{0} : reinterpret_cast<uintptr_t>(control.point.xy);
  };
  return changePoints(document, targets, STR_UNDO_EDITPOINT, kRefreshPointsChanged, false,
                      [&](OBEntry *entry, UndoCapture *capture) {
                        // Built afresh for each target: its entry leads.
                        TagItem tags[7];
                        int n = 0;
                        tags[n++] = {OBJTAG_Data, reinterpret_cast<uintptr_t>(entry)};
                        if (anchor.given) tags[n++] = {OBJTAG_Anchor, reinterpret_cast<uintptr_t>(anchor.xy)};
                        if (before.present) tags[n++] = {OBJTAG_ControlBefore, controlData(before)};
                        if (after.present) tags[n++] = {OBJTAG_ControlAfter, controlData(after)};
                        if (smooth || corner) tags[n++] = {OBJTAG_SmoothJoin, smooth ? 1u : 0u};
                        tags[n++] = {OBJTAG_Capture, reinterpret_cast<uintptr_t>(capture)};
                        tags[n] = {TAG_END, 0};
                        handleTarget(document, entry->object, OBJEVENT_EDITPOINT, tags, capture);
                      });
}

// MovePoint [target keywords] [OFFSET dx dy]: the selected points by the
// offset, or the preference's move offset. Targets without a selected
// point stay as they are; the step is made all the same.
int32_t move_point(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = pointTargets(&document, count, words, LOCKMODE_CHANGE);
  if (!targets) return 0;
  COORD offset[2];
  moveOffset(count, words, offset);
  return movePoints(document, targets, offset);
}

// NudgePoint [target keywords] [TAP] [LEFT | RIGHT] [UP | DOWN]: the
// selected points by the nudge pair (the tap pair with TAP), as Nudge
// moves objects but without a view scale.
int32_t nudge_point(int32_t count, char **words) {
  const bool tap = hasKeyword(count, words, "TAP");
  COORD offset[2];
  nudgeOffset(count, words, tap ? gd->nudgealternate : gd->nudgestep, tap ? gd->nudgealternateminor : gd->nudgeminor,
              offset);
  Document *document = nullptr;
  List *targets = pointTargets(&document, count, words, LOCKMODE_CHANGE);
  if (!targets) return 0;
  return movePoints(document, targets, offset);
}

// SplitPoint [target keywords]: each target's kind splits it at its
// selected points. The kind damages and places what it splits off.
int32_t split_point(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = pointTargets(&document, count, words, LOCKMODE_CHANGE);
  if (!targets) return 0;
  return changePoints(
      document, targets, STR_UNDO_SPLITPOINT, kRefreshNone, true, [](OBEntry *entry, UndoCapture *capture) {
        if (!hasSelectedPoint(entry)) return;
        VLM_ObjectEvent(entry->object, OBJEVENT_SPLITPOINT, OBJTAG_Data, entry, OBJTAG_Capture, capture, TAG_END);
        VLM_ObjectChanged(entry->object);
      });
}

// DeletePoint [target keywords]: each target's kind removes its selected
// points; the selection before and after is recorded, as a kind may take
// the object away with its last point.
int32_t delete_point(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = pointTargets(&document, count, words, LOCKMODE_CHANGE);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DELETEPOINT));
  if (!capture) {
    VLM_FreeOBList(targets);
    return 0;
  }
  if (!VLM_BeginObjectUndoCapture(capture, document, targets)) {
    VLM_FreeOBList(targets);
    return closeFailedStep(capture, recordsIn(capture));
  }
  const uint32_t unchanged = recordsIn(capture);
  VLM_SetBusyPointer(vlmApp);
  bool damaged = false;
  for (auto *entry = static_cast<OBEntry *>(TV_FirstNode(targets)); entry;
       entry = static_cast<OBEntry *>(TV_NextNode(entry))) {
    if (!hasSelectedPoint(entry)) continue;
    if (!damaged) VLM_DamageOBList(targets);
    damaged = true;
    VLM_ObjectEvent(entry->object, OBJEVENT_DELETEPOINT, OBJTAG_Data, entry, OBJTAG_Capture, capture, TAG_END);
  }
  const bool recorded = VLM_EndObjectUndoCapture(capture, document, targets) != 0;
  VLM_FreeOBList(targets);
  VLM_RestorePointer(vlmApp);
  if (recorded || recordsIn(capture) > unchanged) VLM_UpdatePageRange(document, capture);
  if (!recorded) return closeFailedStep(capture, unchanged);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshPointsAdded;
  return 1;
}
