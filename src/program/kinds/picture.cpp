// Pictures: a bitmap shown through a frame. The frame box holds the place on
// the page; the content (the bitmap at its natural size, set by its pixels
// and resolution) sits at an offset from the frame's corner, scaled in
// millionths. A framed picture clips its content to the frame shape (the
// frame path stretched onto the box, or the box); a frameless one fits its
// content to the frame whenever its bounds are made. The picture owns its
// file path, format name, frame path, watch and bitmap.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

constexpr int32_t kFull = PICTURE_FULLSCALE;
constexpr int64_t kInchUnits = 1828800;  // COORD units to the inch
constexpr uint16_t kDefaultDpi = 72;
constexpr uint32_t kRectModes = 0x18A;  // tool modes 1, 3, 7 and 8
constexpr uint32_t kLastPictureToolMode = 8;
constexpr uintptr_t kPicturesShown = 0x4;
constexpr uintptr_t kFrameOutlines = 0x10;
constexpr uint32_t kReportNode = 0x800001ACu;  // event 1: the report line's node
constexpr const char *kModelNames[] = {"Palette", "B&W", "Grayscale", "RGB", "CMYK"};
constexpr const char *kFpoNames[] = {"DEFAULT", "FINE", "MEDIUM", "COARSE", "CUSTOM"};

PictureObj &pic(Object *object) { return *reinterpret_cast<PictureObj *>(object); }
const PictureObj &pic(const Object *object) { return *reinterpret_cast<const PictureObj *>(object); }
bool isPicture(const Object *object) { return object && object->kind == KIND_PICTURE; }

COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }
CBBox orderedBox(const CBBox &box) {
  return {std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
          std::max(box.top, box.bottom)};
}

TVD_Bitmap *bitmapOf(const Object *object) {
  const PictureBitmapHandle *handle = pic(object).bitmap;
  return handle ? handle->bitmap : nullptr;
}

uint32_t bitmapAttr(TVD_Bitmap *bitmap, uint32_t tag) {
  uint32_t value = 0;
  TVD_GetBitmapAttr(bitmap, tag, &value, TAG_END);
  return value;
}

// The bitmap's full size and resolution: what the natural size is made of,
// never the reduced copy's.
struct FullSize {
  uint32_t width = 0, height = 0, xdpi = 0, ydpi = 0;
};
FullSize fullSize(TVD_Bitmap *bitmap) {
  FullSize f;
  if (!bitmap) return f;
  f.width = bitmapAttr(bitmap, BMATTR_FullWidth), f.height = bitmapAttr(bitmap, BMATTR_FullHeight);
  f.xdpi = bitmapAttr(bitmap, BMATTR_FullXResolution), f.ydpi = bitmapAttr(bitmap, BMATTR_FullYResolution);
  return f;
}

// The natural size of the content; false without a bitmap or with a
// resolution of 0, which has no size.
bool naturalSize(const Object *object, COORD &width, COORD &height) {
  const FullSize f = fullSize(bitmapOf(object));
  if (!f.xdpi || !f.ydpi) return false;
  width = saturate(int64_t{f.width} * kInchUnits / f.xdpi);
  height = saturate(int64_t{f.height} * kInchUnits / f.ydpi);
  return true;
}

void centrePicture(Object *object) {
  if (object->flags & OBFLAG_FIXEDCENTER) return;
  const CBBox &f = pic(object).frame;
  object->centerx = static_cast<COORD>((int64_t{f.left} + f.right) >> 1);
  object->centery = static_cast<COORD>((int64_t{f.top} + f.bottom) >> 1);
}

void stopWatch(PictureObj &p) {
  if (p.watch) TV_EndFileNotify(p.watch);
  p.watch = nullptr;
}

void startWatch(Object *object) {
  PictureObj &p = pic(object);
  if (p.watch || !(p.link & PICTURE_LINKED) || !p.path || !*p.path) return;
  p.watch = TV_StartFileNotify(vlmApp, p.path, reinterpret_cast<uintptr_t>(object), TAG_END);
}

void freeBitmap(PictureObj &p) {
  PictureBitmapHandle *handle = p.bitmap;
  if (!handle) return;
  p.bitmap = nullptr;
  TVD_FreeBitmap(handle->bitmap);
  delete handle;
}

using framed::replaceText;

}  // namespace

// A frameless picture shows its whole bitmap in its frame: the offset goes
// and the scales follow the frame's size.
void fitContent(Object *object) {
  PictureObj &p = pic(object);
  const FullSize f = fullSize(bitmapOf(object));
  if (!f.width || !f.height) return;
  p.contentoffset[0] = p.contentoffset[1] = 0;
  p.contentscale[0] =
      saturate(static_cast<int64_t>(f.xdpi * (double(widthOf(p.frame)) * kFull / double(kInchUnits)) / f.width));
  p.contentscale[1] =
      saturate(static_cast<int64_t>(f.ydpi * (double(heightOf(p.frame)) * kFull / double(kInchUnits)) / f.height));
}

// ------------------------------------------------------------ frame maps

namespace {

using framed::hasPoints;

framed::Frame frameOf(Object *object) { return framed::frameOfRecord(pic(object)); }

framed::Placed placedOf(Object *object) {
  PictureObj &p = pic(object);
  return framed::placedOfRecord(p, p.filekind);
}

}  // namespace

int32_t fillpath_picture(Object *object, TVD_Output *output, int32_t mode) {
  return isPicture(object) ? framed::frameShape(frameOf(object), output, mode) : 0;
}

// ------------------------------------------------------------------ undo

namespace {

using PictureGeometry = framed::Geometry<int32_t>;

auto contentFields(Object *object) { return framed::contentOfRecord(pic(object)); }

void stopWatching(Object *object) { stopWatch(pic(object)); }
using OwnedPicture = framed::OwnedData<destroy_picture, startWatch, stopWatching>;

}  // namespace

int32_t captureundo_picture(Object *object, UndoCapture *capture) {
  return object ? captureRecord(capture, undo_picture, framed::geometryOf(object, contentFields(object), 0)) : 0;
}

int32_t undo_picture(void *data, int32_t mode, UndoCapture *redo) {
  return takeBackGeometry<PictureGeometry>(data, mode, redo, captureundo_picture, [](const PictureGeometry &r) {
    framed::restoreGeometry(r, contentFields(r.object), 0);
  });
}

void destroy_picture(Object *object) {
  if (!isPicture(object)) return;
  PictureObj &p = pic(object);
  stopWatch(p);
  replaceText(p.path, nullptr);
  replaceText(p.format, nullptr);
  VLM_FreePath(p.framepath);
  p.framepath = nullptr;
  freeBitmap(p);
}

int32_t undo_deletepicture(void *data, int32_t mode, UndoCapture *redo) {
  return OwnedPicture::undoDelete(data, mode, redo);
}

int32_t captureundo_deletepicture(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_deletepicture, framed::Owned{object});
}

int32_t undo_createpicture(void *data, int32_t mode, UndoCapture *redo) {
  return OwnedPicture::undoCreate(data, mode, redo);
}

int32_t captureundo_createpicture(Object *object, UndoCapture *capture) {
  return captureRecord(capture, undo_createpicture, framed::Owned{object});
}

// ------------------------------------------------------------ the events

namespace {

int32_t outlineOf(Object *object, TVD_Output *output) { return fillpath_picture(object, output, 0); }
int32_t drawnOutline(Object *object, TVD_Output *output) { return fillpath_picture(object, output, 1); }

int32_t bound_PICTURE(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  if (!map) return 0;
  PictureObj &p = pic(object);
  if (!boundRect(*object, CornerRect{p.frame.left, p.frame.top, p.frame.right, p.frame.bottom}, map,
                 VLM_GetStrokeWeight(object, 0)))
    return 0;
  if (!p.placedsize[0] && !p.placedsize[1]) p.placedsize[0] = widthOf(p.frame), p.placedsize[1] = heightOf(p.frame);
  if (!(object->flags & OBFLAG_FRAMED) && bitmapOf(object)) fitContent(object);
  return 1;
}

int32_t coordbbox_PICTURE(Object *object, const TagItem *tags) {
  auto *box = tagValue<CBBox *>(tags, OBJTAG_Box);
  if (!box) return 0;
  const PictureObj &p = pic(object);
  const TM2D *map = mapOf(tags);
  TM2D *turned = map ? turnedMap(map, *object) : nullptr;
  if (map && !turned) return 0;
  for (const COORD x : {p.frame.left, p.frame.right})
    for (const COORD y : {p.frame.top, p.frame.bottom}) boundPoint(turned, box, x, y);
  TV_FreeTM2D(turned);
  return 1;
}

int32_t inrange_PICTURE(Object *object, const TagItem *tags) { return rectInRange(object, tags, outlineOf, false); }

bool hitsPicture(Object *object, const TagItem *tags) { return inrange_PICTURE(object, tags) != 0; }

// Event 22: mode 0 moves the whole picture, 1 the frame alone (the content
// stays where it shows), 2 the content alone.
int32_t nudge_PICTURE(Object *object, const TagItem *tags) {
  const auto *offset = tagValue<const COORD *>(tags, OBJTAG_Data);
  if (!offset) return 0;
  if (!captureundo_picture(object, captureOf(tags))) return 0;
  framed::nudgeFrame(object, frameOf(object), offset[0], offset[1],
                     static_cast<uint16_t>(tagData(tags, OBJTAG_Mode, 0)), true);
  return 1;
}

// Event 23: the frame's corners through the scale; the content's offset and
// scale follow the frame's size. A frame without width or height cannot
// carry its content's scale: the event fails with nothing changed.
int32_t scale_PICTURE(Object *object, const TagItem *tags) {
  const auto *scale = tagValue<const TM2D *>(tags, OBJTAG_ScaleTM2D);
  const TM2D *map = mapOf(tags);
  if (!scale || !map) return 0;
  PictureObj &p = pic(object);
  const COORD w0 = widthOf(p.frame), h0 = heightOf(p.frame);
  if (!w0 || !h0) return 0;
  if (!captureundo_picture(object, captureOf(tags))) return 0;
  if (!scaleCorners(object, map, scale, p.frame.left, p.frame.top, p.frame.right, p.frame.bottom)) return 0;
  centrePicture(object);
  const COORD w1 = widthOf(p.frame), h1 = heightOf(p.frame);
  p.contentoffset[0] = TV_MulsDivsCOORD(p.contentoffset[0], w1, w0);
  p.contentscale[0] = TV_MulsDivsCOORD(p.contentscale[0], w1, w0);
  p.contentoffset[1] = TV_MulsDivsCOORD(p.contentoffset[1], h1, h0);
  p.contentscale[1] = TV_MulsDivsCOORD(p.contentscale[1], h1, h0);
  return bound_PICTURE(object, tags);
}

// The crossed placeholder of a picture without a bitmap: the frame shape
// painted (the fill, or white), the diagonals and the shape in a hairline.
bool placeholder(TVD_Output *output, Object *object) {
  const CBBox &f = pic(object).frame;
  bool done = (object->flags & OBFLAG_FILLED)
                  ? fillOutline(output, object, drawnOutline)
                  : TVD_Newpath(output) && drawnOutline(object, output) && VLM_SetWhiteFill(output) && TVD_Fill(output);
  return done && TVD_Newpath(output) && TVD_Moveto(output, f.left, f.top) && TVD_Lineto(output, f.right, f.bottom) &&
         TVD_Moveto(output, f.right, f.top) && TVD_Lineto(output, f.left, f.bottom) && drawnOutline(object, output) &&
         VLM_SetSolidStroke(output) && TVD_Stroke(output);
}

bool fullResolutionOutput(const TVD_Output *output) {
  return output->kind == TVD_OUTPUT_BITMAP || output->kind == TVD_OUTPUT_PRINTER || output->kind == TVD_OUTPUT_PDF;
}

// The picture's fill goes to the output before its bitmap, so that a grey
// or black-and-white bitmap is painted in it; its filled word is the
// object's own flag. False without memory.
bool setPictureFill(TVD_Output *output, Object *object) {
  auto *record = static_cast<FillStrokeEdit *>(TV_MAlloc(vlmApp, sizeof(FillStrokeEdit)));
  if (!record) return false;
  VLM_DefaultFillStrokeEdit(record);
  uint32_t length = 0;
  const uint8_t *stream = talvenor::vlm::fsdStream(object->fsd, &length);
  VLM_ParseFillStrokeEdit(VLM_ParentLE(object), nullptr, nullptr, record, nullptr, &record->fill,
                          &record->fill.colors[0], stream, length);
  record->filled = (object->flags & OBFLAG_FILLED) ? 1 : 0;
  uint8_t *attributes = VLM_BuildFillAttr(record, &length);
  TV_MFree(record);
  if (attributes) {
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, attributes, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(attributes);
  }
  return true;
}

// The transparency mask of the picture's paint (none when it has none) as
// the output's mask, which the frame's clip takes its levels from.
void setPictureMask(TVD_Output *output, const Object *object, void *region) {
  MaskEdit mask{};
  VLM_DefaultMaskEdit(&mask);
  uint32_t length = 0;
  const uint8_t *stream = talvenor::vlm::fsdStream(object ? object->fsd : nullptr, &length);
  if (stream) VLM_ParseMaskEdit(region, &mask, stream, length);
  uint8_t *attributes = VLM_BuildMaskAttr(&mask, &length);
  if (!attributes) return;
  TVD_SetOutputAttr(output, OUTATTR_TextAttrs, attributes, OUTATTR_TextAttrsLength, length, TAG_END);
  TV_MFree(attributes);
}

// The clip through the frame shape, shaded by the picture's mask. The
// output keeps a mask until it is given another, and the clip has its
// levels once made: the mask goes back to none then, so that a clip drawn
// later by an object that sets no mask is not shaded by this picture's.
bool clipToFrame(TVD_Output *output, Object *object, void *region) {
  if (!TVD_Newpath(output) || !drawnOutline(object, output)) return false;
  setPictureMask(output, object, region);
  const bool clipped = TVD_Clip(output, 1) != 0;
  setPictureMask(output, nullptr, region);
  return clipped;
}

int32_t refresh_PICTURE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  const TagItem *region = TV_FindTagItem(OBJTAG_Region, tags);
  if (!output || !region || !beginTurned(output, *object)) return 0;
  PictureObj &p = pic(object);
  const uintptr_t view = TVD_GetOutputAttrTag(output, OUTATTR_DisplayFlags);
  auto *window = reinterpret_cast<WindowHandle *>(TVD_GetOutputAttrTag(output, OUTATTR_Window));
  TVD_Bitmap *bitmap = nullptr;
  bool temporary = false;
  if (view & kPicturesShown) {
    // Printed or exported, a linked picture shows its file's every pixel or,
    // when the file cannot be read (the search has then marked it missing),
    // the placeholder: never its reduced screen copy as if that were it.
    if ((p.link & PICTURE_LINKED) && fullResolutionOutput(output)) {
      bitmap = loadpicture(window, object, 1);
      temporary = bitmap != nullptr;
    } else {
      bitmap = bitmapOf(object);
      if (!bitmap && !(p.link & PICTURE_MISSING)) bitmap = loadpicture(window, object, 0);
    }
  }
  const bool framed = (object->flags & OBFLAG_FRAMED) != 0;
  bool done = true;
  if (framed) done = clipToFrame(output, object, reinterpret_cast<void *>(region->ti_Data));
  if (done && bitmap && !setPictureFill(output, object)) {
    if (temporary) TVD_FreeBitmap(bitmap);
    if (framed) TVD_Clip(output, 0);
    return endTurned(output, false);
  }
  if (done && bitmap)
    done = TVD_OutputRasterL(output, saturate(int64_t{p.frame.left} + p.contentoffset[0]),
                             saturate(int64_t{p.frame.top} + p.contentoffset[1]), p.contentscale[0], p.contentscale[1],
                             bitmap) != 0;
  else if (done)
    done = placeholder(output, object);
  if (temporary) TVD_FreeBitmap(bitmap);
  if (framed) TVD_Clip(output, 0);
  done = done && refreshFrameText(object, output, tags);
  if (done && (object->flags & OBFLAG_STROKED))
    done = strokeOutline(output, object, drawnOutline);
  else if (done && (object->flags & OBFLAG_TEXTFRAME) && (view & kFrameOutlines))
    done = VLM_SetContainerOutlineStroke(output) && traceOutline(output, object, drawnOutline);
  return endTurned(output, done);
}

int32_t drawhandles_PICTURE(Object *object, const TagItem *tags) {
  TVD_Output *output = outputOf(tags);
  if (!output || !beginTurned(output, *object)) return 0;
  const auto mode = static_cast<uint16_t>(tagData(tags, OBJTAG_Mode, 1));
  const PictureObj &p = pic(object);
  const CBBox handles = orderedBox(p.frame);
  bool done = true;
  if (mode == TOOL_RESHAPE && hasPoints(p.framepath)) {
    done = framed::drawPathHandles(output, frameOf(object), tags);
  } else if (mode == TOOL_RESHAPE || (mode <= kLastPictureToolMode && ((kRectModes >> mode) & 1))) {
    done = TVD_DrawCBBoxHandles(output, TVD_HANDLE_SQUARE, &handles) != 0;
  }
  return endTurned(output, done);
}

// A copy takes its own bitmap, frame path, file path and format name, and
// a linked copy its own watch; nothing is shared with the source.
uintptr_t duplicate_PICTURE(Object *object, const TagItem *tags) {
  const PictureObj &source = pic(object);
  auto *handle = source.bitmap ? new (std::nothrow) PictureBitmapHandle{NODETYPE_BITMAP, 0, nullptr, nullptr} : nullptr;
  if (source.bitmap && !handle) return 0;
  const uintptr_t made = duplicateKind(object, tags, sizeof(PictureObj));
  if (!made) {
    delete handle;
    return 0;
  }
  auto *copy = reinterpret_cast<Object *>(made);
  PictureObj &p = pic(copy);
  p.watch = nullptr;
  p.bitmap = nullptr;
  p.path = source.path ? TV_DuplicatePath(vlmApp, source.path) : nullptr;
  p.format = source.format ? TV_DuplicatePath(vlmApp, source.format) : nullptr;
  p.framepath = source.framepath ? VLM_DuplicatePath(source.framepath) : nullptr;
  if (handle) {
    handle->picture = copy;
    handle->bitmap = TVD_DuplicateBitmap(source.bitmap->bitmap);
    if (handle->bitmap)
      p.bitmap = handle;
    else
      delete handle;
  }
  startWatch(copy);
  return made;
}

int32_t delete_PICTURE(Object *object, const TagItem *tags) { return OwnedPicture::deleted(object, captureOf(tags)); }

// Event 9: the linked file changed; its copy goes and the next drawing
// reads the file again.
int32_t filenotify_PICTURE(Object *object, const TagItem *tags) {
  return framed::fileChanged(object, placedOf(object), tags, [](Object *o) { freeBitmap(pic(o)); });
}

// Event 52, after a document was read.
int32_t loaded_PICTURE(Object *object, const TagItem *tags) {
  PictureObj &p = pic(object);
  if (TVD_Bitmap *bitmap = bitmapOf(object)) {
    TVD_SetBitmapAttr(bitmap, BMATTR_Reduced, 0, TAG_END);
    p.model = static_cast<uint16_t>(bitmapAttr(bitmap, BMATTR_ColorModel));
    p.dpi[0] = static_cast<uint16_t>(bitmapAttr(bitmap, BMATTR_FullXResolution));
    p.dpi[1] = static_cast<uint16_t>(bitmapAttr(bitmap, BMATTR_FullYResolution));
    p.fpolevel = static_cast<uint16_t>(bitmapAttr(bitmap, BMATTR_Reduction));
    p.fpodpi[0] = static_cast<uint16_t>(bitmapAttr(bitmap, BMATTR_ReducedXResolution));
    p.fpodpi[1] = static_cast<uint16_t>(bitmapAttr(bitmap, BMATTR_ReducedYResolution));
    COORD w = 0, h = 0;
    if ((!widthOf(p.frame) || !heightOf(p.frame)) && naturalSize(object, w, h)) {
      p.frame.right = saturate(int64_t{p.frame.left} + w), p.frame.bottom = saturate(int64_t{p.frame.top} + h);
      p.placedsize[0] = w, p.placedsize[1] = h;
    }
  }
  if (object->flags & OBFLAG_STALEBOUNDS) {
    object->flags &= ~OBFLAG_STALEBOUNDS;
    bound_PICTURE(object, tags);
  }
  if (!(p.link & PICTURE_LINKED) || p.watch) return 1;
  if (p.bitmap) {
    FileInfo info{};
    if (!p.path || !TV_GetExFileInfo(vlmApp, p.path, &info) || info.date != p.filedate || info.time != p.filetime) {
      freeBitmap(p);
      VLM_ObjectChanged(object);
    }
  }
  startWatch(object);
  return 1;
}

// Event 1: the report line: an indent, the missing mark for a file that
// was not found, then the file's path (or a word for an embedded one).
int32_t buildreport_PICTURE(Object *object, const TagItem *tags) {
  auto fn = tagValue<ObjectCallback>(tags, OBJTAG_Callback);
  if (!fn) return 0;
  constexpr uint8_t kIndentItem = 1;
  constexpr uintptr_t kIndent = 10;
  constexpr uint16_t kMissingIcon = 246;
  const PictureObj &p = pic(object);
  const std::string text = p.path && *p.path ? p.path : programText(STR_EMBEDDEDPICTURE);
  NodeRecord items[4] = {};
  int n = 0;
  items[n].type = kIndentItem, items[n++].value = kIndent;
  if (p.link & PICTURE_MISSING) {
    items[n].type = NRTYPE_ICON, items[n].value = reinterpret_cast<uintptr_t>(TV_GetIcon(vlmApp, kMissingIcon));
    items[n++].reserved2 = static_cast<uint16_t>(kIndent);
  }
  items[n].type = NRTYPE_TEXT, items[n++].value = reinterpret_cast<uintptr_t>(text.c_str());
  void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Record, items, TAG_END);
  if (!node) return 0;
  const TagItem more[] = {{OBJTAG_Mode, (p.link & PICTURE_LINKED) ? 1u : 0u},
                          {kReportNode, reinterpret_cast<uintptr_t>(node)},
                          {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}};
  return static_cast<int32_t>(fn(object, more));
}

// Event 43 of the reshape tool: the frame path's points dragged.
int32_t reshape_PICTURE(Object *object, const TagItem *tags) {
  PictureObj &p = pic(object);
  if (!hasPoints(p.framepath)) return 0;
  TM2D *map = framed::windowFrameMap(object, frameOf(object));
  if (!map) return 0;
  const int32_t done = VLM_reshapePath(object, p.framepath, map, tags);
  TV_FreeTM2D(map);
  return done;
}

}  // namespace

void fixPictureFrame(Object *object) {
  if (isPicture(object)) framed::followPath(object, frameOf(object));
}

uintptr_t objectevent_picture(Object *object, uint32_t event, const TagItem *tags) {
  if (!isPicture(object)) return 0;
  switch (event) {
    case OBJEVENT_BUILDREPORT: return buildreport_PICTURE(object, tags);
    case OBJEVENT_FILENOTIFY: return filenotify_PICTURE(object, tags);
    case OBJEVENT_DELETE: return delete_PICTURE(object, tags);
    case OBJEVENT_DUPLICATE: return duplicate_PICTURE(object, tags);
    case OBJEVENT_SETOUTPUTTM2D: return turnOutput(object, tags);
    case OBJEVENT_BOUND: return bound_PICTURE(object, tags);
    case OBJEVENT_COORDBBOX: return coordbbox_PICTURE(object, tags);
    case OBJEVENT_INRANGE: return inrange_PICTURE(object, tags);
    case OBJEVENT_GETSELECTION: return framed::getSelection(object, frameOf(object), tags, hitsPicture);
    case OBJEVENT_NUDGE: return nudge_PICTURE(object, tags);
    case OBJEVENT_ROTATE: return nudge_PICTURE(object, tags) ? boundAfter(object, tags, bound_PICTURE) : 0;
    case OBJEVENT_SCALE: return scale_PICTURE(object, tags);
    case OBJEVENT_ALLOCPENS:
      if (TVD_Bitmap *bitmap = bitmapOf(object)) TVD_AddBitmapPens(outputOf(tags), bitmap);
      return VLM_AllocPensFS(outputOf(tags), object);
    case OBJEVENT_REFRESH: return refresh_PICTURE(object, tags);
    case OBJEVENT_OUTLINE: return outlineFeedback(object, tags, outlineOf);
    case OBJEVENT_DRAWHANDLES: return drawhandles_PICTURE(object, tags);
    case OBJEVENT_DRAWPARTHANDLES: return framed::drawPartHandles(object, frameOf(object), tags);
    case OBJEVENT_TOPATH:
    case OBJEVENT_FILLPATH:
    case OBJEVENT_STROKEPATH: return outlineOnOutput(object, tags, outlineOf);
    case OBJEVENT_SELECTPART:
    case OBJEVENT_CREATEPOINT:
    case OBJEVENT_EDITPOINT:
    case OBJEVENT_NUDGEPOINT:
    case OBJEVENT_DELETEPOINT:
    case OBJEVENT_SPLITPOINT: return framed::pointEvent(object, frameOf(object), event, tags, captureundo_picture);
    case OBJEVENT_INFO: return info_PICTURE(object, tags);
    case OBJEVENT_EDITPALETTE: return editpalette_PICTURE(object, tags);
    case OBJEVENT_RESHAPE: return reshape_PICTURE(object, tags);
    case OBJEVENT_RESHAPEMOVE: return 0;
    case OBJEVENT_CROP: return crop_PICTURE(object, tags);
    case OBJEVENT_CROPMOVE: return cropmove_PICTURE(object, tags);
    case OBJEVENT_RESIZE: return resize_PICTURE(object, tags);
    case OBJEVENT_POINTGRAB: return pointgrab_PICTURE(object, tags);
    case OBJEVENT_WINMSG: return winmsg_PICTURE(object, tags);
    case OBJEVENT_MAKEMASK:
    case OBJEVENT_RELEASEMASK:
    case OBJEVENT_CLEARMASK:
    case OBJEVENT_GENERATEMASK: return maskEvent_PICTURE(object, event, tags);
    case OBJEVENT_LOADED: return loaded_PICTURE(object, tags);
    case OBJEVENT_COLORLIST:
    case OBJEVENT_OBJECTCALLBACK:
    case OBJEVENT_TEXTCALLBACK:
    case OBJEVENT_LOAD:
    case OBJEVENT_SAVE:
    case OBJEVENT_GETTM2D:
    case OBJEVENT_DISPLAYBBOX:
    case OBJEVENT_REFRESHQ: return commonKindEvent(object, event, tags);
    default: return 0;
  }
}

bool talvenor::vlm::pictureHasMask(const Object *object) {
  return isPicture(object) && hasPoints(pic(object).framepath);
}

// ====================================================== host functions

namespace {

using framed::putField;
using framed::takeField;

void startRecord(Object *object, const CBBox &frame) {
  PictureObj &p = pic(object);
  framed::startPlaced(object, p, KIND_PICTURE, frame, kFull);
  p.dpi[0] = p.dpi[1] = kDefaultDpi;
  p.fpodpi[0] = p.fpodpi[1] = kDefaultDpi;
  int32_t count = 0;
  char **words = nullptr;
  if (TV_GetAppArgCV(vlmApp, "DEFAULTPICTUREDPI", &count, &words) && count >= 3) {
    p.dpi[0] = static_cast<uint16_t>(std::atoi(words[1]));
    p.dpi[1] = static_cast<uint16_t>(std::atoi(words[2]));
  }
}

void setPictureTag(Object *object, uint32_t tag, uintptr_t data, bool &scaleInMillionths) {
  PictureObj &p = pic(object);
  if (framed::setPlacedTag(object, frameOf(object), placedOf(object), tag, data)) return;
  switch (tag) {
    case OBJATTR_ContentScale:
      if (data && !scaleInMillionths) {
        const auto scale = takeField<std::array<uint16_t, 2>>(data);
        p.contentscale[0] = scale[0] * 1000, p.contentscale[1] = scale[1] * 1000;
      }
      return;
    case OBJATTR_ContentScaleL:
      scaleInMillionths = true;
      if (data) {
        const auto scale = takeField<std::array<int32_t, 2>>(data);
        p.contentscale[0] = scale[0], p.contentscale[1] = scale[1];
      }
      return;
    case OBJATTR_ContentOffset:
      if (data) {
        const auto offset = takeField<std::array<COORD, 2>>(data);
        p.contentoffset[0] = offset[0], p.contentoffset[1] = offset[1];
      }
      return;
    case OBJATTR_ContentRotation:
      if (data) {
        const auto angles = takeField<std::array<int32_t, 2>>(data);
        p.contentslant = angles[0], p.contenttwist = angles[1];
      }
      return;
    case OBJATTR_ReducedXResolution: p.fpodpi[0] = static_cast<uint16_t>(data); return;
    case OBJATTR_ReducedYResolution: p.fpodpi[1] = static_cast<uint16_t>(data); return;
    case OBJATTR_Reduction: p.fpolevel = static_cast<uint16_t>(data); return;
    default: return;
  }
}

void getPictureTag(Object *object, uint32_t tag, void *at) {
  PictureObj &p = pic(object);
  if (framed::getPlacedTag(object, frameOf(object), placedOf(object), tag, at)) return;
  switch (tag) {
    case OBJATTR_ContentScale:
      putField(at, std::array<uint16_t, 2>{static_cast<uint16_t>(p.contentscale[0] / 1000),
                                           static_cast<uint16_t>(p.contentscale[1] / 1000)});
      return;
    case OBJATTR_ContentScaleL: putField(at, std::array<int32_t, 2>{p.contentscale[0], p.contentscale[1]}); return;
    case OBJATTR_ContentOffset: putField(at, std::array<COORD, 2>{p.contentoffset[0], p.contentoffset[1]}); return;
    case OBJATTR_ContentRotation: putField(at, std::array<int32_t, 2>{p.contentslant, p.contenttwist}); return;
    case OBJATTR_ReducedXResolution: putField<uint16_t>(at, p.fpodpi[0]); return;
    case OBJATTR_ReducedYResolution: putField<uint16_t>(at, p.fpodpi[1]); return;
    case OBJATTR_Reduction: putField<uint16_t>(at, p.fpolevel); return;
    default: return;
  }
}

}  // namespace

Object *Mnew_picture(void *parent, COORD left, COORD top, COORD right, COORD bottom, const TagItem *tags) {
  Object *object = VLM_NewObject(parent, sizeof(PictureObj), 1, nullptr);
  if (!object) return nullptr;
  object->flags |= OBFLAG_STALEBOUNDS;
  startRecord(object, {left, top, right, bottom});
  object->centerx = static_cast<COORD>((int64_t{left} + right) >> 1);
  object->centery = static_cast<COORD>((int64_t{top} + bottom) >> 1);
  return keptIf(object, Mset_pictureattr(object, tags) != 0);
}

int32_t Mset_pictureattr(Object *object, const TagItem *tags) {
  if (!isPicture(object)) return 0;
  if (!tags) return 1;
  bool millionths = false;
  const TagItem *cursor = tags;
  while (const TagItem *item = TV_NextTagItem(&cursor)) setPictureTag(object, item->ti_Tag, item->ti_Data, millionths);
  return Mset_objectattr(object, tags);
}

int32_t Mget_pictureattr(void *node, const TagItem *tags) {
  return framed::getAttributes(node, KIND_PICTURE, tags, getPictureTag);
}

// ============================================================== commands

namespace {

int32_t pictureAngle(const char *word) { return wrapAngle(TV_AtoD(word, 1000, nullptr, nullptr)); }

// FPO DEFAULT | FINE | MEDIUM | COARSE | CUSTOM x y: another word, or CUSTOM
// without both resolutions, leaves the level.
void readFpo(PictureObj &p, int32_t count, char **words) {
  const int32_t at = TV_FindArg(count, words, "FPO");
  if (at <= 0 || at + 1 >= count) return;
  const char *word = words[at + 1];
  for (uint16_t level = 0; level < 4; ++level)
    if (StringsEqual(word, kFpoNames[level])) p.fpolevel = level;
  if (StringsEqual(word, kFpoNames[4]) && at + 3 < count) {
    p.fpolevel = 4;
    p.fpodpi[0] = static_cast<uint16_t>(VLM_AtoI(words[at + 2], nullptr, nullptr));
    p.fpodpi[1] = static_cast<uint16_t>(VLM_AtoI(words[at + 3], nullptr, nullptr));
  }
}

// DPI x y; with a bitmap its full resolution follows.
bool readDpi(Object *object, int32_t count, char **words) {
  const int32_t at = TV_FindArg(count, words, "DPI");
  if (at <= 0 || at + 2 >= count) return false;
  PictureObj &p = pic(object);
  p.dpi[0] = static_cast<uint16_t>(VLM_AtoI(words[at + 1], nullptr, nullptr));
  p.dpi[1] = static_cast<uint16_t>(VLM_AtoI(words[at + 2], nullptr, nullptr));
  return true;
}

// CONTENTOFFSET x y, CONTENTSCALE h v (per cent), CONTENTROTATE a, else
// CONTENTSKEW slant twist.
void readContent(Object *object, int32_t count, char **words) {
  PictureObj &p = pic(object);
  if (const int32_t at = TV_FindArg(count, words, "CONTENTOFFSET"); at > 0 && at + 2 < count) {
    p.contentoffset[0] = VLM_AtoHC(words[at + 1], nullptr, nullptr);
    p.contentoffset[1] = VLM_AtoVC(words[at + 2], nullptr, nullptr);
  }
  if (const int32_t at = TV_FindArg(count, words, "CONTENTSCALE"); at > 0 && at + 2 < count) {
    p.contentscale[0] = saturate(int64_t{TV_AtoD(words[at + 1], 10000, nullptr, nullptr)});
    p.contentscale[1] = saturate(int64_t{TV_AtoD(words[at + 2], 10000, nullptr, nullptr)});
  }
  if (const int32_t at = TV_FindArg(count, words, "CONTENTROTATE"); at > 0 && at + 1 < count) {
    p.contentslant = p.contenttwist = pictureAngle(words[at + 1]);
  } else if (const int32_t skew = TV_FindArg(count, words, "CONTENTSKEW"); skew > 0 && skew + 2 < count) {
    p.contentslant = pictureAngle(words[skew + 1]);
    p.contenttwist = pictureAngle(words[skew + 2]);
  }
}

// A resolution of 0 gives the content no natural size (it would divide by
// it): the words are refused before anything changes.
bool zeroDpi(int32_t count, char **words) {
  const int32_t at = TV_FindArg(count, words, "DPI");
  if (at <= 0 || at + 2 >= count) return false;
  return VLM_AtoI(words[at + 1], nullptr, nullptr) <= 0 || VLM_AtoI(words[at + 2], nullptr, nullptr) <= 0;
}

WindowHandle *currentWindow() { return CurDWindow ? CurDWindow->window : nullptr; }

// The content scale following a frame of a new size, truncated.
int32_t scaledPicture(int32_t scale, COORD to, COORD from) {
  return saturate(static_cast<int64_t>(double(to) * scale / from));
}

// Whether `file` names, in place of the picture's file, one that is there
// but that no bitmap filter reads (defined with the path helpers).
bool unreadableNewFile(const Object *object, const char *file);

Object *targetPicture(int32_t count, char **words) {
  Object *object = VLM_GetObject(count, words);
  if (!object) return nullptr;
  if (!isPicture(object)) {
    SetError(vlmApp, ERR_NOPICTURE, 0, ERRSTR_NOPICTURE);
    return nullptr;
  }
  return object;
}

}  // namespace

// DrawPicture x1 y1 x2 y2 [FPO level] [DPI x y] [INTERNAL] [FILE path]
// [FRAMELESS | FRAMED] and the content and creation keywords.
int32_t draw_picture(int32_t count, char **words) {
  if (zeroDpi(count, words)) return invalidParameter();
  constexpr int32_t kDrawWords = 5;  // the name and four coordinates
  if (count < kDrawWords || !numberWords(words + 1, kDrawWords - 1)) return invalidParameter();
  void *parent = VLM_GetObjectParent(count, words);
  if (!parent) return 0;
  UndoCapture *capture = VLM_BeginUndoCapture(VLM_ParentDOC(parent), programText(STR_UNDO_DRAWPICTURE));
  if (!capture) return 0;
  Object *object = VLM_DrawObjectPG(parent, count, words, sizeof(PictureObj), capture);
  if (!object) return group::failStep(VLM_ParentDOC(parent), capture);
  startRecord(
      object,
      {VLM_AtoObjectHC(object, words[1], nullptr, nullptr), VLM_AtoObjectVC(object, words[2], nullptr, nullptr),
       VLM_AtoObjectHC(object, words[3], nullptr, nullptr), VLM_AtoObjectVC(object, words[4], nullptr, nullptr)});
  PictureObj &p = pic(object);
  readFpo(p, count, words);
  readDpi(object, count, words);
  if (!hasKeyword(count, words, "INTERNAL")) p.link = PICTURE_LINKED;
  if (const char *file = keywordValue(count, words, "FILE")) p.path = TV_CreatePathFromString(vlmApp, file);
  startWatch(object);
  if (!hasKeyword(count, words, "FRAMELESS") || hasKeyword(count, words, "FRAMED")) object->flags |= OBFLAG_FRAMED;
  readContent(object, count, words);
  if (!captureundo_createpicture(object, capture)) return group::failStep(VLM_ParentDOC(object), capture);
  if (!(p.link & PICTURE_LINKED)) loadpicture(currentWindow(), object, 0);
  return endDraw(object, capture);
}

// EditPicture [FRAMELESS | FRAMED] [POSITION x1 y1 x2 y2 [SCALECONTENT]
// [ADJUST]] [DPI x y] [INTERNAL | EXTERNAL] [FILE path] [FPO level] and the
// content keywords, in one edit.
int32_t edit_picture(int32_t count, char **words) {
  if (zeroDpi(count, words)) return invalidParameter();
  // A file that is there but that no filter reads would leave the picture
  // linked to nothing it can show, or an embedded one naming a file it was
  // never made from: the command fails before the edit opens, so that the
  // picture, its pixels and the undo history stay as they were. A file not
  // there yet is no such case: a linked picture waits for it.
  if (const char *file = keywordValue(count, words, "FILE"); file && *file) {
    const Object *target = VLM_GetObjectCV(count, words, KIND_PICTURE);
    if (!target) return 0;
    if (unreadableNewFile(target, file)) return SetError(vlmApp, ERR_INVALIDFILE, 0, ERRSTR_INVALIDFILE);
  }
  UndoCapture *capture = nullptr;
  Object *object = beginKindEdit(count, words, KIND_PICTURE, capture,
                                 [](Object *o, UndoCapture *c) { return captureundo_picture(o, c) != 0; });
  if (!object) return 0;
  PictureObj &p = pic(object);
  if (hasKeyword(count, words, "FRAMELESS"))
    object->flags &= ~OBFLAG_FRAMED;
  else if (hasKeyword(count, words, "FRAMED"))
    object->flags |= OBFLAG_FRAMED;
  if (hasKeyword(count, words, "POSITION", 4))
    framed::placeFrame(object, contentFields(object), count, words, capture, scaledPicture);
  if (readDpi(object, count, words) && bitmapOf(object))
    TVD_SetBitmapAttr(bitmapOf(object), BMATTR_FullXResolution, p.dpi[0], BMATTR_FullYResolution, p.dpi[1], TAG_END);
  if (hasKeyword(count, words, "INTERNAL")) {
    if (p.link & PICTURE_LINKED) {
      stopWatch(p);
      freeBitmap(p);
      p.link &= ~(PICTURE_LINKED | PICTURE_MISSING);
    }
  } else if (hasKeyword(count, words, "EXTERNAL") && !(p.link & PICTURE_LINKED)) {
    freeBitmap(p);
    p.link = (p.link | PICTURE_LINKED) & ~PICTURE_MISSING;
  }
  if (const char *file = keywordValue(count, words, "FILE")) {
    char *path = TV_CreatePathFromString(vlmApp, file);
    if (path && (!p.path || std::strcmp(p.path, path) != 0)) {
      stopWatch(p);
      if (p.link & PICTURE_LINKED) freeBitmap(p);
      replaceText(p.path, nullptr);
      p.path = path;
      path = nullptr;
    }
    if (path) TV_FreePath(path);
  }
  startWatch(object);
  if (TV_FindArg(count, words, "FPO") > 0) {
    readFpo(p, count, words);
    freeBitmap(p);
  }
  readContent(object, count, words);
  if (!(p.link & PICTURE_LINKED) && !p.bitmap) loadpicture(currentWindow(), object, 0);
  return VLM_EndObjectEdit(object, capture);
}

// SetPicture [NAME text] [DESC text] [AUTHOR text] [COPYRIGHT text]:
// nothing recorded for undo.
int32_t set_picture(int32_t count, char **words) {
  Object *object = targetPicture(count, words);
  if (!object) return 0;
  framed::setTexts(count, words, placedOf(object), 0);
  return VLM_ObjectChanged(object);
}

namespace {

bool addText(MacroArray *array, const char *name, const char *text) {
  return TV_AddMacroArrayStr(array, name, text) != 0;
}

bool addNumber(MacroArray *array, const char *name, int64_t value) {
  return TV_AddMacroArrayInt(array, name, static_cast<int32_t>(value)) != 0;
}

bool fillPictureArrays(int32_t count, char **words, Object *object) {
  const PictureObj &p = pic(object);
  TVD_Bitmap *bitmap = bitmapOf(object);
  if (const char *name = keywordValue(count, words, "POSITION"))
    if (!setArray(name, [&](MacroArray *a) {
          COORD l = p.frame.left, t = p.frame.top, r = p.frame.right, b = p.frame.bottom;
          return VLM_AddMacroArrayObjectHCOORD(a, "LEFT", object, l) &&
                 VLM_AddMacroArrayObjectVCOORD(a, "TOP", object, t) &&
                 VLM_AddMacroArrayObjectHCOORD(a, "RIGHT", object, r) &&
                 VLM_AddMacroArrayObjectVCOORD(a, "BOTTOM", object, b);
        }))
      return false;
  if (const char *name = keywordValue(count, words, "DPI"))
    if (!setArray(name, [&](MacroArray *a) { return addNumber(a, "X", p.dpi[0]) && addNumber(a, "Y", p.dpi[1]); }))
      return false;
  if (const char *name = keywordValue(count, words, "BITMAPSIZE"); name && bitmap)
    if (!setArray(name, [&](MacroArray *a) {
          const uint32_t model = bitmapAttr(bitmap, BMATTR_ColorModel);
          const FullSize f = fullSize(bitmap);
          return addText(a, "TYPE", model < 5 ? kModelNames[model] : "") &&
                 addNumber(a, "DEPTH", bitmapAttr(bitmap, BMATTR_Depth)) && addNumber(a, "W", f.width) &&
                 addNumber(a, "H", f.height) && addNumber(a, "XDPI", f.xdpi) && addNumber(a, "YDPI", f.ydpi);
        }))
      return false;
  if (const char *name = keywordValue(count, words, "FPOSIZE"); name && bitmap)
    if (!setArray(name, [&](MacroArray *a) {
          const uint32_t level = bitmapAttr(bitmap, BMATTR_Reduction);
          return addText(a, "TYPE", level < 5 ? kFpoNames[level] : "") &&
                 addNumber(a, "XDPI", bitmapAttr(bitmap, BMATTR_ReducedXResolution)) &&
                 addNumber(a, "YDPI", bitmapAttr(bitmap, BMATTR_ReducedYResolution));
        }))
      return false;
  if (!framed::getTexts(count, words, placedOf(object))) return false;
  if (const char *variable = keywordValue(count, words, "FRAME"))
    if (!TV_SetMacroVarStr(vlmApp, variable, (object->flags & OBFLAG_FRAMED) ? "ON" : "OFF")) return false;
  if (const char *name = keywordValue(count, words, "CONTENTOFFSET"))
    if (!setArray(name, [&](MacroArray *a) {
          return VLM_AddMacroArrayHCOORD(a, "X", p.contentoffset[0]) &&
                 VLM_AddMacroArrayVCOORD(a, "Y", p.contentoffset[1]);
        }))
      return false;
  if (const char *name = keywordValue(count, words, "CONTENTSCALE"))
    if (!setArray(name, [&](MacroArray *a) {
          return addDecimal(a, "H", p.contentscale[0], 10000, "%") && addDecimal(a, "V", p.contentscale[1], 10000, "%");
        }))
      return false;
  if (const char *name = keywordValue(count, words, "CONTENTROTATION"))
    if (!setArray(name, [&](MacroArray *a) {
          const char *degrees = programText(STR_DEGREES);
          return addDecimal(a, "SLANT", p.contentslant, 1000, degrees) &&
                 addDecimal(a, "TWIST", p.contenttwist, 1000, degrees);
        }))
      return false;
  return true;
}

}  // namespace

// GetPicture [keyword variable] ...: the result is the picture's id.
int32_t get_picture(int32_t count, char **words) {
  Object *object = targetPicture(count, words);
  if (!object || !fillPictureArrays(count, words, object)) return 0;
  return TV_SetCmdResultInt(vlmApp, static_cast<int32_t>(object->id));
}

// ============================================================== effects

namespace {

// The pixels an effect changed, kept by its step: an undo puts them back
// (the changed ones go to the redo step) and a released step frees them.
struct EffectRecord {
  Object *object;
  TVD_Bitmap *pixels;
};

int32_t undo_picturefx(void *data, int32_t mode, UndoCapture *redo) {
  auto &record = *static_cast<EffectRecord *>(data);
  if (mode != UNDO_TAKEBACK) {
    if (record.pixels) TVD_FreeBitmap(record.pixels);
    record.pixels = nullptr;
    return 1;
  }
  PictureBitmapHandle *handle = pic(record.object).bitmap;
  if (!handle || !record.pixels) return 1;
  TVD_Bitmap *changed = handle->bitmap;
  handle->bitmap = record.pixels;
  record.pixels = nullptr;
  if (!captureRecord(redo, undo_picturefx, EffectRecord{record.object, changed}) || !redo) TVD_FreeBitmap(changed);
  VLM_ObjectChanged(record.object);
  return 1;
}

}  // namespace

// DoPictureFX [EFFECT name] and the effect's own words: the effect family
// changes the embedded picture's bitmap in place, its step keeping a copy
// of the pixels so that Undo brings them back.
int32_t do_picturefx(int32_t count, char **words) {
  Object *object = VLM_GetObjectCV(count, words, KIND_PICTURE);
  if (!object) return 0;
  UndoCapture *capture = VLM_BeginObjectEdit(object);
  if (!capture) return 0;
  WindowHandle *window = currentWindow();
  if (pic(object).link & PICTURE_LINKED) {
    TV_AlertRequesterA(vlmApp, window, ALERT_ERROR, programText(STR_LINKEDPICTUREFX), programText(STR_OK), nullptr);
    return VLM_EndObjectEdit(object, capture);
  }
  TVD_Bitmap *bitmap = bitmapOf(object);
  if (!bitmap) return VLM_EndObjectEdit(object, capture);
  TVD_Bitmap *copy = TVD_DuplicateBitmap(bitmap);
  if (!copy || !captureRecord(capture, undo_picturefx, EffectRecord{object, copy})) {
    if (copy) TVD_FreeBitmap(copy);
    VLM_AbortObjectEdit(object, capture);
    return 0;
  }
  const char *name = keywordValue(count, words, "EFFECT");
  const uintptr_t done =
      TV_DoModule(gd->effectmodules, MODCMD_Perform, MODSUB_EFFECT_BITMAP, bitmap, MODTAG_Progress, 1,
                  MODTAG_HostFunctions, picmodfunctbl, MODTAG_NoInteraction, name ? 1 : 0, MODTAG_Window, window,
                  name ? MODINFO_Name : TAG_IGNORE, name, VLMEFFECT_Count, count, VLMEFFECT_Words, words, TAG_END);
  if (done) {
    VLM_DamageObject(object);
    VLM_ObjectChanged(object);
  }
  return VLM_EndObjectEdit(object, capture);
}

// ======================================================== bitmap access

namespace {

TVD_Bitmap *bitmapOfHandle(const PictureBitmapHandle *handle) { return handle ? handle->bitmap : nullptr; }

// The tags a picture's bitmap is made with: a linked picture's is a
// reduced copy at its FPO level, the caller's tags after them. A picture's
// pixels are needed only when it is drawn, saved or exported, so unless the
// caller says otherwise they may wait in a scratch file in between: a
// document of many large pictures then holds few of them in memory.
struct NewBitmapTags {
  TagItem items[6];
};

}  // namespace

PictureBitmapHandle *Mnew_bm(Object *picture, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags) {
  if (!isPicture(picture)) return nullptr;
  PictureObj &p = pic(picture);
  const uint32_t model = static_cast<uint32_t>(tagData(tags, BMATTR_ColorModel, TVD_BITMAP_BW));
  NewBitmapTags list{{{BMATTR_Reduced, (p.link & PICTURE_LINKED) ? 1u : 0u},
                      {BMATTR_Reduction, p.fpolevel},
                      {TAG_IGNORE, 0},
                      {TAG_IGNORE, 0},
                      {TAG_IGNORE, 0},
                      {TAG_MORE, reinterpret_cast<uintptr_t>(tags)}}};
  if (p.fpolevel == 4) {
    list.items[2] = {BMATTR_ReducedXResolution, p.fpodpi[0]};
    list.items[3] = {BMATTR_ReducedYResolution, p.fpodpi[1]};
  }
  if (!TV_FindTagItem(BMATTR_Scratch, tags)) list.items[4] = {BMATTR_Scratch, 1};
  if (!tags) list.items[5] = {TAG_END, 0};
  auto *handle = new (std::nothrow) PictureBitmapHandle{NODETYPE_BITMAP, 0, picture, nullptr};
  if (!handle) return nullptr;
  handle->bitmap = TVD_CreateBitmapA(vlmApp, model, static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                                     static_cast<uint16_t>(depth), list.items);
  if (!handle->bitmap) {
    delete handle;
    return nullptr;
  }
  // The display library keeps a level only on a reduced copy it makes. A
  // bitmap made whole still carries the picture's level: a linked picture's
  // proxy read back from a document is made whole from the pixels saved,
  // and the picture reads its level back from the bitmap once it is loaded.
  if (!bitmapAttr(handle->bitmap, BMATTR_Reduced))
    TVD_SetBitmapAttr(handle->bitmap, BMATTR_Reduction, p.fpolevel, TAG_END);
  freeBitmap(p);
  p.bitmap = handle;
  return handle;
}

int32_t Mfree_bm(PictureBitmapHandle *handle) {
  if (!handle) return 0;
  if (handle->picture && pic(handle->picture).bitmap == handle) pic(handle->picture).bitmap = nullptr;
  TVD_Bitmap *bitmap = handle->bitmap;
  delete handle;
  TVD_FreeBitmap(bitmap);
  return 1;
}

int32_t Mset_bmattrA(void *node, const TagItem *tags) {
  TVD_Bitmap *bitmap = bitmapOfHandle(static_cast<PictureBitmapHandle *>(node));
  if (!bitmap) return 0;
  TVD_SetBitmapAttrA(bitmap, tags);
  return 1;
}

int32_t Mget_bmattrA(void *node, const TagItem *tags) {
  TVD_Bitmap *bitmap = bitmapOfHandle(static_cast<PictureBitmapHandle *>(node));
  if (!bitmap) return 0;
  TVD_GetBitmapAttrA(bitmap, tags);
  return 1;
}

namespace {

// The pixel functions of both tables: the full one takes a picture's
// handle, the small one the bitmap itself. Coordinates and counts are
// 16-bit; the display library checks the bounds, and the host answers 1
// whatever it says, but for the pixel it reads.
template <typename Handle>
TVD_Bitmap *bm(Handle *handle);
template <>
TVD_Bitmap *bm(PictureBitmapHandle *handle) {
  return bitmapOfHandle(handle);
}
template <>
TVD_Bitmap *bm(TVD_Bitmap *bitmap) {
  return bitmap;
}

uint16_t u16(uint32_t value) { return static_cast<uint16_t>(value); }

template <typename H>
int32_t writePixel(H *h, uint32_t x, uint32_t y, uint32_t value) {
  if (TVD_Bitmap *b = bm(h)) TVD_WriteBitmapPixel(b, u16(x), u16(y), value);
  return 1;
}
template <typename H>
uint32_t readPixel(H *h, uint32_t x, uint32_t y) {
  TVD_Bitmap *b = bm(h);
  return b ? TVD_ReadBitmapPixel(b, u16(x), u16(y)) : 0;
}
template <typename H>
int32_t writeRow(H *h, uint32_t x, uint32_t y, uint32_t n, uint32_t *values) {
  if (TVD_Bitmap *b = bm(h)) TVD_WriteBitmapRow(b, u16(x), u16(y), u16(n), values);
  return 1;
}
template <typename H>
int32_t readRow(H *h, uint32_t x, uint32_t y, uint32_t n, uint32_t *values) {
  if (TVD_Bitmap *b = bm(h)) TVD_ReadBitmapRow(b, u16(x), u16(y), u16(n), values);
  return 1;
}
template <typename H>
int32_t writeColumn(H *h, uint32_t x, uint32_t y, uint32_t n, uint32_t *values) {
  if (TVD_Bitmap *b = bm(h)) TVD_WriteBitmapColumn(b, u16(x), u16(y), u16(n), values);
  return 1;
}
template <typename H>
int32_t readColumn(H *h, uint32_t x, uint32_t y, uint32_t n, uint32_t *values) {
  if (TVD_Bitmap *b = bm(h)) TVD_ReadBitmapColumn(b, u16(x), u16(y), u16(n), values);
  return 1;
}
template <typename H>
int32_t writeRect(H *h, uint32_t x, uint32_t y, uint32_t w, uint32_t ht, uint32_t *values) {
  if (TVD_Bitmap *b = bm(h)) TVD_WriteBitmapRect(b, u16(x), u16(y), u16(w), u16(ht), values);
  return 1;
}
template <typename H>
int32_t readRect(H *h, uint32_t x, uint32_t y, uint32_t w, uint32_t ht, uint32_t *values) {
  if (TVD_Bitmap *b = bm(h)) TVD_ReadBitmapRect(b, u16(x), u16(y), u16(w), u16(ht), values);
  return 1;
}
template <typename H>
int32_t readRowA(H *h, uint32_t x, uint32_t y, uint32_t n, uint8_t *bytes) {
  if (TVD_Bitmap *b = bm(h)) TVD_ReadBitmapRowA(b, u16(x), u16(y), u16(n), bytes);
  return 1;
}
template <typename H>
int32_t writeRowA(H *h, uint32_t x, uint32_t y, uint32_t n, uint8_t *bytes) {
  if (TVD_Bitmap *b = bm(h)) TVD_WriteBitmapRowA(b, u16(x), u16(y), u16(n), bytes);
  return 1;
}

// The bitmap the small table made last: what a temporary read answers.
TVD_Bitmap *madeExternally = nullptr;

// The small table's bitmap: made without a reduced copy.
TVD_Bitmap *externalNewBm(void *, uint32_t width, uint32_t height, uint32_t depth, const TagItem *tags) {
  const uint32_t model = static_cast<uint32_t>(tagData(tags, BMATTR_ColorModel, TVD_BITMAP_BW));
  madeExternally = TVD_CreateBitmapA(vlmApp, model, u16(width), u16(height), u16(depth), tags);
  return madeExternally;
}
int32_t externalFreeBm(TVD_Bitmap *bitmap) {
  if (bitmap == madeExternally) madeExternally = nullptr;
  TVD_FreeBitmap(bitmap);
  return 1;
}
int32_t externalSetAttr(TVD_Bitmap *bitmap, const TagItem *tags) {
  return bitmap ? TVD_SetBitmapAttrA(bitmap, tags) : 0;
}
int32_t externalGetAttr(TVD_Bitmap *bitmap, const TagItem *tags) {
  return bitmap ? TVD_GetBitmapAttrA(bitmap, tags) : 0;
}

template <auto F>
void *entry() {
  return reinterpret_cast<void *>(F);
}

}  // namespace

// clang-format off
const ModuleFunction picmodfunctbl[] = {
    {53, entry<externalNewBm>()},
    {54, entry<externalFreeBm>()},
    {15, entry<externalSetAttr>()},
    {16, entry<externalGetAttr>()},
    {56, entry<readPixel<TVD_Bitmap>>()},
    {55, entry<writePixel<TVD_Bitmap>>()},
    {58, entry<readRow<TVD_Bitmap>>()},
    {57, entry<writeRow<TVD_Bitmap>>()},
    {60, entry<readColumn<TVD_Bitmap>>()},
    {59, entry<writeColumn<TVD_Bitmap>>()},
    {62, entry<readRect<TVD_Bitmap>>()},
    {61, entry<writeRect<TVD_Bitmap>>()},
    {89, entry<readRowA<TVD_Bitmap>>()},
    {90, entry<writeRowA<TVD_Bitmap>>()},
    {0, nullptr},
};

// The picture entries of the full host table (15 and 16 reach bitmap
// handles through the generic attribute entries).
const ModuleFunction picturemodfunctbl[] = {
    {53, entry<Mnew_bm>()},
    {54, entry<Mfree_bm>()},
    {55, entry<writePixel<PictureBitmapHandle>>()},
    {56, entry<readPixel<PictureBitmapHandle>>()},
    {57, entry<writeRow<PictureBitmapHandle>>()},
    {58, entry<readRow<PictureBitmapHandle>>()},
    {59, entry<writeColumn<PictureBitmapHandle>>()},
    {60, entry<readColumn<PictureBitmapHandle>>()},
    {61, entry<writeRect<PictureBitmapHandle>>()},
    {62, entry<readRect<PictureBitmapHandle>>()},
    {89, entry<readRowA<PictureBitmapHandle>>()},
    {90, entry<writeRowA<PictureBitmapHandle>>()},
    {0, nullptr},
};
// clang-format on

// Nearest neighbour: the target's pixel k takes the source's pixel
// ceil((W / 2 + k W) / w) - 1 (0 for k = 0), stepped by an accumulator.
TVD_Bitmap *VLM_ResizeBM(TVD_Bitmap *source, uint32_t width, uint32_t height) {
  if (!source || !width || !height) return nullptr;
  const uint32_t sw = bitmapAttr(source, BMATTR_ReducedWidth), sh = bitmapAttr(source, BMATTR_ReducedHeight);
  const uint32_t xdpi = bitmapAttr(source, BMATTR_ReducedXResolution);
  const uint32_t ydpi = bitmapAttr(source, BMATTR_ReducedYResolution);
  const uint32_t bytes = bitmapAttr(source, BMATTR_BytesPerPixel);
  const uint32_t paletteCount = bitmapAttr(source, BMATTR_PaletteCount);
  std::vector<uint8_t> triples(size_t{3} * paletteCount);
  if (paletteCount) TVD_GetBitmapAttr(source, MOD_BitmapPalette, triples.data(), TAG_END);
  const TagItem tags[] = {{BMATTR_XResolution, sw ? xdpi * width / sw : xdpi},
                          {BMATTR_YResolution, sh ? ydpi * height / sh : ydpi},
                          {BMATTR_BitsPerChannel, bitmapAttr(source, BMATTR_BitsPerChannel)},
                          {BMATTR_Channels, bitmapAttr(source, BMATTR_Channels)},
                          {BMATTR_BytesPerPixel, bytes},
                          {BMATTR_Alpha, bitmapAttr(source, BMATTR_Alpha)},
                          {paletteCount ? MOD_BitmapPalette : TAG_IGNORE, reinterpret_cast<uintptr_t>(triples.data())},
                          {paletteCount ? BMATTR_PaletteCount : TAG_IGNORE, paletteCount},
                          {TAG_END, 0}};
  TVD_Bitmap *made = TVD_CreateBitmapA(vlmApp, bitmapAttr(source, BMATTR_ColorModel), width, height,
                                       bitmapAttr(source, BMATTR_Depth), tags);
  if (!made || !sw || !sh || !bytes) return made;
  std::vector<uint8_t> in, out;
  try {
    in.resize(size_t{sw} * bytes);
    out.resize(size_t{width} * bytes);
  } catch (const std::bad_alloc &) {
    return made;
  }
  std::vector<uint32_t> columns(width);
  uint64_t acc = sw / 2;
  uint32_t src = 0;
  for (uint32_t k = 0; k < width; ++k) {
    if (k) {
      acc += sw;
      while (acc > width * uint64_t{src + 1}) ++src;
    }
    columns[k] = std::min(src, sw - 1);
  }
  // Rows are chosen the same way; a source row is read only when it changes.
  uint64_t rowAcc = sh / 2;
  uint32_t srcRow = 0, readRowAt = UINT32_MAX;
  for (uint32_t r = 0; r < height; ++r) {
    if (r) {
      rowAcc += sh;
      while (rowAcc > height * uint64_t{srcRow + 1}) ++srcRow;
    }
    const uint32_t row = std::min(srcRow, sh - 1);
    if (row != readRowAt) {
      TVD_ReadBitmapRowA(source, 0, u16(row), u16(sw), in.data());
      readRowAt = row;
    }
    for (uint32_t k = 0; k < width; ++k) std::memcpy(&out[size_t{k} * bytes], &in[size_t{columns[k]} * bytes], bytes);
    TVD_WriteBitmapRowA(made, 0, u16(r), u16(width), out.data());
  }
  return made;
}

namespace {

constexpr std::array<uint32_t, 256> squares() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) t[i] = i * i;
  return t;
}
constexpr std::array<uint32_t, 256> square_table = squares();

uint32_t sq(int32_t a, int32_t b) { return square_table[static_cast<uint32_t>(std::abs(a - b)) & 0xFF]; }

}  // namespace

BitmapFence *TVD_CreateBitmapFence(apphandle, TVD_Bitmap *bitmap) {
  if (!bitmap) return nullptr;
  const uint32_t width = bitmapAttr(bitmap, BMATTR_ReducedWidth), height = bitmapAttr(bitmap, BMATTR_ReducedHeight);
  const uint32_t depth = bitmapAttr(bitmap, BMATTR_Depth), channel = bitmapAttr(bitmap, BMATTR_BitsPerChannel);
  const uint32_t model = bitmapAttr(bitmap, BMATTR_ColorModel);
  const uint32_t top = channel >= 32 ? 0xFFFFFFFFu : (1u << channel) - 1;
  const int32_t t = static_cast<int32_t>(top >> 4), r = static_cast<int32_t>(top % 256);
  std::vector<bool> paletteBackground;
  if (model == TVD_BITMAP_PALETTE) {
    const uint32_t entries = depth < 16 ? 1u << depth : 0;
    const uint32_t count = std::min(entries, bitmapAttr(bitmap, BMATTR_PaletteCount));
    std::vector<uint8_t> palette(size_t{3} * count);
    if (count) TVD_GetBitmapAttr(bitmap, MOD_BitmapPalette, palette.data(), TAG_END);
    paletteBackground.assign(entries, false);
    for (uint32_t i = 0; i < count; ++i)
      paletteBackground[i] = sq(palette[3 * i], 255) + sq(palette[3 * i + 1], 255) + sq(palette[3 * i + 2], 255) < 675;
  } else if (model > TVD_BITMAP_CMYK) {
    return nullptr;
  }
  auto background = [&](uint32_t v) {
    auto byte = [&](int shift) { return static_cast<int32_t>((v >> shift) & 0xFF); };
    switch (model) {
      case TVD_BITMAP_PALETTE: return v < paletteBackground.size() && paletteBackground[v];
      case TVD_BITMAP_BW: return v == 0;
      case TVD_BITMAP_GREY: return std::abs(static_cast<int32_t>(v) - r) < t;
      case TVD_BITMAP_RGB: return sq(byte(16), r) + sq(byte(8), r) + sq(byte(0), r) < uint32_t(3 * t * t);
      default:
        return square_table[byte(24)] + square_table[byte(16)] + square_table[byte(8)] + square_table[byte(0)] <
               uint32_t(4 * t * t);
    }
  };
  auto *fence = new (std::nothrow) BitmapFence{height, nullptr};
  if (!fence) return nullptr;
  fence->entries = new (std::nothrow) int32_t[size_t{2} * height];
  std::vector<uint32_t> row;
  try {
    row.resize(width);
  } catch (const std::bad_alloc &) {
    freeBitmapFence(fence);
    return nullptr;
  }
  if (!fence->entries) {
    freeBitmapFence(fence);
    return nullptr;
  }
  for (uint32_t y = 0; y < height; ++y) {
    TVD_ReadBitmapRow(bitmap, 0, u16(y), u16(width), row.data());
    int32_t left = -1, right = -1;
    for (uint32_t x = 0; x < width; ++x)
      if (!background(row[x])) {
        if (left < 0) left = static_cast<int32_t>(x);
        right = static_cast<int32_t>(x);
      }
    fence->entries[y] = left, fence->entries[height + y] = right;
  }
  return fence;
}

void freeBitmapFence(BitmapFence *fence) {
  if (!fence) return;
  delete[] fence->entries;
  delete fence;
}

// ===================================================== linked picture files

// One search for a linked file: the stored path, the file beside the
// document, under the relocations learnt in this run, in the learnt
// folders, the last two again without the quiet flag, then the locate
// requester until the user cancels.
struct PathSearch {
  apphandle app;
  WindowHandle *window;
  Document *document;
  uint16_t state;
  uint16_t messages[3];
  void *node;  // the current relocation
  std::string candidate, stored, folder, name;
};

namespace {

// A relocation learnt when a file was located: the folder it was found in
// names the node; the lengths of the old and the new folder prefixes that
// differ.
struct Relocation {
  std::string folder;
  size_t oldLength, newLength;
};

std::string folderOf(const std::string &path) {
  char out[TV_PATHSIZE] = {};
  return TV_GetFilePath(path.c_str(), out, sizeof out) ? out : "";
}

std::string nameOf(const std::string &path) {
  char out[TV_PATHSIZE] = {};
  return TV_GetFileName(path.c_str(), out, sizeof out) ? out : "";
}

// The probe reads the file through the small table, as a temporary read
// does, without interaction: the bitmap it makes is thrown away.
bool unreadableNewFile(const Object *object, const char *file) {
  char *path = TV_CreatePathFromString(vlmApp, file);
  if (!path) return false;
  const PictureObj &p = pic(object);
  const bool changed = !p.path || std::strcmp(p.path, path) != 0;
  const bool there = changed && TV_DoesFileExist(vlmApp, path);
  const std::string folder = folderOf(path), name = nameOf(path);
  TV_FreePath(path);
  if (!there) return false;
  madeExternally = nullptr;
  const uintptr_t read =
      TV_DoModule(gd->filtermodules, MODCMD_Load, MODSUB_FILTER_BITMAP, nullptr, MODTAG_HostFunctions, picmodfunctbl,
                  MODTAG_FileName, name.c_str(), MODTAG_Folder, folder.c_str(), MODTAG_NoInteraction, 1, TAG_END);
  TVD_FreeBitmap(madeExternally);
  madeExternally = nullptr;
  return !read;
}

std::string joined(const std::string &folder, const std::string &name) {
  char out[TV_PATHSIZE] = {};
  return TV_MakePath(folder.c_str(), name.c_str(), out, sizeof out) ? out : "";
}

// The relocations learnt in this run, and whether a locate requester is
// open (so that a search started meanwhile asks nothing).
std::vector<Relocation> *learnt = nullptr;
bool locating = false;

std::vector<Relocation> &relocations() {
  if (!learnt) learnt = new std::vector<Relocation>;
  return *learnt;
}

void setCandidate(PathSearch &s, const std::string &path) {
  s.candidate = path;
  s.folder = folderOf(path);
  s.name = nameOf(path);
}

// One step of the walk; false when the search is over.
bool step(PathSearch &s) {
  const size_t count = learnt ? learnt->size() : 0;
  const size_t next = s.node ? reinterpret_cast<size_t>(s.node) : 0;  // 1-based: 0 none
  switch (s.state) {
    case 0:
      s.state = 1, s.node = nullptr;
      if (s.document && s.document->le.filepath && *s.document->le.filepath) {
        setCandidate(s, joined(folderOf(s.document->le.filepath), nameOf(s.stored)));
        return true;
      }
      s.candidate.clear();
      return true;
    case 1:
    case 3:
      if (next < count) {
        const Relocation &r = relocations()[next];
        s.node = reinterpret_cast<void *>(next + 1);
        if (r.oldLength <= s.stored.size() && r.newLength <= r.folder.size()) {
          setCandidate(s, r.folder.substr(0, r.newLength) + s.stored.substr(r.oldLength));
          return true;
        }
        s.candidate.clear();
        return true;
      }
      ++s.state, s.node = nullptr, s.candidate.clear();
      return true;
    case 2:
    case 4:
      if (next < count) {
        s.node = reinterpret_cast<void *>(next + 1);
        setCandidate(s, joined(relocations()[next].folder, nameOf(s.stored)));
        return true;
      }
      ++s.state, s.node = nullptr, s.candidate.clear();
      return true;
    default: {
      if (locating) {
        s.state = 6;
        return false;
      }
      const std::string folder = folderOf(s.stored), name = nameOf(s.stored);
      if (folder.empty() || name.empty()) return false;
      locating = true;
      s.state = 5;
      char chosen[TV_PATHSIZE] = {};
      char drawer[TV_PATHSIZE] = {}, file[TV_PATHSIZE] = {};
      // The file dialog starts in the nearest folder of this that is left.
      StringCopy(drawer, folder.c_str());
      StringCopy(file, name.c_str());
      const char *picked =
          TV_FileRequester(s.app, FILEREQ_OPEN, chosen, sizeof chosen, FILEREQ_Window, s.window, FILEREQ_Title,
                           programText(STR_LOCATEFILETITLE), FILEREQ_OKText, programText(STR_OK), FILEREQ_CancelText,
                           programText(STR_FILECANCEL), FILEREQ_Drawer, drawer, FILEREQ_DrawerSize, sizeof drawer,
                           FILEREQ_File, file, FILEREQ_FileSize, sizeof file, TAG_END);
      locating = false;
      if (!picked) return false;
      setCandidate(s, picked);
      return true;
    }
  }
}

}  // namespace

void freeRelocations(void) {
  delete learnt;
  learnt = nullptr;
  locating = false;
}

PathSearch *VLM_BeginPathSearch(apphandle app, WindowHandle *window, Document *document, const char *path) {
  auto *search = new (std::nothrow) PathSearch{app, window, document, 0, {96, 57, 129}, nullptr, {}, {}, {}, {}};
  if (!search) return nullptr;
  search->stored = path ? path : "";
  setCandidate(*search, search->stored);
  return search;
}

uintptr_t VLM_GetPathSearchAttr(PathSearch *search, uint32_t tag) {
  if (!search) return 0;
  switch (tag) {
    case 0x80000001u: return search->state < 5 ? 1 : 0;
    case 0x80000002u: return search->state < 3 ? 1 : 0;
    case 0x80000003u: return reinterpret_cast<uintptr_t>(search->candidate.c_str());
    case 0x80000004u: return reinterpret_cast<uintptr_t>(search->folder.c_str());
    case 0x80000005u: return reinterpret_cast<uintptr_t>(search->name.c_str());
    default: return 0;
  }
}

int32_t VLM_NextPathSearch(PathSearch *search) {
  if (!search) return 0;
  while (step(*search))
    if (!search->candidate.empty() && TV_DoesFileExist(search->app, search->candidate.c_str())) return 1;
  return 0;
}

// A file found through the requester teaches where its folder went: the
// old and the new folder compared from their ends, the differing
// prefixes' lengths kept.
void VLM_EndPathSearch(PathSearch *search, int32_t found) {
  if (!search) return;
  if (found && search->state == 5) {
    const std::string before = folderOf(search->stored), after = search->folder;
    size_t o = before.size(), n = after.size();
    while (o > 0 && n > 0 && before[o - 1] == after[n - 1]) --o, --n;
    relocations().push_back({after, o, n});
  }
  delete search;
}

TVD_Bitmap *loadpicture(WindowHandle *window, Object *object, int32_t temporary) {
  if (!isPicture(object)) return nullptr;
  PictureObj &p = pic(object);
  if (p.link & PICTURE_MISSING) return nullptr;
  close_navigator();
  PathSearch *search = VLM_BeginPathSearch(vlmApp, window, VLM_ParentDOC(object), p.path);
  if (!search) return nullptr;
  TVD_Bitmap *answer = nullptr;
  bool found = false;
  while (!(p.link & PICTURE_MISSING)) {
    const bool knownFormat = p.format && *p.format;
    const char *called = nullptr;
    madeExternally = nullptr;
    const uintptr_t done = TV_DoModule(
        gd->filtermodules, MODCMD_Load, MODSUB_FILTER_BITMAP, temporary ? nullptr : object, MODTAG_HostFunctions,
        temporary ? picmodfunctbl : modfunctbl, MODTAG_FileName, search->name.c_str(), MODTAG_Folder,
        search->folder.c_str(), MODTAG_Progress, 1, (search->state <= 2 && knownFormat) ? MODINFO_Name : TAG_IGNORE,
        p.format, MODTAG_CalledName, &called, MODTAG_NoInteraction, (search->state <= 4 && knownFormat) ? 1 : 0,
        MODTAG_Window, window, TAG_END);
    if (!done) {
      TVD_FreeBitmap(madeExternally);
      madeExternally = nullptr;
      if (!VLM_NextPathSearch(search)) break;
      continue;
    }
    if (called && (!p.format || std::strcmp(called, p.format) != 0)) {
      replaceText(p.format, called);
      VLM_ObjectChanged(object);
    }
    if (!p.path || search->candidate != p.path) {
      char *path = TV_DuplicatePath(vlmApp, search->candidate.c_str());
      if (path) {
        replaceText(p.path, nullptr);
        p.path = path;
        VLM_ObjectChanged(object);
      }
    }
    FileInfo info{};
    if (TV_GetExFileInfo(vlmApp, search->candidate.c_str(), &info)) p.filedate = info.date, p.filetime = info.time;
    if (temporary) {
      answer = madeExternally;
    } else if (p.bitmap) {
      TM2D *map = VLM_CreateObjectParentTM2D(object);
      if (map) {
        VLM_ObjectEvent(object, OBJEVENT_LOADED, OBJTAG_TM2D, map, TAG_END);
        TV_FreeTM2D(map);
      }
      if (!(object->flags & OBFLAG_FRAMED)) fitContent(object);
      answer = bitmapOf(object);
    }
    // A filter that answered success without a bitmap still read the file:
    // the search ends found rather than asking again for the same file.
    found = true;
    break;
  }
  madeExternally = nullptr;
  if (!found) p.link |= PICTURE_MISSING;
  VLM_EndPathSearch(search, found ? 1 : 0);
  return answer;
}
