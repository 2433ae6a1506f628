// The text-effect path commands: a text object takes the outlines of other
// objects as its effect path, gives its path back as a path object, drops
// it, or gains one point of it.
#include <algorithm>
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int32_t kAlertStop = 2;
// The alert's text in the program's string table.
constexpr uint16_t kStrings = 101, kNoTextObjectText = 568;

TextObj &textOf(Object *object) { return *reinterpret_cast<TextObj *>(object); }
bool isTextObj(const Object *object) { return object && object->kind == KIND_TEXTOBJ; }

void recomputeBounds(TextObj &t) {
  const PathSpan span = pathSpan(t.path);
  LBBox box{};
  if (span.begin && TVD_CalcPathLBBox(&box, span.begin, static_cast<int32_t>(span.end - span.begin), nullptr))
    t.pathbounds = {box.left, box.top, box.right, box.bottom};
  else
    t.pathbounds = {0, 0, 0, 0};
}

// The outlines of every target but the text object, appended to a new
// path in the text object's unturned frame; the targets taken leave into
// the capture, so that undo brings them back.
int32_t makePath(Object *text, List *targets, Document *document, UndoCapture *capture) {
  TextObj &t = textOf(text);
  VLM_RefreshSelectionHandles(document);
  TM2D *turn = turnedMap(nullptr, *text);
  MHandle path = VLM_CreatePath();
  bool taken = false;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object && path && turn; object = VLM_NextObject(&cursor)) {
    if (object == text || !appendOutline(object, path, turn)) continue;
    taken = true;
    VLM_DamageObject(object);
    VLM_RemoveObjectFromSelection(object);
    if (VLM_RemoveObject(object, capture)) VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END);
  }
  TV_FreeTM2D(turn);
  int32_t answer = 1;
  if (taken) {
    // The old path is replaced whole under its own undo record.
    if (!t.path) t.path = VLM_CreatePath();
    PathBuilder built;
    const PathSpan span = pathSpan(path);
    if (span.begin) built.bytes.assign(span.begin, span.end);
    if (!t.path || !built.replace(t.path, capture)) answer = 0;
    text->flags |= TEXTOBJ_STALE;
    if (t.mode == TEXTMORPH_NONE) {
      t.mode = TEXTMORPH_WARP;
      if (!(text->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) text->flags |= OBFLAG_FILLED;
    }
    recomputeBounds(t);
    t.x1 = t.pathbounds.left, t.y1 = t.pathbounds.top, t.x2 = t.pathbounds.right, t.y2 = t.pathbounds.bottom;
    keepCoordBox(*text, {t.x1, t.y1, t.x2, t.y2});
  }
  VLM_FreePath(path);
  VLM_RefreshSelectionHandles(document);
  VLM_DamageObject(text);
  return answer;
}

void alertNoText(int32_t count, char **words) {
  DWindow *window = CurDWindow;
  if (!hasKeyword(count, words, "ALERT") || !window || !window->document) return;
  TV_AlertRequesterA(vlmApp, window->window, kAlertStop, TV_GetString(vlmApp, kStrings, kNoTextObjectText),
                     programText(STR_OK), nullptr);
}

}  // namespace

// MakeTextMorphPath [ALERT] and the target words: the rearmost text object
// takes the other targets' outlines as its effect path, in one undo step.
int32_t make_textmorphpath(int32_t count, char **words) {
  if (!textmorphAvailable(1)) return 0;
  Document *document = nullptr;
  const int32_t selected =
      CurDWindow && CurDWindow->document ? static_cast<int32_t>(TV_CountNodes(CurDWindow->document->selection)) : 0;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 2, 0);
  if (!targets) {
    if (selected <= 1) alertNoText(count, words);
    return 0;
  }
  // Named targets come in the order given: the rearmost text object takes
  // the path, and the outlines follow from the back, whatever that order.
  VLM_SortOBList(targets, OBORDER_DEPTH);
  Object *text = nullptr;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object && !text; object = VLM_NextObject(&cursor))
    if (isTextObj(object)) text = object;
  if (!text) {
    VLM_FreeOBList(targets);
    alertNoText(count, words);
    return 0;
  }
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_EDITOBJECT));
  if (!capture || !captureundo_textobj(text, capture)) {
    VLM_FreeOBList(targets);
    return capture ? closeFailedStep(capture, 0) : 0;
  }
  const int32_t made = makePath(text, targets, document, capture);
  VLM_FreeOBList(targets);
  boundOnPage(text);
  if (!made) return closeFailedStep(capture, 1);
  VLM_EndUndoCapture(capture);
  return 1;
}

namespace {

void dropPath(Object *object) {
  TextObj &t = textOf(object);
  VLM_FreePath(t.path);
  t.path = nullptr;
  t.mode = TEXTMORPH_NONE;
  object->flags = (object->flags & ~(OBFLAG_FILLED | OBFLAG_STROKED)) | TEXTOBJ_STALE;
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
}

// The effect path left on the page as a path object just in front of the
// text object, selected; the text object keeps its path when memory runs
// out.
bool release(Object *object) {
  TextObj &t = textOf(object);
  if (!t.path) return true;
  if (pathSpan(t.path).begin) {
    Object *path = newPathRecord(VLM_DuplicatePath(t.path), nullptr);
    if (!path) return false;
    PathObj &p = *reinterpret_cast<PathObj *>(path);
    path->flags = object->flags & ~(TEXTOBJ_STALE | OBFLAG_TEXTFRAME);
    if (!(path->flags & (OBFLAG_FILLED | OBFLAG_STROKED))) path->flags |= OBFLAG_STROKED;
    path->displaybox = object->displaybox;
    path->centerx = object->centerx, path->centery = object->centery;
    path->angle1 = object->angle1, path->angle2 = object->angle2;
    path->standoffx = object->standoffx, path->standoffy = object->standoffy;
    path->fsd = VLM_DuplicateFSData(object->fsd);
    p.frame = {t.x1, t.y1, t.x2, t.y2};
    p.contentwidth = t.x2 - t.x1, p.contentheight = t.y2 - t.y1;
    VLM_AddOBAfter(object->node.parent, object, path, nullptr);
    fix_PATH(path, nullptr);
    boundOnPage(path);
    VLM_AddObjectToSelection(path);
    VLM_ObjectChanged(path);
    VLM_DamageObject(path);
  }
  dropPath(object);
  return true;
}

template <typename Each>
int32_t eachTextTarget(int32_t count, char **words, Each each) {
  if (!textmorphAvailable(1)) return 0;
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, 0, 1, 0);
  if (!targets) return 0;
  int32_t answer = 1;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(targets, &cursor); object && answer; object = VLM_NextObject(&cursor))
    if (isTextObj(object) && !each(object)) answer = 0;
  VLM_FreeOBList(targets);
  return answer;
}

}  // namespace

int32_t release_textmorphpath(int32_t count, char **words) {
  return eachTextTarget(count, words, [](Object *object) { return release(object); });
}

int32_t clear_textmorphpath(int32_t count, char **words) {
  return eachTextTarget(count, words, [](Object *object) {
    if (!textOf(object).path) return true;
    VLM_RefreshSelectionHandles(VLM_ParentDOC(object));
    dropPath(object);
    VLM_RefreshSelectionHandles(VLM_ParentDOC(object));
    return true;
  });
}

// AddTextMorphPoint with the point words and the target words: one point
// given on the page added to the effect path (made first when there is
// none), the box following the path's bounds.
int32_t add_textmorphpoint(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_TEXTOBJ);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  TextObj &t = textOf(object);
  if (!t.path && !(t.path = VLM_CreatePath())) return VLM_AbortObjectEdit(object, capture), 0;
  TM2D *effect = textobjEffectMap(object);
  TM2D *window = VLM_CreateObjectTM2D(object);
  if (!effect || !window) {
    TV_FreeTM2D(effect), TV_FreeTM2D(window);
    return VLM_AbortObjectEdit(object, capture), 0;
  }
  TV_ConcateTM2D(effect, window);
  TV_FreeTM2D(window);
  const CBBox old = t.pathbounds;
  const int32_t added = VLM_AddPointCV(object, t.path, effect, count, words, capture);
  TV_FreeTM2D(effect);
  if (!added) return VLM_AbortObjectEdit(object, capture), 0;
  const bool first = old.left == 0 && old.top == 0 && old.right == 0 && old.bottom == 0;
  recomputeBounds(t);
  if (!first) {
    t.x1 += t.pathbounds.left - old.left, t.y1 += t.pathbounds.top - old.top;
    t.x2 += t.pathbounds.right - old.right, t.y2 += t.pathbounds.bottom - old.bottom;
  }
  object->flags |= TEXTOBJ_STALE;
  keepCoordBox(*object, {t.x1, t.y1, t.x2, t.y2});
  return VLM_EndObjectEdit(object, capture);
}
