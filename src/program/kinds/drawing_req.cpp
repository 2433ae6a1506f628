// The drawing's interactive side: the keys that scale, fit and centre its
// content, its drags, its edit-palette pages and its information dialog,
// on what drawings and EPS objects share (kinds/framed_req.cpp). Each
// change of a document is one EDITDRAWING or SETDRAWING command.
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "shell/shell.h"

using namespace talvenor::vlm;
namespace framed = talvenor::vlm::framed;

namespace {

constexpr uint16_t kDrawingIcon = 134;
// A contentscale of 1000 shows the content at its own size. The value is the divisor wherever a
// scale is applied, so 500 halves the content and 1050 enlarges it by five percent.
constexpr int32_t kFullScale = 1000;
constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyLeft = 0x80000036u, kKeyRight = 0x80000037u;
constexpr uint32_t kKeyFit = 0x80000006u, kKeyCentre = 0x80000003u;
constexpr uint32_t kKeyDelete = 0x8000007Fu, kKeyBackspace = 0x8000003Eu;

// The cast checks nothing, so the kind must be known beforehand. getdrawingcontentbbox,
// info_DRAWING and interactiveevent_drawing test isDrawing first; frameOf, scaleOf and hasContent
// leave that to their callers.
Drawing &drw(Object *object) { return *reinterpret_cast<Drawing *>(object); }
bool isDrawing(const Object *object) { return object && object->kind == KIND_DRAWING; }
framed::Frame frameOf(Object *object) { return framed::frameOfRecord(drw(object)); }
// The pointer leads into the record itself, so a write through it changes the drawing. Element 0
// is the horizontal scale and element 1 the vertical one.
int16_t *scaleOf(Object *object) { return drw(object).contentscale; }
// The list pointer may be null as well as the list empty; both count as no content, which lets
// callers walk the list without a further test.
bool hasContent(Object *object) {
  List *content = drw(object).container.objects;
  return content && !TV_IsListEmpty(content);
}

}  // namespace

// The content's coordinate boxes under the content transform, in the
// frame's coordinates (the parent's, before the drawing's turn), as the
// crop drags and the content keys compare it with the frame; cleared for
// a drawing without content.
CBBox getdrawingcontentbbox(Object *object) {
  CBBox box;
  // Clearing comes before the first return, so a wrong kind, an empty drawing or a failed map all
  // give the same cleared box, and the children start from nothing when they widen it.
  VLM_ClearCBBox(&box);
  if (!isDrawing(object) || !hasContent(object)) return box;
  Drawing &d = drw(object);
  // The stored box is recomputed only when it has no extent in either direction. One with width
  // but no height, such as a lone horizontal line gives, is kept. It must be current here because
  // its corner is the origin of the map below.
  if (d.contentbox.left >= d.contentbox.right && d.contentbox.top >= d.contentbox.bottom)
    update_drawcontentbbox(object);
  TM2D *map = TV_CreateTM2D(vlmApp);
  if (!map) return box;
  // The calls run from the outermost step to the innermost, so a point meets them in reverse: box
  // corner to origin, scale, turn, then frame corner and offset. With contentbox.left 100, scale
  // 500, no turn, frame.left 1000 and offset 20, x 300 becomes 200, 100 and finally 1120. Another
  // order would scale or turn the offset too.
  TV_TranslateTM2D(map, d.contentoffset[0], d.contentoffset[1]);
  TV_TranslateTM2D(map, d.frame.left, d.frame.top);
  TV_RotateTM2D(map, d.contentslant, 1000, d.contenttwist, 1000, 0, 0);
  TV_ScaleTM2D(map, d.contentscale[0], kFullScale, d.contentscale[1], kFullScale);
  TV_TranslateTM2D(map, -d.contentbox.left, -d.contentbox.top);
  // Each child receives the same box and map and adds its own geometry, so the box ends up around
  // them all.
  for (void *node = TV_FirstNode(d.container.objects); node; node = TV_NextNode(node))
    VLM_ObjectEvent(static_cast<Object *>(node), OBJEVENT_COORDBBOX, OBJTAG_Box, &box, OBJTAG_TM2D, map, TAG_END);
  TV_FreeTM2D(map);
  return box;
}

namespace {

bool noPageButton(Object *) { return false; }

// The shared framed code reaches the drawing through this row. The values are positional and must
// keep the order of ToolKind's fields. The two page handlers named here pass the same row back to
// the shared code.
const framed::ToolKind kDrawingTool{KIND_DRAWING,
                                    "EDITDRAWING",
                                    frameOf,
                                    scaleOf,
                                    getdrawingcontentbbox,
                                    {"ADJUST", "FRAMED"},
                                    {"ADJUST", "SCALECONTENT"},
                                    true,
                                    kDrawingIcon,
                                    objectdrawing_event,
                                    cropdrawing_event,
                                    noPageButton,
                                    nullptr};

}  // namespace

// ================================================================= keys

void Rscalecontentup5_drawing(Object *object) { framed::stepContentScale(kDrawingTool, object, 50); }
// Steps are in contentscale units: 10 is one percent of kFullScale, and the functions with 5 in
// their names pass 50. A negative step shrinks the content.
void Rscalecontentup1_drawing(Object *object) { framed::stepContentScale(kDrawingTool, object, 10); }
void Rscalecontentdown5_drawing(Object *object) { framed::stepContentScale(kDrawingTool, object, -50); }
void Rscalecontentdown1_drawing(Object *object) { framed::stepContentScale(kDrawingTool, object, -10); }
void Rscalecontenttofit_drawing(Object *object) { framed::scaleContentToFit(kDrawingTool, object); }
void Rscalecontentaspecttofit_drawing(Object *object) { framed::scaleContentAspectToFit(kDrawingTool, object); }
void Rcentercontents_drawing(Object *object) { framed::centreContent(kDrawingTool, object); }

namespace {

// clang-format off
const framed::KeyRow drawingsyskey_func[] = {
    {kKeyUp, 4, framed::onSelection<Rnudgeframe_up>},     {kKeyDown, 4, framed::onSelection<Rnudgeframe_down>},
    {kKeyLeft, 4, framed::onSelection<Rnudgeframe_left>}, {kKeyRight, 4, framed::onSelection<Rnudgeframe_right>},
    {kKeyUp, 6, framed::onSelection<Rtapframe_up>},       {kKeyDown, 6, framed::onSelection<Rtapframe_down>},
    {kKeyLeft, 6, framed::onSelection<Rtapframe_left>},   {kKeyRight, 6, framed::onSelection<Rtapframe_right>},
    {kKeyUp, 0, framed::onSelection<Rnudgecontent_up>},   {kKeyDown, 0, framed::onSelection<Rnudgecontent_down>},
    {kKeyLeft, 0, framed::onSelection<Rnudgecontent_left>}, {kKeyRight, 0, framed::onSelection<Rnudgecontent_right>},
    {kKeyUp, 2, framed::onSelection<Rtapcontent_up>},     {kKeyDown, 2, framed::onSelection<Rtapcontent_down>},
    {kKeyLeft, 2, framed::onSelection<Rtapcontent_left>}, {kKeyRight, 2, framed::onSelection<Rtapcontent_right>},
    {kKeyUp, 1, Rscalecontentup5_drawing},      {kKeyUp, 3, Rscalecontentup1_drawing},
    {kKeyDown, 1, Rscalecontentdown5_drawing},  {kKeyDown, 3, Rscalecontentdown1_drawing},
    {kKeyFit, 4, Rscalecontenttofit_drawing},   {kKeyFit, 6, Rscalecontentaspecttofit_drawing},
    {kKeyCentre, 4, Rcentercontents_drawing},
    {kKeyDelete, 0, framed::onSelection<Rdelete_object>}, {kKeyBackspace, 0, framed::onSelection<Rdelete_object>},
    {0, 0, nullptr},
};
// Holds just the closing row that also ends drawingsyskey_func, so it binds no key while
// contentKeys still gets its second table.
const framed::KeyRow drawingkey_func[] = {{0, 0, nullptr}};
// clang-format on

}  // namespace

// ================================================================ pages

int32_t objectdrawing_event(WinMsg *message, void *object) {
  return framed::objectPageEvent(kDrawingTool, message, object);
}

int32_t cropdrawing_event(WinMsg *message, void *object) {
  return framed::cropPageEvent(kDrawingTool, message, object);
}

// ============================================================ the dialog

// Event 39: the drawing's texts, its content's size and its file; OK sends
// the link and the file, then the texts, to this drawing.
uintptr_t info_DRAWING(Object *object) {
  if (!isDrawing(object)) return 0;
  Drawing &d = drw(object);
  if (d.contentbox.left >= d.contentbox.right && d.contentbox.top >= d.contentbox.bottom)
    update_drawcontentbbox(object);
  char width[TV_CTOA_SIZE] = {}, height[TV_CTOA_SIZE] = {};
  const CBBox &c = d.contentbox;
  // A cleared box has its edges reversed and shows as 0 instead of a negative size. The
  // subtraction is done in 64 bits and then saturated, since the distance between two far edges
  // may not fit a COORD.
  VLM_HCtoA(c.left <= c.right ? saturate(int64_t{c.right} - c.left) : 0, width);
  VLM_VCtoA(c.top <= c.bottom ? saturate(int64_t{c.bottom} - c.top) : 0, height);
  const std::string size = std::string(width) + ',' + height;
  framed::InfoAnswer answer;
  // Without an answer from the dialog no command is run, yet the result is 1 because the event was
  // handled; 0 is kept for an object that is not a drawing.
  if (!framed::infoDialog(framed::placedOfRecord(d, d.pathstyle), size.c_str(), answer)) return 1;
  // Both commands name the drawing by its id, so they do not depend on what is selected.
  const std::string id = std::to_string(object->id);
  // The path is sent for INTERNAL as well as EXTERNAL; the word alone carries the choice of link.
  CommandLine("EDITDRAWING")
      .word(answer.linked ? "EXTERNAL" : "INTERNAL")
      .word("FILE")
      .word(answer.path.c_str())
      .word("OBJECTID")
      .word(id.c_str())
      .run();
  // The texts belong to a different command from the file, so one OK runs two commands, with no
  // comparison against the old values.
  CommandLine("SETDRAWING")
      .word("NAME")
      .word(answer.name.c_str())
      .word("DESC")
      .word(answer.description.c_str())
      .word("OBJECTID")
      .word(id.c_str())
      .run();
  return 1;
}

// ============================================================== events

uintptr_t interactiveevent_drawing(Object *object, uint32_t event, const TagItem *tags) {
  // This test guards every case below, as the shared functions get the object together with the
  // drawing's own row, whose callbacks cast without checking.
  if (!isDrawing(object)) return 0;
  switch (event) {
    case OBJEVENT_INFO: return info_DRAWING(object);
    case OBJEVENT_EDITPALETTE: return framed::showPage(kDrawingTool, object, tags);
    case OBJEVENT_RESIZE: return framed::beginResize(kDrawingTool, object, tags);
    case OBJEVENT_RESHAPE: return framed::reshapeFrame(kDrawingTool, object, tags);
    // Gives the same 0 as an event not listed here, so only OBJEVENT_RESHAPE acts on the frame's
    // shape.
    case OBJEVENT_RESHAPEMOVE: return 0;
    case OBJEVENT_CROP: return framed::beginCrop(kDrawingTool, object, tags);
    case OBJEVENT_CROPMOVE: return framed::beginCropMove(kDrawingTool, object, tags);
    case OBJEVENT_WINMSG: return framed::contentKeys(drawingsyskey_func, drawingkey_func, object, tags);
    case OBJEVENT_POINTGRAB: return framed::pointGrab(kDrawingTool, object, tags);
    default: return 0;
  }
}
