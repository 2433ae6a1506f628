// The EPS object's interactive side: the keys that scale, fit and centre
// its content, its drags, its edit-palette pages, its information dialog
// and the dialog that chooses the page of PDF data, on what drawings and
// EPS objects share (kinds/framed_req.cpp). Each change of a document is
// one EDITEPS or SETEPS command; they act on the selected object.
#include <algorithm>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/framed_internal.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
namespace framed = talvenor::vlm::framed;

namespace {

constexpr uint16_t kEpsIcon = 136;
// Content scales are in thousandths, so 1000 draws the graphic at its own size and 500 at half of
// it.
constexpr int32_t kFullScale = 1000;
constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyLeft = 0x80000036u, kKeyRight = 0x80000037u;
constexpr uint32_t kKeyFit = 0x80000006u, kKeyCentre = 0x80000003u;
constexpr uint32_t kKeyDelete = 0x8000007Fu, kKeyBackspace = 0x8000003Eu;
// The first number names the requester; the other three are controls inside it, and the callback
// meets them again as message ids.
constexpr uint16_t kPdfDialog = 3128, kPdfPage = 10, kPdfSlider = 11, kPdfArrows = 12;
// The arrows control reports the direction in the message's data. This value means down, and any
// other value is taken as up.
constexpr uintptr_t kArrowDown = 19;

// The cast checks nothing, so isEps must have passed before this or a helper built on it, such as
// frameOf or scaleOf, is called.
EPSObj &eps(Object *object) { return *reinterpret_cast<EPSObj *>(object); }
// Accepts null, so callers can hand over whatever a selection gave them.
bool isEps(const Object *object) { return object && object->kind == KIND_EPS; }
framed::Frame frameOf(Object *object) { return framed::frameOfRecord(eps(object)); }
int16_t *scaleOf(Object *object) { return eps(object).contentscale; }
bool isPdf(Object *object) { return isEps(object) && eps(object).datakind == EPSDATA_PDF; }

}  // namespace

// The graphic placed at the frame's corner plus the offset, its size the
// graphic bounding box's times the content scale.
CBBox getepscontentbbox(Object *object) {
  // A null object or one of another kind gets this cleared box back, not an error.
  CBBox box;
  VLM_ClearCBBox(&box);
  if (!isEps(object)) return box;
  const EPSObj &e = eps(object);
  // The sums are made in 64 bits so that a frame near the end of the 32-bit range cannot overflow
  // before saturate narrows the result.
  const int64_t left = int64_t{e.frame.left} + e.contentoffset[0], top = int64_t{e.frame.top} + e.contentoffset[1];
  const int64_t gw = int64_t{e.graphicbox.right} - e.graphicbox.left;
  const int64_t gh = int64_t{e.graphicbox.bottom} - e.graphicbox.top;
  box.left = saturate(left);
  box.top = saturate(top);
  // Multiplying before dividing keeps the fraction of the scale. With frame left 100, offset 20, a
  // graphic 400 wide and scale 1500, left is 120 and right is 120 + 400 * 1500 / 1000 = 720. The
  // unsaturated left is used, so the width is not measured from a clamped edge.
  box.right = saturate(left + gw * e.contentscale[0] / kFullScale);
  box.bottom = saturate(top + gh * e.contentscale[1] / kFullScale);
  return box;
}

namespace {

// What the shared framed code needs to know to work on an EPS object: its kind, its editing
// command, the accessors above, the command words, the page handlers and the PDF page dialog. The
// entries are matched by position, so their order must follow ToolKind.
const framed::ToolKind kEpsTool{KIND_EPS,
                                "EDITEPS",
                                frameOf,
                                scaleOf,
                                getepscontentbbox,
                                {"FRAMED", "ADJUST"},
                                {"SCALECONTENT", "ADJUST"},
                                false,
                                kEpsIcon,
                                objecteps_event,
                                cropeps_event,
                                isPdf,
                                Redit_epspdf};

}  // namespace

// ================================================================= keys

void Rscalecontentup5_eps(Object *object) { framed::stepContentScale(kEpsTool, object, 50); }
// On a scale where 1000 is full size, 10 is one percent and 50 is five, which is what the digits
// in these names count. A negative step makes the content smaller.
void Rscalecontentup1_eps(Object *object) { framed::stepContentScale(kEpsTool, object, 10); }
void Rscalecontentdown5_eps(Object *object) { framed::stepContentScale(kEpsTool, object, -50); }
void Rscalecontentdown1_eps(Object *object) { framed::stepContentScale(kEpsTool, object, -10); }
void Rscalecontenttofit_eps(Object *object) { framed::scaleContentToFit(kEpsTool, object); }
void Rscalecontentaspecttofit_eps(Object *object) { framed::scaleContentAspectToFit(kEpsTool, object); }
void Rcentercontents_eps(Object *object) { framed::centreContent(kEpsTool, object); }

namespace {

// clang-format off
const framed::KeyRow epssyskey_func[] = {
    {kKeyUp, 4, framed::onSelection<Rnudgeframe_up>},     {kKeyDown, 4, framed::onSelection<Rnudgeframe_down>},
    {kKeyLeft, 4, framed::onSelection<Rnudgeframe_left>}, {kKeyRight, 4, framed::onSelection<Rnudgeframe_right>},
    {kKeyUp, 6, framed::onSelection<Rtapframe_up>},       {kKeyDown, 6, framed::onSelection<Rtapframe_down>},
    {kKeyLeft, 6, framed::onSelection<Rtapframe_left>},   {kKeyRight, 6, framed::onSelection<Rtapframe_right>},
    {kKeyUp, 0, framed::onSelection<Rnudgecontent_up>},   {kKeyDown, 0, framed::onSelection<Rnudgecontent_down>},
    {kKeyLeft, 0, framed::onSelection<Rnudgecontent_left>}, {kKeyRight, 0, framed::onSelection<Rnudgecontent_right>},
    {kKeyUp, 2, framed::onSelection<Rtapcontent_up>},     {kKeyDown, 2, framed::onSelection<Rtapcontent_down>},
    {kKeyLeft, 2, framed::onSelection<Rtapcontent_left>}, {kKeyRight, 2, framed::onSelection<Rtapcontent_right>},
    {kKeyUp, 1, Rscalecontentup5_eps},          {kKeyUp, 3, Rscalecontentup1_eps},
    {kKeyDown, 1, Rscalecontentdown5_eps},      {kKeyDown, 3, Rscalecontentdown1_eps},
    {kKeyFit, 4, Rscalecontenttofit_eps},       {kKeyFit, 6, Rscalecontentaspecttofit_eps},
    {kKeyCentre, 4, Rcentercontents_eps},
    {kKeyDelete, 0, framed::onSelection<Rdelete_object>}, {kKeyBackspace, 0, framed::onSelection<Rdelete_object>},
    {0, 0, nullptr},
};
// Holds nothing but the closing row, so it adds no keys to those in epssyskey_func. A new row in
// either table belongs before the row with the null function.
const framed::KeyRow epskey_func[] = {{0, 0, nullptr}};
// clang-format on

}  // namespace

// ================================================================ pages

int32_t objecteps_event(WinMsg *message, void *object) { return framed::objectPageEvent(kEpsTool, message, object); }

// Like objecteps_event, this only binds kEpsTool to the shared handler. The table in turn holds
// the addresses of both functions, so their signatures must stay as ToolKind expects.
int32_t cropeps_event(WinMsg *message, void *object) { return framed::cropPageEvent(kEpsTool, message, object); }

// =========================================================== the dialogs

// Event 39: the object's texts and its file; OK sends the link and the
// file, then the texts, to the selected object.
uintptr_t info_EPS(Object *object) {
  if (!isEps(object)) return 0;
  EPSObj &e = eps(object);
  framed::InfoAnswer answer;
  // Leaving the dialog without OK still returns 1, as the event was dealt with, but no command is
  // run.
  if (!framed::infoDialog(framed::placedOfRecord(e, e.filekind), nullptr, answer)) return 1;
  // Everything sent comes from answer, and e is not read again once the first command has run, so
  // the second does not depend on what EDITEPS did to the object.
  CommandLine("EDITEPS").word(answer.linked ? "EXTERNAL" : "INTERNAL").word("FILE").word(answer.path.c_str()).run();
  CommandLine("SETEPS").word("NAME").word(answer.name.c_str()).word("DESC").word(answer.description.c_str()).run();
  return 1;
}

namespace {

// The attribute comes back in a pointer-sized value; it is taken as signed first and then narrowed
// to 32 bits.
int32_t sliderValue(WindowHandle *requester) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, kPdfSlider, CTRLATTR_Current)));
}

void showPageNumber(WindowHandle *requester, int32_t page) {
  char text[VLM_ITOA_SIZE] = {};
  VLM_ItoA(page, text);
  kindtool::setField(requester, kPdfPage, text);
}

}  // namespace

// The page field and the slider follow each other; the arrows step the
// slider by one page.
int32_t editepspdf_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  switch (message->id) {
    case 1:
    // Both buttons return -1, just as closing the window does. Redit_epspdf tells them apart
    // afterwards by the ending message, where only id 1 counts as OK.
    case 2: return -1;
    case kPdfPage:
      // Only the slider is moved here and the typed text is left alone. The field is what
      // Redit_epspdf reads at the end, so a number outside the slider's range still reaches the
      // command.
      if (message->value == 0) {
        const int32_t typed = VLM_AtoI(kindtool::readField(requester, kPdfPage).c_str(), nullptr, nullptr);
        TV_SetReqObjAttr(requester, kPdfSlider, CTRLATTR_Current, static_cast<intptr_t>(typed), TAG_END);
      }
      break;
    case kPdfSlider: showPageNumber(requester, sliderValue(requester)); break;
    case kPdfArrows: {
      // From page 3, down asks for 2 and up for 4. The 64-bit sum cannot overflow at the ends of
      // the range.
      const int64_t now = sliderValue(requester) + (message->data == kArrowDown ? -1 : 1);
      TV_SetReqObjAttr(requester, kPdfSlider, CTRLATTR_Current, static_cast<intptr_t>(saturate(now)), TAG_END);
      // The slider is read back so that the field shows the value it really holds, which need not
      // be the one just asked for.
      showPageNumber(requester, sliderValue(requester));
      break;
    }
    default: break;
  }
  return 0;
}

// The page of the one selected EPS object's PDF data; a page that is not
// one of the data's is refused by the command.
void Redit_epspdf(void) {
  Document *document = CurDocument;
  // Exactly one object must be selected; with none or several the function returns without opening
  // a dialog.
  if (!document || !CurDWindow || !document->selection || TV_CountNodes(document->selection) != 1) return;
  OBEntry *cursor = nullptr;
  Object *object = VLM_FirstObject(document->selection, &cursor);
  if (!isEps(object)) return;
  const EPSObj &e = eps(object);
  WindowHandle *requester = TV_CreateRequester(vlmApp, kPdfDialog);
  if (!requester) return;
  // The requester is tied to the document's window when there is one, and opens without a parent
  // otherwise.
  if (CurDWindow->window) TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  showPageNumber(requester, e.page);
  // The slider runs over the pages, from 1 to the page count.
  TV_SetReqObjAttr(requester, kPdfSlider, CTRLATTR_Min, 1, CTRLATTR_Max,
                   static_cast<intptr_t>(std::max(e.pagecount, 1)), CTRLATTR_Current, static_cast<intptr_t>(e.page),
                   TAG_END);
  // With a count of 0 or 1 there is nothing to step through: the slider's range is 1 to 1, and it
  // and the arrows are disabled. The page field stays usable.
  const bool single = e.pagecount < 2;
  TV_SetReqObjAttr(requester, kPdfSlider, CTRLATTR_Disabled, single ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(requester, kPdfArrows, CTRLATTR_Disabled, single ? 1 : 0, TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, editepspdf_callback, 0);
  // The ending message can be null, and a close message has another type, so both count as
  // cancelling.
  const bool ok = ending && ending->type == WINMSG_CONTROL && ending->id == 1;
  // The field must be read before the requester is freed. The number is simply dropped when the
  // dialog was cancelled.
  const int32_t page = VLM_AtoI(kindtool::readField(requester, kPdfPage).c_str(), nullptr, nullptr);
  TV_FreeRequester(requester);
  if (!ok) return;
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITEPS");
  // The page number is added only if the keyword went in, and runBuilt is told whether both did.
  if (cmd) kindtool::runBuilt(cmd, TV_AddCmdStr(cmd, "DRAWPAGE") && TV_AddCmdInt(cmd, page));
}

// ============================================================== events

uintptr_t interactiveevent_eps(Object *object, uint32_t event, const TagItem *tags) {
  // The shared functions below reach the record through unchecked casts, so this test has to come
  // before the dispatch.
  if (!isEps(object)) return 0;
  switch (event) {
    case OBJEVENT_INFO: return info_EPS(object);
    case OBJEVENT_EDITPALETTE: return framed::showPage(kEpsTool, object, tags);
    case OBJEVENT_RESIZE: return framed::beginResize(kEpsTool, object, tags);
    case OBJEVENT_RESHAPE: return framed::reshapeFrame(kEpsTool, object, tags);
    case OBJEVENT_RESHAPEMOVE: return 0;
    case OBJEVENT_CROP: return framed::beginCrop(kEpsTool, object, tags);
    case OBJEVENT_CROPMOVE: return framed::beginCropMove(kEpsTool, object, tags);
    // A key code can stand in several rows, told apart by the second number: kKeyUp nudges the
    // frame with 4, nudges the content with 0 and scales it up with 1.
    case OBJEVENT_WINMSG: return framed::contentKeys(epssyskey_func, epskey_func, object, tags);
    case OBJEVENT_POINTGRAB: return framed::pointGrab(kEpsTool, object, tags);
    default: return 0;
  }
}
