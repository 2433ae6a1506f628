// The active layer of a window and the eye-dropper pair: the attributes of
// an object, or of the text under a point, picked up and applied
// elsewhere.
#include <cstring>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// The kinds of what was picked up.
constexpr uint16_t kPickedText = 64;
constexpr uint16_t kPickedPaint = 128;
constexpr uint16_t kPickedFilled = 1;
constexpr uint16_t kPickedStroked = 2;

constexpr uint32_t kRefreshLayer = 0x800u;
constexpr uint32_t kRefreshTextApplied = REFRESH_TEXTATTRIBUTES | REFRESH_MENUS;

// Where the words point: the box and the top page it lies on (none for an
// object named by OBJECTID).
struct Place {
  CBBox box{};
  void *page = nullptr;
};

// The front-most object under the box of the page, or the back-most with
// BACKMOST; NULL when none.
Object *objectUnder(int32_t count, char **words, const Place &place) {
  TVD_Output *output = gd->measuringoutput;
  List *found = VLM_CreateOBList();
  if (!output || !found) {
    VLM_FreeOBList(found);
    return nullptr;
  }
  if (TVD_BeginTileOutputA(output, nullptr)) {
    const bool clean = TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber) == 0;
    recursive_getselection(place.page, place.page, found, &place.box, 0, output);
    TVD_EndTileOutput(output);
    // A colour tag the paint names and the document lacks is drawn as the
    // default: no error of the search.
    if (clean) SetError(vlmApp, 0, 0, nullptr);
  }
  auto *entry =
      static_cast<OBEntry *>(TV_FindArg(count, words, "BACKMOST") > 0 ? TV_FirstNode(found) : TV_LastNode(found));
  Object *object = entry ? entry->object : nullptr;
  VLM_FreeOBList(found);
  return object;
}

// The object the words name: under RANGE or AT of the page PAGE or WINDOW
// give, else by OBJECTID; none of them is error 2.
Object *VLM_GetObjectAt(int32_t count, char **words, Place &place) {
  if (rangeOrAt(count, words, place.box)) {
    // A point on a page never makes the page.
    bool named = false;
    void *found = queriedPage(count, words, named);
    place.page = found ? VLM_TopParentPG(found) : nullptr;
    return place.page ? objectUnder(count, words, place) : nullptr;
  }
  if (TV_FindArg(count, words, "OBJECTID") > 0) return VLM_GetObject(count, words);
  invalidParameter();
  return nullptr;
}

// A caret in the object's text at the point (the caller's, in no list), or
// NULL when there is no point or no text there.
TextSelect *VLM_GetTextSelectAt(Object *object, const Place &place) {
  TVD_Output *output = gd->compositionoutput;
  if (!object || !place.page || !output) return nullptr;
  COORD x = 0, y = 0;
  VLM_GetObjectOffset(place.page, object, &x, &y);
  if (!TVD_BeginTileOutput(output, BRKTAG_Left, x, BRKTAG_Top, y, TAG_END)) return nullptr;
  const CBBox moved{place.box.left - x, place.box.top - y, place.box.right - x, place.box.bottom - y};
  TextSelect *select = VLM_GetTextSelectContainerInRange(output, object, &moved);
  TVD_EndTileOutput(output);
  if (select)
    VLM_TextSelectEvent(select, TSE_SELECTPOINT, TSETAG_StartX, place.box.left, TSETAG_StartY, place.box.top,
                        TSETAG_EndX, place.box.left, TSETAG_EndY, place.box.top, TAG_END);
  return select;
}

void forgetPicked() {
  TV_MFree(gd->pickedattributes);
  gd->pickedattributes = nullptr;
  gd->pickedlength = 0;
  gd->pickedkind = 0;
}

bool keepPicked(const uint8_t *bytes, uint32_t length, uint16_t kind) {
  auto *copy = static_cast<uint8_t *>(TV_MAlloc(vlmApp, length ? length : 1));
  if (!copy) return false;
  if (length) std::memcpy(copy, bytes, length);
  gd->pickedattributes = copy;
  gd->pickedlength = length;
  gd->pickedkind = kind;
  return true;
}

// The attributes in force at the caret.
bool pickText(Document *document, TextSelect *select) {
  MHandle read = TV_MHAlloc(vlmApp, 0, 0);
  uint32_t length = 0;
  const bool done = read && readlocaltextdata(document, select->text, select->start, select->start, read, &length) &&
                    keepPicked(static_cast<const uint8_t *>(read->data), length, kPickedText);
  TV_MHFree(read);
  return done;
}

bool pickPaint(Object *object) {
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(object->fsd, &length);
  uint16_t kind = kPickedPaint;
  if (object->flags & OBFLAG_FILLED) kind |= kPickedFilled;
  if (object->flags & OBFLAG_STROKED) kind |= kPickedStroked;
  return keepPicked(stream, length, kind);
}

// The picked-up text attributes over the whole paragraphs at the point,
// as one undo step.
int32_t applyText(Object *object, const Place &place) {
  TextSelect *select = VLM_GetTextSelectAt(object, place);
  if (select) VLM_ParagraphSelect(select);
  if (!select || select->start == select->end) {
    if (select) TV_FreeNode(select);
    return invalidParameter();
  }
  Document *document = VLM_ParentDOC(object);
  UndoCapture *capture = document ? VLM_BeginUndoCapture(document, programText(STR_UNDO_TEXTATTRIBUTES)) : nullptr;
  auto *edit = reinterpret_cast<TextEdit *>(VLM_TextSelectEvent(select, TSE_BUILDTEXTEDIT, TAG_END));
  bool done = capture && edit && VLM_TextDamageUndoCapture(capture, document, 1) &&
              VLM_SetCommand(edit, &select->start, &select->end, gd->pickedattributes, gd->pickedlength, capture);
  TV_MFree(edit);
  if (done) {
    VLM_TextSelectEvent(select, TSE_CHANGED, TAG_END);
    refreshTS(select, nullptr);
    done = VLM_TextDamageUndoCapture(capture, document, 0) != 0;
  }
  TV_FreeNode(select);
  if (!done) {
    if (capture) VLM_AbortUndoCapture(capture);
    return 0;
  }
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshTextApplied;
  return 1;
}

// Replaces the object's paint and its filled and stroked switches by what
// was picked up, as one undo step, so that Undo gives the old paint back.
int32_t applyPaint(Object *object) {
  Document *document = VLM_ParentDOC(object);
  if (!document) return invalidParameter();
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_EDITOBJECT));
  List *one = capture ? VLM_OBListFromOBHandle(object) : nullptr;
  if (!one || !VLM_ObjectDamageUndoCapture(capture, document, one, 1) || !captureundo_objectheader(object, capture) ||
      !captureundo_fsdhandle(&object->fsd, capture)) {
    VLM_FreeOBList(one);
    if (capture) VLM_AbortUndoCapture(capture);
    return 0;
  }
  uint32_t flags = object->flags & ~(OBFLAG_FILLED | OBFLAG_STROKED);
  if (gd->pickedkind & kPickedFilled) flags |= OBFLAG_FILLED;
  if (gd->pickedkind & kPickedStroked) flags |= OBFLAG_STROKED;
  VLM_DamageObject(object);
  if (!VLM_SetOBFlags(object, flags, capture)) {
    VLM_FreeOBList(one);
    VLM_AbortUndoCapture(capture);
    return 0;
  }
  if (!VLM_SetObjectFSD(object, gd->pickedattributes, gd->pickedlength, nullptr)) {
    // The switches changed: the step is kept so that Undo puts them back.
    VLM_FreeOBList(one);
    return closeFailedStep(capture, 0);
  }
  reboundPaint(object);
  VLM_DamageObject(object);
  VLM_ObjectChanged(object);
  // The change is made: a damage record that cannot be added still leaves
  // a step that takes the paint back.
  VLM_ObjectDamageUndoCapture(capture, document, one, 0);
  VLM_FreeOBList(one);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= REFRESH_FILLSTROKE;
  return 1;
}

}  // namespace

int32_t select_activelayer(int32_t count, char **words) {
  Object *layer = nullptr;
  if (TV_FindArg(count, words, "NONE") <= 0) {
    if (TV_FindArg(count, words, "OBJECTID") <= 0) return invalidParameter();
    layer = VLM_GetObject(count, words);
    if (!layer) return 0;
    if (layer->flags & OBFLAG_NOTEDITABLE) return SetError(vlmApp, ERR_OBJECTLOCKED, 0, ERRSTR_OBJECTLOCKED);
  }
  DWindow *window = VLM_GetWindow(count, words);
  if (!window) return 0;
  if (layer != window->activelayer) {
    VLM_LeaveTool(window);
    window->activelayer = layer;
    VLM_EnterTool(window);
    if (window == CurDWindow) RefreshFlags |= kRefreshLayer;
  }
  VLM_MakeCurrentWindow(window);
  return 1;
}

int32_t pickup_attribute(int32_t count, char **words) {
  Place place;
  Object *object = VLM_GetObjectAt(count, words, place);
  if (!object) {
    TV_Beep();
    return 0;
  }
  forgetPicked();
  if (TextSelect *select = VLM_GetTextSelectAt(object, place)) {
    const bool done = pickText(VLM_ParentDOC(object), select);
    TV_FreeNode(select);
    return done ? 1 : 0;
  }
  return pickPaint(object) ? 1 : 0;
}

int32_t apply_attribute(int32_t count, char **words) {
  if (!gd->pickedkind) return invalidParameter();
  Place place;
  Object *object = VLM_GetObjectAt(count, words, place);
  if (!object) {
    TV_Beep();
    // Words that name nothing keep their own error.
    if (TV_GetAppAttr(vlmApp, APPATTR_ErrorNumber)) return 0;
    return SetError(vlmApp, ERR_NOOBJECT, 0, ERRSTR_NOOBJECT);
  }
  if (gd->pickedkind & kPickedText) return applyText(object, place);
  if (gd->pickedkind & kPickedPaint) return applyPaint(object);
  return invalidParameter();
}
