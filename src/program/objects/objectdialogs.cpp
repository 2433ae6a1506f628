// The Objects menu's dialogs: text wrap, transform, rotate with its preview,
// move, align (with a point picked by the mouse), distribute and move to
// page. Each reads the selection and the remembered settings, runs its
// requester and turns what the user typed into one command line, so that
// the change is recorded and undone like any other; only the transform
// settings, the move and the align defaults are written here.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "paint/paint.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

// The dialogs' callbacks, the rotate preview, the show rules of two
// requesters and the mouse alignment (drag mode 108) with its hairlines
// (flag 1: out of a refresh, their pixels damaged; 0: into a refresh
// drawing already) serve only the handlers below.
namespace {
int32_t textwrap_callback(WinMsg *message);
int32_t transform_callback(WinMsg *message);
int32_t rotate_callback(WinMsg *message);
void rotate_display(WindowHandle *requester);
int32_t align_callback(WinMsg *message);
int32_t Rmouse_align(DWindow *window, WinMsg *message, void *data);
void drawalignhairs(DWindow *window, int16_t flag);
int32_t distribute_callback(WinMsg *message);
void update_distribute(WindowHandle *requester);
int32_t movetopage_callback(WinMsg *message);
void update_movetopage(WindowHandle *requester, List *list);
}  // namespace

namespace {

namespace dialogs {

constexpr uint16_t kOK = 1, kCancel = 2;
constexpr int32_t kMixed = -1;
constexpr uint16_t kAngleTable = 101, kAngleSuffix = 259;
constexpr size_t kTextSize = 1024;

// A requester of the program's resources on the current document window;
// NULL when it cannot be made.
WindowHandle *open(uint16_t id) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (requester && CurDWindow && CurDWindow->window)
    TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  return requester;
}

// The modal run; true only when OK ended it.
bool run(WindowHandle *requester, TV_WinFunc callback, void *data) {
  const WinMsg *ending = TV_DoRequester(requester, callback, reinterpret_cast<uintptr_t>(data));
  return ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
}

// What ends every dialog's loop: OK, Cancel and the close box, which
// counts as Cancel, or the loop would never end.
bool endsLoop(const WinMsg *message) {
  if (message->type == WINMSG_CLOSE) return true;
  return message->type == WINMSG_CONTROL && (message->id == kOK || message->id == kCancel);
}

void setText(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

// A value written by one of the writers (which answer where the text ends,
// not where it starts) and shown.
template <typename Write>
void show(WindowHandle *requester, uint16_t id, Write write) {
  char text[kTextSize] = {};
  write(text);
  setText(requester, id, text);
}

std::string text(WindowHandle *requester, uint16_t id) { return fieldText(requester, id); }

void setState(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_State, on ? 1 : 0, TAG_END);
}
bool state(WindowHandle *requester, uint16_t id) { return TV_GetReqObjAttr(requester, id, CTRLATTR_State) != 0; }

// Choices shown twice: `count` toggles from `first`, each mirrored by the
// toggle as far on from `mirror`. At most one choice is on, in both places.
struct Pairs {
  uint16_t first, mirror, count;
};

// The choice set to `on` in both places and every other cleared; -1
// clears them all.
void setPairs(WindowHandle *requester, const Pairs &pairs, int32_t chosen, bool on) {
  for (uint16_t i = 0; i < pairs.count; ++i) {
    setState(requester, pairs.first + i, i == chosen && on);
    setState(requester, pairs.mirror + i, i == chosen && on);
  }
}

// A click on either toggle of a choice sets the choice to the clicked
// toggle's new state and clears the others; false when `id` is none of
// them.
bool clickPairs(WindowHandle *requester, const Pairs &pairs, uint16_t id, bool on) {
  int32_t chosen = -1;
  if (id >= pairs.first && id < pairs.first + pairs.count) chosen = id - pairs.first;
  if (id >= pairs.mirror && id < pairs.mirror + pairs.count) chosen = id - pairs.mirror;
  if (chosen < 0) return false;
  setPairs(requester, pairs, chosen, on);
  return true;
}

// The choice that is on, counted from 0; -1 for none.
int32_t chosenPair(WindowHandle *requester, const Pairs &pairs) {
  for (uint16_t i = 0; i < pairs.count; ++i)
    if (state(requester, pairs.first + i)) return i;
  return -1;
}

void setCurrent(WindowHandle *requester, uint16_t id, int32_t item) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, static_cast<intptr_t>(item), TAG_END);
}
int32_t current(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(TV_GetReqObjAttr(requester, id, CTRLATTR_Current)));
}

void disable(WindowHandle *requester, uint16_t id, bool off) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Disabled, off ? 1 : 0, TAG_END);
}
void hide(WindowHandle *requester, uint16_t id, bool hidden) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Hidden, hidden ? 1 : 0, TAG_END);
}

const char *angleSuffix() {
  const char *suffix = TV_GetString(vlmApp, kAngleTable, kAngleSuffix);
  return suffix ? suffix : "";
}

void showAngle(WindowHandle *requester, uint16_t id, int32_t angle) {
  show(requester, id, [angle](char *buffer) { VLM_AngleToA(angle, buffer); });
}
// An angle field, empty for the mixed marker.
void showAngleOrMixed(WindowHandle *requester, uint16_t id, int32_t angle) {
  if (angle == kMixed) return setText(requester, id, "");
  showAngle(requester, id, angle);
}
int32_t angleOf(WindowHandle *requester, uint16_t id) { return VLM_AtoAngle(text(requester, id).c_str()); }

// A typed value held in a narrower field: the ends of the field's range
// rather than a wrapped value.
template <typename Field>
Field held(int64_t value) {
  return static_cast<Field>(
      std::clamp<int64_t>(value, std::numeric_limits<Field>::min(), std::numeric_limits<Field>::max()));
}

void addNumber(CommandLine &line, int64_t value) { line.word(std::to_string(value).c_str()); }
void addAngle(CommandLine &line, int64_t angle) { line.decimal(saturate(angle), 1000, angleSuffix()); }
void addPercent(CommandLine &line, int32_t tenths) { line.decimal(tenths, 10, "%"); }

// The guard of every dialog: a document and a window (else the beep), an
// object tool and a selection.
bool mayAct() { return VLM_ObjectSelected(CurDocument, CurDWindow) != 0; }

}  // namespace dialogs

// ============================================================ text wrap

namespace wrapDialog {

constexpr uint16_t kRequester = 1087, kShape = 10, kStandoffX = 11, kStandoffY = 12;
constexpr uint16_t kFirstToggle = 20, kModes = 6;
constexpr dialogs::Pairs kModePairs{kFirstToggle, 30, kModes};
// The shape bits of the object flags by popup item.
constexpr uint32_t kShapeBits[] = {0x00, 0x10, 0x20};
constexpr const char *kShapeWords[] = {"SHAPE", "BOUNDINGBOX", "FENCE"};
// The modes in the order OK looks for them, with their keywords.
struct ModeWord {
  uint16_t mode;
  const char *word;
};
constexpr ModeWord kModeOrder[] = {{0, "NOWRAP"},    {4, "WRAPAROUND"}, {1, "WRAPLEFT"},
                                   {2, "WRAPRIGHT"}, {3, "WRAPJUMP"},   {5, "WRAPINSIDE"}};

// One value over the selection: the common one, or mixed.
template <typename T>
struct Common {
  bool first = true, mixed = false;
  T value{};
  void take(T next) {
    if (first) value = next;
    mixed = mixed || (!first && next != value);
    first = false;
  }
};

void fill(WindowHandle *requester, Document *document) {
  Common<uint32_t> shape, mode;
  Common<std::pair<COORD, COORD>> standoffs;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(document->selection, &cursor); object; object = VLM_NextObject(&cursor)) {
    shape.take(object->flags & OBFLAG_WRAPSHAPE);
    mode.take(object->flags & OBFLAG_WRAPMODE);
    standoffs.take({object->standoffx, object->standoffy});
  }
  int32_t item = dialogs::kMixed;
  for (int32_t i = 0; i < 3 && !shape.mixed; ++i)
    if (kShapeBits[i] == shape.value) item = i;
  dialogs::setCurrent(requester, kShape, item);
  if (standoffs.mixed) {
    dialogs::setText(requester, kStandoffX, "");
    dialogs::setText(requester, kStandoffY, "");
  } else {
    dialogs::show(requester, kStandoffX, [&](char *buffer) { VLM_HCtoA(standoffs.value.first, buffer); });
    dialogs::show(requester, kStandoffY, [&](char *buffer) { VLM_VCtoA(standoffs.value.second, buffer); });
  }
  dialogs::setPairs(requester, kModePairs, mode.mixed ? -1 : static_cast<int32_t>(mode.value), true);
}

void issue(WindowHandle *requester) {
  CommandLine line("SETTEXTWRAP");
  const int32_t item = dialogs::current(requester, kShape);
  if (item >= 0 && item < 3) line.word(kShapeWords[item]);
  const std::string x = dialogs::text(requester, kStandoffX), y = dialogs::text(requester, kStandoffY);
  if (!x.empty() || !y.empty())
    line.word("STANDOFF").across(VLM_AtoHC(x.c_str(), nullptr, nullptr)).down(VLM_AtoVC(y.c_str(), nullptr, nullptr));
  for (const ModeWord &mode : kModeOrder)
    if (dialogs::state(requester, kFirstToggle + mode.mode)) {
      line.word(mode.word);
      break;
    }
  line.run();
}

}  // namespace wrapDialog

}  // namespace

namespace {
// Each mode has a toggle and its mirror: a click sets both to the clicked
// one's new state and clears every other mode, so that at most one is
// chosen and a second click on the chosen one leaves none.
int32_t textwrap_callback(WinMsg *message) {
  if (!message) return 0;
  if (dialogs::endsLoop(message)) return -1;
  if (message->type == WINMSG_CONTROL)
    dialogs::clickPairs(message->window, wrapDialog::kModePairs, message->id, message->data != 0);
  return 0;
}
}  // namespace

void Rtext_wrap(void) {
  if (!dialogs::mayAct()) return;
  WindowHandle *requester = dialogs::open(wrapDialog::kRequester);
  if (!requester) return;
  wrapDialog::fill(requester, CurDocument);
  if (dialogs::run(requester, textwrap_callback, nullptr)) wrapDialog::issue(requester);
  TV_FreeRequester(requester);
}

// ============================================================ transform

namespace {
namespace transformDialog {

constexpr uint16_t kRequester = 1082, kCopies = 10, kOffsetX = 11, kOffsetY = 12, kScaleX = 13, kScaleY = 14,
                   kRotation = 15, kExtraX = 16, kExtraY = 17, kPageOffset = 21, kStacking = 22, kFade = 23,
                   kFadeTo = 24, kWidthMode = 30, kHeightMode = 31;
constexpr int64_t kTurn = ANGLE_TURN;
constexpr uint16_t kLineAndFill = LINEFILL_STROKES | LINEFILL_FILL;
constexpr int32_t kLastMode = 2;

// Within one turn either way: a turn added while below -360,000 and taken
// off while above 360,000, in one step for values of any size.
int64_t norm(int64_t angle) {
  if (angle > kTurn) return (angle - 1) % kTurn + 1;
  if (angle < -kTurn) return (angle + 1) % kTurn - 1;
  return angle;
}

// The dialog's state: the window it belongs to and the fade-to paint it
// edits, stored only when OK ends it.
struct Dialog {
  DWindow *window;
  FillStrokeEdit fade;
};

void fill(WindowHandle *requester, const TransformSettings &s) {
  dialogs::show(requester, kCopies, [&](char *buffer) { VLM_ItoA(s.copies, buffer); });
  dialogs::show(requester, kOffsetX, [&](char *buffer) { VLM_HCtoA(s.offsetx, buffer); });
  dialogs::show(requester, kOffsetY, [&](char *buffer) { VLM_VCtoA(s.offsety, buffer); });
  dialogs::show(requester, kScaleX, [&](char *buffer) { TV_DtoA(s.scalex, 10, "%", buffer); });
  dialogs::show(requester, kScaleY, [&](char *buffer) { TV_DtoA(s.scaley, 10, "%", buffer); });
  // The rotation is the stored angle of smaller magnitude; the axes show
  // what each angle adds to it.
  const int64_t a1 = s.angle1, a2 = s.angle2;
  const int64_t r = std::abs(a1) < std::abs(a2) ? a1 : a2;
  dialogs::showAngle(requester, kRotation, saturate(norm(r)));
  dialogs::showAngle(requester, kExtraX, saturate(norm(a1 - r)));
  dialogs::showAngle(requester, kExtraY, saturate(norm(a2 - r)));
  dialogs::show(requester, kPageOffset, [&](char *buffer) { VLM_ItoA(s.pageoffset, buffer); });
  dialogs::setCurrent(requester, kStacking, s.infront ? 0 : 1);
  dialogs::setState(requester, kFade, s.fade != 0);
  dialogs::setCurrent(requester, kWidthMode, std::min<int32_t>(s.widthmode, kLastMode));
  dialogs::setCurrent(requester, kHeightMode, std::min<int32_t>(s.heightmode, kLastMode));
}

uint16_t modeOf(WindowHandle *requester, uint16_t id) {
  return static_cast<uint16_t>(std::clamp(dialogs::current(requester, id), 0, kLastMode));
}

int64_t numberOf(WindowHandle *requester, uint16_t id) {
  return VLM_AtoI(dialogs::text(requester, id).c_str(), nullptr, nullptr);
}

int64_t percentOf(WindowHandle *requester, uint16_t id) {
  return TV_AtoD(dialogs::text(requester, id).c_str(), 10, nullptr, nullptr);
}

void store(WindowHandle *requester, const Dialog &dialog, TransformSettings &s) {
  s.copies = dialogs::held<uint16_t>(numberOf(requester, kCopies));
  s.offsetx = VLM_AtoHC(dialogs::text(requester, kOffsetX).c_str(), nullptr, nullptr);
  s.offsety = VLM_AtoVC(dialogs::text(requester, kOffsetY).c_str(), nullptr, nullptr);
  s.scalex = dialogs::held<uint16_t>(percentOf(requester, kScaleX));
  s.scaley = dialogs::held<uint16_t>(percentOf(requester, kScaleY));
  // Typed angles may each be near the limits: their sums are taken wide.
  const int64_t rotation = dialogs::angleOf(requester, kRotation);
  s.angle1 = saturate(norm(rotation + dialogs::angleOf(requester, kExtraX)));
  s.angle2 = saturate(norm(rotation + dialogs::angleOf(requester, kExtraY)));
  s.pageoffset = dialogs::held<int16_t>(numberOf(requester, kPageOffset));
  s.infront = dialogs::current(requester, kStacking) == 0 ? 1 : 0;
  s.fade = dialogs::state(requester, kFade) ? 1 : 0;
  s.fadeto = dialog.fade;
  s.widthmode = modeOf(requester, kWidthMode);
  s.heightmode = modeOf(requester, kHeightMode);
}

}  // namespace transformDialog
}  // namespace

namespace {
int32_t transform_callback(WinMsg *message) {
  if (!message) return 0;
  if (dialogs::endsLoop(message)) return -1;
  if (message->type != WINMSG_CONTROL || message->id != transformDialog::kFadeTo) return 0;
  auto *dialog = reinterpret_cast<transformDialog::Dialog *>(message->userdata);
  if (!dialog) return 0;
  // Choosing a paint to fade to means fading.
  dialogs::setState(message->window, transformDialog::kFade, true);
  DWindow *window = dialog->window;
  get_linefill(window ? window->window : nullptr, window ? window->layoutelement : nullptr, &dialog->fade,
               transformDialog::kLineAndFill, nullptr, nullptr);
  return 0;
}
}  // namespace

void Rtransform(void) {
  if (!dialogs::mayAct()) return;
  Document *document = CurDocument;
  std::unique_ptr<transformDialog::Dialog> dialog(new (std::nothrow)
                                                      transformDialog::Dialog{CurDWindow, document->transform.fadeto});
  if (!dialog) return;
  WindowHandle *requester = dialogs::open(transformDialog::kRequester);
  if (!requester) return;
  transformDialog::fill(requester, document->transform);
  const bool accepted = dialogs::run(requester, transform_callback, dialog.get());
  if (accepted) transformDialog::store(requester, *dialog, document->transform);
  TV_FreeRequester(requester);
  if (accepted) Rtransform_defaults();
}

// The stored settings as one Transform line; the command itself answers
// for an empty selection.
void Rtransform_defaults(void) {
  Document *document = CurDocument;
  if (!document) return;
  const TransformSettings &s = document->transform;
  CommandLine line("TRANSFORM");
  dialogs::addNumber(line, s.copies);
  if (s.offsetx || s.offsety) line.word("OFFSET").across(s.offsetx).down(s.offsety);
  if (s.widthmode == 1 || s.widthmode == 2) line.word(s.widthmode == 1 ? "+OBJECTWIDTH" : "-OBJECTWIDTH");
  if (s.heightmode == 1 || s.heightmode == 2) line.word(s.heightmode == 1 ? "+OBJECTHEIGHT" : "-OBJECTHEIGHT");
  if (s.scalex != 1000 || s.scaley != 1000) {
    line.word("SCALE");
    dialogs::addPercent(line, s.scalex);
    dialogs::addPercent(line, s.scaley);
  }
  if (s.angle1 != s.angle2) {
    line.word("SKEW");
    dialogs::addAngle(line, s.angle1);
    dialogs::addAngle(line, s.angle2);
  } else if (s.angle1) {
    line.word("ROTATE");
    dialogs::addAngle(line, s.angle1);
  }
  if (s.pageoffset) {
    line.word("PAGEOFFSET");
    dialogs::addNumber(line, s.pageoffset);
  }
  if (!s.infront) line.word("STACK").word("INBACK");
  if (s.fade) line.word("FADETO").word("TRUE");
  line.run();
}

// ============================================================ rotate

namespace {
namespace rotateDialog {

constexpr uint16_t kRequester = 1086, kRotation = 10, kFirstSkew = 12, kSecondSkew = 14;
constexpr uint16_t kFlipAcross = 5, kFlipDown = 6, kPresetFirst = 16, kPresetLast = 19, kPreview = 25;
constexpr int32_t kStep = 5000, kFineStep = 1000, kHalfTurn = 180000, kQuarterTurn = 90000;
constexpr uint16_t kArrowUp = CTRLARROW_DECREMENT, kArrowDown = CTRLARROW_INCREMENT;
constexpr uint32_t kPaperPen = 0x3000000, kOutlinePen = 0x2000000;
constexpr int16_t kInset = 2;
constexpr int64_t kCoordPerInch = 1828800;

// The three values the fields started with: rotation, first and second
// skew, each possibly the mixed marker.
struct Dialog {
  int32_t start[3];
};

constexpr uint16_t kFields[3] = {kRotation, kFirstSkew, kSecondSkew};

// What each field's angle moved from its start (a mixed start counts as 0).
void differences(WindowHandle *requester, const Dialog &dialog, int64_t d[3]) {
  for (int i = 0; i < 3; ++i) {
    const int64_t start = dialog.start[i] == dialogs::kMixed ? 0 : dialog.start[i];
    d[i] = int64_t{dialogs::angleOf(requester, kFields[i])} - start;
  }
}

void setAngle(WindowHandle *requester, uint16_t id, int64_t angle) {
  dialogs::showAngle(requester, id, wrapAngle(angle));
}

// A flip negates the rotation and turns the given skew field half a turn
// on from its own angle.
void flip(WindowHandle *requester, uint16_t skew) {
  setAngle(requester, kRotation, -int64_t{dialogs::angleOf(requester, kRotation)});
  setAngle(requester, skew, int64_t{dialogs::angleOf(requester, skew)} + kHalfTurn);
}

// The control events that change the fields; false for any other.
bool change(const WinMsg &message) {
  WindowHandle *requester = message.window;
  const uint16_t id = message.id;
  switch (id) {
    case kRotation + 1:
    case kFirstSkew + 1:
    case kSecondSkew + 1: {
      const int64_t step = (message.qualifiers & QUAL_SHIFT) ? kFineStep : kStep;
      const int64_t sign = message.data == kArrowUp ? 1 : message.data == kArrowDown ? -1 : 0;
      if (!sign) return false;
      setAngle(requester, id - 1, dialogs::angleOf(requester, id - 1) + sign * step);
      return true;
    }
    case kFlipAcross: flip(requester, kSecondSkew); return true;
    case kFlipDown: flip(requester, kFirstSkew); return true;
    case kRotation:
    case kFirstSkew:
    case kSecondSkew: return true;
    default: break;
  }
  if (id < kPresetFirst || id > kPresetLast) return false;
  setAngle(requester, kRotation, int64_t{id - kPresetFirst} * kQuarterTurn);
  setAngle(requester, kFirstSkew, 0);
  setAngle(requester, kSecondSkew, 0);
  return true;
}

// The scale (1000: 100 %) at which the selection's width plus height fits
// the area either way, so that no turn of it leaves the area; 0 for a
// selection without extent.
int64_t previewScale(WindowHandle *requester, const CBBox &box, int32_t width, int32_t height) {
  const int64_t extent = int64_t{box.right} - box.left + (int64_t{box.bottom} - box.top);
  if (box.left > box.right || box.top > box.bottom || extent <= 0) return 0;
  uint16_t dpiX = 0, dpiY = 0;
  VLM_GetRDPI(requester, &dpiX, &dpiY);
  const int64_t thouX = int64_t{width} * 1000 / std::max<uint16_t>(dpiX, 1);
  const int64_t thouY = int64_t{height} * 1000 / std::max<uint16_t>(dpiY, 1);
  return std::clamp<int64_t>(std::min(thouX, thouY) * kCoordPerInch / extent, 1, UINT16_MAX);
}

// The outline turned by what the fields changed, its centre on the area's
// centre, stroked straight onto the area in its pen: the tile only places
// the drawing (a gathering tile keeps no picture of its own to copy over the
// area, which would cover the paper).
void drawPreview(TVD_Output *output, WindowHandle *requester, const Dialog &dialog, int32_t width, int32_t height) {
  Document *document = CurDocument;
  if (!document) return;
  CBBox box;
  VLM_OBListCoordBBox(document->selection, &box);
  const int64_t scale = previewScale(requester, box, width, height);
  // A selection without extent would divide by nothing: the paper alone.
  if (!scale) return;
  // The box is in the objects' page; the outlines are placed on their top
  // page (a spread), so the centre moves with them.
  COORD offset[2] = {0, 0};
  VLM_GetObjectOffset(nullptr, VLM_FirstObject(document->selection, nullptr), &offset[0], &offset[1]);
  const uintptr_t disabled = TVD_GetOutputAttrTag(output, OUTATTR_Disabled);
  if (!TVD_BeginTileOutput(output, BRKTAG_Gathering, 1, BRKTAG_ScaleX, static_cast<uintptr_t>(scale), BRKTAG_ScaleY,
                           static_cast<uintptr_t>(scale), TAG_END))
    return;
  int16_t more = 0;
  do {
    if (!TVD_BeginStripOutput(output)) break;
    int32_t middle[2] = {};
    TVD_ApplyITM2D(output, middle, width / 2, height / 2);
    const COORD cx = saturate((int64_t{box.left} + box.right) / 2 + offset[0]);
    const COORD cy = saturate((int64_t{box.top} + box.bottom) / 2 + offset[1]);
    TVD_Translate(output, saturate(int64_t{middle[0]} - cx), saturate(int64_t{middle[1]} - cy));
    int64_t d[3] = {};
    differences(requester, dialog, d);
    TVD_RotateAbout(output, saturate(d[0] + d[1]), saturate(d[0] + d[2]), cx, cy);
    VLM_DrawSampleOutline(document, output);
    more = 0;
    if (!TVD_EndStripOutput(output, &more)) break;
  } while (more);
  TVD_EndTileOutput(output);
  TVD_SetOutputAttr(output, OUTATTR_Disabled, disabled, TAG_END);
}

}  // namespace rotateDialog
}  // namespace

namespace {
// The paper in the area less its inset, then the outline in the outline
// pen, drawn in the area's draw cycle; at other times the figures only ask
// for one.
void rotate_display(WindowHandle *requester) {
  if (!requester) return;
  auto *dialog = reinterpret_cast<rotateDialog::Dialog *>(TV_GetWindowAttr(requester, WINATTR_UserData));
  auto *draw = reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, rotateDialog::kPreview, CTRLATTR_DrawHandle));
  if (!dialog || !draw) return;
  const auto width = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Width));
  const auto height = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
  if (width <= 2 * rotateDialog::kInset || height <= 2 * rotateDialog::kInset) return;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  TV_SetForePen(draw, rotateDialog::kPaperPen);
  TV_DrawFilledBoxXY(draw, rotateDialog::kInset, rotateDialog::kInset,
                     static_cast<int16_t>(width - 1 - rotateDialog::kInset),
                     static_cast<int16_t>(height - 1 - rotateDialog::kInset));
  TVD_Output *output =
      TVD_OpenOutput(gd->display, TVD_OUTPUT_SCREEN, OUTATTR_Window, requester, OUTATTR_Target, draw, TAG_END);
  if (!output) return;
  TV_SetForePen(draw, rotateDialog::kOutlinePen);
  rotateDialog::drawPreview(output, requester, *dialog, width, height);
  TVD_CloseOutput(output);
}
}  // namespace

namespace {
int32_t rotate_callback(WinMsg *message) {
  if (!message) return 0;
  if (dialogs::endsLoop(message)) return -1;
  switch (message->type) {
    case WINMSG_REFRESH:
    case WINMSG_OPEN: rotate_display(message->window); break;
    case WINMSG_DRAWCONTROL:
      if (message->id == rotateDialog::kPreview) rotate_display(message->window);
      break;
    case WINMSG_CONTROL:
      if (rotateDialog::change(*message)) rotate_display(message->window);
      break;
    default: break;
  }
  return 0;
}
}  // namespace

void Rrotate(void) {
  if (!dialogs::mayAct()) return;
  rotateDialog::Dialog dialog{};
  VLM_OBListRotation(CurDocument->selection, &dialog.start[0], &dialog.start[1], &dialog.start[2]);
  WindowHandle *requester = dialogs::open(rotateDialog::kRequester);
  if (!requester) return;
  for (int i = 0; i < 3; ++i) dialogs::showAngleOrMixed(requester, rotateDialog::kFields[i], dialog.start[i]);
  if (dialogs::run(requester, rotate_callback, &dialog)) {
    int64_t d[3] = {};
    rotateDialog::differences(requester, dialog, d);
    // Equal skew changes turn the whole; different ones skew it.
    if (d[1] == d[2]) {
      CommandLine line("ROTATE");
      dialogs::addAngle(line, d[0] + d[1]);
      line.run();
    } else {
      CommandLine line("SKEW");
      dialogs::addAngle(line, d[0] + d[1]);
      dialogs::addAngle(line, d[0] + d[2]);
      line.run();
    }
  }
  TV_FreeRequester(requester);
}

// ============================================================ move

namespace {
namespace moveDialog {
constexpr uint16_t kRequester = 1083, kAcross = 10, kDown = 11, kSnap = 12;
}  // namespace moveDialog
}  // namespace

// The offsets typed become the next default; the snap choice is asked each
// time.
void Rmove_object(void) {
  if (!dialogs::mayAct()) return;
  WindowHandle *requester = dialogs::open(moveDialog::kRequester);
  if (!requester) return;
  dialogs::show(requester, moveDialog::kAcross, [](char *buffer) { VLM_HCtoA(gd->movex, buffer); });
  dialogs::show(requester, moveDialog::kDown, [](char *buffer) { VLM_VCtoA(gd->movey, buffer); });
  dialogs::setState(requester, moveDialog::kSnap, gd->movesnap != 0);
  if (dialogs::run(requester, nullptr, nullptr)) {
    gd->movex = VLM_AtoHC(dialogs::text(requester, moveDialog::kAcross).c_str(), nullptr, nullptr);
    gd->movey = VLM_AtoVC(dialogs::text(requester, moveDialog::kDown).c_str(), nullptr, nullptr);
    const bool snap = dialogs::state(requester, moveDialog::kSnap);
    CommandLine("MOVE").word("OFFSET").across(gd->movex).down(gd->movey).word(snap ? "SNAP" : "NOSNAP").run();
  }
  TV_FreeRequester(requester);
}

// ============================================================ align

namespace {
namespace alignDialog {

constexpr uint16_t kRequester = 1085, kMode = 10, kPointX = 11, kPointY = 12;
constexpr uint16_t kChoices = 3;
constexpr dialogs::Pairs kAcross{20, 30, kChoices}, kDown{25, 35, kChoices};
constexpr int32_t kModeObject = 0, kModePage = 1, kModeMouse = 2, kModeCoordinates = 3;
constexpr uint32_t kFirstKey = '1', kLastKey = '6';
constexpr int32_t kDragMode = 108;
constexpr uint16_t kPositionPage = 3016, kPositionIcon = 157;
constexpr uint16_t kPointerArrow = 1;
constexpr int32_t kNoPoint = 0, kPointKnown = 2;

constexpr const char *lcrg_array[] = {"LEFT", "CENTER", "RIGHT", "GAP"};
constexpr const char *tmbg_array[] = {"TOP", "MIDDLE", "BOTTOM", "GAP"};

// The window keeps the alignment under way: its choices in the drag
// rectangle's far corner, its point as work point 0, the point's pixel in
// the rectangle's near corner (taken when the point moves, so that a
// refresh draws where the last drawing was), the dashes in the marquee
// fields.
int32_t &acrossChoice(DWindow *window) { return window->dragrect[2]; }
int32_t &downChoice(DWindow *window) { return window->dragrect[3]; }
COORD *point(DWindow *window) { return window->workpoints[0]; }

void enablePoint(WindowHandle *requester, int32_t mode) {
  dialogs::disable(requester, kPointX, mode != kModeCoordinates);
  dialogs::disable(requester, kPointY, mode != kModeCoordinates);
}

// The choice of an axis: 1 to 3, 0 for none.
int32_t choiceOf(WindowHandle *requester, const dialogs::Pairs &pairs) {
  return dialogs::chosenPair(requester, pairs) + 1;
}

void showPoint(DWindow *window, const COORD *at) {
  WindowHandle *palette = windows::editpaletteWindow();
  if (!palette) return;
  dialogs::show(palette, kPointX, [&](char *buffer) { VLM_DWPageHCtoA(window->currentpage, at[0], buffer); });
  dialogs::show(palette, kPointY, [&](char *buffer) { VLM_DWPageVCtoA(window->currentpage, at[1], buffer); });
}

// The hairlines move to the snapped point under the pointer, the view
// scrolling to keep it in sight.
void follow(DWindow *window, const WinMsg *message) {
  drawalignhairs(window, 1);
  VLM_SetMouse(window, kPointerArrow, message->x, message->y);
  window->dragstate = kPointKnown;
  drag::toLayout(window, message->x, message->y, point(window));
  VLM_SnapPoint(window, point(window));
  VLM_OnScreen(window, point(window)[0], point(window)[1]);
  drag::toPixels(window, point(window)[0], point(window)[1], window->dragrect);
  drawalignhairs(window, 1);
  showPoint(window, point(window));
}

// Ending the alignment, on every path: the hairlines gone, the mouse back
// to the tool.
void finish(DWindow *window) {
  drawalignhairs(window, 1);
  window->dragstate = kNoPoint;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 0, TAG_END);
}

void start(DWindow *window) {
  window->dragstate = kNoPoint;
  TV_SetWindowAttr(window->window, WINATTR_Dragging, 1, TAG_END);
  drag::startAnts(window);
  set_editpalette(kPositionPage, kPositionIcon, nullptr, nullptr);
  BeginMouseDrag(kDragMode, Rmouse_align, nullptr);
}

void addKeywords(CommandLine &line, int32_t across, int32_t down) {
  if (across) line.word(lcrg_array[across - 1]);
  if (down) line.word(tmbg_array[down - 1]);
}

}  // namespace alignDialog
}  // namespace

namespace {
void drawalignhairs(DWindow *window, int16_t flag) {
  if (!window || window->dragstate != alignDialog::kPointKnown || !window->output) return;
  const int32_t x = window->dragrect[0], y = window->dragrect[1];
  const auto pattern = static_cast<uint16_t>(window->marqueepattern);
  const bool own = flag != 0;
  if (alignDialog::acrossChoice(window)) {
    const int32_t top[4] = {x, 0, x, y}, bottom[4] = {x, window->viewheight, x, y};
    drag::xorPolyline(window, top, 2, pattern, own);
    drag::xorPolyline(window, bottom, 2, pattern, own);
  }
  if (alignDialog::downChoice(window)) {
    const int32_t left[4] = {0, y, x, y}, right[4] = {window->viewwidth, y, x, y};
    drag::xorPolyline(window, left, 2, pattern, own);
    drag::xorPolyline(window, right, 2, pattern, own);
  }
}
}  // namespace

namespace {
int32_t Rmouse_align(DWindow *window, WinMsg *message, void *) {
  if (!window || !message) return 0;
  switch (message->type) {
    case WINMSG_TICK:
      if (drag::inView(window, message)) {
        drag::march(window);
        drawalignhairs(window, 1);
        if (window->flags & DWFLAG_POINTER) VLM_SetMouse(window, alignDialog::kPointerArrow, message->x, message->y);
        break;
      }
      alignDialog::follow(window, message);
      break;
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: alignDialog::follow(window, message); break;
    case WINMSG_REFRESH:
      drawalignhairs(window, 0);
      VLM_SetMouse(window, alignDialog::kPointerArrow, message->x, message->y);
      break;
    case WINMSG_BUTTONDOWN: {
      // A click before the pointer showed a point does nothing.
      if (window->dragstate != alignDialog::kPointKnown) break;
      const COORD x = alignDialog::point(window)[0], y = alignDialog::point(window)[1];
      const int32_t across = alignDialog::acrossChoice(window), down = alignDialog::downChoice(window);
      alignDialog::finish(window);
      CommandLine line("ALIGN");
      alignDialog::addKeywords(line, across, down);
      line.word("AT");
      if (across) line.across(x);
      if (down) line.down(y);
      windows::EndMouseDragOf(window);
      line.run();
      RefreshFlags |= REFRESH_EDITPALETTE;
      break;
    }
    case WINMSG_DRAGABORT:
      alignDialog::finish(window);
      windows::EndMouseDragOf(window);
      RefreshFlags |= REFRESH_EDITPALETTE;
      break;
    default: break;
  }
  return 0;
}
}  // namespace

namespace {
int32_t align_callback(WinMsg *message) {
  if (!message) return 0;
  if (dialogs::endsLoop(message)) return -1;
  WindowHandle *requester = message->window;
  if (message->type == WINMSG_KEY) {
    const auto key = static_cast<uint32_t>(message->data);
    if (key < alignDialog::kFirstKey || key > alignDialog::kLastKey) return 0;
    const auto index = static_cast<uint16_t>(key - alignDialog::kFirstKey);
    const bool across = index < alignDialog::kChoices;
    const dialogs::Pairs &pairs = across ? alignDialog::kAcross : alignDialog::kDown;
    const uint16_t chosen = across ? index : index - alignDialog::kChoices;
    dialogs::setPairs(requester, pairs, chosen, !dialogs::state(requester, pairs.first + chosen));
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  const uint16_t id = message->id;
  const bool on = message->data != 0;
  if (id == alignDialog::kMode) {
    alignDialog::enablePoint(requester, dialogs::current(requester, id));
    return 0;
  }
  if (!dialogs::clickPairs(requester, alignDialog::kAcross, id, on))
    dialogs::clickPairs(requester, alignDialog::kDown, id, on);
  return 0;
}
}  // namespace

// The point of the coordinates mode is shown and read relative to the
// window's page, and kept as the default the same way it is read.
void Ralign_object(void) {
  if (!dialogs::mayAct()) return;
  DWindow *window = CurDWindow;
  WindowHandle *requester = dialogs::open(alignDialog::kRequester);
  if (!requester) return;
  const int32_t mode = std::clamp<int32_t>(gd->alignref, alignDialog::kModeObject, alignDialog::kModeCoordinates);
  dialogs::setCurrent(requester, alignDialog::kMode, mode);
  alignDialog::enablePoint(requester, mode);
  if (mode == alignDialog::kModeCoordinates) {
    dialogs::show(requester, alignDialog::kPointX,
                  [&](char *b) { VLM_DWPageHCtoA(window->currentpage, gd->alignx, b); });
    dialogs::show(requester, alignDialog::kPointY,
                  [&](char *b) { VLM_DWPageVCtoA(window->currentpage, gd->aligny, b); });
  }
  const bool accepted = dialogs::run(requester, align_callback, nullptr);
  if (!accepted) return TV_FreeRequester(requester);
  const int32_t across = alignDialog::choiceOf(requester, alignDialog::kAcross);
  const int32_t down = alignDialog::choiceOf(requester, alignDialog::kDown);
  const int32_t chosenMode = std::clamp<int32_t>(dialogs::current(requester, alignDialog::kMode),
                                                 alignDialog::kModeObject, alignDialog::kModeCoordinates);
  alignDialog::acrossChoice(window) = across;
  alignDialog::downChoice(window) = down;
  gd->alignref = static_cast<uint16_t>(chosenMode);
  gd->alignh = static_cast<uint16_t>(across);
  gd->alignv = static_cast<uint16_t>(down);
  COORD at[2] = {0, 0};
  if (chosenMode == alignDialog::kModeCoordinates) {
    at[0] =
        VLM_AtoDWPageHC(window->currentpage, dialogs::text(requester, alignDialog::kPointX).c_str(), nullptr, nullptr);
    at[1] =
        VLM_AtoDWPageVC(window->currentpage, dialogs::text(requester, alignDialog::kPointY).c_str(), nullptr, nullptr);
  }
  TV_FreeRequester(requester);
  if (!across && !down) return;
  if (chosenMode == alignDialog::kModeMouse) return alignDialog::start(window);
  CommandLine line("ALIGN");
  alignDialog::addKeywords(line, across, down);
  if (chosenMode == alignDialog::kModePage) line.word("OFPAGE");
  if (chosenMode == alignDialog::kModeCoordinates) {
    gd->alignx = at[0];
    gd->aligny = at[1];
    line.word("AT");
    if (across) line.across(at[0]);
    if (down) line.down(at[1]);
  }
  line.run();
}

// ============================================================ distribute

namespace {
namespace distributeDialog {

constexpr uint16_t kRequester = 1084, kAcrossSpacing = 11, kAcrossValue = 12, kDownSpacing = 21, kDownValue = 22;
constexpr uint16_t kChoices = 4;
constexpr dialogs::Pairs kAcross{24, 34, kChoices}, kDown{28, 38, kChoices};
// The choice of each toggle from the first: GAP, then the three lines.
constexpr int32_t kChoiceOf[kChoices] = {4, 1, 2, 3};

// The choice of an axis, 0 for none.
int32_t choiceOf(WindowHandle *requester, const dialogs::Pairs &pairs) {
  const int32_t chosen = dialogs::chosenPair(requester, pairs);
  return chosen < 0 ? 0 : kChoiceOf[chosen];
}

// The keyword, then the spacing typed or the bounding boxes.
void addAxis(CommandLine &line, WindowHandle *requester, const char *axis, const char *word, uint16_t spacing,
             uint16_t value, bool across) {
  line.word(axis).word(word);
  if (dialogs::current(requester, spacing) > 0) {
    const std::string typed = dialogs::text(requester, value);
    line.word("SPACING");
    across ? line.across(VLM_AtoHC(typed.c_str(), nullptr, nullptr))
           : line.down(VLM_AtoVC(typed.c_str(), nullptr, nullptr));
  } else {
    line.word("BOUNDINGBOX");
  }
}

}  // namespace distributeDialog
}  // namespace

namespace {
void update_distribute(WindowHandle *requester) {
  if (!requester) return;
  const bool across = distributeDialog::choiceOf(requester, distributeDialog::kAcross) != 0;
  const bool down = distributeDialog::choiceOf(requester, distributeDialog::kDown) != 0;
  dialogs::disable(requester, distributeDialog::kAcrossSpacing, !across);
  dialogs::disable(requester, distributeDialog::kAcrossValue,
                   !(across && dialogs::current(requester, distributeDialog::kAcrossSpacing) > 0));
  dialogs::disable(requester, distributeDialog::kDownSpacing, !down);
  dialogs::disable(requester, distributeDialog::kDownValue,
                   !(down && dialogs::current(requester, distributeDialog::kDownSpacing) > 0));
}
}  // namespace

namespace {
int32_t distribute_callback(WinMsg *message) {
  if (!message) return 0;
  if (dialogs::endsLoop(message)) return -1;
  if (message->type != WINMSG_CONTROL) return 0;
  WindowHandle *requester = message->window;
  const uint16_t id = message->id;
  const bool on = message->data != 0;
  namespace dd = distributeDialog;
  const bool changed = id == dd::kAcrossSpacing || id == dd::kDownSpacing ||
                       dialogs::clickPairs(requester, dd::kAcross, id, on) ||
                       dialogs::clickPairs(requester, dd::kDown, id, on);
  if (changed) update_distribute(requester);
  return 0;
}
}  // namespace

void Rdistribute(void) {
  if (!dialogs::mayAct()) return;
  WindowHandle *requester = dialogs::open(distributeDialog::kRequester);
  if (!requester) return;
  dialogs::setCurrent(requester, distributeDialog::kAcrossSpacing, 0);
  dialogs::setCurrent(requester, distributeDialog::kDownSpacing, 0);
  dialogs::setPairs(requester, distributeDialog::kAcross, -1, false);
  dialogs::setPairs(requester, distributeDialog::kDown, -1, false);
  update_distribute(requester);
  if (dialogs::run(requester, distribute_callback, nullptr)) {
    const int32_t across = distributeDialog::choiceOf(requester, distributeDialog::kAcross);
    const int32_t down = distributeDialog::choiceOf(requester, distributeDialog::kDown);
    if (across || down) {
      CommandLine line("DISTRIBUTE");
      if (across)
        distributeDialog::addAxis(line, requester, "HORIZONTAL", alignDialog::lcrg_array[across - 1],
                                  distributeDialog::kAcrossSpacing, distributeDialog::kAcrossValue, true);
      if (down)
        distributeDialog::addAxis(line, requester, "VERTICAL", alignDialog::tmbg_array[down - 1],
                                  distributeDialog::kDownSpacing, distributeDialog::kDownValue, false);
      line.run();
    }
  }
  TV_FreeRequester(requester);
}

// ============================================================ move to page

namespace {
namespace pageDialog {

constexpr uint16_t kRequester = 1020, kLayoutList = 10, kPageText = 11, kSide = 12, kPageRange = 13;
constexpr int32_t kRightSide = 2;
constexpr int64_t kLastPosition = 65535;
constexpr const char *kPositionMarks = "!#$%@";

void *rowNode(List *list, int32_t row) {
  if (row < 0) return nullptr;
  void *node = TV_FirstNode(list);
  for (int32_t i = 0; node && i < row; ++i) node = TV_NextNode(node);
  return node ? reinterpret_cast<void *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
}

void *chosen(WindowHandle *requester, List *list) { return rowNode(list, dialogs::current(requester, kLayoutList)); }

bool isMasterPage(const void *node) { return typeOf(node) == NODETYPE_MASTERPAGE; }

// The page's position in the element from the text typed: after any of the
// position marks the number is the position itself, else a page number
// counted from the element's first. Read wide, so that no number wraps
// into the range of positions; 0 for one outside it.
int64_t positionOf(const LayoutElement &element, const std::string &typed) {
  const size_t digits = typed.find_first_not_of(kPositionMarks);
  const bool marked = digits != 0 && !typed.empty();
  const std::string number = digits == std::string::npos ? std::string() : typed.substr(digits);
  if (number.empty()) return 1;
  const int64_t value = VLM_AtoI(number.c_str(), nullptr, nullptr);
  const int64_t position = marked ? value : value - element.pagenumbering.start + 1;
  return position >= 1 && position <= kLastPosition ? position : 0;
}

// The path the chosen entry names; NULL when nothing is to be issued.
char *pathOf(WindowHandle *requester, List *list, const char **what) {
  void *node = chosen(requester, list);
  if (!node) return nullptr;
  if (isMasterPage(node)) {
    *what = "MPG";
    const auto side = static_cast<int16_t>(std::clamp(dialogs::current(requester, kSide), 0, kRightSide) + 1);
    MPG *mpg = VLM_SearchMPG(static_cast<MasterPage *>(node), side);
    return mpg ? VLM_BuildMPGPath(mpg, 0) : nullptr;
  }
  *what = "PAGE";
  auto *element = static_cast<LayoutElement *>(node);
  const int64_t position = positionOf(*element, dialogs::text(requester, kPageText));
  return position ? VLM_BuildPagePath(element, static_cast<int32_t>(position), 0) : nullptr;
}

}  // namespace pageDialog
}  // namespace

namespace {
// A master page asks for a side, a document or chapter for a page number;
// the display shows the page numbers the chosen element holds.
void update_movetopage(WindowHandle *requester, List *list) {
  if (!requester) return;
  void *node = pageDialog::chosen(requester, list);
  if (!node) {
    dialogs::hide(requester, pageDialog::kSide, true);
    dialogs::hide(requester, pageDialog::kPageText, false);
    return;
  }
  const bool masterpage = pageDialog::isMasterPage(node);
  dialogs::hide(requester, pageDialog::kPageText, masterpage);
  dialogs::hide(requester, pageDialog::kSide, !masterpage);
  std::string range;
  if (!masterpage) {
    const NumberingSettings &numbering = static_cast<LayoutElement *>(node)->pagenumbering;
    range = std::to_string(numbering.start);
    if (numbering.length > 1) range.append("-").append(std::to_string(int64_t{numbering.start} + numbering.length - 1));
  }
  dialogs::setText(requester, pageDialog::kPageRange, range.c_str());
}
}  // namespace

namespace {
int32_t movetopage_callback(WinMsg *message) {
  if (!message) return 0;
  if (dialogs::endsLoop(message)) return -1;
  if (message->type == WINMSG_CONTROL && message->id == pageDialog::kLayoutList)
    update_movetopage(message->window, reinterpret_cast<List *>(message->userdata));
  return 0;
}
}  // namespace

void Rmove_to_page(void) {
  if (!dialogs::mayAct()) return;
  DWindow *window = CurDWindow;
  List *list = TV_CreateList(vlmApp, TAG_END);
  if (!list) return;
  WindowHandle *requester = dialogs::open(pageDialog::kRequester);
  if (!requester) return TV_FreeList(list);
  const bool mpgView = window->pagenumber & DW_MPGVIEW;
  void *wanted = mpgView ? static_cast<void *>(window->masterpage) : static_cast<void *>(window->layoutelement);
  const int32_t row = update_layoutlist(list, &window->document->le, wanted);
  TV_SetReqObjAttr(requester, pageDialog::kLayoutList, CTRLATTR_List, list, CTRLATTR_Current,
                   static_cast<intptr_t>(row), TAG_END);
  dialogs::setText(requester, pageDialog::kPageText, "");
  dialogs::setCurrent(requester, pageDialog::kSide, pageDialog::kRightSide);
  update_movetopage(requester, list);
  if (dialogs::run(requester, movetopage_callback, list)) {
    const char *what = nullptr;
    if (char *path = pageDialog::pathOf(requester, list, &what)) {
      CommandLine("MOVETOPAGE").word(what).word(path).run();
      TV_FreeString(path);
    }
  }
  TV_SetReqObjAttr(requester, pageDialog::kLayoutList, CTRLATTR_List, nullptr, TAG_END);
  TV_FreeRequester(requester);
  TV_FreeList(list);
}
