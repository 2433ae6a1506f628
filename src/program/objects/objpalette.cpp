#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "windows/windows.h"
// Two places outside the document show where the selection is, how large
// and how turned, and take typed values back: the edit palette's page of
// several objects (3031) and of the rotate tool (3139), and the object
// fields of each document window's top bar. Like every interactive part
// they change the document only through command lines; they keep nothing
// of their own, so a refresh shows the selection afresh.

using namespace talvenor::vlm;

namespace {

constexpr uint16_t kSeveralPage = 3031, kSeveralIcon = 137, kRotatePage = 3139, kRotateIcon = 541;
constexpr uint16_t kApplyButton = 5, kHiddenToggle = 53;
// Fields and steppers of both pages.
constexpr uint16_t kLeftField = 10, kLeftStepper = 11, kTopField = 12, kTopStepper = 13;
constexpr uint16_t kWidthField = 14, kWidthStepper = 15, kHeightField = 16, kHeightStepper = 17;
constexpr uint16_t kScaleAcross = 18, kScaleDown = 20;
constexpr uint16_t kRotationField = 40, kRotationStepper = 41, kSlantField = 42, kSlantStepper = 43;
constexpr uint16_t kTwistField = 44, kTwistStepper = 45, kFlipSlant = 46, kFlipTwist = 47;
constexpr uint16_t kLockToggle = 50, kConstrainToggle = 51, kPrintToggle = 52, kFixedCentreToggle = 60;
// The top bar's object controls.
constexpr uint16_t kBarFirst = 75, kBarLast = 95;
constexpr uint16_t kBarLeft = 75, kBarLeftStepper = 76, kBarTop = 77, kBarTopStepper = 78;
constexpr uint16_t kBarWidth = 79, kBarWidthStepper = 80, kBarHeight = 81, kBarHeightStepper = 82;
constexpr uint16_t kBarRotation = 88, kBarRotationStepper = 89, kBarSlant = 91, kBarSlantStepper = 92;
constexpr uint16_t kBarTwist = 94, kBarTwistStepper = 95;
constexpr uint16_t kBarTexts[] = {75, 77, 79, 81, 83, 85, 88, 91, 94};
constexpr uint16_t kBarSilent[] = {84, 86, 87, 90, 93};

constexpr uintptr_t kStepUp = 18, kStepDown = 19;
constexpr uint32_t kReturnKey = 0x80000040u, kEnterKey = 0x80000041u;
constexpr int32_t kMixed = -1, kThousand = 1000;
constexpr int32_t kHalfTurn = 180000, kCoarseTurn = 5000, kFineTurn = 1000;

// The fixed-centre toggle's icons, on and off.
constexpr uint16_t kFixedCentreIcon = 540, kMovingCentreIcon = 539;

// The ids of one place's position, size and angle fields.
struct FieldIds {
  uint16_t left, top, width, height, rotation, slant, twist;
};
constexpr FieldIds kPageFields{kLeftField,     kTopField,   kWidthField, kHeightField,
                               kRotationField, kSlantField, kTwistField};
constexpr FieldIds kBarFields{kBarLeft, kBarTop, kBarWidth, kBarHeight, kBarRotation, kBarSlant, kBarTwist};

// What the fields are filled from: the selection of a document, its box,
// and the page its positions are counted from (the top page-like parent
// of the first selected object).
struct PaletteSelection {
  List *list = nullptr;
  Object *first = nullptr;
  void *page = nullptr;
  CBBox box{};
};

PaletteSelection shownOf(Document *document) {
  PaletteSelection s;
  if (!document || !document->selection) return s;
  s.list = document->selection;
  OBEntry *cursor = nullptr;
  s.first = VLM_FirstObject(s.list, &cursor);
  if (!s.first) return s;
  s.page = VLM_TopParentPG(s.first);
  VLM_OBListCoordBBox(s.list, &s.box);
  return s;
}

COORD widthOf(const CBBox &box) { return saturate(int64_t{box.right} - box.left); }
COORD heightOf(const CBBox &box) { return saturate(int64_t{box.bottom} - box.top); }

void setText(WindowHandle *place, uint16_t id, const char *text) {
  TV_SetReqObjAttr(place, id, CTRLATTR_String, text, TAG_END);
}

void setAngle(WindowHandle *place, uint16_t id, int32_t angle) {
  char text[TV_CTOA_SIZE + 16];
  if (angle == kMixed)
    text[0] = '\0';
  else
    VLM_AngleToA(angle, text);
  setText(place, id, text);
}

// The position and size of the selection's box, and its split angles
// (each empty where the objects differ).
void showPlace(WindowHandle *place, const FieldIds &ids, const PaletteSelection &s) {
  char text[TV_CTOA_SIZE + 16];
  setText(place, ids.left, (VLM_DWPageHCtoA(s.page, s.box.left, text), text));
  setText(place, ids.top, (VLM_DWPageVCtoA(s.page, s.box.top, text), text));
  setText(place, ids.width, (VLM_HCtoA(widthOf(s.box), text), text));
  setText(place, ids.height, (VLM_VCtoA(heightOf(s.box), text), text));
}

void showAngles(WindowHandle *place, const FieldIds &ids, List *list) {
  int32_t rotation = 0, slant = 0, twist = 0;
  VLM_OBListRotation(list, &rotation, &slant, &twist);
  setAngle(place, ids.rotation, rotation);
  setAngle(place, ids.slant, slant);
  setAngle(place, ids.twist, twist);
}

// Any selected object locked, constrained or left out of print turns its
// toggle on.
void showToggles(WindowHandle *place, List *list) {
  uint32_t flags = 0;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor))
    flags |= object->flags;
  showFlagToggles(place, flags);
}

// The two object angles all selected objects share; 0 for one they do
// not share.
void commonAngles(List *list, int32_t &c1, int32_t &c2) {
  bool first = true, same1 = true, same2 = true;
  c1 = c2 = 0;
  OBEntry *cursor = nullptr;
  for (Object *object = VLM_FirstObject(list, &cursor); object; object = VLM_NextObject(&cursor)) {
    if (first) {
      c1 = object->angle1, c2 = object->angle2;
      first = false;
      continue;
    }
    same1 = same1 && object->angle1 == c1;
    same2 = same2 && object->angle2 == c2;
  }
  if (!same1) c1 = 0;
  if (!same2) c2 = 0;
}

CommandLine &withAngle(CommandLine &line, int64_t angle) {
  return line.decimal(saturate(angle), kThousand, programText(STR_DEGREES));
}

void rotateBy(int64_t angle) {
  CommandLine line("ROTATE");
  withAngle(line, angle).run();
}

void skewBy(int64_t first, int64_t second) {
  CommandLine line("SKEW");
  withAngle(withAngle(line, first), second).run();
}

// The typed angles against the selection's own: the sums keep the sign of
// what was typed through the remainder, and are worked in 64 bits, where
// a typed angle and a turn beyond the 32-bit range cannot wrap.
void applyAngles(WindowHandle *place, const FieldIds &ids, List *list) {
  const int64_t r = VLM_AtoAngle(fieldText(place, ids.rotation).c_str());
  const int64_t s1 = VLM_AtoAngle(fieldText(place, ids.slant).c_str());
  const int64_t s2 = VLM_AtoAngle(fieldText(place, ids.twist).c_str());
  int32_t c1 = 0, c2 = 0;
  commonAngles(list, c1, c2);
  const int64_t t1 = (s1 + r) % ANGLE_TURN - c1;
  const int64_t t2 = (s2 + r) % ANGLE_TURN - c2;
  if (t1 != t2)
    skewBy(t1, t2);
  else if (t1 != 0)
    rotateBy(t1);
}

// "SCALEOBJECT" from the corner (x, y): the box of size (bw, bh) to (w, h).
void scaleTo(COORD x, COORD y, COORD bw, COORD bh, COORD w, COORD h) {
  CommandLine("SCALEOBJECT")
      .word("ABOUT")
      .across(x)
      .down(y)
      .word("OLDPOINT")
      .across(saturate(int64_t{x} + bw))
      .down(saturate(int64_t{y} + bh))
      .word("NEWPOINT")
      .across(saturate(int64_t{x} + w))
      .down(saturate(int64_t{y} + h))
      .run();
}

// What the position and size fields say; the palette's sizes are scaled
// by its two percentages (tenths of a per cent), the top bar has none.
struct TypedPlace {
  COORD x, y, w, h;
};

// A field that still says what the selection shows reads as the
// selection's own value: its text holds fewer places than the coordinate,
// and a page applied unchanged must not move or size anything by the
// difference.
template <typename Show, typename Read>
COORD fieldCoord(WindowHandle *place, uint16_t id, COORD own, Show show, Read read) {
  const std::string typed = fieldText(place, id);
  char text[TV_CTOA_SIZE + 16];
  show(own, text);
  return typed == text ? own : read(typed.c_str());
}

TypedPlace readPlace(WindowHandle *place, const FieldIds &ids, const PaletteSelection &s, bool withScales) {
  void *page = s.page;
  TypedPlace p{fieldCoord(
                   place, ids.left, s.box.left, [page](COORD v, char *t) { VLM_DWPageHCtoA(page, v, t); },
                   [page](const char *t) { return VLM_AtoDWPageHC(page, t, nullptr, nullptr); }),
               fieldCoord(
                   place, ids.top, s.box.top, [page](COORD v, char *t) { VLM_DWPageVCtoA(page, v, t); },
                   [page](const char *t) { return VLM_AtoDWPageVC(page, t, nullptr, nullptr); }),
               fieldCoord(
                   place, ids.width, widthOf(s.box), [](COORD v, char *t) { VLM_HCtoA(v, t); },
                   [](const char *t) { return VLM_AtoHC(t, nullptr, nullptr); }),
               fieldCoord(
                   place, ids.height, heightOf(s.box), [](COORD v, char *t) { VLM_VCtoA(v, t); },
                   [](const char *t) { return VLM_AtoVC(t, nullptr, nullptr); })};
  if (withScales) {
    p.w = mulDivCOORD(p.w, TV_AtoD(fieldText(place, kScaleAcross).c_str(), 10, nullptr, nullptr), kThousand);
    p.h = mulDivCOORD(p.h, TV_AtoD(fieldText(place, kScaleDown).c_str(), 10, nullptr, nullptr), kThousand);
  }
  return p;
}

// Moves the box's corner to the typed one, then sizes it from there.
void moveAndScale(const TypedPlace &p, const PaletteSelection &s) {
  if (p.x != s.box.left || p.y != s.box.top)
    CommandLine("MOVE")
        .word("OFFSET")
        .across(saturate(int64_t{p.x} - s.box.left))
        .down(saturate(int64_t{p.y} - s.box.top))
        .run();
  if (p.w != widthOf(s.box) || p.h != heightOf(s.box)) scaleTo(p.x, p.y, widthOf(s.box), heightOf(s.box), p.w, p.h);
}

// An arrow's sign: +1 up, -1 down, 0 for any other report.
int32_t stepSign(const WinMsg &message) { return message.data == kStepUp ? 1 : message.data == kStepDown ? -1 : 0; }

COORD nudgeStep(const WinMsg &message) {
  return (message.qualifiers & QUAL_SHIFT) ? gd->nudgealternate : gd->nudgestep;
}

int32_t rotateStep(const WinMsg &message) {
  return (message.qualifiers & QUAL_SHIFT) ? gd->rotatealternate : gd->rotatestep;
}

void nudge(const WinMsg &message, bool across) {
  const int32_t sign = stepSign(message);
  if (!sign) return;
  const COORD n = saturate(int64_t{sign} * nudgeStep(message));
  CommandLine("MOVE").word("OFFSET").across(across ? n : 0).down(across ? 0 : n).word("NOSNAP").run();
}

// A size arrow: the typed corner and size, one side grown or shrunk by a
// step, withScales from the box's own size.
void stepSize(WindowHandle *place, const FieldIds &ids, const PaletteSelection &s, const WinMsg &message, bool across,
              bool withScales) {
  const int32_t sign = stepSign(message);
  if (!sign || !s.first) return;
  TypedPlace p = readPlace(place, ids, s, withScales);
  COORD &side = across ? p.w : p.h;
  side = saturate(int64_t{side} + int64_t{sign} * nudgeStep(message));
  scaleTo(p.x, p.y, widthOf(s.box), heightOf(s.box), p.w, p.h);
}

// The angle arrows: "ROTATE" by a step, or "SKEW" with the step on one side.
void stepAngle(uint16_t which, int64_t step) {
  if (which == 0) rotateBy(step);
  if (which == 1) skewBy(step, 0);
  if (which == 2) skewBy(0, step);
}

// The lock, constrain and print toggles issue what their new state says.
void toggleCommand(uint16_t id, bool on) {
  if (id == kLockToggle) CommandLine(on ? "LOCK" : "UNLOCK").run();
  if (id == kConstrainToggle) CommandLine("EDITOBJECT").word(on ? "CONSTRAIN" : "FREE").run();
  if (id == kPrintToggle) CommandLine("EDITOBJECT").word(on ? "NOPRINT" : "PRINT").run();
}

// A page's special keys: Return and Enter apply the page, the others are
// the window's. True when the message was one.
bool pageKey(WinMsg *message, WindowHandle *palette, void (*apply)(WindowHandle *)) {
  if (message->type != WINMSG_SYSKEY) return false;
  const auto key = static_cast<uint32_t>(message->data);
  if (key == kReturnKey || key == kEnterKey)
    apply(palette);
  else
    syskeyevent(message);
  return true;
}

// Return typed in one of a page's fields reaches the page as the field's
// report, not as a special key of the palette: it applies the page too.
bool pageField(uint16_t id) {
  constexpr uint16_t kFields[] = {kLeftField, kTopField,      kWidthField, kHeightField, kScaleAcross,
                                  kScaleDown, kRotationField, kSlantField, kTwistField};
  return std::find(std::begin(kFields), std::end(kFields), id) != std::end(kFields);
}

WindowHandle *paletteShowing(uint16_t page) {
  return windows::editpalettePage() == page ? windows::editpaletteWindow() : nullptr;
}

// The rotate page's centre: fields 10 and 12 relative to the window's page.
void aboutCentre(WindowHandle *palette, COORD dx, COORD dy) {
  DWindow *window = CurDWindow;
  void *page = window ? window->currentpage : nullptr;
  const COORD x = VLM_AtoDWPageHC(page, fieldText(palette, kLeftField).c_str(), nullptr, nullptr);
  const COORD y = VLM_AtoDWPageVC(page, fieldText(palette, kTopField).c_str(), nullptr, nullptr);
  CommandLine("EDITOBJECT").word("ABOUT").across(saturate(int64_t{x} + dx)).down(saturate(int64_t{y} + dy)).run();
}

// A single line takes the typed box as its two ends, each axis running
// the way the line ran: the box alone would turn a line drawn upwards
// into one drawn downwards.
void editLineTo(Object *object, const TypedPlace &p) {
  const Line &line = *reinterpret_cast<const Line *>(object);
  COORD x1 = p.x, y1 = p.y, x2 = saturate(int64_t{p.x} + p.w), y2 = saturate(int64_t{p.y} + p.h);
  if (line.x1 > line.x2) std::swap(x1, x2);
  if (line.y1 > line.y2) std::swap(y1, y2);
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITLINE");
  if (!cmd) return;
  const bool whole = TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, x1) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, y1) && VLM_AddCmdObjectHCOORD(cmd, object, x2) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, y2);
  if (whole)
    TV_ExecuteCmd(cmd);
  else
    TV_FreeCmd(cmd);
}

bool barShown(const DWindow *window) {
  const Document *document = window->document;
  return window->mousemode == TOOL_OBJECT && document && VLM_OBListCount(document->selection) > 0;
}

}  // namespace

// ============================================================ several objects

void editpalette_MULTIPLEOBJECTS(int32_t) {
  Document *document = CurDocument;
  set_editpalette(kSeveralPage, kSeveralIcon, reinterpret_cast<void *>(editpalmulti_event), document);
  WindowHandle *palette = paletteShowing(kSeveralPage);
  if (!palette) return;
  TV_SetReqObjAttr(palette, kHiddenToggle, CTRLATTR_Hidden, 1, TAG_END);
  const PaletteSelection s = shownOf(document);
  char text[TV_CTOA_SIZE + 16];
  if (s.first) {
    showPlace(palette, kPageFields, s);
    showAngles(palette, kPageFields, s.list);
  } else {
    for (uint16_t id : {kLeftField, kTopField, kWidthField, kHeightField})
      setText(palette, id, (VLM_HCtoA(0, text), text));
    for (uint16_t id : {kRotationField, kSlantField, kTwistField}) setAngle(palette, id, 0);
  }
  TV_DtoA(kThousand, 10, "%", text);
  setText(palette, kScaleAcross, text);
  setText(palette, kScaleDown, text);
  showToggles(palette, s.list);
}

int32_t editpalmulti_event(WinMsg *message, void *) {
  WindowHandle *palette = paletteShowing(kSeveralPage);
  if (!message || !palette) return 0;
  if (pageKey(message, palette, apply_multi) || message->type != WINMSG_CONTROL) return 0;
  const PaletteSelection s = shownOf(CurDocument);
  const int32_t sign = stepSign(*message);
  switch (message->id) {
    case kApplyButton: apply_multi(palette); break;
    case kLeftStepper: nudge(*message, true); break;
    case kTopStepper: nudge(*message, false); break;
    case kWidthStepper: stepSize(palette, kPageFields, s, *message, true, true); break;
    case kHeightStepper: stepSize(palette, kPageFields, s, *message, false, true); break;
    case kRotationStepper:
    case kSlantStepper:
    case kTwistStepper:
      if (sign) stepAngle((message->id - kRotationStepper) / 2, int64_t{sign} * rotateStep(*message));
      break;
    case kFlipSlant:
    case kFlipTwist: {
      // The rotation as plain degrees: the flip mirrors what the field
      // shows, whatever way angles are counted.
      const int64_t r = TV_AtoD(fieldText(palette, kRotationField).c_str(), kThousand, nullptr, nullptr);
      if (message->id == kFlipSlant)
        skewBy(kHalfTurn - r, -r);
      else
        skewBy(-r, kHalfTurn - r);
      break;
    }
    case kLockToggle:
    case kConstrainToggle:
    case kPrintToggle: toggleCommand(message->id, message->data != 0); break;
    default:
      if (message->data == CTRLTEXT_RETURN && pageField(message->id)) apply_multi(palette);
      break;
  }
  return 0;
}

void apply_multi(WindowHandle *palette) {
  const PaletteSelection s = shownOf(CurDocument);
  if (!palette || !s.first) return;
  moveAndScale(readPlace(palette, kPageFields, s, true), s);
  applyAngles(palette, kPageFields, s.list);
  VLM_ActivateCurDWindow(0);
}

// ============================================================ the rotate tool

void editpalette_ROTATEMODE(int32_t) {
  Document *document = CurDocument;
  set_editpalette(kRotatePage, kRotateIcon, reinterpret_cast<void *>(editpalrotate_event), document);
  WindowHandle *palette = paletteShowing(kRotatePage);
  if (!palette) return;
  TV_SetReqObjAttr(palette, kHiddenToggle, CTRLATTR_Hidden, 1, TAG_END);
  const PaletteSelection s = shownOf(document);
  COORD centre[2] = {0, 0};
  const bool fixed = s.list && VLM_OBListRotatePoint(s.list, centre);
  setIconToggle(palette, kFixedCentreToggle, fixed, kFixedCentreIcon, kMovingCentreIcon);
  void *page = CurDWindow ? CurDWindow->currentpage : nullptr;
  char text[TV_CTOA_SIZE + 16];
  setText(palette, kLeftField, (VLM_DWPageHCtoA(page, centre[0], text), text));
  setText(palette, kTopField, (VLM_DWPageVCtoA(page, centre[1], text), text));
  showAngles(palette, kPageFields, s.list);
  showToggles(palette, s.list);
}

int32_t editpalrotate_event(WinMsg *message, void *) {
  WindowHandle *palette = paletteShowing(kRotatePage);
  if (!message || !palette) return 0;
  if (pageKey(message, palette, apply_rotate) || message->type != WINMSG_CONTROL) return 0;
  const int32_t sign = stepSign(*message);
  // The angle arrows of this page turn by whole degrees, not by the
  // rotate step of the preferences.
  const int64_t turn = int64_t{sign} * ((message->qualifiers & QUAL_SHIFT) ? kFineTurn : kCoarseTurn);
  switch (message->id) {
    case kApplyButton: apply_rotate(palette); break;
    case kLeftStepper:
      if (sign) aboutCentre(palette, saturate(int64_t{sign} * nudgeStep(*message)), 0);
      break;
    case kTopStepper:
      if (sign) aboutCentre(palette, 0, saturate(int64_t{sign} * nudgeStep(*message)));
      break;
    case kRotationStepper:
    case kSlantStepper:
    case kTwistStepper:
      if (sign) stepAngle((message->id - kRotationStepper) / 2, turn);
      break;
    case kFlipSlant: skewBy(kHalfTurn, 0); break;
    case kFlipTwist: skewBy(0, kHalfTurn); break;
    case kLockToggle:
    case kConstrainToggle:
    case kPrintToggle: toggleCommand(message->id, message->data != 0); break;
    case kFixedCentreToggle:
      if (message->data)
        aboutCentre(palette, 0, 0);
      else
        CommandLine("EDITOBJECT").word("ABOUTCENTER").run();
      break;
    default:
      if (message->data == CTRLTEXT_RETURN && pageField(message->id)) apply_rotate(palette);
      break;
  }
  return 0;
}

void apply_rotate(WindowHandle *palette) {
  const PaletteSelection s = shownOf(CurDocument);
  if (!palette || !s.first) return;
  if (TV_GetReqObjAttr(palette, kFixedCentreToggle, CTRLATTR_State))
    aboutCentre(palette, 0, 0);
  else
    CommandLine("EDITOBJECT").word("ABOUTCENTER").run();
  applyAngles(palette, kPageFields, s.list);
  VLM_ActivateCurDWindow(0);
}

// ============================================================ the top bar

void topbar_update(DWindow *window) {
  if (!window || !window->window || window->proofmode) return;
  WindowHandle *bar = window->window;
  const bool shown = barShown(window);
  for (uint16_t id = kBarFirst; id <= kBarLast; ++id) TV_SetReqObjAttr(bar, id, CTRLATTR_Hidden, !shown, TAG_END);
  if (!shown) {
    for (uint16_t id : kBarTexts) setText(bar, id, "");
    return;
  }
  const PaletteSelection s = shownOf(window->document);
  showPlace(bar, kBarFields, s);
  showAngles(bar, kBarFields, s.list);
}

void topbar_event(WinMsg *message) {
  DWindow *window = CurDWindow;
  if (!message || !window) return;
  if (message->type == WINMSG_SYSKEY) {
    syskeyevent(message);
    VLM_ActivateCurDWindow(0);
    return;
  }
  const uint16_t id = message->id;
  if (message->type != WINMSG_CONTROL || id < kBarFirst || id > kBarLast) {
    VLM_ActivateCurDWindow(0);
    return;
  }
  const PaletteSelection s = shownOf(window->document);
  const int32_t sign = stepSign(*message);
  bool field = false;
  switch (id) {
    case kBarLeftStepper: nudge(*message, true); break;
    case kBarTopStepper: nudge(*message, false); break;
    case kBarWidthStepper: stepSize(window->window, kBarFields, s, *message, true, false); break;
    case kBarHeightStepper: stepSize(window->window, kBarFields, s, *message, false, false); break;
    case kBarRotationStepper:
    case kBarSlantStepper:
    case kBarTwistStepper:
      if (sign) stepAngle((id - kBarRotationStepper) / 3, int64_t{sign} * rotateStep(*message));
      break;
    default:
      field = std::find(std::begin(kBarSilent), std::end(kBarSilent), id) == std::end(kBarSilent);
      if (field && message->data == CTRLTEXT_RETURN) topbar_apply(window);
      break;
  }
  // A key typed into a field leaves the keys with the field: the window
  // comes to the front only once the field is done with.
  if (!field || message->data == CTRLTEXT_RETURN) VLM_ActivateCurDWindow(0);
}

void topbar_apply(DWindow *window) {
  if (!window || !window->window || window->proofmode || window->mousemode != TOOL_OBJECT) return;
  WindowHandle *bar = window->window;
  const PaletteSelection s = shownOf(window->document);
  if (!s.first) return;
  const TypedPlace p = readPlace(bar, kBarFields, s, false);
  if (VLM_OBListCount(s.list) == 1 && s.first->kind == KIND_LINE)
    editLineTo(s.first, p);
  else
    moveAndScale(p, s);
  applyAngles(bar, kBarFields, s.list);
  VLM_ActivateCurDWindow(0);
}
