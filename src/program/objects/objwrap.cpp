// How text flows around objects, and the masks of the kinds that have them.
// SetTextWrap and GetTextWrap set and read the wrap mode, the wrap shape and
// the two standoffs of each object's header; the wrap record takes them
// back. The mask commands hand their work to the targets' kinds, which
// answer 0 when they have no masks.
#include <cstdint>
#include <iterator>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"

using namespace talvenor::vlm;

namespace {

// Both the mode and the shape travel in the wrap record.
constexpr uint32_t kWrapBits = OBFLAG_WRAPMODE | OBFLAG_WRAPSHAPE;

constexpr uint32_t kShapeOutline = 0x00;
constexpr uint32_t kShapeBoundingBox = 0x10;
constexpr uint32_t kShapeFence = 0x20;

constexpr uint32_t kNoWrap = 0;

// Text that wraps around an object is recomposed only where it wraps,
// unless the mode changed: then the text behind it is recomposed whatever
// the mode is now.
constexpr int16_t kEveryFrame = 0;
constexpr int16_t kOnlyWrapping = 1;

constexpr uint32_t kRefreshWrap = REFRESH_MENUS;
constexpr uint32_t kRefreshMask =
    REFRESH_MENUS | REFRESH_WINDOWBAR | REFRESH_EDITPALETTE | REFRESH_PAGEPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshMaskReleased = kRefreshMask | REFRESH_LAYERPALETTE;

// The answer of the kind that made its mask from the other targets.
constexpr uintptr_t kMaskMade = 1;

struct Keyword {
  const char *word;
  uint32_t value;
};

// Tested in this order: the first present wins.
constexpr Keyword kShapes[] = {{"SHAPE", kShapeOutline}, {"BOUNDINGBOX", kShapeBoundingBox}, {"FENCE", kShapeFence}};
constexpr Keyword kModes[] = {{"NOWRAP", kNoWrap}, {"WRAPAROUND", 4}, {"WRAPLEFT", 1},
                              {"WRAPRIGHT", 2},    {"WRAPJUMP", 3},   {"WRAPINSIDE", 5}};
// How GetTextWrap names modes 1 to 5; any other reads "NOWRAP".
constexpr const char *kModeNames[] = {"NOWRAP", "WRAPLEFT", "WRAPRIGHT", "WRAPJUMP", "WRAPAROUND", "WRAPINSIDE"};

template <size_t N>
const Keyword *firstPresent(int32_t count, char **words, const Keyword (&keywords)[N]) {
  for (const Keyword &keyword : keywords)
    if (hasKeyword(count, words, keyword.word)) return &keyword;
  return nullptr;
}

// What one SetTextWrap line asks for; a part not given is left as it is.
struct WrapChange {
  const Keyword *shape = nullptr;
  const Keyword *mode = nullptr;
  bool standoffs = false;
  COORD standoffx = 0, standoffy = 0;
};

WrapChange wrapChangeOf(int32_t count, char **words) {
  WrapChange change;
  if (hasKeyword(count, words, "STANDOFF", 2)) {
    const int32_t at = TV_FindArg(count, words, "STANDOFF");
    change.standoffs = true;
    change.standoffx = VLM_AtoHC(words[at + 1], nullptr, nullptr);
    change.standoffy = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  }
  change.shape = firstPresent(count, words, kShapes);
  change.mode = firstPresent(count, words, kModes);
  return change;
}

// The change on one object. Its old settings are recorded before any of
// them changes; an object whose record cannot be made keeps them, so that
// the step never holds a change it cannot take back (false).
bool changeWrap(Object *object, const WrapChange &change, UndoCapture *capture) {
  uint32_t flags = object->flags;
  COORD standoffx = object->standoffx, standoffy = object->standoffy;
  if (change.shape && (flags & OBFLAG_WRAPSHAPE) != change.shape->value)
    flags = (flags & ~OBFLAG_WRAPSHAPE) | change.shape->value;
  if (change.mode && (flags & OBFLAG_WRAPMODE) != change.mode->value)
    flags = (flags & ~OBFLAG_WRAPMODE) | change.mode->value;
  if (change.standoffs && (standoffx != change.standoffx || standoffy != change.standoffy)) {
    standoffx = change.standoffx;
    standoffy = change.standoffy;
  }
  if (flags == object->flags && standoffx == object->standoffx && standoffy == object->standoffy) return true;
  if (!captureundo_settextwrap(object, capture)) return false;
  const bool modeChanged = (flags & OBFLAG_WRAPMODE) != (object->flags & OBFLAG_WRAPMODE);
  object->flags = flags;
  object->standoffx = standoffx;
  object->standoffy = standoffy;
  VLM_DamageContainers(object, modeChanged ? kEveryFrame : kOnlyWrapping);
  VLM_PageChanged(VLM_ParentPG(object));
  return true;
}

// The frame of the mask commands: the event to each target in order, each
// target re-homed after it answered; MakeMask ends at the target that made
// the mask. A step that fails after the kinds recorded changes is stored;
// the targets are not redrawn around the work, and the refresh is asked for
// whatever the end.
int32_t maskTargets(int32_t count, char **words, uint32_t event, ProgramStringId name, uint32_t refresh) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  const StepStyle style{
      .refresh = refresh, .refreshAlways = true, .redraw = false, .range = StepStyle::Range::WhenChanged};
  return runStep(
      document, targets, name,
      [&](Step &step) {
        const TagItem tags[] = {
            {OBJTAG_Capture, reinterpret_cast<uintptr_t>(step.capture())},
            {event == OBJEVENT_MAKEMASK ? OBJTAG_Data : TAG_IGNORE, reinterpret_cast<uintptr_t>(step.targets())},
            {TAG_END, 0}};
        OBEntry *cursor = nullptr;
        for (Object *object = VLM_FirstObject(step.targets(), &cursor); object; object = VLM_NextObject(&cursor)) {
          if (VLM_ObjectEventA(object, event, tags) == kMaskMade && event == OBJEVENT_MAKEMASK) break;
          VLM_FixObjectLocation(document->currenttoppage, object, step.capture());
        }
        return true;
      },
      false, VLM_CreateObjectParentPageTM2D, style);
}

struct WrapRecord {
  Object *object;
  uint32_t bits;  // mode and shape
  COORD standoffx, standoffy;
};

}  // namespace

// ============================================================ the record

int32_t captureundo_settextwrap(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undotextwrap,
                       WrapRecord{object, object->flags & kWrapBits, object->standoffx, object->standoffy});
}

// A redo record that cannot be made does not stop the undo.
int32_t undotextwrap(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const WrapRecord &record = *static_cast<WrapRecord *>(data);
  Object *object = record.object;
  if (redo) captureundo_settextwrap(object, redo);
  const bool sameMode = (object->flags & OBFLAG_WRAPMODE) == (record.bits & OBFLAG_WRAPMODE);
  object->flags = (object->flags & ~kWrapBits) | record.bits;
  object->standoffx = record.standoffx;
  object->standoffy = record.standoffy;
  VLM_DamageContainers(object, sameMode ? kOnlyWrapping : kEveryFrame);
  VLM_PageChanged(VLM_ParentPG(object));
  return 1;
}

// ============================================================== commands

// SetTextWrap [target keywords] [STANDOFF x y] [SHAPE | BOUNDINGBOX | FENCE]
// [NOWRAP | WRAPAROUND | WRAPLEFT | WRAPRIGHT | WRAPJUMP | WRAPINSIDE]: one
// step even when nothing changes. 0 when an object had to be left as it was
// for want of memory; the others keep their change.
int32_t set_textwrap(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTWRAP));
  if (!capture) {
    VLM_FreeOBList(targets);
    return 0;
  }
  const WrapChange change = wrapChangeOf(count, words);
  bool all = true;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor))
    all = changeWrap(object, change, capture) && all;
  VLM_FreeOBList(targets);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshWrap;
  return all ? 1 : 0;
}

// GetTextWrap [target keywords] [REGION var] [STANDOFF var] [WRAP var]: the
// settings of the last target.
int32_t get_textwrap(int32_t count, char **words) {
  List *targets = VLM_CloneModifiableSelection(nullptr, count, words, LOCKMODE_NONE, 0, 1, 0);
  if (!targets) return 0;
  Object *last = nullptr;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor)) last = object;
  VLM_FreeOBList(targets);
  if (!last) return SetError(vlmApp, ERR_NOSELECTION, 0, ERRSTR_NOSELECTION);
  if (const char *name = keywordValue(count, words, "REGION")) {
    const uint32_t shape = last->flags & OBFLAG_WRAPSHAPE;
    const char *region = shape == kShapeOutline ? "SHAPE" : shape == kShapeFence ? "FENCE" : "BOUNDINGBOX";
    if (!TV_SetMacroVarStr(vlmApp, name, region)) return 0;
  }
  if (const char *name = keywordValue(count, words, "STANDOFF")) {
    const bool set = setArray(name, [&](MacroArray *array) {
      return VLM_AddMacroArrayHCOORD(array, "X", last->standoffx) &&
             VLM_AddMacroArrayVCOORD(array, "Y", last->standoffy);
    });
    if (!set) return 0;
  }
  if (const char *name = keywordValue(count, words, "WRAP")) {
    const uint32_t mode = last->flags & OBFLAG_WRAPMODE;
    if (!TV_SetMacroVarStr(vlmApp, name, mode < std::size(kModeNames) ? kModeNames[mode] : kModeNames[kNoWrap]))
      return 0;
  }
  return 1;
}

// MakeMask [target keywords]: the first target whose kind answers 1 made
// its mask from the others.
int32_t make_mask(int32_t count, char **words) {
  return maskTargets(count, words, OBJEVENT_MAKEMASK, STR_UNDO_MAKEMASK, kRefreshMask);
}

// ReleaseMask, ClearMask, GenerateMask [target keywords]: each target's
// kind does what it can.
int32_t release_mask(int32_t count, char **words) {
  return maskTargets(count, words, OBJEVENT_RELEASEMASK, STR_UNDO_RELEASEMASK, kRefreshMaskReleased);
}

int32_t clear_mask(int32_t count, char **words) {
  return maskTargets(count, words, OBJEVENT_CLEARMASK, STR_UNDO_CLEARMASK, kRefreshMask);
}

int32_t generate_mask(int32_t count, char **words) {
  return maskTargets(count, words, OBJEVENT_GENERATEMASK, STR_UNDO_GENERATEMASK, kRefreshMask);
}
