// Transform: the targets rotated, scaled and moved in one step, or a series
// of copies, each the previous one transformed again. In a series the
// centre travels with the offset, the offset and the scale's axes turn with
// the rotation, copies may land pages further on, and their paint may fade
// from the first object's toward the document's fade-to paint.
#include <algorithm>
#include <memory>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr uint32_t kRefreshTransformed = REFRESH_MENUS | REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE |
                                         REFRESH_LAYERPALETTE | REFRESH_TEXTATTRIBUTES | REFRESH_FILLSTROKE;
// A SCALE pair stands for a point four inches from the centre.
constexpr COORD kScaleReach = 7315200;
constexpr int32_t kFullScale = 1000;  // SCALE in tenths of a percent

struct FreeRecord {
  void operator()(FillStrokeEdit *record) const { TV_MFree(record); }
};
using Record = std::unique_ptr<FillStrokeEdit, FreeRecord>;

Record newRecord() {
  Record record(static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit))));
  if (record) VLM_DefaultFillStrokeEdit(record.get());
  return record;
}

struct FreeMap {
  void operator()(TM2D *map) const { TV_FreeTM2D(map); }
};
using Map = std::unique_ptr<TM2D, FreeMap>;

// The values of a keyword that has all of them, from the first on.
char **valuesOf(int32_t count, char **words, const char *keyword, int32_t values) {
  if (!hasKeyword(count, words, keyword, values)) return nullptr;
  return words + TV_FindArg(count, words, keyword) + 1;
}

// 1 for the plus keyword, else -1 for the minus one, else 0.
int32_t directionOf(int32_t count, char **words, const char *plus, const char *minus) {
  if (hasKeyword(count, words, plus)) return 1;
  return hasKeyword(count, words, minus) ? -1 : 0;
}

// What one command line asks for.
struct Settings {
  uint16_t copies = 0;
  COORD offset[2] = {0, 0};
  bool moving = false;
  COORD oldReach[2] = {kScaleReach, kScaleReach};
  COORD newReach[2] = {kScaleReach, kScaleReach};
  bool scaling = false;
  int32_t angles[2] = {0, 0};
  bool turning = false;
  COORD centre[2] = {0, 0};
  bool infront = true;
  int32_t pagestep = 0;
  bool fade = false;
  const char *idlist = nullptr;
};

Settings readSettings(int32_t count, char **words, List *targets) {
  Settings s;
  if (char **v = valuesOf(count, words, "OFFSET", 2)) {
    s.offset[0] = VLM_AtoHC(v[0], nullptr, nullptr);
    s.offset[1] = VLM_AtoVC(v[1], nullptr, nullptr);
    s.moving = s.offset[0] != 0 || s.offset[1] != 0;
  }
  CBBox box;
  VLM_OBListCoordBBox(targets, &box);
  const int64_t width = int64_t{box.right} - box.left, height = int64_t{box.bottom} - box.top;
  const int32_t across = directionOf(count, words, "+OBJECTWIDTH", "-OBJECTWIDTH");
  const int32_t down = directionOf(count, words, "+OBJECTHEIGHT", "-OBJECTHEIGHT");
  if (across) s.offset[0] = saturate(s.offset[0] + across * width);
  if (down) s.offset[1] = saturate(s.offset[1] + down * height);
  s.moving = s.moving || across || down;
  if (char **v = valuesOf(count, words, "SCALE", 2)) {
    const int32_t sx = TV_AtoD(v[0], 10, nullptr, nullptr), sy = TV_AtoD(v[1], 10, nullptr, nullptr);
    // Wide: scales beyond 6553.5 % and mirrored ones keep their factor.
    s.newReach[0] = mulDivCOORD(kScaleReach, sx, kFullScale);
    s.newReach[1] = mulDivCOORD(kScaleReach, sy, kFullScale);
    s.scaling = sx != kFullScale || sy != kFullScale;
  }
  if (char **v = valuesOf(count, words, "ROTATE", 1)) {
    s.angles[0] = s.angles[1] = TV_AtoD(v[0], 1000, nullptr, nullptr);
  } else if (char **w = valuesOf(count, words, "SKEW", 2)) {
    s.angles[0] = TV_AtoD(w[0], 1000, nullptr, nullptr);
    s.angles[1] = TV_AtoD(w[1], 1000, nullptr, nullptr);
  }
  s.turning = s.angles[0] != 0 || s.angles[1] != 0;
  if (char **v = valuesOf(count, words, "ABOUT", 2)) {
    s.centre[0] = VLM_AtoHC(v[0], nullptr, nullptr);
    s.centre[1] = VLM_AtoVC(v[1], nullptr, nullptr);
  } else {
    VLM_OBListRotatePoint(targets, s.centre);
  }
  s.idlist = keywordValue(count, words, "IDLIST");
  if (const char *stack = keywordValue(count, words, "STACK")) s.infront = TV_stricmp(stack, "INBACK") != 0;
  if (const char *step = keywordValue(count, words, "PAGEOFFSET")) s.pagestep = VLM_AtoI(step, nullptr, nullptr);
  if (const char *fade = keywordValue(count, words, "FADETO")) s.fade = TV_stricmp(fade, "TRUE") == 0;
  s.copies = static_cast<uint16_t>(VLM_AtoI(words[1], nullptr, nullptr));
  return s;
}

// One command's run: its step, its settings and what it made.
class Transform {
 public:
  Transform(Document *document, List *targets, UndoCapture *capture, Settings settings, MacroArray *ids,
            FillStrokeEdit *current, FillStrokeEdit *fadeto)
      : document_(document),
        targets_(targets),
        capture_(capture),
        s_(settings),
        ids_(ids),
        current_(current),
        fadeto_(fadeto) {}

  int32_t handled() const { return handled_; }

  // Each target changed where it is, each change recorded.
  bool inPlace() {
    VLM_DamageOBList(targets_);
    Map scale(scaleMap());
    if (s_.scaling && !scale) return false;
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(targets_, &cursor); object; object = VLM_NextObject(&cursor)) {
      if (!change(object, scale.get(), s_.offset, s_.moving, capture_)) return false;
      VLM_FixObjectLocation(document_->currenttoppage, object, capture_);
      if (!counted(object)) return false;
    }
    return true;
  }

  // n steps, each copying what the step before made; the copies' creation
  // is recorded, their changes need no records of their own.
  bool series() {
    if (s_.fade) *fadeto_ = document_->transform.fadeto;
    VLM_ClearSelection(document_);
    Map turn;
    if (s_.turning) {
      turn.reset(TV_CreateTM2D(vlmApp));
      if (!turn) return false;
      TV_RotateTM2D(turn.get(), s_.angles[0], 1000, s_.angles[1], 1000, 0, 0);
    }
    for (uint32_t i = 1; i <= s_.copies; ++i) {
      Map scale(scaleMap());
      if (s_.scaling && !scale) return false;
      OBEntry *cursor = nullptr;
      for (Object *object = VLM_FirstObject(targets_, &cursor); object; object = VLM_NextObject(&cursor))
        if (!copyStep(cursor, object, static_cast<uint16_t>(i), scale.get())) return false;
      travel(turn.get());
    }
    return true;
  }

 private:
  // translate(c), scale by new / old on each axis, translate(-c); an axis
  // whose old reach turned to 0 stays unscaled. NULL when not scaling.
  TM2D *scaleMap() const {
    if (!s_.scaling) return nullptr;
    TM2D *map = TV_CreateTM2D(vlmApp);
    if (!map) return nullptr;
    const bool xs = s_.oldReach[0] != 0, ys = s_.oldReach[1] != 0;
    TV_TranslateTM2D(map, s_.centre[0], s_.centre[1]);
    TV_ScaleTM2D(map, xs ? s_.newReach[0] : 1, xs ? s_.oldReach[0] : 1, ys ? s_.newReach[1] : 1,
                 ys ? s_.oldReach[1] : 1);
    TV_TranslateTM2D(map, -s_.centre[0], -s_.centre[1]);
    return map;
  }

  // The object's rotation, scale and move through its events, with the map
  // from its parent to its page; false when the map cannot be made.
  bool change(Object *object, const TM2D *scale, const COORD move[2], bool moving, UndoCapture *capture) {
    Map map(VLM_CreateObjectParentPageTM2D(object));
    if (!map) return false;
    const uintptr_t mapTag = reinterpret_cast<uintptr_t>(map.get());
    const uintptr_t captureTag = capture ? OBJTAG_Capture : TAG_IGNORE;
    const uintptr_t captured = reinterpret_cast<uintptr_t>(capture);
    const auto angles = reinterpret_cast<uintptr_t>(s_.angles);
    const auto centre = reinterpret_cast<uintptr_t>(s_.centre);
    if (s_.turning)
      VLM_ObjectEvent(object, OBJEVENT_ROTATE, OBJTAG_Angles, angles, OBJTAG_Center, centre, OBJTAG_TM2D, mapTag,
                      captureTag, captured, TAG_END);
    if (s_.scaling)
      VLM_ObjectEvent(object, OBJEVENT_SCALE, OBJTAG_ScaleTM2D, reinterpret_cast<uintptr_t>(scale), OBJTAG_Center,
                      centre, OBJTAG_Angles, angles, OBJTAG_TM2D, mapTag, captureTag, captured, TAG_END);
    if (moving)
      VLM_ObjectEvent(object, OBJEVENT_NUDGE, OBJTAG_Data, reinterpret_cast<uintptr_t>(move), OBJTAG_TM2D, mapTag,
                      captureTag, captured, TAG_END);
    return true;
  }

  // Marks the object's page changed, damages it and answers it.
  bool counted(Object *object) {
    VLM_ObjectChanged(object);
    VLM_DamageObject(object);
    ++handled_;
    return !ids_ || TV_AddMacroArrayInt(ids_, nullptr, static_cast<int32_t>(object->id));
  }

  // Where a copy of the object goes with the page step: the page that many
  // pages on (made when missing), and the move from the object's page
  // rectangle to a page's own coordinates. NULL when that page cannot be
  // made.
  void *destinationOf(Object *object, COORD pageOffset[2]) {
    pageOffset[0] = pageOffset[1] = 0;
    if (s_.pagestep == 0) return object->node.parent;
    void *page = VLM_TrueParentPG(object);
    CBBox rect;
    VLM_GetPageDimensions(page, &rect);
    pageOffset[0] = saturate(-int64_t{rect.left});
    pageOffset[1] = saturate(-int64_t{rect.top});
    if (!page || static_cast<TreeNode *>(page)->nodetype != NODETYPE_PAGE) return object->node.parent;
    const int64_t number = int64_t{static_cast<Page *>(page)->number} + s_.pagestep;
    return VLM_AutoPage(VLM_ParentLE(page), static_cast<int32_t>(std::clamp<int64_t>(number, PAGE_FIRST, PAGE_LAST)),
                        capture_);
  }

  bool copyStep(OBEntry *entry, Object *object, uint16_t i, const TM2D *scale) {
    COORD pageOffset[2];
    void *destination = destinationOf(object, pageOffset);
    if (!destination) return false;
    auto *copy =
        reinterpret_cast<Object *>(VLM_ObjectEvent(object, OBJEVENT_DUPLICATE, OBJTAG_Parent, destination, OBJTAG_Mode,
                                                   s_.infront ? 1 : 0, OBJTAG_Capture, capture_, TAG_END));
    if (!copy) return false;
    VLM_ReplaceObjectInOBList(targets_, entry, copy);
    if (s_.fade && !fade(entry, object, copy, i)) return false;
    const COORD move[2] = {saturate(int64_t{s_.offset[0]} + pageOffset[0]),
                           saturate(int64_t{s_.offset[1]} + pageOffset[1])};
    if (!change(copy, scale, move, s_.moving || pageOffset[0] || pageOffset[1], nullptr)) return false;
    VLM_FixObjectLocation(VLM_TopParentPG(copy), copy, capture_);
    return counted(copy);
  }

  // The copy's paint, step i of the way from the series' first object (the
  // entry's related part, added at the first step) to the fade-to paint.
  bool fade(OBEntry *entry, Object *source, Object *copy, uint16_t i) {
    const OBPart *related = VLM_FirstPart(entry, OBPART_RELATED);
    if (!related) {
      const OBPart part{OBPART_RELATED, {0, 0}, reinterpret_cast<intptr_t>(source)};
      related = VLM_AddPartToOBList(targets_, copy, &part);
      if (!related) return false;
    }
    auto *first = reinterpret_cast<Object *>(related->value);
    FillStrokeEdit &current = *current_;
    VLM_DefaultFillStrokeEdit(&current);
    uint32_t length = 0;
    if (const uint8_t *stream = fsdStream(first->fsd, &length))
      VLM_ParseFillStrokeEdit(VLM_ParentLE(first), nullptr, nullptr, &current, nullptr, &current.fill,
                              &current.fill.colors[0], stream, length);
    if (!(first->flags & OBFLAG_FILLED)) current.filled = 0;
    if (!(first->flags & OBFLAG_STROKED)) current.stroked = 0;
    // Nothing to blend: the copy keeps the paint it was copied with.
    if (!blend_fillstrokeedit(&current, &current, fadeto_, i, s_.copies)) return true;
    CommandStringBuilder *builder = TV_BeginCommandString();
    if (!builder) return false;
    BuildFillStrokeAttr(builder, &current, FSBUILD_BYNAME);
    uint32_t made = 0;
    uint8_t *bytes = TV_EndCommandString(builder, &made);
    if (!bytes) return false;
    const int32_t set = VLM_SetObjectFSD(copy, bytes, made, nullptr);
    TV_MFree(bytes);
    return set != 0;
  }

  // After a step the centre moves by the offset; a rotation turns the
  // offset and both reaches of the scale by the angle pair.
  void travel(const TM2D *turn) {
    if (s_.moving) {
      s_.centre[0] = saturate(int64_t{s_.centre[0]} + s_.offset[0]);
      s_.centre[1] = saturate(int64_t{s_.centre[1]} + s_.offset[1]);
    }
    if (!turn) return;
    if (s_.moving) TV_ApplyTM2D(turn, &s_.offset[0], &s_.offset[1], s_.offset[0], s_.offset[1]);
    if (s_.scaling) {
      TV_ApplyTM2D(turn, &s_.oldReach[0], &s_.oldReach[1], s_.oldReach[0], s_.oldReach[1]);
      TV_ApplyTM2D(turn, &s_.newReach[0], &s_.newReach[1], s_.newReach[0], s_.newReach[1]);
    }
  }

  Document *document_;
  List *targets_;
  UndoCapture *capture_;
  Settings s_;
  MacroArray *ids_;
  FillStrokeEdit *current_;
  FillStrokeEdit *fadeto_;
  int32_t handled_ = 0;
};

struct FreeTargets {
  void operator()(List *list) const { VLM_FreeOBList(list); }
};
struct FreeArray {
  void operator()(MacroArray *array) const { TV_FreeMacroArray(array); }
};

// The step's last record: the selection, damaged again on undo and redo.
bool recordSelection(Document *document, UndoCapture *capture) {
  List *selection = VLM_CloneSelection(document, 0);
  if (!selection) return false;
  VLM_DamageOBList(selection);
  const bool recorded = VLM_ObjectDamage2UndoCapture(capture, document, selection) != 0;
  VLM_FreeOBList(selection);
  return recorded;
}

}  // namespace

// Transform copies [OFFSET dx dy] [+OBJECTWIDTH | -OBJECTWIDTH]
// [+OBJECTHEIGHT | -OBJECTHEIGHT] [SCALE sx sy] [ROTATE a | SKEW a b]
// [ABOUT x y] [IDLIST var] [STACK word] [PAGEOFFSET n] [FADETO word]: the
// number of objects handled is the result. A failure after something
// changed keeps the step, so that undo takes back what was done, and
// answers 0.
int32_t transform_object(int32_t count, char **words) {
  if (count < 2) return invalidParameter();
  Document *document = nullptr;
  std::unique_ptr<List, FreeTargets> targets(
      VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 1, 0));
  if (!targets) return 0;
  Record current = newRecord(), fadeto = newRecord();
  if (!current || !fadeto) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TRANSFORM));
  if (!capture) return 0;
  const uint32_t unchanged = capture->records ? static_cast<uint32_t>(TV_CountNodes(capture->records)) : 0;
  BusyPointer busy;
  VLM_RefreshSelectionHandles(document);
  const Settings settings = readSettings(count, words, targets.get());
  std::unique_ptr<MacroArray, FreeArray> ids(settings.idlist ? TV_BeginMacroArray(vlmApp) : nullptr);
  if (settings.idlist && !ids) {
    VLM_RefreshSelectionHandles(document);
    return closeFailedStep(capture, unchanged);
  }
  Transform run(document, targets.get(), capture, settings, ids.get(), current.get(), fadeto.get());
  bool done = settings.copies == 0 ? run.inPlace() : run.series();
  targets.reset();
  done = done && (!ids || TV_SetMacroVarArray(vlmApp, settings.idlist, ids.get()));
  VLM_RefreshSelectionHandles(document);
  done = done && recordSelection(document, capture);
  RefreshFlags |= kRefreshTransformed;
  if (!done) {
    if (capture->records && static_cast<uint32_t>(TV_CountNodes(capture->records)) > unchanged)
      VLM_UpdatePageRange(document, capture);
    return closeFailedStep(capture, unchanged);
  }
  VLM_UpdatePageRange(document, capture);
  VLM_EndUndoCapture(capture);
  return TV_SetCmdResultInt(vlmApp, run.handled());
}
