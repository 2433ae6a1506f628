// EPS objects: the bytes of an EPS or PDF file kept as they came, with the
// graphic's bounding box, shown through a frame. Outputs that place such
// data receive the bytes; every other output draws the preview objects the
// import filter made from the file's preview, or a crossed placeholder.
// The object owns its preview, data, file path, format name, frame path and
// watch.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "VellumetHost.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int16_t kFull = EPS_FULLSCALE;
constexpr COORD kOneInchSquare = 1828800;
constexpr uint32_t kAllRefreshed = 0x3F0FF3;
constexpr uint32_t kGraphicKindsAttr = OUTATTR_GraphicKinds;
constexpr uint32_t kTagPlacedSize = OBJATTR_BaseSize;
constexpr uint32_t kTagGraphicBox = 0x80000088u;
constexpr uint32_t kTagDataKind = 0x800000B8u;
constexpr uint32_t kTagPage = 0x800000DFu;
constexpr uint32_t kTagPageCount = 0x800000E0u;
constexpr uint32_t kDrawEpsStep = 406;  // the undo steps' names in the program's strings
constexpr uint32_t kDissolveEpsStep = 411;
constexpr uint32_t kMakeEpsMaskStep = 436;
constexpr uint32_t kReleaseEpsMaskStep = 437;
constexpr uint32_t kClearEpsMaskStep = 438;
constexpr uint32_t kRefreshDissolved = 0x21;  // menus and the edit palette
constexpr uint32_t kRectModes = 0x18A;        // tool modes 1, 3, 7 and 8: the frame's eight handles
constexpr uint32_t kLastRectMode = 8;
// What the linked-file search tells of its present candidate.
constexpr uint32_t kSearchQuiet = 0x80000001u;  // no requester yet: a known filter is asked without interaction
constexpr uint32_t kSearchNamed = 0x80000002u;  // the stored path's own places: the known filter is named
constexpr uint32_t kSearchCandidate = 0x80000003u;
constexpr uint32_t kSearchFolder = 0x80000004u;
constexpr uint32_t kSearchName = 0x80000005u;

EPSObj &eps(Object *object) { return *reinterpret_cast<EPSObj *>(object); }
const EPSObj &eps(const Object *object) { return *reinterpret_cast<const EPSObj *>(object); }
bool isEps(const Object *object) { return object && object->kind == KIND_EPS; }

COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }
CBBox orderedBox(const CBBox &box) {
  return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
          std::max(box.top, box.bottom)};
}

using framed::replaceText;

void stopWatch(EPSObj &e) {
  if (e.watch) TV_EndFileNotify(e.watch);
  e.watch = nullptr;
}

void startWatch(Object *object) {
  EPSObj &e = eps(object);
  if (e.watch || !(e.link & EPS_EXTERNAL) || !e.path || !*e.path) return;
  e.watch = TV_StartFileNotify(vlmApp, e.path, reinterpret_cast<uintptr_t>(object), TAG_END);
}

void freeData(EPSObj &e) {
  if (e.data) TV_MHFree(e.data);
  e.data = nullptr;
  e.datalength = 0;
}

// The preview's objects deleted for good (no undo): the file that made
// them will make them again.
void freePreview(EPSObj &e) {
  if (e.preview) deleteObjects(e.preview);
}

void centreEps(Object *object) {
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  const CBBox &f = eps(object).frame;
  object->centerx = static_cast<COORD>((int64_t{f.left} + f.right) >> 1);
  object->centery = static_cast<COORD>((int64_t{f.top} + f.bottom) >> 1);
}

int16_t scale16(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

// A frameless object shows its whole graphic stretched to the frame.
void fitGraphic(Object *object) {
  EPSObj &e = eps(object);
  const COORD gw = widthOf(e.graphicbox), gh = heightOf(e.graphicbox);
  if (!gw || !gh) return;
  e.contentoffset[0] = e.contentoffset[1] = 0;
  e.contentscale[0] = scale16(int64_t{kFull} * widthOf(e.frame) / gw);
  e.contentscale[1] = scale16(int64_t{kFull} * heightOf(e.frame) / gh);
}

// The content transform: the object's turn, the offset, the frame's
// corner, the content angles, the content scale.
TM2D *contentMap(Object *object, const TM2D *outer) {
  EPSObj &e = eps(object);
  TM2D *map = turnedMap(outer, *object);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, e.contentoffset[0], e.contentoffset[1]);
  TV_TranslateTM2D(map, e.frame.left, e.frame.top);
  TV_RotateTM2D(map, e.contentslant, 1000, e.contenttwist, 1000, 0, 0);
  TV_ScaleTM2D(map, e.contentscale[0], kFull, e.contentscale[1], kFull);
  return map;
}

// An event sent to every preview object with the content transform; the
// first failure answers 0.
int32_t toPreview(Object *object, uint32_t event, const TM2D *outer) {
  EPSObj &e = eps(object);
  if (TV_IsListEmpty(e.preview)) return 1;
  TM2D *map = contentMap(object, outer);
  if (!map) return 0;
  int32_t result = 1;
  for (void *node = TV_FirstNode(e.preview); node && result; node = TV_NextNode(node))
    result = VLM_ObjectEvent(static_cast<Object *>(node), event, OBJTAG_TM2D, map, TAG_END) ? 1 : 0;
  TV_FreeTM2D(map);
  return result;
}

framed::Frame frameOf(Object *object) { return framed::frameOfRecord(eps(object)); }

framed::Placed placedOf(Object *object) {
  EPSObj &e = eps(object);
  return framed::placedOfRecord(e, e.filekind);
}

// The frame path stretched onto the frame box, or the box.
int32_t frameShape(Object *object, TVD_Output *output, int32_t mode) {
  return isEps(object) ? framed::frameShape(frameOf(object), output, mode) : 0;
}

int32_t outlineOf(Object *object, TVD_Output *output) { return frameShape(object, output, 0); }
int32_t drawnOutline(Object *object, TVD_Output *output) { return frameShape(object, output, 1); }

}  // namespace

// ------------------------------------------------------------------ undo

namespace {

using EpsGeometry = framed::Geometry<int16_t>;

auto contentFields(Object *object) { return framed::contentOfRecord(eps(object)); }

int32_t undo_eps(void *data, int32_t mode, UndoCapture *redo);

int32_t captureundo_eps(Object *object, UndoCapture *capture) {
  return object ? captureRecord(capture, undo_eps, framed::geometryOf(object, contentFields(object), 0)) : 0;
}

int32_t undo_eps(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<EpsGeometry>(data, mode, redo, captureundo_eps, [](const EpsGeometry &r) {
    framed::restoreGeometry(r, contentFields(r.object), 0);
  });
}

void stopWatching(Object *object) { stopWatch(eps(object)); }
using OwnedEps = framed::OwnedData<destroy_eps, startWatch, stopWatching>;

int32_t undo_createeps(void *data, int32_t mode, UndoCapture *redo) { return OwnedEps::undoCreate(data, mode, redo); }

}  // namespace

int32_t captureundo_createeps(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_createeps, framed::Owned{object});
}

void destroy_eps(Object *object) {
  if (!isEps(object)) return;
  EPSObj &e = eps(object);
  stopWatch(e);
  replaceText(e.path, nullptr);
  replaceText(e.format, nullptr);
  VLM_FreePath(e.framepath);
  e.framepath = nullptr;
  freeData(e);
  freePreview(e);
  if (e.preview) TV_FreeList(e.preview);
  e.preview = nullptr;
}

// ------------------------------------------------------------ the events

namespace {

// The bounds: the centre (unless fixed), the display box of the frame's
// corners turned, grown by the stroke; the placed size once; a frameless
// object's content fitted.
int32_t boundeps(Object *object, const TM2D *map) {
  EPSObj &e = eps(object);
  if (!boundRect(*object, CornerRect{e.frame.left, e.frame.top, e.frame.right, e.frame.bottom}, map,
                 VLM_GetStrokeWeight(object, 0)))
    return 0;
  if (!e.placedsize[0] && !e.placedsize[1]) e.placedsize[0] = widthOf(e.frame), e.placedsize[1] = heightOf(e.frame);
  if (!(object->flags & OBFLAG_FRAMED)) fitGraphic(object);
  return 1;
}

int32_t bound_EPS(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!boundeps(object, map)) return 0;
  return toPreview(object, OBJEVENT_BOUND, map);
}

int32_t coordbbox_EPS(Object *object, const TagItem *tags) {
  auto *box = tagValue<CBBox *>(tags, OBJTAG_Box);
  const TM2D *map = mapOf(tags);
  if (!box || !map) return 0;
  const EPSObj &e = eps(object);
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return 0;
  for (const COORD x : {e.frame.left, e.frame.right})
    for (const COORD y : {e.frame.top, e.frame.bottom}) boundPoint(turned, box, x, y);
  TV_FreeTM2D(turned);
  return 1;
}

int32_t nudge_EPS(Object *object, const TagItem *tags) {
  const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Data);
  if (!offset) return 0;
  if (!captureundo_eps(object, captureOf(tags))) return 0;
  framed::nudgeFrame(object, frameOf(object), offset[0], offset[1],
                     static_cast<uint16_t>(tagData(tags, OBJTAG_Mode, 0)), true);
  return toPreview(object, OBJEVENT_BOUND, mapOf(tags));
}

int32_t rotate_EPS(Object *object, const TagItem *tags) {
  const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Data);
  if (!captureundo_eps(object, captureOf(tags))) return 0;
  EPSObj &e = eps(object);
  if (offset) {
    const int64_t dx = offset[0], dy = offset[1];
    e.frame = {saturate(e.frame.left + dx), saturate(e.frame.top + dy), saturate(e.frame.right + dx),
               saturate(e.frame.bottom + dy)};
    object->coordbox = orderedBox(e.frame);
  }
  return boundAfter(object, tags, bound_EPS);
}

int32_t scale_EPS(Object *object, const TagItem *tags) {
  const auto *scale = tagValue<const TM2D *>(tags, OBJTAG_ScaleTM2D);
  const TM2D *map = mapOf(tags);
  if (!scale || !map) return 0;
  EPSObj &e = eps(object);
  const COORD w0 = widthOf(e.frame), h0 = heightOf(e.frame);
  if (!w0 || !h0) return 0;
  if (!captureundo_eps(object, captureOf(tags))) return 0;
  if (!scaleCorners(object, map, scale, e.frame.left, e.frame.top, e.frame.right, e.frame.bottom)) return 0;
  centreEps(object);
  const COORD w1 = widthOf(e.frame), h1 = heightOf(e.frame);
  e.contentoffset[0] = TV_MulsDivsCOORD(e.contentoffset[0], w1, w0);
  e.contentscale[0] = scale16(TV_MulsDivsCOORD(e.contentscale[0], w1, w0));
  e.contentoffset[1] = TV_MulsDivsCOORD(e.contentoffset[1], h1, h0);
  e.contentscale[1] = scale16(TV_MulsDivsCOORD(e.contentscale[1], h1, h0));
  object->coordbox = orderedBox(e.frame);
  return bound_EPS(object, tags);
}

// The frame shape painted (its fill or white), its two diagonals and the
// shape in the solid interface stroke.
bool placeholder(TVD_Output *output, Object *object) {
  const CBBox &f = eps(object).frame;
  return TVD_Newpath(output) && TVD_Moveto(output, f.left, f.top) && TVD_Lineto(output, f.right, f.bottom) &&
         TVD_Moveto(output, f.right, f.top) && TVD_Lineto(output, f.left, f.bottom) && drawnOutline(object, output) &&
         VLM_SetSolidStroke(output) && TVD_Stroke(output);
}

// The PDF output says it takes EPS and PDF data but writes none of it:
// there the preview stands in, as on outputs that take no data at all.
bool placesData(TVD_Output *output, const EPSObj &e) {
  if (!e.data || !e.datalength || output->kind == TVD_OUTPUT_PDF || e.datakind >= 32) return false;
  return (TVD_GetOutputAttrTag(output, kGraphicKindsAttr) >> e.datakind) & 1u;
}

// The file read through the EPS filters, its path found by the linked-file
// search; a frameless object's content fitted to what was read.
void readFile(Object *object, WindowHandle *window) {
  EPSObj &e = eps(object);
  close_navigator();
  PathSearch *search = VLM_BeginPathSearch(vlmApp, window, VLM_ParentDOC(object), e.path);
  if (!search) return;
  bool found = false;
  while (!(e.link & EPS_MISSING)) {
    const bool knownFormat = e.format && *e.format;
    const char *called = nullptr;
    const std::string name = reinterpret_cast<const char *>(VLM_GetPathSearchAttr(search, kSearchName));
    const std::string folder = reinterpret_cast<const char *>(VLM_GetPathSearchAttr(search, kSearchFolder));
    const std::string candidate = reinterpret_cast<const char *>(VLM_GetPathSearchAttr(search, kSearchCandidate));
    const bool quiet = VLM_GetPathSearchAttr(search, kSearchQuiet) != 0;
    const bool named = VLM_GetPathSearchAttr(search, kSearchNamed) != 0;
    const uintptr_t done =
        TV_DoModule(gd->filtermodules, MODCMD_Load, MODSUB_FILTER_EPS, object, MODTAG_HostFunctions, modfunctbl,
                    MODTAG_FileName, name.c_str(), MODTAG_Folder, folder.c_str(), MODTAG_Progress, 1,
                    (named && knownFormat) ? MODINFO_Name : TAG_IGNORE, e.format, MODTAG_CalledName, &called,
                    MODTAG_NoInteraction, (quiet && knownFormat) ? 1 : 0, MODTAG_Window, window, TAG_END);
    if (!done) {
      if (!VLM_NextPathSearch(search)) break;
      continue;
    }
    if (called) replaceText(e.format, called);
    if (!e.path || candidate != e.path) replaceText(e.path, candidate.c_str());
    FileInfo info{};
    if (TV_GetExFileInfo(vlmApp, candidate.c_str(), &info)) e.filedate = info.date, e.filetime = info.time;
    if (TM2D *map = VLM_CreateObjectParentTM2D(object)) {
      VLM_ObjectEvent(object, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END);
      TV_FreeTM2D(map);
    }
    if (!(object->flags & OBFLAG_FRAMED)) fitGraphic(object);
    RefreshFlags |= kAllRefreshed;
    // A filter that answered success without data still read the file: the
    // search ends found rather than reading the same file at every redraw.
    found = true;
    break;
  }
  if (!found) e.link |= EPS_MISSING;
  VLM_EndPathSearch(search, found ? 1 : 0);
}

// The preview drawn in the content transform on the output, or the
// placeholder when there is none.
bool drawPreview(TVD_Output *output, Object *object, const TagItem *tags) {
  EPSObj &e = eps(object);
  if (!TVD_BeginSubObjectOutput(output)) return false;
  bool done = true;
  if (TV_IsListEmpty(e.preview)) {
    done = placeholder(output, object);
  } else {
    done = TVD_Translate(output, e.contentoffset[0], e.contentoffset[1]) &&
           TVD_Translate(output, e.frame.left, e.frame.top) && TVD_Rotate(output, e.contentslant, e.contenttwist) &&
           TVD_Scale(output, e.contentscale[0], e.contentscale[1]);
    for (void *node = TV_FirstNode(e.preview); node && done; node = TV_NextNode(node))
      VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_REFRESH, OBJTAG_Output, output, OBJTAG_Region,
                      tagData(tags, OBJTAG_Region, 0), TAG_END);
  }
  return TVD_EndSubObjectOutput(output) && done;
}

int32_t refresh_EPS(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  const TagItem *region = TV_FindTagItem(OBJTAG_Region, tags);
  if (!output || !region || !beginTurned(output, *object)) return 0;
  EPSObj &e = eps(object);
  const uintptr_t view = TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags);
  bool done = true;
  if (object->flags & OBFLAG_FILLED) done = fillOutline(output, object, drawnOutline);
  if (!e.data && !(e.link & EPS_MISSING))
    readFile(object, reinterpret_cast<WindowHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Window)));
  const bool framed = (object->flags & OBFLAG_FRAMED) != 0;
  if (done && framed) done = TVD_Newpath(output) && drawnOutline(object, output) && TVD_Clip(output, 1);
  if (done && placesData(output, e)) {
    done = TVD_OutputEPS(output, saturate(int64_t{e.frame.left} + e.contentoffset[0]),
                         saturate(int64_t{e.frame.top} + e.contentoffset[1]), e.contentscale[0], e.contentscale[1],
                         &e.graphicbox, e.datakind, e.data->data, e.datalength) != 0;
  } else if (done) {
    done = drawPreview(output, object, tags);
  }
  if (framed) TVD_Clip(output, 0);
  done = done && refreshFrameText(object, output, tags);
  if (done && (object->flags & OBFLAG_STROKED))
    done = strokeOutline(output, object, drawnOutline);
  else if (done && (object->flags & OBFLAG_TEXTFRAME) && (view & 0x10))
    done = VLM_SetContainerOutlineStroke(output) && traceOutline(output, object, drawnOutline);
  return endTurned(output, done);
}

// The copy takes its own copy of the data and of the preview; without
// memory for them there is no copy.
uintptr_t duplicate_EPS(Object *object, const TagItem *tags) {
  const EPSObj &source = eps(object);
  MHandle data = nullptr;
  if (source.data && source.datalength) {
    data = TV_MHAlloc(vlmApp, source.datalength, 0);
    if (!data) return 0;
    std::memcpy(data->data, source.data->data, source.datalength);
  }
  const uintptr_t made = duplicateKind(object, tags, sizeof(EPSObj));
  if (!made) {
    if (data) TV_MHFree(data);
    return 0;
  }
  auto *copy = reinterpret_cast<Object *>(made);
  EPSObj &e = eps(copy);
  e.watch = nullptr;
  e.data = data;
  e.datalength = data ? source.datalength : 0;
  e.path = source.path ? TV_DuplicatePath(vlmApp, source.path) : nullptr;
  e.format = source.format ? TV_DuplicatePath(vlmApp, source.format) : nullptr;
  e.framepath = source.framepath ? VLM_DuplicatePath(source.framepath) : nullptr;
  e.preview = TV_CreateList(vlmApp, TAG_END);
  if (e.preview)
    for (void *node = TV_FirstNode(source.preview); node; node = TV_NextNode(node))
      VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_DUPLICATE, OBJTAG_Parent, copy, OBJTAG_Mode, 1, TAG_END);
  startWatch(copy);
  return made;
}

int32_t delete_EPS(Object *object, const TagItem *tags) { return OwnedEps::deleted(object, captureOf(tags)); }

// Event 9: the linked file changed; its data and preview go and the next
// drawing reads the file again.
int32_t filenotify_EPS(Object *object, const TagItem *tags) {
  return framed::fileChanged(object, placedOf(object), tags, [](Object *o) {
    freeData(eps(o));
    freePreview(eps(o));
  });
}

int32_t loaded_EPS(Object *object, const TagItem *tags) {
  if (object->flags & OBFLAG_STALEBOUNDS) {
    object->flags &= ~OBFLAG_STALEBOUNDS;
    boundeps(object, mapOf(tags));
  }
  startWatch(object);
  return toPreview(object, OBJEVENT_LOADED, mapOf(tags));
}

int32_t allocpens_EPS(Object *object, const TagItem *tags) {
  for (void *node = TV_FirstNode(eps(object).preview); node; node = TV_NextNode(node))
    VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_ALLOCPENS, OBJTAG_Output, outputOf(tags), TAG_END);
  return VLM_AllocPensFS(outputOf(tags), object);
}

// The mask map: the frame's corner, the content scale, the content angles
// (each divided by 360,000 as a real quotient, as the drawing's mask map
// has them); no content offset.
TM2D *maskMapOf(Object *object, bool withTurn) {
  EPSObj &e = eps(object);
  TM2D *map = withTurn ? turnedMap(nullptr, *object) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, e.frame.left, e.frame.top);
  TV_ScaleTM2D(map, e.contentscale[0], kFull, e.contentscale[1], kFull);
  if (e.contentslant || e.contenttwist) TV_RotateTM2D(map, e.contentslant, 360000, e.contenttwist, 360000, 0, 0);
  return map;
}

// Event 48: the other objects' outlines become the frame path; they are
// deleted into the capture, so that the step that records them can bring
// them back. The content stays where it shows.
int32_t makemask_EPS(Object *object, const TagItem *tags) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  if (!list) return 0;
  UndoCapture *capture = captureOf(tags);
  EPSObj &e = eps(object);
  VLM_DamageObject(object);
  MHandle path = VLM_CreatePath();
  if (!path) return 0;
  TM2D *t = maskMapOf(object, true);
  if (!t) {
    VLM_FreePath(path);
    return 0;
  }
  if (!framed::putMask(object, frameOf, path, capture, captureundo_eps)) {
    TV_FreeTM2D(t);
    VLM_FreePath(path);
    return 0;
  }
  framed::takeOutlines(object, e.framepath, list, t, capture);
  TV_FreeTM2D(t);
  TM2D *map = maskMapOf(object, false);
  framed::frameOnMask(object, frameOf(object), map, true);
  TV_FreeTM2D(map);
  VLM_DamageObject(object);
  return 1;
}

// Event 49: the mask becomes a path object in front of the object, joining
// the selection; the object keeps its frame box. With a capture both the
// path object and the mask are recorded, so that Undo gives the mask back.
int32_t releasemask_EPS(Object *object, const TagItem *tags) {
  return framed::releaseMask(object, frameOf, captureOf(tags), false);
}

// Event 50: the mask goes, the offset folds into the frame's corner and the
// object is frameless again, its graphic fitted to the frame.
int32_t clearmask_EPS(Object *object, const TagItem *tags) {
  if (!eps(object).framepath) return 1;
  if (!framed::clearMask(object, frameOf, captureOf(tags), captureundo_eps)) return 0;
  framed::boundOnParentPage(object);
  if (Document *document = VLM_ParentDOC(object)) VLM_RefreshSelectionHandles(document);
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  return 1;
}

// Event 28: the frame's eight handles in the object tools' modes and in
// reshaping without a mask; reshaping a mask shows its outline and points.
int32_t drawhandles_EPS(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint32_t>(tagData(tags, OBJTAG_Mode, 1));
  const framed::Frame frame = frameOf(object);
  const CBBox box = orderedBox(frame.box);
  bool done = true;
  if (mode == TOOL_RESHAPE && framed::hasPoints(frame.path))
    done = framed::drawPathHandles(output, frame, tags);
  else if (mode == TOOL_RESHAPE || (mode <= kLastRectMode && ((kRectModes >> mode) & 1)))
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &box) != 0;
  return endTurned(output, done);
}

bool hitsFrame(Object *object, const TagItem *tags) { return rectInRange(object, tags, outlineOf, false) != 0; }

}  // namespace

uintptr_t objectevent_eps(Object *object, uint32_t event, const TagItem *tags) {
  if (!isEps(object)) return 0;
  switch (event) {
    case OBJEVENT_FILENOTIFY: return filenotify_EPS(object, tags);
    case OBJEVENT_DELETE: return delete_EPS(object, tags);
    case OBJEVENT_DUPLICATE: return duplicate_EPS(object, tags);
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_EPS(object, tags);
    case OBJEVENT_COORDBBOX: return coordbbox_EPS(object, tags);
    case OBJEVENT_INRANGE: return rectInRange(object, tags, outlineOf, false);
    case OBJEVENT_GETSELECTION: return framed::getSelection(object, frameOf(object), tags, hitsFrame);
    case OBJEVENT_NUDGE: return nudge_EPS(object, tags);
    case OBJEVENT_ROTATE: return rotate_EPS(object, tags);
    case OBJEVENT_SCALE: return scale_EPS(object, tags);
    case OBJEVENT_ALLOCPENS: return allocpens_EPS(object, tags);
    case OBJEVENT_REFRESH: return refresh_EPS(object, tags);
    case OBJEVENT_OUTLINE: return outlineFeedback(object, tags, outlineOf);
    case OBJEVENT_DRAWHANDLES: return drawhandles_EPS(object, tags);
    case OBJEVENT_DRAWPARTHANDLES: return framed::drawPartHandles(object, frameOf(object), tags);
    case OBJEVENT_SELECTPART:
    case OBJEVENT_CREATEPOINT:
    case OBJEVENT_EDITPOINT:
    case OBJEVENT_DELETEPOINT:
    case OBJEVENT_NUDGEPOINT:
    case OBJEVENT_SPLITPOINT: return framed::pointEvent(object, frameOf(object), event, tags, captureundo_eps);
    case OBJEVENT_TOPATH:
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return outlineOnOutput(object, tags, outlineOf);
    case OBJEVENT_INFO:
    case OBJEVENT_EDITPALETTE:
    case OBJEVENT_RESIZE:
    case OBJEVENT_RESHAPE:
    case OBJEVENT_RESHAPEMOVE:
    case OBJEVENT_CROP:
    case OBJEVENT_CROPMOVE:
    case OBJEVENT_WINMSG:
    case OBJEVENT_POINTGRAB: return interactiveevent_eps(object, event, tags);
    case OBJEVENT_LOADED: return loaded_EPS(object, tags);
    case OBJEVENT_MAKEMASK: return makemask_EPS(object, tags);
    case OBJEVENT_RELEASEMASK: return releasemask_EPS(object, tags);
    case OBJEVENT_CLEARMASK: return clearmask_EPS(object, tags);
    case OBJEVENT_REFRESHQ:
      return VLM_RefreshQContainer(object, outputOf(tags), reinterpret_cast<void *>(tagData(tags, OBJTAG_Region, 0)));
    case OBJEVENT_COLORLIST:
    case OBJEVENT_OBJECTCALLBACK:
    case OBJEVENT_TEXTCALLBACK:
    case OBJEVENT_LOAD:
    case OBJEVENT_SAVE:
    case OBJEVENT_GETTM2D:
    case OBJEVENT_DISPLAYBBOX: return commonKindEvent(object, event, tags);
    default: return 0;
  }
}

bool talvenor::vlm::epsHasMask(const Object *object) {
  return isEps(object) && framed::hasPoints(eps(object).framepath);
}

// ====================================================== host functions

namespace {

using framed::putField;
using framed::takeField;

void startRecord(Object *object, const CBBox &frame) {
  EPSObj &e = eps(object);
  framed::startPlaced(object, e, KIND_EPS, frame, kFull);
  e.datakind = EPSDATA_POSTSCRIPT;
  if (!e.preview) e.preview = TV_CreateList(vlmApp, TAG_END);
}

FramedContent contentOf(EPSObj &e, COORD &width, COORD &height) {
  return FramedContent{width, height, e.contentoffset, e.contentscale, e.contentslant, e.contenttwist};
}

void setEpsTag(Object *object, uint32_t tag, uintptr_t data) {
  EPSObj &e = eps(object);
  if (framed::setPlacedTag(object, frameOf(object), placedOf(object), tag, data)) return;
  switch (tag) {
    case kTagGraphicBox:
      if (data) e.graphicbox = takeField<CBBox>(data);
      return;
    case kTagDataKind: e.datakind = static_cast<uint16_t>(data); return;
    case kTagPage: e.page = static_cast<int32_t>(data); return;
    case kTagPageCount: e.pagecount = static_cast<int32_t>(data); return;
    default: {
      COORD w = widthOf(e.graphicbox), h = heightOf(e.graphicbox);
      setContentTag(object, contentOf(e, w, h), tag, data);
      return;
    }
  }
}

void getEpsTag(Object *object, uint32_t tag, void *at) {
  EPSObj &e = eps(object);
  if (framed::getPlacedTag(object, frameOf(object), placedOf(object), tag, at)) return;
  switch (tag) {
    case kTagGraphicBox: putField(at, e.graphicbox); return;
    case kTagDataKind: putField<uint16_t>(at, e.datakind); return;
    case kTagPage: putField<int32_t>(at, e.page); return;
    case kTagPageCount: putField<int32_t>(at, e.pagecount); return;
    default: {
      COORD w = widthOf(e.graphicbox), h = heightOf(e.graphicbox);
      getContentTag(object, contentOf(e, w, h), tag, at);
      return;
    }
  }
}

}  // namespace

// Host id 49: a frameless, embedded object with no data and an empty
// graphic box, which the filter fills.
Object *Mnew_eps(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(EPSObj), 1, nullptr);
  if (!object) return nullptr;
  object->flags |= OBFLAG_STALEBOUNDS;
  startRecord(object, {left, top, right, bottom});
  if (!eps(object).preview) return keptIf(object, false);
  object->centerx = static_cast<COORD>((int64_t{left} + right) >> 1);
  object->centery = static_cast<COORD>((int64_t{top} + bottom) >> 1);
  return keptIf(object, Mset_epsattr(object, tags) != 0);
}

int32_t Mset_epsattr(Object *object, const TagItem *tags) {
  return framed::setAttributes(object, KIND_EPS, tags, setEpsTag);
}

int32_t Mget_epsattr(void *node, const TagItem *tags) { return framed::getAttributes(node, KIND_EPS, tags, getEpsTag); }

// The handle grows by each write; a write that finds no memory leaves the
// data as it was.
int32_t Mwrite_epsdata(void *node, const uint8_t *bytes, uint32_t length) {
  Object *object = objectOfNode(node);
  if (!isEps(object) || (!bytes && length)) return 0;
  EPSObj &e = eps(object);
  if (uint64_t{e.datalength} + length > UINT32_MAX) return 0;
  const uint32_t total = e.datalength + length;
  if (!e.data) {
    e.data = TV_MHAlloc(vlmApp, total ? total : 1, 0);
    if (!e.data) return 0;
  } else if (total && !TV_MHRealloc(e.data, total)) {
    return 0;
  }
  if (length) std::memcpy(static_cast<uint8_t *>(e.data->data) + e.datalength, bytes, length);
  e.datalength = total;
  return 1;
}

int32_t Mread_epsdata(void *node, MHandle out, uint32_t *length) {
  Object *object = objectOfNode(node);
  if (!isEps(object) || !out) return 0;
  const EPSObj &e = eps(object);
  const uint32_t size = e.data ? e.datalength : 0;
  if (!TV_MHRealloc(out, size)) return 0;
  if (size) std::memcpy(out->data, e.data->data, size);
  if (length) *length = size;
  return 1;
}

// ============================================================== commands

namespace {

Object *targetEps(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (object && !isEps(object)) return SetError(vlmApp, ERR_NOEPS, 0, ERRSTR_NOEPS), nullptr;
  return object;
}

// The content scale following a frame of a new size, held to 16 bits.
int16_t scaledEps(int16_t scale, COORD to, COORD from) { return scale16(int64_t{to} * scale / from); }

}  // namespace

// DrawEPS x1 y1 x2 y2 [INTERNAL | EXTERNAL] [FILE path] [FRAMELESS | FRAMED]
// [CONTENTOFFSET x y] [CONTENTSCALE h v] [CONTENTROTATE a | CONTENTSKEW a b]
// [DRAWPAGE n] and the common creation keywords.
int32_t draw_eps(int32_t count, char **words) {
  constexpr int32_t kDrawWords = 5;  // the name and four coordinates
  if (count < kDrawWords || !numberWords(words + 1, kDrawWords - 1)) return invalidParameter();
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(VLM_ParentDOC(parent), TV_GetString(vlmApp, 101, kDrawEpsStep));
  if (!capture) return 0;
  Object *object = VLM_DrawObjectPG(parent, count, words, sizeof(EPSObj), capture);
  if (!object) return group::failStep(VLM_ParentDOC(parent), capture);
  startRecord(
      object,
      {VLM_AtoObjectHC(object, words[1], nullptr, nullptr), VLM_AtoObjectVC(object, words[2], nullptr, nullptr),
       VLM_AtoObjectHC(object, words[3], nullptr, nullptr), VLM_AtoObjectVC(object, words[4], nullptr, nullptr)});
  EPSObj &e = eps(object);
  if (!e.preview) return group::failStep(VLM_ParentDOC(object), capture);
  e.graphicbox = {0, 0, kOneInchSquare, kOneInchSquare};
  e.link = hasKeyword(count, words, "INTERNAL") ? 0 : EPS_EXTERNAL;
  if (const char *file = keywordValue(count, words, "FILE")) {
    e.path = TV_CreatePathFromString(vlmApp, file);
    if (e.path && (e.link & EPS_EXTERNAL)) startWatch(object);
  }
  object->flags |= OBFLAG_FRAMED;
  COORD w = widthOf(e.graphicbox), h = heightOf(e.graphicbox);
  readContentKeywords(object, contentOf(e, w, h), count, words);
  if (const char *page = keywordValue(count, words, "DRAWPAGE")) e.page = std::atoi(page);
  if (!captureundo_createeps(object, capture)) return group::failStep(VLM_ParentDOC(object), capture);
  return endDraw(object, capture);
}

namespace {
// DRAWPAGE, when given, names a page of the target's data: from 1, and no
// further than its page count when that is known. Without a target the
// edit itself reports it.
bool pageInRange(int32_t count, char **words) {
  const char *page = keywordValue(count, words, "DRAWPAGE");
  if (!page) return true;
  char *end = nullptr;
  const long n = std::strtol(page, &end, 10);
  if (end == page || *end || n < 1) return false;
  Object *object = VLM_GetObjectCV(count, words, KIND_EPS);
  return !object || eps(object).pagecount <= 0 || n <= eps(object).pagecount;
}
}  // namespace

// EditEPS [FRAMELESS | FRAMED] [POSITION x1 y1 x2 y2 [SCALECONTENT]
// [ADJUST]] [INTERNAL | EXTERNAL] [FILE path] [CONTENTOFFSET x y]
// [CONTENTSCALE h v] [CONTENTROTATE a | CONTENTSKEW a b] [DRAWPAGE n], in
// one edit. A change of link or file drops the data and the preview: the
// next drawing reads the file again.
int32_t edit_eps(int32_t count, char **words) {
  if (!pageInRange(count, words)) return invalidParameter();
  UndoCapture *capture = nullptr;
  Object *object = beginKindEdit(count, words, KIND_EPS, capture,
                                 [](Object *o, UndoCapture *c) { return captureundo_eps(o, c) != 0; });
  if (!object) return 0;
  EPSObj &e = eps(object);
  if (hasKeyword(count, words, "FRAMELESS"))
    object->flags &= ~OBFLAG_FRAMED;
  else if (hasKeyword(count, words, "FRAMED"))
    object->flags |= OBFLAG_FRAMED;
  if (hasKeyword(count, words, "POSITION", 4))
    framed::placeFrame(object, contentFields(object), count, words, capture, scaledEps);
  if (hasKeyword(count, words, "INTERNAL")) {
    if (e.link & EPS_EXTERNAL) {
      stopWatch(e);
      freePreview(e);
      freeData(e);
      e.link &= ~(EPS_EXTERNAL | EPS_MISSING);
    }
  } else if (hasKeyword(count, words, "EXTERNAL") && !(e.link & EPS_EXTERNAL)) {
    freePreview(e);
    freeData(e);
    e.link = (e.link | EPS_EXTERNAL) & ~EPS_MISSING;
  }
  if (const char *file = keywordValue(count, words, "FILE")) {
    char *path = TV_CreatePathFromString(vlmApp, file);
    if (path && (!e.path || std::strcmp(e.path, path) != 0)) {
      stopWatch(e);
      if (e.link & EPS_EXTERNAL) {
        freePreview(e);
        freeData(e);
      }
      replaceText(e.path, nullptr);
      e.path = path;
      path = nullptr;
    }
    if (path) TV_FreePath(path);
  }
  startWatch(object);
  COORD w = widthOf(e.graphicbox), h = heightOf(e.graphicbox);
  const FramedContent content = contentOf(e, w, h);
  const uint32_t frame = object->flags & OBFLAG_FRAMED;
  readContentKeywords(object, content, count, words);
  object->flags = (object->flags & ~OBFLAG_FRAMED) | frame;
  if (const char *page = keywordValue(count, words, "DRAWPAGE")) e.page = std::atoi(page);
  return VLM_EndObjectEdit(object, capture);
}

// SetEPS [NAME text] [DESC text] [AUTHOR text] [COPYRIGHT text]: nothing
// recorded for undo.
int32_t set_eps(int32_t count, char **words) {
  Object *object = targetEps(count, words);
  if (!object) return 0;
  framed::setTexts(count, words, placedOf(object), 0);
  return VLM_ObjectChanged(object);
}

namespace {

// The preview objects go into the object's parent just behind it, in their
// order, selected, their content coordinates taken as they are; the object
// is deleted into the capture.
bool dissolveOne(Object *object, UndoCapture *capture) {
  void *parent = object->node.parent;
  VLM_ObjectChanged(object);
  VLM_RemoveObjectFromSelection(object);
  while (Object *member = VLM_RemoveOBHead(object, capture)) {
    if (!VLM_AddOBBefore(parent, object, member, capture)) return false;
    VLM_AddObjectToSelection(member);
  }
  if (!VLM_RemoveObject(object, capture)) return false;
  return VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END) != 0;
}

}  // namespace

// DissolveEPS: every EPS object among the targets gives its preview back
// to its place.
int32_t dissolve_eps(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_DELETE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, TV_GetString(vlmApp, 101, kDissolveEpsStep));
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets)) {
    VLM_FreeOBList(targets);
    return capture ? group::failStep(document, capture) : 0;
  }
  VLM_BeginObjectSelection(document);
  bool ok = true;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && ok; target = VLM_NextObject(&cursor))
    if (isEps(target)) ok = dissolveOne(target, capture);
  VLM_EndObjectSelection(document);
  ok = ok && VLM_EndObjectUndoCapture(capture, document, targets);
  VLM_FreeOBList(targets);
  if (!ok) return group::failStep(document, capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshDissolved;
  return 1;
}

// MakeEPSMask: the backmost EPS object among the targets is masked by the
// others. The step records the frame and the objects the mask consumes, so
// that Undo brings them back.
int32_t make_epsmask(int32_t count, char **words) {
  return framed::makeMaskCommand(
      count, words, {KIND_EPS, TV_GetString(vlmApp, 101, kMakeEpsMaskStep), ERR_NOEPS, ERRSTR_NOEPS, false});
}

// ReleaseEPSMask: each EPS object's mask becomes a path object, both
// recorded; the first that fails takes the step back.
int32_t release_epsmask(int32_t count, char **words) {
  return framed::maskCommand(
      count, words, {KIND_EPS, TV_GetString(vlmApp, 101, kReleaseEpsMaskStep), OBJEVENT_RELEASEMASK, true, true});
}

// ClearEPSMask: each EPS object's mask goes, recorded so that Undo gives it
// back.
int32_t clear_epsmask(int32_t count, char **words) {
  return framed::maskCommand(count, words,
                             {KIND_EPS, TV_GetString(vlmApp, 101, kClearEpsMaskStep), OBJEVENT_CLEARMASK, true, false});
}

int32_t add_epsmaskpoint(int32_t count, char **words) { return framed::addMaskPoint(count, words, KIND_EPS, frameOf); }

// GetEPS [keyword variable] ...: as GetPicture, with DRAWPAGE and
// DRAWPAGECOUNT; the result is the object's id.
int32_t get_eps(int32_t count, char **words) {
  Object *object = targetEps(count, words);
  if (!object) return 0;
  EPSObj &e = eps(object);
  COORD w = widthOf(e.graphicbox), h = heightOf(e.graphicbox);
  if (!getFramedArrays(count, words, object, e.frame, contentOf(e, w, h))) return 0;
  if (!framed::getTexts(count, words, placedOf(object))) return 0;
  const std::pair<const char *, int32_t> numbers[] = {{"DRAWPAGE", e.page}, {"DRAWPAGECOUNT", e.pagecount}};
  for (const auto &[keyword, value] : numbers)
    if (const char *variable = keywordValue(count, words, keyword))
      if (!TV_SetMacroVarInt(vlmApp, variable, value)) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}
