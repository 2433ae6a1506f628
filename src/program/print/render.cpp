// Objects rendered for a graphic export: as an EPS program written to a file
// the caller opened, or into a new bitmap. Both draw as printing does, a
// gathering pass with the output disabled and then the drawing pass, over
// the objects' joint bounds with a margin.
#include <cmath>
#include <limits>

#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "print/print.h"

using namespace talvenor::vlm;

namespace {

constexpr COORD kEpsMargin = 114300;             // 1/16 inch
constexpr int64_t kTwoPixelsAtOneDpi = 3657600;  // two inches: two pixels at the resolution once divided by it
constexpr double kInch = 1828800.0;
constexpr uint32_t kShowPicturesAndDrawings = 12;
constexpr uint16_t kLastModel = 4;
constexpr uint32_t kDepthOfModel[kLastModel + 1] = {24, 8, 8, 24, 32};

COORD clamp(int64_t value) {
  if (value > std::numeric_limits<COORD>::max()) return std::numeric_limits<COORD>::max();
  if (value < std::numeric_limits<COORD>::min()) return std::numeric_limits<COORD>::min();
  return static_cast<COORD>(value);
}

uintptr_t word(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// Each strip of the one tile, one page bracket in it: every object that
// shows sends its gathering event while the output is disabled, else its
// drawing event. The first failure ends the walk with 0; the brackets
// opened are closed all the same.
int32_t render_objects(TVD_Output *output, List *objects) {
  if (!TVD_BeginTileOutput(output, TAG_END)) return 0;
  const uint32_t event = TVD_GetOutputAttrTag(output, OUTATTR_Disabled) ? OBJEVENT_REFRESHQ : OBJEVENT_REFRESH;
  bool done = true;
  int16_t more = 0;
  do {
    more = 0;
    if (!TVD_BeginStripOutput(output)) {
      done = false;
      break;
    }
    if (TVD_BeginPageOutput(output, BRKTAG_Separation, 0, BRKTAG_ColorMode, TVD_COLORMODE_COLOR, BRKTAG_Knockout, 0,
                            TAG_END)) {
      int32_t box[4] = {0, 0, 0, 0};
      TVD_GetOutputAttr(output, OUTATTR_PageRect, box, TAG_END);
      const CBBox visible{box[0], box[1], box[2], box[3]};
      OBEntry *cursor = nullptr;
      for (Object *object = VLM_FirstObject(objects, &cursor); object && done; object = VLM_NextObject(&cursor)) {
        if (!print::overlaps(*object, visible)) continue;
        done = VLM_ObjectEvent(object, event, OBJTAG_Output, output, OBJTAG_Region, VLM_TrueParentPG(object),
                               TAG_END) != 0;
      }
      done = TVD_EndPageOutput(output) && done;
    } else {
      done = false;
    }
    done = TVD_EndStripOutput(output, &more) && done;
  } while (done && more);
  const bool ended = TVD_EndTileOutput(output) != 0;
  return done && ended ? 1 : 0;
}

// Gathering, then drawing: the result is the drawing pass's, or 0 when the
// gathering or the document bracket failed.
int32_t twoPasses(TVD_Output *output, List *objects) {
  if (!TVD_BeginDocumentOutput(output, TAG_END)) return 0;
  TVD_SetOutputAttr(output, OUTATTR_Disabled, 1, TAG_END);
  const int32_t gathered = render_objects(output, objects);
  TVD_SetOutputAttr(output, OUTATTR_Disabled, 0, TAG_END);
  const int32_t drawn = gathered ? render_objects(output, objects) : 0;
  const bool ended = TVD_EndDocumentOutput(output) != 0;
  return drawn && ended ? 1 : 0;
}

bool boundsOf(List *objects, CBBox &box) { return VLM_OBListDisplayBBox(objects, &box) > 0; }

}  // namespace

int32_t VLM_RenderEPS(Document *document, List *objects, FileHandle *file, CBBox *outbox) {
  CBBox box{};
  if (!document || !file || !boundsOf(objects, box)) return 0;
  box = {clamp(int64_t{box.left} - kEpsMargin), clamp(int64_t{box.top} - kEpsMargin),
         clamp(int64_t{box.right} + kEpsMargin), clamp(int64_t{box.bottom} + kEpsMargin)};
  if (outbox) *outbox = box;
  const TagItem tags[] = {{OUTATTR_Target, word(file)},
                          {OUTATTR_Color, 1},
                          {OUTATTR_PageLeft, static_cast<uintptr_t>(static_cast<intptr_t>(box.left))},
                          {OUTATTR_PageTop, static_cast<uintptr_t>(static_cast<intptr_t>(box.top))},
                          {OUTATTR_PageRight, static_cast<uintptr_t>(static_cast<intptr_t>(box.right))},
                          {OUTATTR_PageBottom, static_cast<uintptr_t>(static_cast<intptr_t>(box.bottom))},
                          {OUTATTR_FontSubstitution, word(document->fontsubstitution)},
                          {OUTATTR_UserData2, word(document->kerning)},
                          {OUTATTR_UserData3, word(document->tracking)},
                          {OUTATTR_DisplayFlags, kShowPicturesAndDrawings},
                          {TAG_END, 0}};
  TVD_Output *output = TVD_OpenOutputA(gd->display, TVD_OUTPUT_EPS, tags);
  if (!output) return 0;
  const int32_t result = twoPasses(output, objects);
  TVD_CloseOutput(output);
  return result;
}

// A pass that fails leaves a picture drawn only in part: it is dropped, so
// that the export fails instead of writing it as if it were whole.
TVD_Bitmap *VLM_RenderObjects(Document *document, List *objects, uint16_t model, uint16_t alpha, uint16_t xdpi,
                              uint16_t ydpi) {
  CBBox box{};
  if (!document || model > kLastModel || !xdpi || !ydpi || !boundsOf(objects, box)) return nullptr;
  box = {clamp(box.left - kTwoPixelsAtOneDpi / xdpi), clamp(box.top - kTwoPixelsAtOneDpi / ydpi),
         clamp(box.right + kTwoPixelsAtOneDpi / xdpi), clamp(box.bottom + kTwoPixelsAtOneDpi / ydpi)};
  const double width = std::trunc(double(xdpi) * (double(box.right) - double(box.left)) / kInch);
  const double height = std::trunc(double(ydpi) * (double(box.bottom) - double(box.top)) / kInch);
  if (width < 1 || height < 1 || width > std::numeric_limits<uint32_t>::max() ||
      height > std::numeric_limits<uint32_t>::max())
    return nullptr;
  TVD_Bitmap *bitmap =
      TVD_CreateBitmap(vlmApp, model, static_cast<uint32_t>(width), static_cast<uint32_t>(height), kDepthOfModel[model],
                       BMATTR_XResolution, xdpi, BMATTR_YResolution, ydpi, BMATTR_Alpha, alpha, TAG_END);
  if (!bitmap) return nullptr;
  const TagItem tags[] = {{OUTATTR_Target, word(bitmap)},
                          {OUTATTR_XResolution, xdpi},
                          {OUTATTR_YResolution, ydpi},
                          {OUTATTR_PageLeft, static_cast<uintptr_t>(static_cast<intptr_t>(box.left))},
                          {OUTATTR_PageTop, static_cast<uintptr_t>(static_cast<intptr_t>(box.top))},
                          {OUTATTR_PageRight, static_cast<uintptr_t>(static_cast<intptr_t>(box.right))},
                          {OUTATTR_PageBottom, static_cast<uintptr_t>(static_cast<intptr_t>(box.bottom))},
                          {OUTATTR_FontSubstitution, word(document->fontsubstitution)},
                          {OUTATTR_UserData2, word(document->kerning)},
                          {OUTATTR_UserData3, word(document->tracking)},
                          {OUTATTR_DisplayFlags, kShowPicturesAndDrawings},
                          {TAG_END, 0}};
  TVD_Output *output = TVD_OpenOutputA(gd->display, TVD_OUTPUT_BITMAP, tags);
  if (!output) {
    TVD_FreeBitmap(bitmap);
    return nullptr;
  }
  const int32_t drawn = twoPasses(output, objects);
  TVD_CloseOutput(output);
  if (drawn) return bitmap;
  TVD_FreeBitmap(bitmap);
  return nullptr;
}
