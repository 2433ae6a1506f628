// The commands that reshape path objects as a whole: smoothing, flattening
// and reversing one path in an edit, joining every path's subpaths,
// splitting paths into one object per subpath (also the path kind's
// dissolve) and taking a path's turn and content map into its points; and
// those that make paths of other objects' outlines, one each or one of
// them all.
#include "common/common.h"
#include "common/global.h"
#include "compose/compose.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kRecompose = 3;
constexpr int16_t kOnlyWhenWrapping = 1;
constexpr uint16_t kDefaultTolerance = 5000;
constexpr uint32_t kRefreshPaths = REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_FILLSTROKE;

PathObj &pathOf(Object *object) { return *reinterpret_cast<PathObj *>(object); }
bool isPath(const Object *object) { return object && object->kind == KIND_PATH; }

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

// ============================================================ conversions

namespace {

constexpr int32_t kFillMode = 1;

// The step's record of a text container handed from one frame to another:
// undone, the text goes back with the text-frame flag.
struct ContainerFrame {
  Article *article;
  Container *container;
  Object *from, *to;
};

int32_t undo_containerframe(void *data, int32_t mode, UndoCapture *redo) {
  if (mode != UNDO_TAKEBACK) return 1;
  const auto &record = *static_cast<const ContainerFrame *>(data);
  captureRecord(redo, undo_containerframe, ContainerFrame{record.article, record.container, record.to, record.from});
  settleOffsets(record.article);
  record.container->frame = record.from;
  containersChanged(record.article);
  record.from->flags |= OBFLAG_TEXTFRAME;
  record.to->flags &= ~OBFLAG_TEXTFRAME;
  VLM_SetContainerFlags(record.from, kRecompose);
  return 1;
}

// The object takes the place of `source` in its parent, bounded, selected
// and drawn; `source` leaves into the capture.
void replaceBy(Object *source, Object *object, UndoCapture *capture) {
  VLM_AddOBBefore(source->node.parent, source, object, capture);
  VLM_RemoveObjectFromSelection(source);
  if (VLM_RemoveObject(source, capture)) VLM_ObjectEvent(source, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
}

void showNew(Object *object) {
  boundOnPage(object);
  VLM_AddObjectToSelection(object);
  VLM_DamageObject(object);
  VLM_ObjectChanged(object);
  TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

}  // namespace

// The text of `from` flows into `to`: its container now names `to`, which
// becomes the text frame, recorded so that undo hands it back. False when
// `from` is no container of an article or the record cannot be made.
bool talvenor::vlm::passText(Object *from, Object *to, UndoCapture *capture) {
  Article *article = nullptr;
  Container *container = nullptr;
  if (!VLM_FindArticle2(from, &article, &container) || !container) return false;
  if (!captureRecord(capture, undo_containerframe, ContainerFrame{article, container, from, to})) return false;
  settleOffsets(article);
  container->frame = to;
  // The article's index of its frames learns the new one.
  containersChanged(article);
  to->flags |= OBFLAG_TEXTFRAME;
  from->flags &= ~OBFLAG_TEXTFRAME;
  VLM_SetContainerFlags(to, kRecompose);
  return true;
}

// The object's outline (event 30, fill mode) collected on the measuring
// output and appended to the path through tm; false when the object gives
// none.
bool talvenor::vlm::appendOutline(Object *object, MHandle path, const TM2D *tm) {
  TVD_Output *output = gd ? gd->measuringoutput : nullptr;
  if (!output || !TVD_BeginTileOutput(output, TAG_END)) return false;
  TVD_Newpath(output);
  const bool done = VLM_ObjectEvent(object, OBJEVENT_TOPATH, OBJTAG_Output, output, OBJTAG_Mode, kFillMode, TAG_END) &&
                    VLM_SpecialToPath(path, tm, output);
  TVD_EndTileOutput(output);
  return done;
}

// A new path object record holding `path`, its creation recorded; NULL
// (the path freed) when it cannot be made.
Object *talvenor::vlm::newPathRecord(MHandle path, UndoCapture *capture) {
  Object *object = path ? VLM_CreateObject(sizeof(PathObj), capture) : nullptr;
  if (!object) {
    VLM_FreePath(path);
    return nullptr;
  }
  object->kind = KIND_PATH;
  PathObj &p = pathOf(object);
  p.contentscale[0] = p.contentscale[1] = 1000;
  p.path = path;
  if (!captureundo_createpathobj(object, capture)) return nullptr;
  return object;
}

// The clone turns with its source, so its path is the outline with that
// turn taken out; its frame is fitted to the path.
Object *VLM_PathObjClone(Object *source, UndoCapture *capture) {
  if (!source) return nullptr;
  // Made unrecorded: a source without an outline leaves nothing behind.
  Object *clone = newPathRecord(VLM_CreatePath(), nullptr);
  if (!clone) return nullptr;
  clone->node.parent = source->node.parent;
  clone->flags = source->flags;
  if (!(clone->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) clone->flags |= OBFLAG_FILLED;
  clone->displaybox = source->displaybox;
  clone->centerx = source->centerx, clone->centery = source->centery;
  clone->angle1 = source->angle1, clone->angle2 = source->angle2;
  clone->standoffx = source->standoffx, clone->standoffy = source->standoffy;
  clone->fsd = source->fsd ? VLM_DuplicateFSData(source->fsd) : nullptr;
  TM2D *turned = turnedMap(nullptr, *clone);
  TM2D *map = turned ? pathContentMap(clone, turned) : nullptr;
  const bool made = map && appendOutline(source, pathOf(clone).path, map) && fix_PATH(clone, nullptr) &&
                    captureundo_createobject(clone, capture) && captureundo_createpathobj(clone, capture);
  TV_FreeTM2D(map);
  TV_FreeTM2D(turned);
  if (made) return clone;
  VLM_FreePath(pathOf(clone).path);
  destroyObject(clone);
  return nullptr;
}

// ConvertToPath and the target words: the result is the last new path's id.
int32_t convert_to_path(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_CONVERTTOPATH));
  if (!capture) {
    VLM_FreeOBList(targets);
    return 0;
  }
  VLM_BeginObjectSelection(document);
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object; object = VLM_NextObject(&cursor)) {
    Object *clone = VLM_PathObjClone(object, capture);
    if (!clone) continue;
    // A frame's text goes with the clone; a clone whose source holds no
    // text is no text frame.
    if ((clone->flags & OBFLAG_TEXTFRAME) && !passText(object, clone, capture)) clone->flags &= ~OBFLAG_TEXTFRAME;
    replaceBy(object, clone, capture);
    showNew(clone);
  }
  VLM_EndObjectSelection(document);
  VLM_FreeOBList(targets);
  VLM_EndUndoCapture(capture);
  VLM_ClearTextSelection(document);
  RefreshFlags |= kRefreshPaths;
  return 1;
}

// MergePaths and at least two target objects: the outlines, back to front,
// in one path that takes the place and the paint of the backmost object
// with an outline. A text frame whose article is lost fails the command,
// taking back what was merged.
int32_t merge_paths(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 2, 0);
  if (!targets) return 0;
  // Named targets come in the order named: the outlines go back to front.
  VLM_SortOBList(targets, OBORDER_DEPTH);
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_MERGEPATHS));
  TM2D *identity = TV_CreateTM2D(vlmApp);
  MHandle path = VLM_CreatePath();
  if (!capture || !identity || !path) {
    VLM_FreePath(path);
    TV_FreeTM2D(identity);
    VLM_FreeOBList(targets);
    return capture ? group::failStep(document, capture) : 0;
  }
  VLM_BeginObjectSelection(document);
  Object *merged = nullptr;
  bool failed = false;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object && !failed; object = VLM_NextObject(&cursor)) {
    if (!appendOutline(object, merged ? pathOf(merged).path : path, identity)) continue;
    if (!merged) {
      merged = newPathRecord(path, capture);
      path = nullptr;
      if (!merged || !VLM_AddOBBefore(object->node.parent, object, merged, capture)) {
        failed = true;
        break;
      }
      merged->flags = object->flags & (OBFLAG_FILLED | OBFLAG_STROKED);
      // A copy of the paint: undo gives the backmost object back with its own.
      merged->fsd = object->fsd ? VLM_DuplicateFSData(object->fsd) : nullptr;
    }
    if ((object->flags & OBFLAG_TEXTFRAME) && !(merged->flags & OBFLAG_TEXTFRAME) &&
        !passText(object, merged, capture)) {
      failed = true;
      break;
    }
    VLM_RemoveObjectFromSelection(object);
    if (VLM_RemoveObject(object, capture)) VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
  VLM_FreePath(path);
  TV_FreeTM2D(identity);
  VLM_FreeOBList(targets);
  if (failed) {
    VLM_EndObjectSelection(document);
    return group::failStep(document, capture);
  }
  if (merged) {
    if (!(merged->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) merged->flags |= OBFLAG_FILLED;
    fix_PATH(merged, capture);
    showNew(merged);
    VLM_ClearTextSelection(document);
    RefreshFlags |= kRefreshPaths;
  }
  VLM_EndObjectSelection(document);
  VLM_EndUndoCapture(capture);
  return 1;
}

// NormalizePath and the target words: each path object's points go through
// its rotation and report content map, which then become none, so that it
// looks as before with its frame on its path.
int32_t normalize_path(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  const StepStyle style{.refresh = kRefreshPaths, .refreshAlways = true};
  return runStep(
      document, targets, STR_UNDO_NORMALIZEPATH,
      [](Step &step) {
        OBEntry *cursor = nullptr;
        for (Object *object = VLM_FirstObject(step.targets(), &cursor); object; object = VLM_NextObject(&cursor)) {
          if (!isPath(object)) continue;
          UndoCapture *capture = step.capture();
          TM2D *turned = turnedMap(nullptr, *object);
          TM2D *map = turned ? pathReportMap(object, turned) : nullptr;
          TV_FreeTM2D(turned);
          const bool recorded = map && captureundo_objectheader(object, capture) &&
                                captureundo_pathobj(object, capture) &&
                                VLM_TransformPath(pathOf(object).path, map, capture);
          TV_FreeTM2D(map);
          if (!recorded) return false;
          PathObj &p = pathOf(object);
          object->angle1 = object->angle2 = 0;
          p.contentoffset[0] = p.contentoffset[1] = 0;
          p.contentslant = p.contenttwist = 0;
          p.contentscale[0] = p.contentscale[1] = 1000;
          // The points are where they show now: a framed path's frame is
          // fitted to them too, or its box would keep the old place.
          const uint32_t framed = object->flags & OBFLAG_FRAMED;
          object->flags &= ~OBFLAG_FRAMED;
          p.frame = {0, 0, 0, 0};
          const bool fitted = fix_PATH(object, capture) != 0;
          object->flags |= framed;
          if (!fitted) return false;
          VLM_DamageObject(object);
          VLM_ObjectChanged(object);
          VLM_SetContainerFlags(object, kRecompose);
          VLM_DamageContainers(object, kOnlyWhenWrapping);
          boundOnPage(object);
        }
        return true;
      },
      false, VLM_CreateObjectParentPageTM2D, style);
}

void talvenor::vlm::boundOnPage(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return;
  VLM_ObjectEvent(object, OBJEVENT_BOUND, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
}
