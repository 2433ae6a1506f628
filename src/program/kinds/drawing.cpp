// Drawings: objects holding other objects (their content) inside a frame.
// The content keeps its own coordinates; the drawing places it on its
// parent through the content offset, scale and angles, clips it to the
// frame when framed and passes every event on to it.
#include <algorithm>
#include <array>
#include <cstring>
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
#include "text/text.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int16_t kFullScale = 1000;  // 100 %, in thousandths
constexpr uint16_t kNativePathStyle = 5;
constexpr uint32_t kLayerBits = OBFLAG_INVISIBLE | OBFLAG_NOTEDITABLE | OBFLAG_LAYER;
constexpr uint32_t kLayerFlags = kLayerBits | OBFLAG_LAYEROPEN;
constexpr uint32_t kDrawingsShown = 0x8;
constexpr uint32_t kFrameOutlines = 0x10;
constexpr uint32_t kReportNode = 0x800001ACu;
// Tool modes in which the frame and its handles show: object, reshape,
// rotate, lasso, and the two of the drawing tools.
constexpr uint32_t kHandleModes = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 7) | (1u << 8);
constexpr uint32_t kReshapeMode = 2;
// Menus, edit palette, layer palette, fill and stroke.
constexpr uint32_t kRefreshMade = REFRESH_MENUS | REFRESH_EDITPALETTE | REFRESH_LAYERPALETTE | REFRESH_FILLSTROKE;
constexpr uint32_t kRefreshAdded = REFRESH_MENUS | REFRESH_LAYERPALETTE;

Drawing &drw(Object *object) { return *reinterpret_cast<Drawing *>(object); }
const Drawing &drw(const Object *object) { return *reinterpret_cast<const Drawing *>(object); }
bool isDrawing(const Object *object) { return object && object->kind == KIND_DRAWING; }
List *contentOf(Object *object) { return drw(object).container.objects; }
bool hasContent(Object *object) { return contentOf(object) && !TV_IsListEmpty(contentOf(object)); }
using framed::hasPoints;

framed::Frame frameOf(Object *object) { return framed::frameOfRecord(drw(object)); }

framed::Placed placedOf(Object *object) {
  Drawing &d = drw(object);
  return framed::placedOfRecord(d, d.pathstyle);
}

COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }
COORD middle(COORD a, COORD b) { return static_cast<COORD>((int64_t{a} + b) >> 1); }
CBBox orderedBox(const CBBox &box) {
  return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
          std::max(box.top, box.bottom)};
}
int16_t toScale(int64_t value) { return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX)); }

void centreOn(Object *object, const CBBox &box) {
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  object->centerx = middle(box.left, box.right);
  object->centery = middle(box.top, box.bottom);
}

using framed::replaceText;

void stopWatch(Drawing &d) {
  if (d.watch) TV_EndFileNotify(d.watch);
  d.watch = nullptr;
}

void startWatch(Object *object) {
  Drawing &d = drw(object);
  if (d.watch || !(d.link & DRAWING_EXTERNAL) || !d.path || !*d.path) return;
  d.watch = TV_StartFileNotify(vlmApp, d.path, reinterpret_cast<uintptr_t>(object), TAG_END);
}

// Every content object goes at once, without undo.
void dropContent(Object *object) {
  while (Object *child = VLM_RemoveOBHead(object, nullptr)) VLM_ObjectEvent(child, OBJEVENT_DELETE, TAG_END);
}

uintptr_t eachChild(Object *object, uint32_t code, const TagItem *tags) {
  for (void *node = TV_FirstNode(contentOf(object)); node; node = TV_NextNode(node))
    if (!VLM_ObjectEventA(static_cast<Object *>(node), code, tags)) return 0;
  return 1;
}

// ------------------------------------------------------------ the maps

// The content transform on `outer` (NULL: alone): the drawing's turn, the
// offset, the frame's corner, the content angles, the scale, and minus
// the content box's corner. NULL without memory; the caller frees it.
TM2D *contentMap(const Object *object, const TM2D *outer) {
  const Drawing &d = drw(object);
  TM2D *map = outer ? TV_CloneTM2D(outer) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_RotateTM2D(map, object->angle1, 1000, object->angle2, 1000, object->centerx, object->centery);
  TV_TranslateTM2D(map, d.contentoffset[0], d.contentoffset[1]);
  TV_TranslateTM2D(map, d.frame.left, d.frame.top);
  TV_RotateTM2D(map, d.contentslant, 1000, d.contenttwist, 1000, 0, 0);
  TV_ScaleTM2D(map, d.contentscale[0], kFullScale, d.contentscale[1], kFullScale);
  TV_TranslateTM2D(map, -d.contentbox.left, -d.contentbox.top);
  return map;
}

// Where an unframed drawing's frame comes from: the content placed without
// the offset and the content angles.
TM2D *unframedMap(const Object *object) {
  const Drawing &d = drw(object);
  TM2D *map = TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, d.frame.left, d.frame.top);
  TV_ScaleTM2D(map, d.contentscale[0], kFullScale, d.contentscale[1], kFullScale);
  TV_TranslateTM2D(map, -d.contentbox.left, -d.contentbox.top);
  return map;
}

// The content output transform inside a bracket that the drawing's own
// turn has opened already: the offset, the content angles and the scale
// from the content box's corner to the frame's.
bool placeContentOutput(TVD_Output *output, const Object *object) {
  const Drawing &d = drw(object);
  return TVD_Translate(output, d.contentoffset[0], d.contentoffset[1]) &&
         TVD_Rotate(output, d.contentslant, d.contenttwist) &&
         TVD_ScaleAbout(output, d.contentscale[0], d.contentscale[1], d.contentbox.left, d.contentbox.top, d.frame.left,
                        d.frame.top);
}

bool contentBoxEmpty(const CBBox &box) { return box.left >= box.right || box.top >= box.bottom; }

// ------------------------------------------------------------ bounding

// The frame's four corners through the map turned by the drawing's angles.
bool frameCorners(Object *object, const TM2D *map, CBBox &box) {
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return false;
  const CBBox &f = drw(object).frame;
  for (const COORD x : {f.left, f.right})
    for (const COORD y : {f.top, f.bottom}) boundPoint(turned, &box, x, y);
  TV_FreeTM2D(turned);
  return true;
}

// An unframed drawing's frame: the union of its content's coordinate boxes
// placed without the offset and the content angles.
bool frameFromContent(Object *object) {
  TM2D *map = unframedMap(object);
  if (!map) return false;
  CBBox box;
  VLM_ClearCBBox(&box);
  bool ok = true;
  for (void *node = TV_FirstNode(contentOf(object)); node && ok; node = TV_NextNode(node))
    ok = VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, map,
                         TAG_END) != 0;
  TV_FreeTM2D(map);
  if (ok) drw(object).frame = box;
  return ok;
}

// Event 15 on the content with the content transform on `map` (the event's
// other tags passed on), the frame of an unframed drawing from its content,
// the display box, and the centre unless `keepCentre` or ABOUT.
int32_t placeAll(Object *object, const TM2D *map, const TagItem *tags, bool keepCentre) {
  Drawing &d = drw(object);
  const bool content = hasContent(object);
  if (content) {
    if (contentBoxEmpty(d.contentbox)) update_drawcontentbbox(object);
    if (!(object->flags & OBFLAG_FRAMED) && !frameFromContent(object)) return 0;
    TM2D *inner = contentMap(object, map);
    if (!inner) return 0;
    const TagItem passed[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(inner)},
                              {tags ? TAG_MORE : TAG_END, reinterpret_cast<uintptr_t>(tags)}};
    const uintptr_t done = eachChild(object, OBJEVENT_BOUND, passed);
    TV_FreeTM2D(inner);
    if (!done) return 0;
  }
  CBBox box;
  VLM_ClearCBBox(&box);
  if ((object->flags & OBFLAG_FRAMED) || !content) {
    if (!frameCorners(object, map, box)) return 0;
  } else {
    for (void *node = TV_FirstNode(contentOf(object)); node; node = TV_NextNode(node))
      VLM_AddCBBoxCBBox(&box, &static_cast<Object *>(node)->displaybox);
  }
  object->displaybox = box;
  object->coordbox = orderedBox(d.frame);
  if (!keepCentre) centreOn(object, box);
  return 1;
}

// A bound in the drawing's own parent-to-page map.
int32_t placeOnPage(Object *object) {
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return 0;
  const int32_t done = placeAll(object, map, nullptr, false);
  TV_FreeTM2D(map);
  return done;
}

}  // namespace

// ================================================================ shared

int32_t fillpath_draw(Object *object, TVD_Output *output, int32_t mode) {
  return isDrawing(object) ? framed::frameShape(frameOf(object), output, mode) : 0;
}

void update_drawcontentbbox(Object *object) {
  if (!isDrawing(object)) return;
  Drawing &d = drw(object);
  CBBox box;
  VLM_ClearCBBox(&box);
  if (TM2D *identity = TV_CreateTM2D(vlmApp)) {
    for (void *node = TV_FirstNode(contentOf(object)); node; node = TV_NextNode(node))
      VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, identity,
                      TAG_END);
    TV_FreeTM2D(identity);
  }
  d.contentbox = box;
}

// ================================================================== undo

namespace {

using DrawingGeometry = framed::Geometry<int16_t>;

auto contentFields(Object *object) { return framed::contentOfRecord(drw(object)); }

void stopWatching(Object *object) { stopWatch(drw(object)); }
using OwnedDrawing = framed::OwnedData<destroy_drawing, startWatch, stopWatching>;

}  // namespace

int32_t captureundo_drawing(Object *object, UndoCapture *capture) {
  if (!isDrawing(object)) return 0;
  return captureRecord(capture, undo_drawing, framed::geometryOf(object, contentFields(object), kLayerFlags));
}

// The layer bits come back with the geometry: the layer palette shows them.
int32_t undo_drawing(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<DrawingGeometry>(data, mode, redo, captureundo_drawing, [](const DrawingGeometry &r) {
    framed::restoreGeometry(r, contentFields(r.object), kLayerFlags);
    RefreshFlags |= REFRESH_LAYERPALETTE;
  });
}

void destroy_drawing(Object *object) {
  if (!isDrawing(object)) return;
  Drawing &d = drw(object);
  stopWatch(d);
  // Content still inside has no step of its own to free it (a placed
  // drawing brings its content with it): it goes with the drawing.
  while (Object *child = d.container.objects ? VLM_RemoveOBHead(object, nullptr) : nullptr)
    VLM_ObjectEvent(child, OBJEVENT_DELETE, TAG_END);
  replaceText(d.path, nullptr);
  replaceText(d.format, nullptr);
  VLM_FreePath(d.framepath);
  d.framepath = nullptr;
  TV_FreeList(d.container.objects);
  d.container.objects = nullptr;
}

int32_t undo_deletedrawing(void *data, int32_t mode, UndoCapture *redo) {
  return OwnedDrawing::undoDelete(data, mode, redo);
}

int32_t captureundo_deletedrawing(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_deletedrawing, framed::Owned{object});
}

int32_t undo_createdrawing(void *data, int32_t mode, UndoCapture *redo) {
  return OwnedDrawing::undoCreate(data, mode, redo);
}

int32_t captureundo_createdrawing(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_createdrawing, framed::Owned{object});
}

// ================================================================ events

namespace {

int32_t outlineOf(Object *object, TVD_Output *output) { return fillpath_draw(object, output, 0); }
int32_t drawnOutline(Object *object, TVD_Output *output) { return fillpath_draw(object, output, 1); }

int32_t callback(Object *object, const TagItem *tags) {
  auto fn = tagValue<ObjectCallback>(tags, OBJTAG_Callback);
  if (!fn || !fn(object, tags)) return 0;
  return static_cast<int32_t>(eachChild(object, OBJEVENT_OBJECTCALLBACK, tags));
}

int32_t bound(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  return map ? placeAll(object, map, tags, false) : 0;
}

int32_t loaded(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  startWatch(object);
  if (hasContent(object)) {
    update_drawcontentbbox(object);
    TM2D *inner = contentMap(object, map);
    if (!inner) return 0;
    const TagItem passed[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(inner)},
                              {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
    const uintptr_t done = eachChild(object, OBJEVENT_LOADED, passed);
    TV_FreeTM2D(inner);
    if (!done) return 0;
  }
  if (object->flags & OBFLAG_STALEBOUNDS) {
    object->flags &= ~OBFLAG_STALEBOUNDS;
    CBBox box;
    VLM_ClearCBBox(&box);
    if ((object->flags & OBFLAG_FRAMED) || !hasContent(object)) {
      if (!frameCorners(object, map, box)) return 0;
    } else {
      if (!frameFromContent(object)) return 0;
      for (void *node = TV_FirstNode(contentOf(object)); node; node = TV_NextNode(node))
        VLM_AddCBBoxCBBox(&box, &static_cast<Object *>(node)->displaybox);
    }
    object->displaybox = box;
    object->coordbox = orderedBox(drw(object).frame);
  }
  centreOn(object, object->displaybox);
  return 1;
}

int32_t coordBox(Object *object, const TagItem *tags) {
  auto *box = tagValue<CBBox *>(tags, OBJTAG_Box);
  if (!box) return 0;
  const TM2D *map = mapOf(tags);
  if ((object->flags & OBFLAG_FRAMED) || !hasContent(object)) {
    if (map) return frameCorners(object, map, *box) ? 1 : 0;
    const CBBox &f = drw(object).frame;
    for (const COORD x : {f.left, f.right})
      for (const COORD y : {f.top, f.bottom}) boundPoint(nullptr, box, x, y);
    return 1;
  }
  if (contentBoxEmpty(drw(object).contentbox)) update_drawcontentbbox(object);
  TM2D *inner = map ? contentMap(object, map) : TV_CreateTM2D(vlmApp);
  if (!inner) return 0;
  const TagItem passed[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(inner)},
                            {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  const uintptr_t done = eachChild(object, OBJEVENT_COORDBBOX, passed);
  TV_FreeTM2D(inner);
  return done ? 1 : 0;
}

bool touches(const Object *object, const CBBox &probe) {
  const CBBox &d = object->displaybox;
  return !(d.left > probe.right || d.top > probe.bottom || d.right < probe.left || d.bottom < probe.top);
}

// Event 18: hit where the frame shape and one of the content objects are
// both under the rectangle; a hidden layer and an empty drawing never.
uintptr_t inRange(Object *object, const TagItem *tags) {
  const auto *probe = tagValue<const CBBox *>(tags, OBJTAG_Box);
  TVD_Output *output = outputOf(tags);
  if (!probe || !output) return 0;
  if ((object->flags & OBFLAG_INVISIBLE) || !touches(object, *probe)) return 0;
  const auto lasso = tagValue<MHandle>(tags, OBJTAG_Lasso);
  if (!beginTurned(output, *object)) return 0;
  if (!TVD_Newpath(output) || !outlineOf(object, output)) return endTurned(output, false);
  const bool inFrame = VLM_IsPathInPath(output, probe, lasso) != 0;
  uintptr_t answer = 0;
  if (inFrame && placeContentOutput(output, object))
    for (void *node = TV_FirstNode(contentOf(object)); node; node = TV_NextNode(node)) {
      answer = VLM_ObjectEventA(static_cast<Object *>(node), OBJEVENT_INRANGE, tags);
      if (answer == 1) break;
    }
  TVD_EndObjectOutput(output);
  return answer;
}

bool hitsContent(Object *object, const TagItem *tags) { return inRange(object, tags) == 1; }

void moveFrame(Object *object, int64_t dx, int64_t dy) {
  CBBox &f = drw(object).frame;
  f = {saturate(f.left + dx), saturate(f.top + dy), saturate(f.right + dx), saturate(f.bottom + dy)};
}

int32_t rotate(Object *object, const TagItem *tags) {
  const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Data);
  const TM2D *map = mapOf(tags);
  if (!offset || !map || !captureundo_drawing(object, captureOf(tags))) return 0;
  moveFrame(object, offset[0], offset[1]);
  return placeAll(object, map, nullptr, true);
}

// Event 22: mode 0 moves the whole drawing, 1 the frame alone (the content
// stays where it shows), 2 the content alone.
int32_t nudge(Object *object, const TagItem *tags) {
  const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Data);
  const TM2D *map = mapOf(tags);
  if (!offset || !map) return 0;
  if (!captureundo_drawing(object, captureOf(tags))) return 0;
  framed::nudgeFrame(object, frameOf(object), offset[0], offset[1],
                     static_cast<uint16_t>(tagData(tags, OBJTAG_Mode, 0)), false);
  return placeAll(object, map, nullptr, true);
}

// Event 23: the frame's corners through the scale; the content's offset and
// scale follow the frame's size. A frame without width or height cannot
// carry its content's scale: the event fails with nothing changed.
int32_t scale(Object *object, const TagItem *tags) {
  const auto *s = tagValue<const TM2D *>(tags, OBJTAG_ScaleTM2D);
  const TM2D *map = mapOf(tags);
  if (!s || !map) return 0;
  Drawing &d = drw(object);
  const COORD w0 = widthOf(d.frame), h0 = heightOf(d.frame);
  if (!w0 || !h0) return 0;
  if (!captureundo_drawing(object, captureOf(tags))) return 0;
  TM2D *before = turnedMap(map, *object);
  if (!before) return 0;
  COORD corners[2][2] = {{d.frame.left, d.frame.top}, {d.frame.right, d.frame.bottom}};
  for (auto &corner : corners) {
    TV_ApplyTM2D(before, &corner[0], &corner[1], corner[0], corner[1]);
    TV_ApplyTM2D(s, &corner[0], &corner[1], corner[0], corner[1]);
  }
  TV_FreeTM2D(before);
  TV_ApplyTM2D(s, &object->centerx, &object->centery, object->centerx, object->centery);
  TM2D *after = turnedMap(map, *object);
  if (!after) return 0;
  TV_InverseApplyTM2D(after, &d.frame.left, &d.frame.top, corners[0][0], corners[0][1]);
  TV_InverseApplyTM2D(after, &d.frame.right, &d.frame.bottom, corners[1][0], corners[1][1]);
  TV_FreeTM2D(after);
  centreOn(object, d.frame);
  const COORD w1 = widthOf(d.frame), h1 = heightOf(d.frame);
  d.contentoffset[0] = TV_MulsDivsCOORD(d.contentoffset[0], w1, w0);
  d.contentoffset[1] = TV_MulsDivsCOORD(d.contentoffset[1], h1, h0);
  d.contentscale[0] = toScale(TV_MulsDivsCOORD(d.contentscale[0], w1, w0));
  d.contentscale[1] = toScale(TV_MulsDivsCOORD(d.contentscale[1], h1, h0));
  return placeAll(object, map, nullptr, true);
}

// The mask of the drawing's paint (none when it has none) as the output's
// mask for the clip, then none again so that later clips are not shaded.
void setMask(TVD_Output *output, const Object *object, void *region) {
  MaskEdit mask{};
  VLM_DefaultMaskEdit(&mask);
  uint32_t length = 0;
  const uint8_t *stream = fsdStream(object ? object->fsd : nullptr, &length);
  if (stream) VLM_ParseMaskEdit(region, &mask, stream, length);
  uint8_t *attributes = VLM_BuildMaskAttr(&mask, &length);
  if (!attributes) return;
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, attributes, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(attributes);
}

bool clipToFrame(TVD_Output *output, Object *object, void *region) {
  if (!TVD_BeginObjectOutput(output)) return false;
  bool done = TVD_Newpath(output) && drawnOutline(object, output);
  if (done) {
    setMask(output, object, region);
    done = TVD_Clip(output, 1) != 0;
    setMask(output, nullptr, region);
  }
  return TVD_EndObjectOutput(output) && done;
}

// The crossed frame of a drawing whose content is not shown.
bool placeholder(TVD_Output *output, Object *object) {
  const CBBox &f = drw(object).frame;
  if (!TVD_BeginObjectOutput(output)) return false;
  const bool done = TVD_Newpath(output) && TVD_Moveto(output, f.left, f.top) && TVD_Lineto(output, f.right, f.bottom) &&
                    TVD_Moveto(output, f.right, f.top) && TVD_Lineto(output, f.left, f.bottom) &&
                    drawnOutline(object, output) && VLM_SetSolidStroke(output) && TVD_Stroke(output);
  return TVD_EndObjectOutput(output) && done;
}

// Reads an EXTERNAL drawing's file through the vector filters, the
// candidates of the linked-file search in turn.
bool loadLinked(Object *object, TVD_Output *output) {
  Drawing &d = drw(object);
  close_navigator();
  auto *window = reinterpret_cast<WindowHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Window));
  PathSearch *search = VLM_BeginPathSearch(vlmApp, window, VLM_ParentDOC(object), d.path);
  if (!search) return true;
  bool found = false, ok = true;
  while (!hasContent(object) && !(d.link & DRAWING_MISSING)) {
    const bool firstPass = VLM_GetPathSearchAttr(search, 0x80000002u) != 0;
    const bool knownFormat = d.format && *d.format;
    const char *called = nullptr;
    const auto *candidate = reinterpret_cast<const char *>(VLM_GetPathSearchAttr(search, 0x80000003u));
    const uintptr_t done = TV_DoModule(
        gd->filtermodules, MODCMD_Load, MODSUB_FILTER_VECTOR, object, MODTAG_HostFunctions, modfunctbl, MODTAG_FileName,
        VLM_GetPathSearchAttr(search, 0x80000005u), MODTAG_Folder, VLM_GetPathSearchAttr(search, 0x80000004u),
        MODTAG_Progress, 1, (firstPass && knownFormat) ? MODINFO_Name : TAG_IGNORE, d.format, MODTAG_CalledName,
        &called, MODTAG_NoInteraction, (VLM_GetPathSearchAttr(search, 0x80000001u) && knownFormat) ? 1 : 0,
        MODTAG_Window, window, TAG_END);
    if (!done) {
      if (!VLM_NextPathSearch(search)) break;
      continue;
    }
    if (called && (!d.format || std::strcmp(called, d.format) != 0)) {
      replaceText(d.format, called);
      VLM_ObjectChanged(object);
    }
    if (candidate && (!d.path || std::strcmp(candidate, d.path) != 0)) {
      replaceText(d.path, candidate);
      VLM_ObjectChanged(object);
    }
    FileInfo info{};
    if (d.path && TV_GetExFileInfo(vlmApp, d.path, &info)) d.filedate = info.date, d.filetime = info.time;
    if (hasContent(object)) {
      update_drawcontentbbox(object);
      TM2D *parent = VLM_CreateObjectParentTM2D(object);
      TM2D *inner = parent ? contentMap(object, parent) : nullptr;
      TV_FreeTM2D(parent);
      ok = inner &&
           eachChild(object, OBJEVENT_LOADED,
                     std::array<TagItem, 2>{{{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(inner)}, {TAG_END, 0}}}.data());
      TV_FreeTM2D(inner);
      RefreshFlags |= REFRESH_UNDONE;
    }
    // A filter that answered success without content still read the file:
    // the search ends found rather than asking again for the same file.
    found = true;
    break;
  }
  if (!found) d.link |= DRAWING_MISSING;
  VLM_EndPathSearch(search, found ? 1 : 0);
  return ok;
}

int32_t refresh(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  const TagItem *region = TV_FindTagItem(OBJTAG_Region, tags);
  if (!output || !region) return 0;
  if (object->flags & OBFLAG_INVISIBLE) return 1;
  if (!beginTurned(output, *object)) return 0;
  Drawing &d = drw(object);
  const uintptr_t view = TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags);
  bool done = true;
  if (object->flags & OBFLAG_FILLED) done = fillOutline(output, object, drawnOutline);
  const bool shown = (view & kDrawingsShown) != 0;
  if (done && shown && !hasContent(object) && (d.link & DRAWING_EXTERNAL) && !(d.link & DRAWING_MISSING))
    done = loadLinked(object, output);
  const bool framed = (object->flags & OBFLAG_FRAMED) != 0;
  if (done && framed) {
    done = TVD_BeginObjectOutput(output) != 0;
    if (done && !clipToFrame(output, object, reinterpret_cast<void *>(region->ti_Data))) {
      TVD_EndObjectOutput(output);
      done = false;
    }
  }
  if (done) {
    if (shown && hasContent(object)) {
      done = TVD_BeginObjectOutput(output) && placeContentOutput(output, object);
      if (done) done = eachChild(object, OBJEVENT_REFRESH, tags) != 0;
      done = TVD_EndObjectOutput(output) && done;
    } else {
      done = placeholder(output, object);
    }
    done = done && refreshFrameText(object, output, tags);
    if (framed) {
      TVD_Clip(output, 0);
      done = TVD_EndObjectOutput(output) && done;
    }
  }
  if (done && (object->flags & OBFLAG_STROKED))
    done = strokeOutline(output, object, drawnOutline);
  else if (done && (object->flags & OBFLAG_TEXTFRAME) && (view & kFrameOutlines))
    done = VLM_SetContainerOutlineStroke(output) && traceOutline(output, object, drawnOutline);
  return endTurned(output, done);
}

int32_t refreshQ(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output) return 0;
  if (object->flags & OBFLAG_INVISIBLE) return 1;
  if (!eachChild(object, OBJEVENT_REFRESHQ, tags)) return 0;
  return VLM_RefreshQContainer(object, output, tagValue<void *>(tags, OBJTAG_Region));
}

int32_t allocPens(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !VLM_AllocPensFS(output, object)) return 0;
  return static_cast<int32_t>(eachChild(object, OBJEVENT_ALLOCPENS, tags));
}

// Events 27 and 30: the content's outlines, not the frame's.
int32_t contentOutlines(Object *object, uint32_t code, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  bool done = placeContentOutput(output, object);
  const TagItem passed[] = {{OBJTAG_Output, reinterpret_cast<uintptr_t>(output)},
                            {code == OBJEVENT_TOPATH ? OBJTAG_Mode : TAG_IGNORE, tagData(tags, OBJTAG_Mode)},
                            {TAG_END, 0}};
  for (void *node = TV_FirstNode(contentOf(object)); node && done; node = TV_NextNode(node))
    done = VLM_ObjectEventA(static_cast<Object *>(node), code, passed) != 0;
  return endTurned(output, done);
}

int32_t drawHandles(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !TV_FindTagItem(OBJTAG_Mode, tags) || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint32_t>(tagData(tags, OBJTAG_Mode));
  const Drawing &d = drw(object);
  bool done = true;
  if (mode == kReshapeMode && hasPoints(d.framepath)) {
    const COORD pw = widthOf(d.framepathbox), ph = heightOf(d.framepathbox);
    done = TVD_Translate(output, d.frame.left, d.frame.top) &&
           TVD_Scale(output, toScale(pw ? TV_RatioCOORD(1000, widthOf(d.frame), pw) : kFullScale),
                     toScale(ph ? TV_RatioCOORD(1000, heightOf(d.frame), ph) : kFullScale)) &&
           TVD_Translate(output, -d.framepathbox.left, -d.framepathbox.top) &&
           VLM_DrawPathOutlineAndHandles(output, d.framepath, 1, tags);
  } else if (mode < 32 && ((kHandleModes >> mode) & 1)) {
    TVD_DrawCBBoxHandles(output, TVD_HANDLE_FILLEDSQUARE, &d.frame);
  }
  return endTurned(output, done);
}

int32_t deleteDrawing(Object *object, const TagItem *tags) {
  UndoCapture *capture = captureOf(tags);
  while (Object *child = VLM_RemoveOBHead(object, capture)) VLM_ObjectEventA(child, OBJEVENT_DELETE, tags);
  return OwnedDrawing::deleted(object, capture);
}

uintptr_t duplicate(Object *object, const TagItem *tags) {
  void *parent = tagValue<void *>(tags, OBJTAG_Parent);
  if (!parent || nestingDepth(parent) >= kDeepestNesting) return 0;
  UndoCapture *capture = captureOf(tags);
  List *content = TV_CreateList(vlmApp, TAG_END);
  if (!content) return 0;
  const Drawing &source = drw(object);
  Object *copy =
      duplicateOBJECT(parent, object, sizeof(Drawing), static_cast<int16_t>(tagData(tags, OBJTAG_Mode, 1)), capture);
  if (!copy) {
    TV_FreeList(content);
    return 0;
  }
  Drawing &d = drw(copy);
  d.container.objects = content;
  d.watch = nullptr;
  d.path = source.path ? TV_DuplicatePath(vlmApp, source.path) : nullptr;
  d.format = source.format ? TV_DuplicatePath(vlmApp, source.format) : nullptr;
  d.framepath = source.framepath ? VLM_DuplicatePath(source.framepath) : nullptr;
  captureundo_createdrawing(copy, capture);
  for (void *node = TV_FirstNode(source.container.objects); node; node = TV_NextNode(node))
    VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_DUPLICATE, OBJTAG_Parent, copy, OBJTAG_Capture, capture,
                    TAG_END);
  startWatch(copy);
  return reinterpret_cast<uintptr_t>(copy);
}

int32_t fileNotify(Object *object, const TagItem *tags) {
  return framed::fileChanged(object, placedOf(object), tags, dropContent);
}

int32_t buildReport(Object *object, const TagItem *tags) {
  auto fn = tagValue<ObjectCallback>(tags, OBJTAG_Callback);
  if (!fn) return 0;
  constexpr uint8_t kIndentItem = 1;
  constexpr uintptr_t kIndent = 10;
  constexpr uint16_t kMissingIcon = 246;
  const Drawing &d = drw(object);
  const std::string text = d.path && *d.path ? d.path : programText(STR_EMBEDDEDPICTURE);
  NodeRecord items[4] = {};
  int n = 0;
  items[n].type = kIndentItem, items[n++].value = kIndent;
  if (d.link & DRAWING_MISSING) {
    items[n].type = NRTYPE_ICON, items[n].value = reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, kMissingIcon));
    items[n++].reserved2 = static_cast<uint16_t>(kIndent);
  }
  items[n].type = NRTYPE_TEXT, items[n++].value = reinterpret_cast<uintptr_t>(text.c_str());
  void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Record, items, TAG_END);
  if (!node) return 0;
  const TagItem more[] = {{OBJTAG_Mode, (d.link & DRAWING_EXTERNAL) ? 1u : 0u},
                          {kReportNode, reinterpret_cast<uintptr_t>(node)},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  return static_cast<int32_t>(fn(object, more));
}

}  // namespace

namespace {
uintptr_t maskEvent(Object *object, uint32_t event, const TagItem *tags);
}  // namespace

uintptr_t objectevent_drawing(Object *object, uint32_t event, const TagItem *tags) {
  if (!isDrawing(object)) return 0;
  switch (event) {
    case OBJEVENT_BUILDREPORT: return buildReport(object, tags);
    case OBJEVENT_COLORLIST:
    case OBJEVENT_TEXTCALLBACK: return eachChild(object, event, tags);
    case OBJEVENT_OBJECTCALLBACK: return callback(object, tags);
    case OBJEVENT_LOAD:
    case OBJEVENT_SAVE: return 1;
    case OBJEVENT_FILENOTIFY: return fileNotify(object, tags);
    case OBJEVENT_DELETE: return deleteDrawing(object, tags);
    case OBJEVENT_DUPLICATE: return duplicate(object, tags);
    case OBJEVENT_GETTM2D: {
      TM2D *map = mapOf(tags);
      TM2D *inner = map ? contentMap(object, map) : nullptr;
      if (!inner) return 0;
      TV_CopyTM2D(map, inner);
      TV_FreeTM2D(inner);
      return 1;
    }
    case OBJEVENT_SETOUTPUTTM2D: {
      TVD_Output *output = outputOf(tags);
      return output && TVD_RotateAbout(output, object->angle1, object->angle2, object->centerx, object->centery) &&
             placeContentOutput(output, object);
    }
    case OBJEVENT_BOUND: return bound(object, tags);
    case OBJEVENT_DISPLAYBBOX: return addDisplayBox(object, tags);
    case OBJEVENT_COORDBBOX: return coordBox(object, tags);
    case OBJEVENT_INRANGE: return inRange(object, tags);
    case OBJEVENT_GETSELECTION: return framed::getSelection(object, frameOf(object), tags, hitsContent);
    case OBJEVENT_ROTATE: return rotate(object, tags);
    case OBJEVENT_NUDGE: return nudge(object, tags);
    case OBJEVENT_SCALE: return scale(object, tags);
    case OBJEVENT_ALLOCPENS: return allocPens(object, tags);
    case OBJEVENT_REFRESHQ: return refreshQ(object, tags);
    case OBJEVENT_REFRESH: return refresh(object, tags);
    case OBJEVENT_OUTLINE:
    case OBJEVENT_TOPATH: return contentOutlines(object, event, tags);
    case OBJEVENT_DRAWHANDLES: return drawHandles(object, tags);
    case OBJEVENT_DRAWPARTHANDLES: return framed::drawPartHandles(object, frameOf(object), tags);
    case OBJEVENT_SELECTPART:
    case OBJEVENT_CREATEPOINT:
    case OBJEVENT_EDITPOINT:
    case OBJEVENT_NUDGEPOINT:
    case OBJEVENT_DELETEPOINT:
    case OBJEVENT_SPLITPOINT: return framed::pointEvent(object, frameOf(object), event, tags, captureundo_drawing);
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return outlineOnOutput(object, tags, outlineOf);
    case OBJEVENT_LOADED: return loaded(object, tags);
    case OBJEVENT_MAKEMASK:
    case OBJEVENT_RELEASEMASK:
    case OBJEVENT_CLEARMASK: return maskEvent(object, event, tags);
    case OBJEVENT_INFO:
    case OBJEVENT_EDITPALETTE:
    case OBJEVENT_RESIZE:
    case OBJEVENT_RESHAPE:
    case OBJEVENT_RESHAPEMOVE:
    case OBJEVENT_CROP:
    case OBJEVENT_CROPMOVE:
    case OBJEVENT_WINMSG:
    case OBJEVENT_POINTGRAB: return interactiveevent_drawing(object, event, tags);
    default: return 0;
  }
}

bool talvenor::vlm::drawingHasMask(const Object *object) {
  return isDrawing(object) && hasPoints(drw(object).framepath);
}

// ============================================================== commands

namespace {

// The n-th word after a keyword that has all its values, or NULL.
const char *valueOf(int32_t count, char **words, const char *keyword, int32_t n, int32_t values) {
  if (!hasKeyword(count, words, keyword, values)) return nullptr;
  return words[TV_FindArg(count, words, keyword) + n];
}

// The framed content as the shared keyword readers and Get arrays see it;
// a drawing has no natural size of its own.
struct ContentView {
  COORD width = 0, height = 0;
  FramedContent content;
  explicit ContentView(Object *object)
      : content{width,
                height,
                drw(object).contentoffset,
                drw(object).contentscale,
                drw(object).contentslant,
                drw(object).contenttwist} {}
};

// The four words after POSITION as the drawing's parent coordinates.
CBBox positionOf(Object *object, int32_t count, char **words) {
  return {VLM_AtoObjectHC(object, valueOf(count, words, "POSITION", 1, 4), nullptr, nullptr),
          VLM_AtoObjectVC(object, valueOf(count, words, "POSITION", 2, 4), nullptr, nullptr),
          VLM_AtoObjectHC(object, valueOf(count, words, "POSITION", 3, 4), nullptr, nullptr),
          VLM_AtoObjectVC(object, valueOf(count, words, "POSITION", 4, 4), nullptr, nullptr)};
}

// DRAWING or LAYER, then the visibility and lock of a layer; true when a
// layer bit changed.
bool readLayerKeywords(Object *object, int32_t count, char **words) {
  const uint32_t before = object->flags;
  if (hasKeyword(count, words, "DRAWING"))
    object->flags &= ~kLayerBits;
  else if (hasKeyword(count, words, "LAYER"))
    object->flags |= OBFLAG_LAYER;
  if (object->flags & OBFLAG_LAYER) {
    if (hasKeyword(count, words, "VISIBLE"))
      object->flags &= ~OBFLAG_INVISIBLE;
    else if (hasKeyword(count, words, "INVISIBLE"))
      object->flags |= OBFLAG_INVISIBLE;
    if (hasKeyword(count, words, "EDITABLE"))
      object->flags &= ~OBFLAG_NOTEDITABLE;
    else if (hasKeyword(count, words, "NONEDITABLE"))
      object->flags |= OBFLAG_NOTEDITABLE;
  }
  const bool changed = ((before ^ object->flags) & kLayerBits) != 0;
  if (changed) RefreshFlags |= REFRESH_LAYERPALETTE;
  return changed;
}

// INTERNAL keeps the content and forgets the file's watch; EXTERNAL
// empties the drawing, which reads its file when next drawn.
void readLinkKeywords(Object *object, int32_t count, char **words) {
  Drawing &d = drw(object);
  if (hasKeyword(count, words, "INTERNAL")) {
    if (d.link & DRAWING_EXTERNAL) {
      stopWatch(d);
      d.link &= ~(DRAWING_EXTERNAL | DRAWING_MISSING);
    }
  } else if (hasKeyword(count, words, "EXTERNAL") && !(d.link & DRAWING_EXTERNAL)) {
    dropContent(object);
    d.link = (d.link | DRAWING_EXTERNAL) & ~DRAWING_MISSING;
  }
  if (const char *file = keywordValue(count, words, "FILE"); file && (!d.path || std::strcmp(file, d.path) != 0)) {
    if (char *path = TV_CreatePathFromString(vlmApp, file)) {
      stopWatch(d);
      if (d.link & DRAWING_EXTERNAL) dropContent(object);
      replaceText(d.path, nullptr);
      d.path = path;
      d.link &= ~DRAWING_MISSING;
    }
  }
  startWatch(object);
}

void readCommonKeywords(Object *object, int32_t count, char **words) {
  if (hasKeyword(count, words, "CONSTRAIN"))
    object->flags |= OBFLAG_CONSTRAINED;
  else if (hasKeyword(count, words, "FREE"))
    object->flags &= ~OBFLAG_CONSTRAINED;
  if (hasKeyword(count, words, "NOPRINT"))
    object->flags |= OBFLAG_NOPRINT;
  else if (hasKeyword(count, words, "PRINT"))
    object->flags &= ~OBFLAG_NOPRINT;
  if (hasKeyword(count, words, "ABOUT", 2)) {
    object->flags |= OBFLAG_FIXEDCENTER;
    object->centerx = VLM_AtoObjectHC(object, valueOf(count, words, "ABOUT", 1, 2), nullptr, nullptr);
    object->centery = VLM_AtoObjectVC(object, valueOf(count, words, "ABOUT", 2, 2), nullptr, nullptr);
  } else if (hasKeyword(count, words, "ABOUTCENTER")) {
    object->flags &= ~OBFLAG_FIXEDCENTER;
  }
}

void initRecord(Object *object, const CBBox &frame) {
  Drawing &d = drw(object);
  object->kind = KIND_DRAWING;
  object->flags |= OBFLAG_CONSTRAINED;
  d.frame = frame;
  d.contentscale[0] = d.contentscale[1] = kFullScale;
  d.pathstyle = kNativePathStyle;
  object->coordbox = orderedBox(frame);
  object->centerx = middle(frame.left, frame.right);
  object->centery = middle(frame.top, frame.bottom);
}

// The targets leave their places for the drawing's content in their order;
// a target on another page of the spread is moved by the difference of the
// two offsets, so that its coordinates become those of the drawing's
// parent.
bool gatherContent(Object *object, List *targets, void *toppage, UndoCapture *capture) {
  COORD gx = 0, gy = 0;
  VLM_GetObjectOffset(toppage, object, &gx, &gy);
  TM2D *map = VLM_CreateObjectParentPageTM2D(object);
  if (!map) return false;
  bool ok = true;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && ok; target = VLM_NextObject(&cursor)) {
    COORD tx = 0, ty = 0;
    VLM_GetObjectOffset(toppage, target, &tx, &ty);
    ok = VLM_RemoveObject(target, capture) && VLM_AddOBTail(object, target, capture);
    if (target->flags & OBFLAG_LOCKED) object->flags |= OBFLAG_LOCKED;
    if (ok && (tx != gx || ty != gy)) {
      const COORD offset[2] = {tx - gx, ty - gy};
      ok = VLM_ObjectEvent(target, OBJEVENT_NUDGE, OBJTAG_Data, offset, OBJTAG_TM2D, map, OBJTAG_Capture, capture,
                           TAG_END) != 0;
    }
  }
  TV_FreeTM2D(map);
  return ok;
}

// makedrawing: place 0 in front of the first target's parent's objects, 1
// behind them, 2 at the backmost target's place.
Object *makeDrawing(Document *document, List *targets, int32_t place, UndoCapture *capture) {
  OBEntry *cursor = nullptr;
  Object *first = VLM_FirstObject(targets, &cursor);
  if (!first) return nullptr;
  void *parent = first->node.parent;
  if (nestingDepth(parent) >= kDeepestNesting) {
    invalidParameter();
    return nullptr;
  }
  Object *object = VLM_CreateObject(sizeof(Drawing), capture);
  if (!object) return nullptr;
  initRecord(object, {0, 0, 0, 0});
  Drawing &d = drw(object);
  if (!(d.container.objects = TV_CreateList(vlmApp, TAG_END)) || !captureundo_createdrawing(object, capture))
    return nullptr;
  const bool linked = place == 1   ? VLM_AddOBHead(parent, object, capture)
                      : place == 2 ? VLM_AddOBBefore(parent, first, object, capture)
                                   : VLM_AddOBTail(parent, object, capture);
  if (!linked || !gatherContent(object, targets, parent, capture)) return nullptr;
  update_drawcontentbbox(object);
  d.frame = d.contentbox;
  VLM_ObjectChanged(object);
  if (!placeOnPage(object)) return nullptr;
  VLM_ClearTextSelection(document);
  VLM_SelectObject(object);
  VLM_DamageObject(object);
  return object;
}

void applyCreateKeywords(Object *object, int32_t count, char **words) {
  readLayerKeywords(object, count, words);
  Drawing &d = drw(object);
  if (hasKeyword(count, words, "POSITION", 4)) {
    d.frame = positionOf(object, count, words);
    object->coordbox = orderedBox(d.frame);
  }
  ContentView view(object);
  readContentKeywords(object, view.content, count, words);
  readLinkKeywords(object, count, words);
  readCommonKeywords(object, count, words);
}

int32_t failStep(UndoCapture *capture) { return group::failStep(capture ? capture->document : nullptr, capture); }

}  // namespace

// CreateDrawing [INFRONT] [INBACK] and the keywords of the drawing: the
// targets, back to front, become the content of a new drawing.
int32_t create_drawing(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 1, 0);
  if (!targets) return 0;
  VLM_SortOBList(targets, OBORDER_DEPTH);  // an id list comes in the caller's order
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_CREATEDRAWING));
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets)) {
    VLM_FreeOBList(targets);
    return capture ? failStep(capture) : 0;
  }
  BusyPointer busy;
  const int32_t place = hasKeyword(count, words, "INFRONT") ? 0 : hasKeyword(count, words, "INBACK") ? 1 : 2;
  Object *object = makeDrawing(document, targets, place, capture);
  if (object) {
    applyCreateKeywords(object, count, words);
    VLM_ClearTextSelection(document);
  }
  const bool done = object && VLM_EndObjectUndoCapture(capture, document, targets);
  VLM_FreeOBList(targets);
  if (!done) return failStep(capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshMade;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

namespace {

struct Origin {
  COORD x, y;
};

bool send(Object *object, uint32_t code, const TM2D *map, UndoCapture *capture, const TagItem *more) {
  const TagItem tags[] = {{OBJTAG_TM2D, reinterpret_cast<uintptr_t>(map)},
                          {OBJTAG_Capture, reinterpret_cast<uintptr_t>(capture)},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(more)}};
  return VLM_ObjectEventA(object, code, tags) != 0;
}

bool nudgeBy(Object *object, COORD dx, COORD dy, const TM2D *map, UndoCapture *capture) {
  if (!dx && !dy) return true;
  const COORD offset[2] = {dx, dy};
  const TagItem more[] = {{OBJTAG_Data, reinterpret_cast<uintptr_t>(offset)}, {TAG_END, 0}};
  return send(object, OBJEVENT_NUDGE, map, capture, more);
}

bool rotateBy(Object *object, int32_t slant, int32_t twist, COORD cx, COORD cy, const TM2D *map, UndoCapture *capture) {
  if (!slant && !twist) return true;
  const int32_t angles[2] = {slant, twist};
  const COORD centre[2] = {cx, cy};
  const TagItem more[] = {{OBJTAG_Angles, reinterpret_cast<uintptr_t>(angles)},
                          {OBJTAG_Center, reinterpret_cast<uintptr_t>(centre)},
                          {TAG_END, 0}};
  return send(object, OBJEVENT_ROTATE, map, capture, more);
}

bool scaleBy(Object *object, int32_t h, int32_t hd, int32_t v, int32_t vd, const TM2D *map, UndoCapture *capture) {
  if (h == hd && v == vd) return true;
  TM2D *s = TV_CreateTM2D(vlmApp);
  if (!s) return false;
  TV_ScaleTM2D(s, h, hd, v, vd);
  const TagItem more[] = {{OBJTAG_ScaleTM2D, reinterpret_cast<uintptr_t>(s)}, {TAG_END, 0}};
  const bool done = send(object, OBJEVENT_SCALE, map, capture, more);
  TV_FreeTM2D(s);
  return done;
}

// The content goes back just behind the drawing, in its order, each object
// placed where the content transform showed it, and selected.
bool dissolveOne(Object *object, UndoCapture *capture) {
  const Drawing &d = drw(object);
  void *parent = object->node.parent;
  VLM_ObjectChanged(object);
  VLM_RemoveObjectFromSelection(object);
  TM2D *map = VLM_CreateObjectParentTM2D(object);
  if (!map) return false;
  const Origin origin{saturate(int64_t{d.frame.left} + d.contentoffset[0]),
                      saturate(int64_t{d.frame.top} + d.contentoffset[1])};
  bool ok = true;
  while (ok) {
    Object *child = VLM_RemoveOBHead(object, capture);
    if (!child) break;
    // The content angles turn about the content's place rather than about
    // the origin and then move: the same place, without the error a turn
    // about a far pivot makes of every rounded step.
    ok = VLM_AddOBBefore(parent, object, child, capture) &&
         nudgeBy(child, -d.contentbox.left, -d.contentbox.top, map, capture) &&
         scaleBy(child, d.contentscale[0], kFullScale, d.contentscale[1], kFullScale, map, capture) &&
         nudgeBy(child, d.frame.left, d.frame.top, map, capture) &&
         nudgeBy(child, d.contentoffset[0], d.contentoffset[1], map, capture) &&
         rotateBy(child, d.contentslant, d.contenttwist, origin.x, origin.y, map, capture) &&
         rotateBy(child, object->angle1, object->angle2, object->centerx, object->centery, map, capture);
    if (ok) VLM_AddObjectToSelection(child);
  }
  TV_FreeTM2D(map);
  if (!ok || !VLM_RemoveObject(object, capture)) return false;
  return VLM_ObjectEvent(object, OBJEVENT_DELETE, OBJTAG_Capture, capture, TAG_END) != 0;
}

bool anyExternal(List *targets) {
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target; target = VLM_NextObject(&cursor))
    if (isDrawing(target) && (drw(target).link & DRAWING_EXTERNAL)) return true;
  return false;
}

}  // namespace

// DissolveDrawing: every drawing among the targets gives its content back
// to its place. A child that refuses a step takes the whole step back.
int32_t dissolve_drawing(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_DELETE, 0, 1, 0);
  if (!targets) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_DISSOLVEDRAWING));
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets)) {
    VLM_FreeOBList(targets);
    return capture ? failStep(capture) : 0;
  }
  if (anyExternal(targets)) {
    DWindow *window = CurDWindow && CurDWindow->document == document ? CurDWindow : nullptr;
    if (TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, ALERT_WARNING, programText(STR_DISSOLVELINKED),
                           programText(STR_DISSOLVELINKEDBUTTONS), nullptr) != 1) {
      VLM_FreeOBList(targets);
      failStep(capture);
      return SetError(vlmApp, ERR_NODRAWING, 0, ERRSTR_NODRAWING);
    }
  }
  BusyPointer busy;
  VLM_BeginObjectSelection(document);
  bool ok = true;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && ok; target = VLM_NextObject(&cursor))
    if (isDrawing(target)) ok = dissolveOne(target, capture);
  VLM_EndObjectSelection(document);
  ok = ok && VLM_EndObjectUndoCapture(capture, document, targets);
  VLM_FreeOBList(targets);
  if (!ok) return failStep(capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshMade;
  return 1;
}

namespace {

// POSITION x1 y1 x2 y2 [SCALECONTENT] [ADJUST]: a framed drawing keeps its
// content where it shows unless SCALECONTENT; otherwise the content
// follows the frame's size.
bool editPosition(Object *object, int32_t count, char **words) {
  Drawing &d = drw(object);
  const CBBox now = positionOf(object, count, words);
  framed::followNewFrame<int16_t>(
      object, contentFields(object), now, hasKeyword(count, words, "SCALECONTENT"),
      [](int16_t scale, COORD to, COORD from) { return toScale(TV_MulsDivsCOORD(scale, to, from)); });
  d.frame = now;
  TM2D *parent = VLM_CreateObjectParentTM2D(object);
  if (!parent) return false;
  const Shown before = shownAt(parent, *object, now.left, now.top);
  centreOn(object, now);
  if (hasKeyword(count, words, "ADJUST")) {
    const Shown after = shownAt(parent, *object, now.left, now.top);
    const int64_t dx = int64_t{before.x} - after.x, dy = int64_t{before.y} - after.y;
    moveFrame(object, dx, dy);
    if (!(object->flags & OBFLAG_FIXEDCENTER))
      object->centerx = saturate(object->centerx + dx), object->centery = saturate(object->centery + dy);
  }
  TV_FreeTM2D(parent);
  object->coordbox = orderedBox(d.frame);
  return true;
}

Object *targetDrawing(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return nullptr;
  if (!isDrawing(object)) {
    SetError(vlmApp, ERR_NODRAWING, 0, ERRSTR_NODRAWING);
    return nullptr;
  }
  return object;
}

}  // namespace

// EditDrawing: the common object keywords, DRAWING | LAYER, VISIBLE |
// INVISIBLE, EDITABLE | NONEDITABLE, FRAMELESS | FRAMED, POSITION x1 y1 x2
// y2 [SCALECONTENT] [ADJUST], INTERNAL | EXTERNAL, FILE path,
// CONTENTOFFSET x y, CONTENTSCALE h v, CONTENTROTATE a | CONTENTSKEW s t.
int32_t edit_drawing(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_DRAWING);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  if (!captureundo_objectheader(object, capture) || !VLM_SetObjectAttrCV(object, count, words) ||
      !captureundo_drawing(object, capture)) {
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  readLayerKeywords(object, count, words);
  if (hasKeyword(count, words, "FRAMELESS"))
    object->flags &= ~OBFLAG_FRAMED;
  else if (hasKeyword(count, words, "FRAMED"))
    object->flags |= OBFLAG_FRAMED;
  if (hasKeyword(count, words, "POSITION", 4) && !editPosition(object, count, words)) {
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  readLinkKeywords(object, count, words);
  ContentView view(object);
  const uint32_t framed = object->flags & OBFLAG_FRAMED;
  readContentKeywords(object, view.content, count, words);
  object->flags = (object->flags & ~OBFLAG_FRAMED) | framed;
  return VLM_EndObjectEdit(object, capture);
}

// SetDrawing [NAME text] [DESC text] [AUTHOR text] [COPYRIGHT text]: a
// text that does not fit, one byte of its field left free, is cut at a
// whole character.
int32_t set_drawing(int32_t count, char **words) {
  Object *object = targetDrawing(count, words);
  if (!object) return 0;
  // The name shows in the layer palette.
  if (framed::setTexts(count, words, placedOf(object), 1)) RefreshFlags |= REFRESH_LAYERPALETTE;
  return VLM_ObjectChanged(object);
}

// GetDrawing [keyword variable] ...: the result is the drawing's id.
int32_t get_drawing(int32_t count, char **words) {
  Object *object = targetDrawing(count, words);
  if (!object) return 0;
  ContentView view(object);
  if (!getFramedArrays(count, words, object, drw(object).frame, view.content)) return 0;
  if (!framed::getTexts(count, words, placedOf(object))) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

namespace {

// The content's own corner; an empty content box counts from the origin.
Origin contentOrigin(const CBBox &box) {
  if (box.left > box.right || box.top > box.bottom) return {0, 0};
  return {box.left, box.top};
}

// An object of the drawing's parent re-expressed in the content's own
// coordinates, so that it shows where it did: out of the drawing's turn,
// less the frame's corner and the offset, out of the content angles (equal
// ones: a turn) and the scale, plus the content box's corner.
bool intoContent(Object *object, Object *drawing, const TM2D *map, UndoCapture *capture) {
  const Drawing &d = drw(drawing);
  const bool turn = d.contentslant == d.contenttwist;
  const COORD x = saturate(int64_t{d.frame.left} + d.contentoffset[0]);
  const COORD y = saturate(int64_t{d.frame.top} + d.contentoffset[1]);
  return rotateBy(object, -drawing->angle1, -drawing->angle2, drawing->centerx, drawing->centery, map, capture) &&
         (!turn || rotateBy(object, -d.contentslant, -d.contenttwist, x, y, map, capture)) &&
         nudgeBy(object, saturate(-int64_t{x}), saturate(-int64_t{y}), map, capture) &&
         scaleBy(object, kFullScale, d.contentscale[0] ? d.contentscale[0] : kFullScale, kFullScale,
                 d.contentscale[1] ? d.contentscale[1] : kFullScale, map, capture) &&
         nudgeBy(object, contentOrigin(d.contentbox).x, contentOrigin(d.contentbox).y, map, capture);
}

// A content box that grew moves the content's origin: the frame (framed:
// the offset) moves by the growth as the content transform shows it, so
// the content stays in place.
bool keepContentPlace(Object *object, const CBBox &old) {
  Drawing &d = drw(object);
  update_drawcontentbbox(object);
  TM2D *shown = TV_CreateTM2D(vlmApp);
  if (!shown) return false;
  TV_RotateTM2D(shown, d.contentslant, 1000, d.contenttwist, 1000, 0, 0);
  TV_ScaleTM2D(shown, d.contentscale[0], kFullScale, d.contentscale[1], kFullScale);
  COORD dx = 0, dy = 0;
  const Origin was = contentOrigin(old), now = contentOrigin(d.contentbox);
  TV_DeltaApplyTM2D(shown, &dx, &dy, saturate(int64_t{now.x} - was.x), saturate(int64_t{now.y} - was.y));
  TV_FreeTM2D(shown);
  if (object->flags & OBFLAG_FRAMED) {
    d.contentoffset[0] = saturate(d.contentoffset[0] + dx);
    d.contentoffset[1] = saturate(d.contentoffset[1] + dy);
  } else {
    moveFrame(object, dx, dy);
  }
  return true;
}

}  // namespace

// AddToDrawing: the backmost drawing among the targets takes the others;
// those behind it go behind its content, those in front in front.
int32_t add_todrawing(int32_t count, char **words) {
  Document *document = nullptr;
  List *targets = VLM_CloneModifiableSelection(&document, count, words, LOCKMODE_CHANGE, OBORDER_DEPTH, 2, 0);
  if (!targets) return 0;
  VLM_SortOBList(targets, OBORDER_DEPTH);
  Object *drawing = nullptr;
  OBEntry *cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && !drawing; target = VLM_NextObject(&cursor))
    if (isDrawing(target)) drawing = target;
  if (!drawing) {
    VLM_FreeOBList(targets);
    return SetError(vlmApp, ERR_NODRAWING, 0, ERRSTR_NODRAWING);
  }
  UndoCapture *capture = VLM_BeginUndoCapture(document, programText(STR_UNDO_ADDTODRAWING));
  if (!capture || !VLM_BeginObjectUndoCapture(capture, document, targets) || !captureundo_drawing(drawing, capture)) {
    VLM_FreeOBList(targets);
    return capture ? failStep(capture) : 0;
  }
  TM2D *map = VLM_CreateObjectParentTM2D(drawing);
  bool ok = map != nullptr;
  const CBBox oldBox = drw(drawing).contentbox;
  bool behind = true;
  cursor = nullptr;
  for (Object *target = VLM_FirstObject(targets, &cursor); target && ok; target = VLM_NextObject(&cursor)) {
    if (target == drawing) {
      behind = false;
      continue;
    }
    VLM_ObjectChanged(target);
    VLM_RemoveObjectFromSelection(target);
    ok = VLM_RemoveObject(target, capture) &&
         (behind ? VLM_AddOBHead(drawing, target, capture) : VLM_AddOBTail(drawing, target, capture));
    if (target->flags & OBFLAG_LOCKED) drawing->flags |= OBFLAG_LOCKED;
    ok = ok && intoContent(target, drawing, map, capture);
  }
  TV_FreeTM2D(map);
  ok = ok && keepContentPlace(drawing, oldBox) && placeOnPage(drawing) != 0;
  if (ok) {
    VLM_ClearTextSelection(document);
    VLM_SelectObject(drawing);
    VLM_DamageObject(drawing);
  }
  ok = ok && VLM_EndObjectUndoCapture(capture, document, targets);
  VLM_FreeOBList(targets);
  if (!ok) return failStep(capture);
  VLM_EndUndoCapture(capture);
  RefreshFlags |= kRefreshAdded;
  return 1;
}

// RemoveFromDrawing changes nothing: objects leave a drawing by
// DissolveDrawing.
int32_t remove_fromdrawing(int32_t, char **) {
  RefreshFlags |= kRefreshAdded;
  return 1;
}

// ======================================================== host functions

namespace {

using framed::putField;
using framed::takeField;

void setFlag(Object *object, uint32_t flag, uintptr_t on) {
  object->flags = on ? object->flags | flag : object->flags & ~flag;
}

void setDrawingTag(Object *object, uint32_t tag, uintptr_t data) {
  Drawing &d = drw(object);
  if (framed::setPlacedTag(object, frameOf(object), placedOf(object), tag, data)) return;
  switch (tag) {
    case OBJATTR_ContentScale:
      if (data) std::memcpy(d.contentscale, reinterpret_cast<const void *>(data), sizeof d.contentscale);
      return;
    case OBJATTR_ContentOffset:
      if (data) std::memcpy(d.contentoffset, reinterpret_cast<const void *>(data), sizeof d.contentoffset);
      return;
    case OBJATTR_ContentRotation:
      if (data) {
        const auto angles = takeField<std::array<int32_t, 2>>(data);
        d.contentslant = angles[0], d.contenttwist = angles[1];
      }
      return;
    case OBJATTR_Layer: setFlag(object, OBFLAG_LAYER, data); return;
    case OBJATTR_Invisible: setFlag(object, OBFLAG_INVISIBLE, data); return;
    case OBJATTR_NonEditable: setFlag(object, OBFLAG_NOTEDITABLE, data); return;
    default: return;
  }
}

void getDrawingTag(Object *object, uint32_t tag, void *at) {
  Drawing &d = drw(object);
  if (framed::getPlacedTag(object, frameOf(object), placedOf(object), tag, at)) return;
  switch (tag) {
    case OBJATTR_ContentScale: putField(at, std::array<int16_t, 2>{d.contentscale[0], d.contentscale[1]}); return;
    case OBJATTR_ContentOffset: putField(at, std::array<COORD, 2>{d.contentoffset[0], d.contentoffset[1]}); return;
    case OBJATTR_ContentRotation: putField(at, std::array<int32_t, 2>{d.contentslant, d.contenttwist}); return;
    case OBJATTR_Layer: putField<uint32_t>(at, (object->flags & OBFLAG_LAYER) ? 1 : 0); return;
    case OBJATTR_Invisible: putField<uint32_t>(at, (object->flags & OBFLAG_INVISIBLE) ? 1 : 0); return;
    case OBJATTR_NonEditable: putField<uint32_t>(at, (object->flags & OBFLAG_NOTEDITABLE) ? 1 : 0); return;
    default: return;
  }
}

}  // namespace

Object *Mnew_drawing(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  if (nestingDepth(parent) >= kDeepestNesting) return nullptr;
  Object *object = VLM_NewObject(parent, sizeof(Drawing), 1, nullptr);
  if (!object) return nullptr;
  object->flags |= OBFLAG_STALEBOUNDS;
  initRecord(object, {left, top, right, bottom});
  const bool made = (drw(object).container.objects = TV_CreateList(vlmApp, TAG_END)) != nullptr &&
                    Mset_drawingattr(object, tags) != 0;
  if (!made) destroy_drawing(object);
  return keptIf(object, made);
}

int32_t Mset_drawingattr(Object *object, const TagItem *tags) {
  return framed::setAttributes(object, KIND_DRAWING, tags, setDrawingTag);
}

int32_t Mget_drawingattr(void *node, const TagItem *tags) {
  return framed::getAttributes(node, KIND_DRAWING, tags, getDrawingTag);
}

// ================================================================= masks

void fix_DrawingFramePATH(Object *object) {
  if (isDrawing(object)) framed::followPath(object, frameOf(object));
}

namespace {

// The mask map: the frame's corner, the content scale and the content
// angles (divided by 360,000), without the offset; with `withTurn` after
// the drawing's own rotation.
TM2D *maskMap(Object *object, bool withTurn) {
  const Drawing &d = drw(object);
  TM2D *map = withTurn ? turnedMap(nullptr, *object) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, d.frame.left, d.frame.top);
  TV_ScaleTM2D(map, d.contentscale[0], kFullScale, d.contentscale[1], kFullScale);
  if (d.contentslant || d.contenttwist) TV_RotateTM2D(map, d.contentslant, 360000, d.contenttwist, 360000, 0, 0);
  return map;
}

// Event 48: the other objects' outlines become the frame path; they go into
// the step, after the drawing's geometry and the mask it had, so that one
// Undo gives all back; the content stays where it showed.
int32_t makeMask(Object *object, const TagItem *tags) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  if (!list) return 0;
  UndoCapture *capture = captureOf(tags);
  Drawing &d = drw(object);
  VLM_DamageObject(object);
  MHandle path = VLM_CreatePath();
  TM2D *t = path ? maskMap(object, true) : nullptr;
  if (!t || !framed::putMask(object, frameOf, path, capture, captureundo_drawing)) {
    TV_FreeTM2D(t);
    VLM_FreePath(path);
    return 0;
  }
  framed::takeOutlines(object, d.framepath, list, t, capture);
  TV_FreeTM2D(t);
  TM2D *map = maskMap(object, false);
  framed::frameOnMask(object, frameOf(object), map, true);
  TV_FreeTM2D(map);
  Document *document = VLM_ParentDOC(object);
  if (document) VLM_RefreshSelectionHandles(document);
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  return 1;
}

// Event 49: the frame path becomes a path object in front of the drawing,
// added to the selection; the drawing keeps its frame box. Both the path
// object and the mask are recorded, so that Undo gives the mask back.
int32_t releaseMask(Object *object, const TagItem *tags) {
  return framed::releaseMask(object, frameOf, captureOf(tags), false);
}

// Event 50: the mask goes, the offset folds into the frame's corner and the
// frame follows the content again; the geometry and the mask are recorded.
int32_t clearMask(Object *object, const TagItem *tags) {
  if (!drw(object).framepath) return 1;
  if (!framed::clearMask(object, frameOf, captureOf(tags), captureundo_drawing)) return 0;
  framed::boundOnParentPage(object);
  if (Document *document = VLM_ParentDOC(object)) VLM_RefreshSelectionHandles(document);
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  return 1;
}

uintptr_t maskEvent(Object *object, uint32_t event, const TagItem *tags) {
  switch (event) {
    case OBJEVENT_MAKEMASK: return makeMask(object, tags);
    case OBJEVENT_RELEASEMASK: return releaseMask(object, tags);
    case OBJEVENT_CLEARMASK: return clearMask(object, tags);
    default: return 0;
  }
}

}  // namespace

// MakeDrawingMask: the first drawing of the targets, sorted back to front,
// masked by the others, which go into the step.
int32_t make_drawingmask(int32_t count, char **words) {
  return framed::makeMaskCommand(
      count, words, {KIND_DRAWING, programText(STR_UNDO_MAKEDRAWINGMASK), ERR_NODRAWING, ERRSTR_NODRAWING, false});
}

int32_t release_drawingmask(int32_t count, char **words) {
  const int32_t done = framed::maskCommand(
      count, words, {KIND_DRAWING, programText(STR_UNDO_RELEASEDRAWINGMASK), OBJEVENT_RELEASEMASK, true, true});
  if (done) RefreshFlags |= REFRESH_LAYERPALETTE;
  return done;
}

// ClearDrawingMask: each drawing's mask goes, recorded so that Undo gives it
// back.
int32_t clear_drawingmask(int32_t count, char **words) {
  return framed::maskCommand(count, words,
                             {KIND_DRAWING, programText(STR_UNDO_CLEARDRAWINGMASK), OBJEVENT_CLEARMASK, true, false});
}

// AddDrawingMaskPoint: the command's points added to the frame path through
// the drawing's window-page map and the frame map, in one edit.
int32_t add_drawingmaskpoint(int32_t count, char **words) {
  return framed::addMaskPoint(count, words, KIND_DRAWING, frameOf);
}
