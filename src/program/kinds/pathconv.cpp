// The commands that reshape path objects as a whole: smoothing, flattening
// and reversing one path in an edit, joining every path's subpaths, and
// splitting paths into one object per subpath (also the path kind's
// dissolve).
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
constexpr uint16_t kDefaultTolerance = 5000;
constexpr uint32_t kRefreshPaths = REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_FILLSTROKE;

PathObj &pathOf(Object *object) { return *reinterpret_cast<PathObj *>(object); }
bool isPath(const Object *object) { return object && object->kind == KIND_PATH; }

// The bounds through the object's parent-to-page map.
void boundOnPage(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return;
  VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}

// One path object's path rebuilt in one edit, its frame fitted after; a
// rebuild that fails gives the edit up.
template <typename Rebuild>
int32_t rebuildPath(int32_t count, char **words, Rebuild rebuild) {
  Object *object = VLM_GetObjectCV(count, words, KIND_PATH);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!rebuild(pathOf(object).path, capture) || !fix_PATH(object, capture)) {
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  return VLM_EndObjectEdit(object, capture);
}

// A new path object holding the elements of one piece of a dissolved one,
// with its paint, turn and content values, placed just before it, bounded
// and selected; NULL when memory fails.
Object *pieceOf(Object *source, const uint8_t *begin, uint32_t length, UndoCapture *capture) {
  MHandle path = VLM_CreatePath();
  if (!path || !VLM_AddPathData(path, begin, length)) {
    VLM_FreePath(path);
    return nullptr;
  }
  Object *piece = VLM_CreateObject(sizeof(PathObj), capture);
  if (!piece) {
    VLM_FreePath(path);
    return nullptr;
  }
  copyHeader(piece, source);
  if (!(piece->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) piece->flags |= OBFLAG_FILLED;
  piece->fsd = source->fsd ? VLM_DuplicateFSData(source->fsd) : nullptr;
  PathObj &p = pathOf(piece);
  const PathObj &s = pathOf(source);
  p.frame = s.frame, p.contentwidth = s.contentwidth, p.contentheight = s.contentheight;
  p.contentoffset[0] = s.contentoffset[0], p.contentoffset[1] = s.contentoffset[1];
  p.contentscale[0] = s.contentscale[0], p.contentscale[1] = s.contentscale[1];
  p.contentslant = s.contentslant, p.contenttwist = s.contenttwist;
  p.path = path;
  if (!captureundo_createpathobj(piece, capture)) return nullptr;
  if (!VLM_AddOBBefore(source->node.parent, source, piece, capture)) return nullptr;
  fix_PATH(piece, capture);
  boundOnPage(piece);
  VLM_AddObjectToSelection(piece);
  return piece;
}

}  // namespace

// Each piece runs from a moveto (or the path's first element) up to the
// next moveto. The object leaves only when every piece was made; pieces
// made before a failure stay.
int32_t dissolve_PATH(Object *object, const TagItem *tags) {
  if (!isPath(object)) return 0;
  UndoCapture *capture = captureOf(tags);
  Document *document = VLM_ParentDOC(object);
  if (document) VLM_BeginObjectSelection(document);
  const PathSpan span = pathSpan(pathOf(object).path);
  bool made = true;
  for (const uint8_t *at = span.begin; made && wholePathElement(at, span.end);) {
    const uint8_t *end = at;
    do end = nextPathElement(end, span.end);
    while (wholePathElement(end, span.end) && (pathElementType(end) & PATH_TYPEMASK) != PATH_MOVETO);
    made = pieceOf(object, at, static_cast<uint32_t>(end - at), capture) != nullptr;
    at = end;
  }
  if (made) {
    VLM_DamageObject(object);
    VLM_ObjectChanged(object);
    VLM_RemoveObjectFromSelection(object);
    if (VLM_RemoveObject(object, capture)) VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
  if (document) VLM_EndObjectSelection(document);
  return made ? 1 : 0;
}

// SmoothPath and the target words.
int32_t smooth_path(int32_t count, char **words) { return rebuildPath(count, words, VLM_SmoothPath); }

// FlattenPath [TOLERANCE t] and the target words: t in hundredths of a
// coordinate unit's worth as the command reads it, 5000 without it.
int32_t flatten_path(int32_t count, char **words) {
  uint16_t tolerance = kDefaultTolerance;
  if (const char *word = keywordValue(count, words, "TOLERANCE"))
    tolerance = static_cast<uint16_t>(TV_AtoD(word, 100, nullptr, nullptr));
  return rebuildPath(count, words, [tolerance](MHandle path, UndoCapture *capture) {
    return VLM_FlattenPath(path, tolerance, capture);
  });
}

// ReversePath and the target words.
int32_t reverse_path(int32_t count, char **words) { return rebuildPath(count, words, VLM_ReversePath); }

// MergeSubPaths and the target words: every path object among them gets one
// subpath; other kinds are passed over.
int32_t merge_subpaths(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  return runStep(document, targets, STR_UNDO_MERGESUBPATHS, [](Step &step) {
    OBEntry *cursor = nullptr;
    for (Object *object = VLM_FirstObject(step.targets(), &cursor); object; object = VLM_NextObject(&cursor)) {
      if (!isPath(object)) continue;
      if (!VLM_MergeSubPaths(object, pathOf(object).path, step.capture()) || !fix_PATH(object, step.capture()))
        return false;
      boundOnPage(object);
      VLM_ObjectChanged(object);
      VLM_SetContainerFlags(object, kRecompose);
      VLM_DamageContainers(object, kOnlyWhenWrapping);
    }
    return true;
  });
}

// SplitPaths and the target words: every path object among them that is
// not a text frame is dissolved into its subpaths, selected in its place.
int32_t split_paths(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_SPLITPATHS));
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets)) {
    VLM_FreeOBList(targets);
    return capture ? closeFailedStep(capture, recordsIn(capture)) : 0;
  }
  const uint32_t unchanged = recordsIn(capture);
  bool split = true;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor))
    if (isPath(object) && !(object->flags & OBFLAG_TEXTFRAME))
      split = VLM_ObjectEvent(object, OBJEVENT_DISSOLVE, OBJTAG_Capture, capture, TAG_END) && split;
  const bool recorded = VLM_EndObjectUndoCapture(capture, document, targets) != 0;
  VLM_FreeOBList(targets);
  RefreshFlags |= kRefreshPaths;
  if (!recorded || !split) return closeFailedStep(capture, unchanged);
  VLM_EndUndoCapture(capture);
  return 1;
}
