// The picture's interactive side: the keys that scale and place its content,
// the crop, crop-move and resize drags (the framed kinds' own, handed the
// picture's frame, content and words), and its masks. Each change of the
// document is one command built here and run as a script runs it.
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

constexpr int64_t kFullScale = PICTURE_FULLSCALE;
constexpr int64_t kInch = 1828800;
constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyLeft = 0x80000036u, kKeyRight = 0x80000037u;
constexpr uint32_t kKeyFit = 0x80000006u, kKeyCentre = 0x80000003u;
constexpr uint32_t kKeyDelete = 0x8000007Fu, kKeyBackspace = 0x8000003Eu;
constexpr uint16_t kQualifierMask = 7;

PictureObj &pic(Object *object) { return *reinterpret_cast<PictureObj *>(object); }
bool isPicture(const Object *object) { return object && object->kind == KIND_PICTURE; }
COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }
framed::Frame frameOf(Object *object) { return framed::frameOfRecord(pic(object)); }

// The page area the content covers, in parent coordinates; empty without
// a bitmap or a resolution.
CBBox contentBox(Object *object) {
  PictureObj &p = pic(object);
  CBBox box{};
  VLM_ClearCBBox(&box);
  TVD_Bitmap *bitmap = p.bitmap ? p.bitmap->bitmap : nullptr;
  if (!bitmap) return box;
  uint32_t w = 0, h = 0, xdpi = 0, ydpi = 0;
  TVD_GetBitmapAttr(bitmap, BMATTR_FullWidth, &w, BMATTR_FullHeight, &h, BMATTR_FullXResolution, &xdpi,
                    BMATTR_FullYResolution, &ydpi, TAG_END);
  if (!xdpi || !ydpi) return box;
  const int64_t nw = int64_t{w} * kInch / xdpi, nh = int64_t{h} * kInch / ydpi;
  box.left = saturate(int64_t{p.frame.left} + p.contentoffset[0]);
  box.top = saturate(int64_t{p.frame.top} + p.contentoffset[1]);
  box.right = saturate(box.left + nw * p.contentscale[0] / kFullScale);
  box.bottom = saturate(box.top + nh * p.contentscale[1] / kFullScale);
  return box;
}

}  // namespace

// ---------------------------------------------------------- content keys

namespace {

// The scale stepped by `step` millionths, the offset moved so that the
// content point under the frame's centre stays there.
void scaleContentBy(Object *object, int64_t step) {
  PictureObj &p = pic(object);
  auto corrected = [&](int i, COORD half) {
    const int64_t offset = p.contentoffset[i];
    if (!p.contentscale[i]) return offset;
    return offset - (half - offset) * step / p.contentscale[i];
  };
  const COORD halfWidth = static_cast<COORD>(int64_t{widthOf(p.frame)} >> 1);
  const COORD halfHeight = static_cast<COORD>(int64_t{heightOf(p.frame)} >> 1);
  CommandLine("EDITPICTURE")
      .word("FRAMED")
      .word("CONTENTSCALE")
      .decimal(saturate(p.contentscale[0] + step), 10000, "%")
      .decimal(saturate(p.contentscale[1] + step), 10000, "%")
      .word("CONTENTOFFSET")
      .across(saturate(corrected(0, halfWidth)))
      .down(saturate(corrected(1, halfHeight)))
      .run();
}

}  // namespace

void Rscalecontentup5_picture(Object *object) { scaleContentBy(object, 50000); }
void Rscalecontentup1_picture(Object *object) { scaleContentBy(object, 10000); }
void Rscalecontentdown5_picture(Object *object) { scaleContentBy(object, -50000); }
void Rscalecontentdown1_picture(Object *object) { scaleContentBy(object, -10000); }

// The content stretched to fill the frame; a content box without width or
// height keeps that axis's scale.
void Rscalecontenttofit_picture(Object *object) {
  PictureObj &p = pic(object);
  const CBBox content = contentBox(object);
  const COORD cw = widthOf(content), ch = heightOf(content);
  const int32_t h =
      cw ? saturate(static_cast<int64_t>(double(widthOf(p.frame)) * p.contentscale[0] / cw)) : p.contentscale[0];
  const int32_t v =
      ch ? saturate(static_cast<int64_t>(double(heightOf(p.frame)) * p.contentscale[1] / ch)) : p.contentscale[1];
  CommandLine("EDITPICTURE")
      .word("FRAMED")
      .word("CONTENTSCALE")
      .decimal(h, 10000, "%")
      .decimal(v, 10000, "%")
      .word("CONTENTOFFSET")
      .across(0)
      .down(0)
      .run();
}

// The content fitted inside the frame with its proportions, centred.
void Rscalecontentaspecttofit_picture(Object *object) {
  PictureObj &p = pic(object);
  const CBBox content = contentBox(object);
  const COORD cw = widthOf(content), ch = heightOf(content);
  if (!cw || !ch) return;
  const int32_t s = std::min(saturate(static_cast<int64_t>(double(heightOf(p.frame)) * p.contentscale[1] / ch)),
                             saturate(static_cast<int64_t>(double(widthOf(p.frame)) * p.contentscale[0] / cw)));
  const int64_t x = p.contentscale[0] ? (int64_t{widthOf(p.frame)} - int64_t{cw} * s / p.contentscale[0]) >> 1 : 0;
  const int64_t y = p.contentscale[1] ? (int64_t{heightOf(p.frame)} - int64_t{ch} * s / p.contentscale[1]) >> 1 : 0;
  CommandLine("EDITPICTURE")
      .word("FRAMED")
      .word("CONTENTSCALE")
      .decimal(s, 10000, "%")
      .decimal(s, 10000, "%")
      .word("CONTENTOFFSET")
      .across(saturate(x))
      .down(saturate(y))
      .run();
}

void Rcentercontents_picture(Object *object) {
  PictureObj &p = pic(object);
  const CBBox c = contentBox(object);
  if (c.left > c.right) return;
  const int64_t x = (int64_t{p.frame.right} + c.left - p.frame.left - c.right) >> 1;
  const int64_t y = (int64_t{p.frame.bottom} + c.top - p.frame.top - c.bottom) >> 1;
  CommandLine("EDITPICTURE").word("FRAMED").word("CONTENTOFFSET").across(saturate(x)).down(saturate(y)).run();
}

namespace {

struct PictureKeyRow {
  uint32_t key;
  uint16_t qualifiers;
  void (*handler)(Object *picture);
};

// clang-format off
const PictureKeyRow picturesyskey_func[] = {
    {kKeyUp, 4, framed::onSelection<Rnudgeframe_up>},     {kKeyDown, 4, framed::onSelection<Rnudgeframe_down>},
    {kKeyLeft, 4, framed::onSelection<Rnudgeframe_left>}, {kKeyRight, 4, framed::onSelection<Rnudgeframe_right>},
    {kKeyUp, 6, framed::onSelection<Rtapframe_up>},       {kKeyDown, 6, framed::onSelection<Rtapframe_down>},
    {kKeyLeft, 6, framed::onSelection<Rtapframe_left>},   {kKeyRight, 6, framed::onSelection<Rtapframe_right>},
    {kKeyUp, 0, framed::onSelection<Rnudgecontent_up>},   {kKeyDown, 0, framed::onSelection<Rnudgecontent_down>},
    {kKeyLeft, 0, framed::onSelection<Rnudgecontent_left>}, {kKeyRight, 0, framed::onSelection<Rnudgecontent_right>},
    {kKeyUp, 2, framed::onSelection<Rtapcontent_up>},     {kKeyDown, 2, framed::onSelection<Rtapcontent_down>},
    {kKeyLeft, 2, framed::onSelection<Rtapcontent_left>}, {kKeyRight, 2, framed::onSelection<Rtapcontent_right>},
    {kKeyUp, 1, Rscalecontentup5_picture},      {kKeyUp, 3, Rscalecontentup1_picture},
    {kKeyDown, 1, Rscalecontentdown5_picture},  {kKeyDown, 3, Rscalecontentdown1_picture},
    {kKeyFit, 4, Rscalecontenttofit_picture},   {kKeyFit, 6, Rscalecontentaspecttofit_picture},
    {kKeyCentre, 4, Rcentercontents_picture},
    {kKeyDelete, 0, framed::onSelection<Rdelete_object>}, {kKeyBackspace, 0, framed::onSelection<Rdelete_object>},
    {0, 0, nullptr},
};
const PictureKeyRow picturekey_func[] = {{0, 0, nullptr}};
// clang-format on

}  // namespace

// Event 47: a system key (or a character) looked up by its code and its
// qualifiers (option, shift, control).
uintptr_t winmsg_PICTURE(Object *object, const TagItem *tags) {
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  if (!isPicture(object) || !message) return 0;
  const PictureKeyRow *rows = message->type == WINMSG_SYSKEY ? picturesyskey_func
                              : message->type == WINMSG_KEY  ? picturekey_func
                                                             : nullptr;
  if (!rows) return 0;
  const auto qualifiers = static_cast<uint16_t>(message->qualifiers & kQualifierMask);
  for (const PictureKeyRow *row = rows; row->handler; ++row)
    if (row->key == static_cast<uint32_t>(message->data) && row->qualifiers == qualifiers) {
      row->handler(object);
      return 1;
    }
  return 0;
}

// ------------------------------------------------------ crop and resize

namespace {

// The drags of the frame and the content are the framed kinds' own; the
// picture hands its frame, its content box and its words. Its content
// scale is kept in millionths and its pages are its own, so those rows
// stay empty.
const framed::ToolKind kPictureTool{KIND_PICTURE,
                                    "EDITPICTURE",
                                    frameOf,
                                    nullptr,
                                    contentBox,
                                    {"ADJUST", "FRAMED"},
                                    {"ADJUST", "SCALECONTENT"},
                                    false,
                                    0,
                                    nullptr,
                                    nullptr,
                                    nullptr,
                                    nullptr};

}  // namespace

// Event 45: a crop handle under the hit rectangle starts the crop drag;
// the highest-numbered handle wins.
uintptr_t crop_PICTURE(Object *object, const TagItem *tags) { return framed::beginCrop(kPictureTool, object, tags); }

// Event 46: the content moved inside its frame with the crop tool.
uintptr_t cropmove_PICTURE(Object *object, const TagItem *tags) {
  return framed::beginCropMove(kPictureTool, object, tags);
}

// Event 53: the handle under the rectangle for a resize of several objects;
// the rectangle's record takes the point that stays and the handle's.
uintptr_t pointgrab_PICTURE(Object *object, const TagItem *tags) {
  return framed::pointGrab(kPictureTool, object, tags);
}

// Event 41: a handle of the frame starts the resize drag; at its end the
// content scales with the frame, framed or not. The picture's event also
// asks for the press and the output.
uintptr_t resize_PICTURE(Object *object, const TagItem *tags) {
  if (!tagValue<const WinMsg *>(tags, OBJTAG_Data) || !tagItem(tags, OBJTAG_Output)) return 0;
  return framed::beginResize(kPictureTool, object, tags);
}

// ----------------------------------------------------------------- masks

namespace {

// The mask map: the frame's corner, the content scale and offset, and the
// content angles divided by 360,000 as degrees (a real quotient, as the
// drawing's: a whole-number one would always be 0).
TM2D *maskMapOf(Object *object, bool withTurn) {
  PictureObj &p = pic(object);
  TM2D *map = withTurn ? turnedMap(nullptr, *object) : TV_CreateTM2D(vlmApp);
  if (!map) return nullptr;
  TV_TranslateTM2D(map, p.frame.left, p.frame.top);
  TV_ScaleTM2D(map, p.contentscale[0], static_cast<int32_t>(kFullScale), p.contentscale[1],
               static_cast<int32_t>(kFullScale));
  TV_TranslateTM2D(map, p.contentoffset[0], p.contentoffset[1]);
  if (p.contentslant || p.contenttwist) TV_RotateTM2D(map, p.contentslant, 360000, p.contenttwist, 360000, 0, 0);
  return map;
}

// The frame takes the mask's box under M, the content staying where it
// shows; the frame path's box is its own.
void frameOnMask(Object *object, bool keepOffset) {
  TM2D *map = maskMapOf(object, false);
  framed::frameOnMask(object, frameOf(object), map, keepOffset);
  TV_FreeTM2D(map);
}

// Event 48: the other objects' outlines become the frame path; they go into
// the step, after the picture's geometry and the mask it had, so that one
// Undo gives all back.
int32_t makemask_PICTURE(Object *object, const TagItem *tags) {
  auto *list = tagValue<List *>(tags, OBJTAG_Data);
  if (!list) return 0;
  UndoCapture *capture = captureOf(tags);
  VLM_DamageObject(object);
  MHandle path = VLM_CreatePath();
  TM2D *t = path ? maskMapOf(object, true) : nullptr;
  if (!t || !framed::putMask(object, frameOf, path, capture, captureundo_picture)) {
    TV_FreeTM2D(t);
    VLM_FreePath(path);
    return 0;
  }
  framed::takeOutlines(object, path, list, t, capture);
  TV_FreeTM2D(t);
  frameOnMask(object, true);
  framed::boundOnParentPage(object);
  VLM_DamageObject(object);
  return 1;
}

// The staircase of a bitmap's ink, one closed polygon a run of rows with
// ink, in content coordinates.
int32_t generatemask_PICTURE(Object *object) {
  PictureObj &p = pic(object);
  TVD_Bitmap *bitmap = p.bitmap ? p.bitmap->bitmap : nullptr;
  BitmapFence *fence = bitmap ? TVD_CreateBitmapFence(vlmApp, bitmap) : nullptr;
  if (!fence) return 0;
  uint32_t xdpi = 0, ydpi = 0;
  TVD_GetBitmapAttr(bitmap, BMATTR_ReducedXResolution, &xdpi, BMATTR_ReducedYResolution, &ydpi, TAG_END);
  if (!xdpi || !ydpi) {
    freeBitmapFence(fence);
    return 0;
  }
  p.frame.left = saturate(int64_t{p.frame.left} + p.contentoffset[0]);
  p.frame.top = saturate(int64_t{p.frame.top} + p.contentoffset[1]);
  p.contentoffset[0] = p.contentoffset[1] = 0;
  auto X = [&](int64_t px) { return saturate(px * kInch / xdpi); };
  auto Y = [&](int64_t py) { return saturate(py * kInch / ydpi); };
  const uint32_t rows = fence->height;
  const int32_t *left = fence->entries, *right = fence->entries + rows;
  PathBuilder out;
  for (uint32_t r0 = 0; r0 < rows;) {
    if (left[r0] < 0) {
      ++r0;
      continue;
    }
    uint32_t r1 = r0;
    while (r1 + 1 < rows && left[r1 + 1] >= 0) ++r1;
    out.add(PATH_MOVETO, {X(left[r0]), Y(r0)});
    out.add(PATH_LINETO, {X(left[r0]), Y(r0 + 1)});
    for (uint32_t r = r0 + 1; r <= r1; ++r) {
      out.add(PATH_LINETO, {X(left[r]), Y(r)});
      out.add(PATH_LINETO, {X(left[r]), Y(r + 1)});
    }
    for (uint32_t r = r1 + 1; r-- > r0;) {
      out.add(PATH_LINETO, {X(int64_t{right[r]} + 1), Y(r + 1)});
      out.add(PATH_LINETO, {X(int64_t{right[r]} + 1), Y(r)});
    }
    out.add(PATH_CLOSEPATH);
    r0 = r1 + 1;
  }
  freeBitmapFence(fence);
  MHandle path = VLM_CreatePath();
  if (!path || !out.replace(path, nullptr)) {
    VLM_FreePath(path);
    return 0;
  }
  VLM_FreePath(p.framepath);
  p.framepath = path;
  object->flags |= OBFLAG_FRAMED;
  frameOnMask(object, false);
  framed::boundOnParentPage(object);
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  return 1;
}

// The mask becomes a path object of its shape in front of the picture;
// the picture keeps its frame box. Both the path object and the mask are
// recorded, so that Undo gives the mask back.
int32_t releasemask_PICTURE(Object *object, const TagItem *tags) {
  return framed::releaseMask(object, frameOf, captureOf(tags), true);
}

// The mask goes and the picture shows its content at 100 % from the
// content's corner; without a bitmap the frame keeps its size. The
// geometry and the mask are recorded.
int32_t clearmask_PICTURE(Object *object, const TagItem *tags) {
  PictureObj &p = pic(object);
  if (!p.framepath) return 1;
  const CBBox content = contentBox(object);
  const COORD w = widthOf(p.frame), h = heightOf(p.frame);
  if (!framed::clearMask(object, frameOf, captureOf(tags), captureundo_picture)) return 0;
  uint32_t fw = 0, fh = 0, xdpi = 0, ydpi = 0;
  TVD_Bitmap *bitmap = p.bitmap ? p.bitmap->bitmap : nullptr;
  if (bitmap)
    TVD_GetBitmapAttr(bitmap, BMATTR_FullWidth, &fw, BMATTR_FullHeight, &fh, BMATTR_FullXResolution, &xdpi,
                      BMATTR_FullYResolution, &ydpi, TAG_END);
  const bool natural = bitmap && xdpi && ydpi && content.left <= content.right;
  p.frame.right = saturate(int64_t{p.frame.left} + (natural ? int64_t{fw} * kInch / xdpi : w));
  p.frame.bottom = saturate(int64_t{p.frame.top} + (natural ? int64_t{fh} * kInch / ydpi : h));
  object->coordbox = p.frame;
  framed::boundOnParentPage(object);
  VLM_ObjectChanged(object);
  VLM_DamageObject(object);
  return 1;
}

}  // namespace

uintptr_t maskEvent_PICTURE(Object *object, uint32_t event, const TagItem *tags) {
  switch (event) {
    case OBJEVENT_MAKEMASK: return makemask_PICTURE(object, tags);
    case OBJEVENT_RELEASEMASK: return releasemask_PICTURE(object, tags);
    case OBJEVENT_CLEARMASK: return clearmask_PICTURE(object, tags);
    case OBJEVENT_GENERATEMASK: return generatemask_PICTURE(object);
    default: return 0;
  }
}

// ------------------------------------------------------- mask commands

// MakePictureMask: the first picture of the targets, sorted back to
// front, masked by the others, which go into the step.
int32_t make_picturemask(int32_t count, char **words) {
  return framed::makeMaskCommand(
      count, words, {KIND_PICTURE, programText(STR_UNDO_MAKEPICMASK), ERR_NOPICTURE, ERRSTR_NOPICTURE, true});
}

// ReleasePictureMask and ClearPictureMask pass their step on, so that Undo
// gives each picture its mask back (and takes a released path away).
int32_t release_picturemask(int32_t count, char **words) {
  return framed::maskCommand(count, words,
                             {KIND_PICTURE, programText(STR_UNDO_RELEASEPICMASK), OBJEVENT_RELEASEMASK, true, true});
}

int32_t generate_picturemask(int32_t count, char **words) {
  return framed::maskCommand(count, words,
                             {KIND_PICTURE, programText(STR_UNDO_GENERATEPICMASK), OBJEVENT_GENERATEMASK, false, true});
}

int32_t clear_picturemask(int32_t count, char **words) {
  return framed::maskCommand(count, words,
                             {KIND_PICTURE, programText(STR_UNDO_CLEARPICMASK), OBJEVENT_CLEARMASK, true, false});
}

// AddPictureMaskPoint: the command's points added to the frame path through
// the object's window-page map and the frame map, in one edit.
int32_t add_picturemaskpoint(int32_t count, char **words) {
  return framed::addMaskPoint(count, words, KIND_PICTURE, frameOf);
}

// --------------------------------------------------------- edit palette

namespace {

constexpr uint16_t kObjectPage = 3031, kCropPage = 3058, kPictureIcon = 138;
constexpr uint16_t kEffectButton = 53;
constexpr uintptr_t kArrowUp = 18, kArrowDown = 19;
// The crop page's content-scale arrows step by ten percentage points, with
// Shift by one.
constexpr int64_t kScaleStep = 100000, kScaleStepShift = 10000;
constexpr uint16_t kPercentScale = 10000;

void showText(WindowHandle *palette, uint16_t id, const char *text) {
  if (palette) TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

std::string fieldOf(WindowHandle *palette, uint16_t id) { return palette ? fieldText(palette, id) : std::string(); }

void showPercent(WindowHandle *palette, uint16_t id, int32_t value) {
  char text[TV_CTOA_SIZE + 16];
  TV_DtoA(value, kPercentScale, "%", text);
  showText(palette, id, text);
}

// The frame's left and top as page coordinates of the picture, its width
// and height as distances.
void showFrame(WindowHandle *palette, Object *object) {
  const CBBox &f = pic(object).frame;
  char text[TV_CTOA_SIZE + 16];
  showText(palette, 10, (VLM_DWObjectHCtoA(object, f.left, text), text));
  showText(palette, 12, (VLM_DWObjectVCtoA(object, f.top, text), text));
  showText(palette, 14, (VLM_HCtoA(widthOf(f), text), text));
  showText(palette, 16, (VLM_VCtoA(heightOf(f), text), text));
}

// What a page's fields say: x and y read as page coordinates of the
// picture, the sizes and offsets as distances, the scales in millionths.
struct PageFields {
  COORD x, y, width, height;
  int64_t across, down;
};

int64_t percentOf(WindowHandle *palette, uint16_t id) {
  return TV_AtoD(fieldOf(palette, id).c_str(), kPercentScale, nullptr, nullptr);
}

PageFields readPage(WindowHandle *palette, Object *object, uint16_t across, uint16_t down) {
  return {VLM_AtoDWObjectHC(object, fieldOf(palette, 10).c_str(), nullptr, nullptr),
          VLM_AtoDWObjectVC(object, fieldOf(palette, 12).c_str(), nullptr, nullptr),
          VLM_AtoHC(fieldOf(palette, 14).c_str(), nullptr, nullptr),
          VLM_AtoVC(fieldOf(palette, 16).c_str(), nullptr, nullptr),
          percentOf(palette, across),
          percentOf(palette, down)};
}

// A product of typed values in 64 bits, held to the coordinate range.
COORD product(int64_t value, int64_t times, int64_t over) {
  if (!over) return 0;
  const long double exact = static_cast<long double>(value) * times / over;
  if (exact >= INT32_MAX) return INT32_MAX;
  if (exact <= INT32_MIN) return INT32_MIN;
  return static_cast<COORD>(exact);
}

int32_t scaleWord(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// EDITPICTURE POSITION x y x + w y + h, the far sides in 64 bits held to
// the coordinate range, and the words after it.
MacroCmd *positionCommand(Object *object, COORD x, COORD y, COORD w, COORD h) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPICTURE");
  if (!cmd) return nullptr;
  if (TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, x) &&
      VLM_AddCmdObjectVCOORD(cmd, object, y) && VLM_AddCmdObjectHCOORD(cmd, object, saturate(int64_t{x} + w)) &&
      VLM_AddCmdObjectVCOORD(cmd, object, saturate(int64_t{y} + h)))
    return cmd;
  TV_FreeCmd(cmd);
  return nullptr;
}

void runCommand(MacroCmd *cmd, bool built) {
  if (!cmd) return;
  if (built)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

int64_t arrowStep(const WinMsg *message) {
  const COORD amount = (message->qualifiers & QUAL_SHIFT) ? gd->nudgealternate : gd->nudgestep;
  if (message->data == kArrowUp) return amount;
  if (message->data == kArrowDown) return -int64_t{amount};
  return 0;
}

bool isArrow(const WinMsg *message) { return message->data == kArrowUp || message->data == kArrowDown; }

// MOVE OFFSET by the step across or down, with the last word.
void stepMove(const WinMsg *message, bool across, const char *last) {
  if (!isArrow(message)) return;
  const COORD n = saturate(arrowStep(message));
  CommandLine line("MOVE");
  line.word("OFFSET").across(across ? n : 0).down(across ? 0 : n).word("NOSNAP");
  if (last) line.word(last);
  line.run();
}

// The object page's rule: the size typed scaled by the content scale typed
// over the picture's own, so that a new content scale resizes the frame
// with its content. A picture of scale 0 keeps the size as typed on apply
// (`typedOnZero`) and gets 0 from the arrows.
void objectPlace(WindowHandle *palette, Object *object, int64_t widthStep, int64_t heightStep, bool typedOnZero,
                 bool rotation) {
  const PictureObj &p = pic(object);
  PageFields f = readPage(palette, object, 18, 20);
  const int64_t w = int64_t{f.width} + widthStep, h = int64_t{f.height} + heightStep;
  const COORD width = p.contentscale[0] ? product(w, f.across, p.contentscale[0]) : typedOnZero ? saturate(w) : 0;
  const COORD height = p.contentscale[1] ? product(h, f.down, p.contentscale[1]) : typedOnZero ? saturate(h) : 0;
  MacroCmd *cmd = positionCommand(object, f.x, f.y, width, height);
  const bool built = cmd && TV_AddCmdStr(cmd, "SCALECONTENT");
  if (rotation) epobject_apply(palette, object);
  runCommand(cmd, built);
}

// The crop page's frame: its size typed times its frame scale.
void cropPlace(WindowHandle *palette, Object *object, int64_t widthStep, int64_t heightStep) {
  const PageFields f = readPage(palette, object, 18, 20);
  const COORD w = product(int64_t{f.width} + widthStep, f.across, PICTURE_FULLSCALE);
  const COORD h = product(int64_t{f.height} + heightStep, f.down, PICTURE_FULLSCALE);
  MacroCmd *cmd = positionCommand(object, f.x, f.y, w, h);
  runCommand(cmd, cmd && TV_AddCmdStr(cmd, "FRAMED"));
}

void cropScale(WindowHandle *palette, const WinMsg *message, bool across) {
  if (!isArrow(message)) return;
  const int64_t step = (message->qualifiers & QUAL_SHIFT) ? kScaleStepShift : kScaleStep;
  int64_t h = percentOf(palette, 42), v = percentOf(palette, 44);
  (across ? h : v) += message->data == kArrowUp ? step : -step;
  CommandLine("EDITPICTURE")
      .word("CONTENTSCALE")
      .decimal(scaleWord(h), kPercentScale, "%")
      .decimal(scaleWord(v), kPercentScale, "%")
      .word("FRAMED")
      .run();
}

// The effect button: the user chooses the effect and its options in the
// effect family's own requesters; run as the command, the change is one
// undo step and a linked picture gets the command's alert.
void pictureEffect(Object *object) {
  if (isPicture(object)) CommandLine("DOPICTUREFX").run();
}

bool pageKey(WinMsg *message, WindowHandle *palette, Object *object, void (*apply)(WindowHandle *, Object *)) {
  if (talvenor::vlm::kindtool::fieldReturn(palette, message)) {
    apply(palette, object);
    return true;
  }
  if (message->type != WINMSG_SYSKEY) return false;
  const auto key = static_cast<uint32_t>(message->data);
  if (key == 0x80000040u || key == 0x80000041u)
    apply(palette, object);
  else
    syskeyevent(message);
  return true;
}

}  // namespace

// Event 40: the crop tool's page or the object page, filled from the
// picture.
uintptr_t editpalette_PICTURE(Object *object, const TagItem *tags) {
  auto *palette = tagValue<WindowHandle *>(tags, OBJTAG_Palette);
  if (!isPicture(object) || !palette || !tagItem(tags, OBJTAG_Mode)) return 0;
  const PictureObj &p = pic(object);
  char text[TV_CTOA_SIZE + 16];
  if (tagData(tags, OBJTAG_Mode) == TOOL_CROP) {
    set_editpalette(kCropPage, kPictureIcon, reinterpret_cast<void *>(croppicture_event), object);
    showFrame(palette, object);
    showPercent(palette, 18, PICTURE_FULLSCALE);
    showPercent(palette, 20, PICTURE_FULLSCALE);
    showText(palette, 32, (VLM_HCtoA(p.contentoffset[0], text), text));
    showText(palette, 34, (VLM_VCtoA(p.contentoffset[1], text), text));
    showPercent(palette, 42, p.contentscale[0]);
    showPercent(palette, 44, p.contentscale[1]);
    return 1;
  }
  set_editpalette(kObjectPage, kPictureIcon, reinterpret_cast<void *>(objectpicture_event), object);
  // The page is shared with kinds that hide or disable the button.
  TV_SetReqObjAttr(palette, kEffectButton, CTRLATTR_Hidden, 0, CTRLATTR_Disabled, 0, TAG_END);
  showFrame(palette, object);
  showPercent(palette, 18, p.contentscale[0]);
  showPercent(palette, 20, p.contentscale[1]);
  epobject_set(palette, object);
  return 1;
}

int32_t objectpicture_event(WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !isPicture(object) || !palette) return 0;
  if (pageKey(message, palette, object, apply_picture) || message->type != WINMSG_CONTROL) return 0;
  if ((message->id >= 40 && message->id <= 47) || (message->id >= 50 && message->id <= 52)) {
    epobject_event(palette, message, object);
    return 0;
  }
  switch (message->id) {
    case 5: apply_picture(palette, object); break;
    case 11: stepMove(message, true, nullptr); break;
    case 13: stepMove(message, false, nullptr); break;
    case 15:
      if (isArrow(message)) objectPlace(palette, object, arrowStep(message), 0, false, false);
      break;
    case 17:
      if (isArrow(message)) objectPlace(palette, object, 0, arrowStep(message), false, false);
      break;
    case kEffectButton: pictureEffect(object); break;
    default: break;
  }
  return 0;
}

int32_t croppicture_event(WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !isPicture(object) || !palette) return 0;
  if (pageKey(message, palette, object, apply_croppicture) || message->type != WINMSG_CONTROL) return 0;
  switch (message->id) {
    case 5: apply_croppicture(palette, object); break;
    case 11: stepMove(message, true, "FRAMEONLY"); break;
    case 13: stepMove(message, false, "FRAMEONLY"); break;
    case 15:
      if (isArrow(message)) cropPlace(palette, object, arrowStep(message), 0);
      break;
    case 17:
      if (isArrow(message)) cropPlace(palette, object, 0, arrowStep(message));
      break;
    case 33: stepMove(message, true, "CONTENTONLY"); break;
    case 35: stepMove(message, false, "CONTENTONLY"); break;
    case 43: cropScale(palette, message, true); break;
    case 45: cropScale(palette, message, false); break;
    default: break;
  }
  return 0;
}

// The rotation fields' own command first, then the place with the content.
void apply_picture(WindowHandle *palette, Object *object) {
  if (!palette || !isPicture(object)) return;
  objectPlace(palette, object, 0, 0, true, true);
  VLM_ActivateCurDWindow(1);
}

void apply_croppicture(WindowHandle *palette, Object *object) {
  if (!palette || !isPicture(object)) return;
  const PageFields f = readPage(palette, object, 18, 20);
  const COORD w = product(f.width, f.across, PICTURE_FULLSCALE), h = product(f.height, f.down, PICTURE_FULLSCALE);
  MacroCmd *cmd = positionCommand(object, f.x, f.y, w, h);
  const bool built =
      cmd && TV_AddCmdStr(cmd, "CONTENTOFFSET") &&
      VLM_AddCmdHCOORD(cmd, VLM_AtoHC(fieldOf(palette, 32).c_str(), nullptr, nullptr)) &&
      VLM_AddCmdVCOORD(cmd, VLM_AtoVC(fieldOf(palette, 34).c_str(), nullptr, nullptr)) &&
      TV_AddCmdStr(cmd, "CONTENTSCALE") && VLM_AddCmdDec(cmd, scaleWord(percentOf(palette, 42)), kPercentScale, "%") &&
      VLM_AddCmdDec(cmd, scaleWord(percentOf(palette, 44)), kPercentScale, "%") && TV_AddCmdStr(cmd, "FRAMED");
  runCommand(cmd, built);
  VLM_ActivateCurDWindow(1);
}

// ------------------------------------------------------ information

namespace {

constexpr uint16_t kInfoRequester = 3147;
constexpr uint16_t kNameField = 5, kDescriptionField = 6, kFormatField = 7, kBitmapField = 8, kFileField = 9,
                   kLinkedBox = 10, kChooseButton = 11, kLevelPopup = 30, kAcrossDpi = 31, kDownDpi = 32;
constexpr int32_t kCustomLevel = 4;
constexpr uint16_t kModelText = 360, kDpiText = 570, kAlphaText = 571;
constexpr const char *kFpoWords[] = {"DEFAULT", "FINE", "MEDIUM", "COARSE", "CUSTOM"};

uint32_t bitmapValue(TVD_Bitmap *bitmap, uint32_t tag) {
  uint32_t value = 0;
  TVD_GetBitmapAttr(bitmap, tag, &value, TAG_END);
  return value;
}

const char *messageText(uint16_t id) {
  const char *text = TV_GetString(vlmApp, 101, id);
  return text ? text : "";
}

int32_t currentOf(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current)));
}

void enable(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, on ? 0 : 1, TAG_END);
}

// The level popup is there for a linked picture, its resolutions for the
// custom level.
void showLevels(WindowHandle *requester, bool linked) {
  enable(requester, kLevelPopup, linked);
  const bool custom = linked && currentOf(requester, kLevelPopup) == kCustomLevel;
  enable(requester, kAcrossDpi, custom);
  enable(requester, kDownDpi, custom);
}

// A file chosen for field 9, starting at the folder and name it holds.
void chooseFile(WindowHandle *requester) {
  const std::string path = fieldText(requester, kFileField);
  const size_t slash = path.rfind('/');
  char drawer[TV_PATHSIZE] = {}, file[TV_PATHSIZE] = {}, chosen[TV_PATHSIZE] = {};
  std::snprintf(drawer, sizeof drawer, "%s", slash == std::string::npos ? "" : path.substr(0, slash).c_str());
  std::snprintf(file, sizeof file, "%s", slash == std::string::npos ? path.c_str() : path.substr(slash + 1).c_str());
  const char *picked = TV_FileRequester(
      vlmApp, FILEREQ_OPEN, chosen, sizeof chosen, FILEREQ_Window, requester, FILEREQ_Title, messageText(96),
      FILEREQ_OKText, messageText(57), FILEREQ_CancelText, messageText(129), FILEREQ_Drawer, drawer, FILEREQ_DrawerSize,
      sizeof drawer, FILEREQ_File, file, FILEREQ_FileSize, sizeof file, TAG_END);
  if (picked) TV_SetReqObjAttr(requester, kFileField, CTRLATTR_String, picked, TAG_END);
}

// The bitmap's line of the information dialog. Its size in kilobytes is
// reckoned in 64 bits: a bitmap of more than 4 GiB would wrap in 32.
std::string pictureBitmapText(Object *object) {
  TVD_Bitmap *bitmap = isPicture(object) && pic(object).bitmap ? pic(object).bitmap->bitmap : nullptr;
  if (!bitmap) return {};
  const PictureObj &p = pic(object);
  const uint32_t model = bitmapValue(bitmap, BMATTR_ColorModel), depth = bitmapValue(bitmap, BMATTR_Depth);
  const uint32_t width = bitmapValue(bitmap, BMATTR_FullWidth), height = bitmapValue(bitmap, BMATTR_FullHeight);
  const uint64_t kilobytes = (uint64_t{width} * height * depth / 8 + 1023) / 1024;
  char text[512];
  std::snprintf(text, sizeof text, "%s %ux%ux%u %s\n%ux%u %s %lluk", messageText(kModelText + model), width, height,
                depth, bitmapValue(bitmap, BMATTR_Alpha) ? messageText(kAlphaText) : "", unsigned{p.dpi[0]},
                unsigned{p.dpi[1]}, messageText(kDpiText), static_cast<unsigned long long>(kilobytes));
  return text;
}

}  // namespace

int32_t infopicture_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case 1:
    case 2: return -1;
    case kLinkedBox: showLevels(requester, TV_GetReqObjAttr(requester, kLinkedBox, CTRLATTR_State) != 0); break;
    case kLevelPopup: showLevels(requester, true); break;
    case kChooseButton: chooseFile(requester); break;
    default: break;
  }
  return 0;
}

// Event 39: the picture's name, description, format, bitmap and file;
// OK sends the link, file and screen level, then the texts.
uintptr_t info_PICTURE(Object *object, const TagItem *) {
  if (!isPicture(object)) return 0;
  WindowHandle *requester = TV_CreateRequester(vlmApp, kInfoRequester);
  if (!requester) return 0;
  if (CurDWindow && CurDWindow->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  const PictureObj &p = pic(object);
  const bool linked = (p.link & PICTURE_LINKED) != 0;
  TV_SetReqObjAttr(requester, kNameField, CTRLATTR_String, nameText(p.name).c_str(), TAG_END);
  TV_SetReqObjAttr(requester, kDescriptionField, CTRLATTR_String, pageText(p.description).c_str(), TAG_END);
  if (p.format) TV_SetReqObjAttr(requester, kFormatField, CTRLATTR_String, p.format, TAG_END);
  if (p.bitmap) TV_SetReqObjAttr(requester, kBitmapField, CTRLATTR_String, pictureBitmapText(object).c_str(), TAG_END);
  if (p.path) TV_SetReqObjAttr(requester, kFileField, CTRLATTR_String, p.path, TAG_END);
  TV_SetReqObjAttr(requester, kLinkedBox, CTRLATTR_State, linked ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(requester, kLevelPopup, CTRLATTR_Current, p.fpolevel >= 1 && p.fpolevel <= 4 ? p.fpolevel : 0,
                   TAG_END);
  char number[16];
  std::snprintf(number, sizeof number, "%d", int{p.fpodpi[0]});
  TV_SetReqObjAttr(requester, kAcrossDpi, CTRLATTR_String, number, TAG_END);
  std::snprintf(number, sizeof number, "%d", int{p.fpodpi[1]});
  TV_SetReqObjAttr(requester, kDownDpi, CTRLATTR_String, number, TAG_END);
  showLevels(requester, linked);
  const WinMsg *ending = TV_DoRequester(requester, infopicture_callback, 0);
  if (ending && ending->type == WINMSG_CONTROL && ending->id == 1) {
    const bool link = TV_GetReqObjAttr(requester, kLinkedBox, CTRLATTR_State) != 0;
    const std::string file = fieldText(requester, kFileField);
    MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPICTURE");
    bool built = cmd && TV_AddCmdStr(cmd, link ? "EXTERNAL" : "INTERNAL") && TV_AddCmdStr(cmd, "FILE") &&
                 TV_AddCmdStr(cmd, file.c_str());
    if (built && link) {
      const int32_t level = currentOf(requester, kLevelPopup);
      built = TV_AddCmdStr(cmd, "FPO") && TV_AddCmdStr(cmd, level >= 0 && level <= 4 ? kFpoWords[level] : "DEFAULT");
      if (built && level == kCustomLevel)
        built = TV_AddCmdInt(cmd, VLM_AtoI(fieldText(requester, kAcrossDpi).c_str(), nullptr, nullptr)) &&
                TV_AddCmdInt(cmd, VLM_AtoI(fieldText(requester, kDownDpi).c_str(), nullptr, nullptr));
    }
    // A file the picture cannot take is said at once: nothing else would
    // tell the person why the picture stayed as it was.
    SetError(vlmApp, 0, 0, nullptr);
    if (cmd && built && !TV_ExecuteCmd(cmd)) {
      const auto *error = reinterpret_cast<const char *>(TV_GetAppAttr(vlmApp, APPATTR_ErrorText));
      if (error && *error)
        TV_AlertRequesterA(vlmApp, CurDWindow ? CurDWindow->window : nullptr, ALERT_ERROR, error, programText(STR_OK),
                           nullptr);
    } else if (cmd && !built) {
      TV_FreeCmd(cmd);
    }
    CommandLine("SETPICTURE")
        .word("NAME")
        .word(fieldText(requester, kNameField).c_str())
        .word("DESC")
        .word(fieldText(requester, kDescriptionField).c_str())
        .run();
  }
  TV_FreeRequester(requester);
  return 1;
}
