// The edit palette's border page and the border editor (the tool and
// resizing by the handles are tool.cpp's).
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "borders.h"
#include "library.h"

namespace talvenor::borders {

namespace {

// Arrow controls report which way they were pressed in their data.
constexpr uintptr_t kArrowAdd = 18, kArrowSubtract = 19;
// An eighth of an inch and a tenth of that; five degrees and one.
constexpr COORD kStep = 228600, kFineStep = 22860;
// Angles are held in thousandths of a degree, the scale of 1000 handed to TV_AtoD and TV_DtoA, so
// 5000 here is five degrees in a field.
constexpr int32_t kAngleStep = 5000, kFineAngleStep = 1000;
constexpr int32_t kHalfTurn = 180000;
constexpr int64_t kTurn = 360000;
constexpr uint16_t kFineQualifier = 0x2;
constexpr uint32_t kKeyReturn = 0x80000040u, kKeyEnter = 0x80000041u;
constexpr uint32_t kAttrLocked = 0x8000004Bu, kAttrConstrain = 0x8000004Cu, kAttrNoPrint = 0x8000004Du;
constexpr int32_t kHundredPercent = 1000;  // a scale field read in tenths of a percent

// Sums and products are worked out in 64 bits and brought back here. A result outside the 32-bit
// range stops at the nearest end instead of wrapping round to the other side of the page.
COORD saturate(int64_t value) {
  return static_cast<COORD>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

// An angle reduced to less than a whole turn, its sign kept.
int32_t reduceAngle(int64_t angle) { return static_cast<int32_t>(angle % kTurn); }

// A missing requester and a control without text both read as an empty string, so callers can
// parse or test the result without checking for null.
const char *fieldText(WindowHandle *requester, uint16_t id) {
  const auto *text =
      requester ? reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String)) : nullptr;
  return text ? text : "";
}

// The suffix goes into the angle fields and also into the words of ROTATE and SKEW. It comes from
// the module's string table and falls back to an empty string when the module or the string is
// missing.
const char *degreeSuffix(const BorderInstance *instance) {
  const char *text = instance->moduleapp ? TV_GetString(instance->moduleapp, kStringTable, kDegreeString) : nullptr;
  return text ? text : "";
}

// A control's command: its name, then words added by the caller, run at
// once. NULL when the command cannot be begun.
MacroCmd *begin(const BorderInstance *instance, const char *name) { return TV_BeginCmd(instance->application, name); }

// Null is accepted, so the result of begin or positionCommand can be passed straight in. A command
// that was never begun answers 0, as a failure to start does elsewhere.
int32_t run(MacroCmd *command) { return command ? TV_ExecuteCmd(command) : 0; }

// The first word is the command's name and the rest are its arguments. The list must hold at least
// one word, because the first is read before any test.
int32_t runWords(const BorderInstance *instance, std::initializer_list<const char *> words) {
  auto word = words.begin();
  MacroCmd *command = begin(instance, *word);
  if (!command) return 0;
  for (++word; word != words.end(); ++word) TV_AddCmdStr(command, *word);
  return run(command);
}

}  // namespace

// The row of the design whose path holds the same bytes as the drawn
// design's; -1 for none.
int32_t designRow(const BorderInstance *instance, const BorderDesign &drawn) {
  if (!instance || !instance->library) return -1;
  // A path's data is a four-byte length followed by that many bytes. The length is checked against
  // the handle's size before any byte is used: a size of 20 allows a length of 16 at most, and
  // anything larger counts as no path.
  auto bytesOf = [](MHandle path, uint32_t &length) -> const uint8_t * {
    if (!path || !path->data || path->size < 4) return nullptr;
    std::memcpy(&length, path->data, 4);
    if (length > path->size - 4) return nullptr;
    return static_cast<const uint8_t *>(path->data) + 4;
  };
  uint32_t length = 0;
  const uint8_t *bytes = bytesOf(drawn.path, length);
  int32_t row = 0;
  // The row goes up for each node, even one whose path can't be read, so it stays the node's
  // position in the library. TV_FindNodePos and the design list use that same position.
  for (void *node = OS_FirstNode(instance->library); node; node = OS_NextNode(node), ++row) {
    uint32_t other = 0;
    const uint8_t *theirs = bytesOf(static_cast<BorderDesign *>(node)->path, other);
    // The lengths are compared first, which keeps memcmp within both blocks. Two unreadable paths
    // don't match each other, since both pointers must be set.
    if (bytes && theirs && other == length && std::memcmp(bytes, theirs, length) == 0) return row;
  }
  return -1;
}

// --------------------------------------------- the edit palette's page

WindowHandle *borderPalette(BorderInstance *instance) {
  if (!instance) return nullptr;
  // The page is made once, on first use, and kept in the instance. A failed creation leaves the
  // pointer null, so the next call tries again.
  if (!instance->editpalette && instance->moduleapp)
    instance->editpalette = TV_CreateSubRequester(instance->moduleapp, kPaletteRequester);
  return instance->editpalette;
}

// This puts up the same page as editpalette_BORDER but passes no event handler and no data.
// Controls used while it is shown like this are not routed to editpalborder_event by this call.
WindowHandle *showDragPalette(BorderInstance *instance) {
  WindowHandle *page = borderPalette(instance);
  if (!page || !TVO_SetEditPalette(instance->application, page, instance->icon, nullptr, nullptr)) return nullptr;
  return page;
}

// A null text clears the field, and a null page makes the call do nothing.
void setPaletteText(WindowHandle *palette, uint16_t id, const char *text) {
  if (palette) TV_SetReqObjAttr(palette, id, CTRLATTR_String, text ? text : "", TAG_END);
}

// The object's page: its place and size, its angles, its flags, its
// design and thickness.
uintptr_t editpalette_BORDER(apphandle app, Object *object, const TagItem *tags) {
  BorderInstance *instance = instanceOf(tags);
  if (!instance || !object) return 0;
  loadborderpaths(instance);
  // The event handler gets only the instance as its data and finds its object here, so the object
  // has to be recorded before the page goes up with that handler.
  instance->edited = object;
  update_msys(app, object, instance);
  WindowHandle *page = borderPalette(instance);
  if (!page || !TVO_SetEditPalette(app, page, instance->icon, editpalborder_event, instance)) return 0;

  // Everything starts at zero, so an attribute the call doesn't fill in reads as zero or off
  // rather than as whatever was on the stack.
  COORD box[4] = {};
  int32_t angles[2] = {};
  COORD centre[2] = {};
  int16_t constrain = 0, noprint = 0, locked = 0, fixed = 0;
  TVO_GetObjectAttr(app, object, kAttrCoordBox, reinterpret_cast<uintptr_t>(box), kAttrConstrain,
                    reinterpret_cast<uintptr_t>(&constrain), kAttrNoPrint, reinterpret_cast<uintptr_t>(&noprint),
                    kAttrLocked, reinterpret_cast<uintptr_t>(&locked), kAttrFixedCentre,
                    reinterpret_cast<uintptr_t>(&fixed), kAttrCentre, reinterpret_cast<uintptr_t>(centre), kAttrAngles,
                    reinterpret_cast<uintptr_t>(angles), TAG_END);

  char text[TV_CTOA_SIZE + 16];
  int32_t row = -1;
  // If the object can't be locked, the thickness field keeps its old text and the row stays at -1,
  // so no design is shown as current. The data is used only between the lock and the unlock.
  if (const auto *data = static_cast<const BorderData *>(TVO_LockObject(app, object))) {
    setPaletteText(page, kPalThickness, VLM_HCtoA(instance, data->width, text) ? text : "");
    row = designRow(instance, data->design);
    TVO_UnlockObject(app, object);
  }
  // The list is handed to the control only after the library has changed, and before the current
  // row is set, because the row counts positions in the new list.
  if (instance->librarychanged) {
    TV_SetReqObjAttr(page, kPalDesign, CTRLATTR_Items, instance->library, TAG_END);
    instance->librarychanged = 0;
  }
  // A row of -1 is widened to pointer size with its sign. As a plain 32-bit argument it could be
  // read wrongly from the variable argument list.
  TV_SetReqObjAttr(page, kPalDesign, CTRLATTR_Current, static_cast<intptr_t>(row), TAG_END);

  // Left and top are converted relative to the object, while width and height below are plain
  // distances. readPlace uses the matching pairs of calls to read them back.
  VLM_DWObjectHCtoA(instance, object, box[0], text);
  setPaletteText(page, kPalLeft, text);
  VLM_DWObjectVCtoA(instance, object, box[1], text);
  setPaletteText(page, kPalTop, text);
  // The difference is taken in 64 bits, since two coordinates at opposite ends of the range are
  // further apart than 32 bits can hold. For example, 914400 - 228600 gives a width of 685800.
  VLM_HCtoA(instance, saturate(int64_t{box[2]} - box[0]), text);
  setPaletteText(page, kPalWidth, text);
  VLM_VCtoA(instance, saturate(int64_t{box[3]} - box[1]), text);
  setPaletteText(page, kPalHeight, text);
  // The box just shown is the object's present size, so both scales go back to 100% (1000 over
  // 10). Left at 200%, the next apply would double the size again.
  TV_DtoA(kHundredPercent, 10, "%", text);
  setPaletteText(page, kPalScaleX, text);
  setPaletteText(page, kPalScaleY, text);

  // Fields that already say the object's angles keep the split the user
  // typed; otherwise the smaller angle is shown as the rotation.
  const char *shown[3] = {fieldText(page, kPalRotation), fieldText(page, kPalSkew1), fieldText(page, kPalSkew2)};
  // All three fields must hold text. A page that has just been made has none to keep and falls
  // through to the split worked out below.
  bool keep = *shown[0] && *shown[1] && *shown[2];
  if (keep) {
    // The object has two angles but the page has three fields, so many splits mean the same thing.
    // With angles of 30 and 45 degrees, fields of 10, 20 and 35 are kept, since 20 + 10 = 30 and
    // 35 + 10 = 45.
    const int64_t r = TV_AtoD(shown[0], 1000, nullptr, nullptr);
    keep = reduceAngle(TV_AtoD(shown[1], 1000, nullptr, nullptr) + r) == angles[0] &&
           reduceAngle(TV_AtoD(shown[2], 1000, nullptr, nullptr) + r) == angles[1];
  }
  if (!keep) {
    // For angles of 30 and 45 degrees the rotation is 30 and the skews are 0 and 15. On a tie the
    // second angle is taken: -10 and 10 give a rotation of 10 with skews of -20 and 0.
    const int32_t r = std::llabs(angles[0]) < std::llabs(angles[1]) ? angles[0] : angles[1];
    const char *suffix = degreeSuffix(instance);
    const int64_t values[3] = {r, int64_t{angles[0]} - r, int64_t{angles[1]} - r};
    const uint16_t ids[3] = {kPalRotation, kPalSkew1, kPalSkew2};
    for (int i = 0; i < 3; ++i) {
      TV_DtoA(saturate(values[i]), 1000, suffix, text);
      setPaletteText(page, ids[i], text);
    }
  }
  TV_SetReqObjAttr(page, kPalLock, CTRLATTR_State, locked ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(page, kPalConstrain, CTRLATTR_State, constrain ? 1 : 0, TAG_END);
  TV_SetReqObjAttr(page, kPalNoPrint, CTRLATTR_State, noprint ? 1 : 0, TAG_END);
  return 1;
}

namespace {

// The place the fields give: left and top as the object's coordinates,
// width and height as distances, the scales in tenths of a percent. A
// negative scale turns the box inside out: nothing is placed then.
struct Place {
  // The far edges aren't stored. farEdge works them out from these when a command is written, so
  // resizeBy can change the width or height first.
  COORD x, y, width, height;
  int32_t across, down;
};

// The fields are read as they stand now, including text typed but not yet applied. The place is
// filled in even when the answer is false, and callers must not use it then.
bool readPlace(BorderInstance *instance, WindowHandle *palette, Object *object, Place &place) {
  place.x = VLM_AtoDWObjectHC(instance, object, fieldText(palette, kPalLeft), nullptr, nullptr);
  place.y = VLM_AtoDWObjectVC(instance, object, fieldText(palette, kPalTop), nullptr, nullptr);
  place.width = VLM_AtoHC(instance, fieldText(palette, kPalWidth), nullptr, nullptr);
  place.height = VLM_AtoVC(instance, fieldText(palette, kPalHeight), nullptr, nullptr);
  place.across = TV_AtoD(fieldText(palette, kPalScaleX), 10, nullptr, nullptr);
  place.down = TV_AtoD(fieldText(palette, kPalScaleY), 10, nullptr, nullptr);
  return place.across >= 0 && place.down >= 0;
}

// The far edge of a side scaled by a factor in thousandths: the product
// and the sum in 64 bits, held to the coordinate range.
COORD farEdge(COORD from, COORD size, int32_t scale) {
  // A side of 914400 at 150% starting at 228600 ends at 228600 + 914400 * 1500 / 1000 = 1600200.
  // Multiplying first keeps the fraction that dividing first would lose.
  return saturate(int64_t{from} + int64_t{size} * scale / kHundredPercent);
}

// "EXTENSION" "EDITBORDER" "POSITION" and the box; NULL when the command
// cannot be begun.
MacroCmd *positionCommand(BorderInstance *instance, Object *object, const Place &place) {
  // The words must go in this order: left, top, right, bottom. The caller may add further words,
  // as apply_border does for the thickness, and then has to run the command.
  MacroCmd *command = begin(instance, "EXTENSION");
  if (!command) return nullptr;
  TV_AddCmdStr(command, "EDITBORDER");
  TV_AddCmdStr(command, "POSITION");
  VLM_AddCmdObjectHCOORD(instance, command, object, place.x);
  VLM_AddCmdObjectVCOORD(instance, command, object, place.y);
  VLM_AddCmdObjectHCOORD(instance, command, object, farEdge(place.x, place.width, place.across));
  VLM_AddCmdObjectVCOORD(instance, command, object, farEdge(place.y, place.height, place.down));
  return command;
}

// The answer is signed, and it is 0 when the data is neither arrow code. The event handler tests
// for that 0 and sends no command.
COORD stepOf(const WinMsg *message) {
  const COORD step = (message->qualifiers & kFineQualifier) ? kFineStep : kStep;
  return message->data == kArrowAdd ? step : message->data == kArrowSubtract ? -step : 0;
}

// This follows the same rule as stepOf, in thousandths of a degree: the subtract arrow with the
// fine qualifier gives -1000.
int32_t angleStepOf(const WinMsg *message) {
  const int32_t step = (message->qualifiers & kFineQualifier) ? kFineAngleStep : kAngleStep;
  return message->data == kArrowAdd ? step : message->data == kArrowSubtract ? -step : 0;
}

// The offsets are relative, so the page's fields are not read and text still waiting in them plays
// no part. NOSNAP goes last, after both distances.
int32_t moveBy(BorderInstance *instance, COORD dx, COORD dy) {
  MacroCmd *command = begin(instance, "MOVE");
  if (!command) return 0;
  TV_AddCmdStr(command, "OFFSET");
  VLM_AddCmdHCOORD(instance, command, dx);
  VLM_AddCmdVCOORD(instance, command, dy);
  TV_AddCmdStr(command, "NOSNAP");
  return run(command);
}

// There is no relative form here: the whole place is read from the fields, changed and sent as a
// new box. Anything typed but not applied goes along with it. The step is added before scaling, so
// at 200% a step of 228600 moves the far edge by 457200.
int32_t resizeBy(BorderInstance *instance, WindowHandle *palette, Object *object, COORD dw, COORD dh) {
  Place place{};
  if (!readPlace(instance, palette, object, place)) return 0;
  place.width = saturate(int64_t{place.width} + dw);
  place.height = saturate(int64_t{place.height} + dh);
  return run(positionCommand(instance, object, place));
}

// The attribute is written as a 16-bit value, so the variable must have that size. It reads as 0
// if the call writes nothing.
int16_t objectFlag(const BorderInstance *instance, Object *object, uint32_t attribute) {
  int16_t value = 0;
  TVO_GetObjectAttr(instance->application, object, attribute, reinterpret_cast<uintptr_t>(&value), TAG_END);
  return value;
}

bool isTextField(uint16_t id) {
  for (uint16_t field : {kPalLeft, kPalTop, kPalWidth, kPalHeight, kPalScaleX, kPalScaleY, kPalRotation, kPalSkew1,
                         kPalSkew2, kPalThickness})
    if (id == field) return true;
  return false;
}

// The design is sent by name, not by row, so the row is first looked up in the library. With no
// row chosen, a row past the end or a design without a name, nothing is sent.
int32_t chooseDesign(BorderInstance *instance, WindowHandle *palette) {
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(palette, kPalDesign, CTRLATTR_Current));
  void *node = instance->library && row >= 0 ? TV_FindNodePos(instance->library, row) : nullptr;
  const char *name = node ? designName(static_cast<BorderDesign *>(node)) : nullptr;
  if (!name) return 0;
  return runWords(instance, {"EXTENSION", "EDITBORDER", "BORDERSTYLE", name});
}

}  // namespace

// This acts on the page and object that editpalette_BORDER stored in the instance, and does
// nothing until both are there. It returns 0 on every path, whether or not a command ran.
int32_t editpalborder_event(WinMsg *message, void *data) {
  auto *instance = static_cast<BorderInstance *>(data);
  if (!message || !instance) return 0;
  WindowHandle *palette = instance->editpalette;
  Object *object = instance->edited;
  if (!palette || !object) return 0;
  if (message->type == WINMSG_SYSKEY) {
    const auto key = static_cast<uint32_t>(message->data);
    if (key == kKeyReturn || key == kKeyEnter) apply_border(instance, palette, object);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  switch (message->id) {
    case kPalApply: apply_border(instance, palette, object); break;
    // The four place arrows send their command at once. Left and top move the object by an offset,
    // while width and height send a whole new box built from the fields.
    case kPalLeftArrow:
      if (const COORD step = stepOf(message)) moveBy(instance, step, 0);
      break;
    case kPalTopArrow:
      if (const COORD step = stepOf(message)) moveBy(instance, 0, step);
      break;
    case kPalWidthArrow:
      if (const COORD step = stepOf(message)) resizeBy(instance, palette, object, step, 0);
      break;
    case kPalHeightArrow:
      if (const COORD step = stepOf(message)) resizeBy(instance, palette, object, 0, step);
      break;
    // The angle arrows change one field and leave the other two at a step of 0. A rotation step
    // shifts both of the object's angles, and a skew step shifts just one.
    case kPalRotationArrow:
      if (const int32_t step = angleStepOf(message)) ep_rotate(instance, palette, object, step, 0, 0);
      break;
    case kPalSkew1Arrow:
      if (const int32_t step = angleStepOf(message)) ep_rotate(instance, palette, object, 0, step, 0);
      break;
    case kPalSkew2Arrow:
      if (const int32_t step = angleStepOf(message)) ep_rotate(instance, palette, object, 0, 0, step);
      break;
    // Half a turn is added to the skew field and then reduced: 10 degrees becomes 190, and a
    // second press makes 370, which is shown as 10 again.
    case kPalTurnSkew1: ep_rotate(instance, palette, object, 0, kHalfTurn, 0); break;
    case kPalTurnSkew2: ep_rotate(instance, palette, object, 0, 0, kHalfTurn); break;
    // The word is chosen from the object's own flag and not from the check box, which may already
    // have changed by the time the event arrives. The command therefore always asks for the
    // opposite of what the object has now.
    case kPalLock: runWords(instance, {objectFlag(instance, object, kAttrLocked) ? "UNLOCK" : "LOCK"}); break;
    case kPalConstrain:
      runWords(instance, {"EDITOBJECT", objectFlag(instance, object, kAttrConstrain) ? "FREE" : "CONSTRAIN"});
      break;
    case kPalNoPrint:
      runWords(instance, {"EDITOBJECT", objectFlag(instance, object, kAttrNoPrint) ? "PRINT" : "NOPRINT"});
      break;
    case kPalEditor: editborder(instance, object); break;
    case kPalDesign: chooseDesign(instance, palette); break;
    default:
      // A text field keeps the Return typed into it and reports it as its
      // own event: that applies the page as the key would.
      if (message->data == CTRLTEXT_RETURN && isTextField(message->id)) apply_border(instance, palette, object);
      break;
  }
  return 0;
}

// The place and thickness are put into words before ep_rotate runs its own command, so nothing
// that call does to the page can change them. They are run after it. A negative scale stops the
// whole apply, angles included.
int32_t apply_border(BorderInstance *instance, WindowHandle *palette, Object *object) {
  if (!instance || !palette || !object) return 0;
  Place place{};
  if (!readPlace(instance, palette, object, place)) return 0;
  MacroCmd *command = positionCommand(instance, object, place);
  if (!command) return 0;
  TV_AddCmdStr(command, "THICKNESS");
  VLM_AddCmdRCOORD(instance, command, VLM_AtoHC(instance, fieldText(palette, kPalThickness), nullptr, nullptr));
  // With steps of 0 this only tidies the three angle fields and sends whatever difference there is
  // between them and the object.
  ep_rotate(instance, palette, object, 0, 0, 0);
  return run(command);
}

// The steps are added to the fields, the fields are rewritten, and the object is then sent the
// difference between what they say and what it has. Angles typed but not yet applied therefore go
// out with the next arrow press. The answer is 1 when nothing needed to change.
int32_t ep_rotate(BorderInstance *instance, WindowHandle *palette, Object *object, int32_t d, int32_t d1, int32_t d2) {
  if (!instance || !palette || !object) return 0;
  // Reducing keeps the field under a whole turn: 358 degrees plus 5 is shown as 3. The difference
  // sent below is then 3 - 358 = -355, which ends in the same direction as 5.
  const int32_t rotation = reduceAngle(int64_t{TV_AtoD(fieldText(palette, kPalRotation), 1000, nullptr, nullptr)} + d);
  const int32_t skew1 = reduceAngle(int64_t{TV_AtoD(fieldText(palette, kPalSkew1), 1000, nullptr, nullptr)} + d1);
  const int32_t skew2 = reduceAngle(int64_t{TV_AtoD(fieldText(palette, kPalSkew2), 1000, nullptr, nullptr)} + d2);
  const char *suffix = degreeSuffix(instance);
  char text[TV_CTOA_SIZE + 16];
  TV_DtoA(rotation, 1000, suffix, text);
  setPaletteText(palette, kPalRotation, text);
  TV_DtoA(skew1, 1000, suffix, text);
  setPaletteText(palette, kPalSkew1, text);
  TV_DtoA(skew2, 1000, suffix, text);
  setPaletteText(palette, kPalSkew2, text);

  int32_t angles[2] = {};
  TVO_GetObjectAttr(instance->application, object, kAttrAngles, reinterpret_cast<uintptr_t>(angles), TAG_END);
  // Each difference lies within two turns: it is written as it is.
  const int64_t first = int64_t{skew1} + rotation - angles[0];
  // Equal differences mean both angles move together, which is a plain rotation. From 0 and 0, a
  // rotation step of 5 gives 5 and 5 and sends ROTATE 5, while a step on the first skew gives 5
  // and 0 and sends SKEW 5 0.
  const int64_t second = int64_t{skew2} + rotation - angles[1];
  if (first == second && first == 0) return 1;
  MacroCmd *command = begin(instance, first == second ? "ROTATE" : "SKEW");
  if (!command) return 0;
  XK_AddCmdDec(command, saturate(first), 1000, suffix);
  if (first != second) XK_AddCmdDec(command, saturate(second), 1000, suffix);
  return run(command);
}

// ---------------------------------------------------- the border editor

namespace {

// The editor's record, its requester's user pointer.
struct EditorData {
  // The record lives on editborder's stack, so the requester's user pointer is good only until
  // that function returns. The style lists in it belong to editborder, which also frees them.
  BorderInstance *instance;
  List *styles[2];
  const char *emptyname;
  uint32_t white, gray, black;
  BorderColor colours[2];  // primary, secondary
};

// Index 0 is the primary side and 1 the secondary in both tables, matching the styles and colours
// in EditorData. Loops and handlers rely on that shared order.
constexpr uint16_t kColourPopUps[2] = {kEdPrimary, kEdSecondary};
constexpr uint16_t kTintFields[2] = {kEdPrimaryTint, kEdSecondaryTint};
// Messages of the design list: a press, the page and line steps, and the
// thumb moved.
constexpr uintptr_t kListPress = 2, kListPageUp = 5, kListPageDown = 6, kListLineUp = 9, kListLineDown = 10,
                    kListThumb = 13;
// Tints are in hundredths of a percent, the scale of 100 used with the tint fields, so 10000 is
// 100%.
constexpr uint16_t kFullTint = 10000;
// The sample names: Helvetica at 10 points, a quarter inch in from the
// row's left; an em is 10,000 units of the font's widths, but each
// character is advanced by 11,000ths of the size, a little wider.
constexpr COORD kNameSize = 254000, kNameIndent = 228600;
constexpr int32_t kNameWidth = 10000, kNameEm = 11000, kKernEm = 10000;
// The factor at which a part keeps its own size.
constexpr float kWholeScale = 10000.0f;

// The answer is null until editborder has stored its record, so functions called with a requester
// test it before anything else.
EditorData *editorOf(WindowHandle *requester) {
  return requester ? reinterpret_cast<EditorData *>(TV_GetWindowAttr(requester, WINATTR_UserPointer)) : nullptr;
}

int32_t designCount(const BorderInstance *instance) {
  return instance->library ? static_cast<int32_t>(TV_CountNodes(instance->library)) : 0;
}

BorderDesign *designAt(const BorderInstance *instance, int32_t row) {
  return instance->library && row >= 0 ? static_cast<BorderDesign *>(TV_FindNodePos(instance->library, row)) : nullptr;
}

// The scroll position is kept only in the control. Drawing, pressing and the selection bar all ask
// for it here, so they agree on which design is at the top.
int32_t firstRow(WindowHandle *requester) {
  return static_cast<int32_t>(TV_GetReqObjAttr(requester, kEdList, CTRLATTR_ScrollPos));
}

DrawHandle *listDraw(WindowHandle *requester) {
  return reinterpret_cast<DrawHandle *>(TV_GetReqObjAttr(requester, kEdList, CTRLATTR_DrawHandle));
}

// The list's size in pixels; false when it has none to draw in.
bool listSize(DrawHandle *draw, int32_t &width, int32_t &height) {
  if (!draw) return false;
  width = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Width));
  height = static_cast<int32_t>(TV_GetDrawAttr(draw, DRAWATTR_Height));
  return width > 0 && height > 0;
}

// A fill of black at a tint, complete in itself: no style is looked up.
uint8_t *blackFill(apphandle app, uint16_t tint, uint32_t *length) {
  // The record is filled with defaults first and then only the tint is changed. The returned block
  // belongs to the caller, and editborder_update frees it with TV_MFree.
  BorderColor record;
  DefaultColorEdit(app, &record);
  record.styletint = tint;
  return BuildColorEdit(app, &record, length, 0);
}

// This builds the text attributes set on the output before drawName runs. Rotation, bold and
// italic are written out as 0 rather than left unsaid. The caller frees the result.
uint8_t *nameLook(uint32_t *length) {
  CommandStringBuilder *builder = TV_BeginCommandString();
  if (!builder) return nullptr;
  const char *font = "Helvetica";
  // The chain stops at the first step that fails. The half-built string is then given up through
  // TV_AbortCommandString, so a builder is always either ended or aborted.
  const bool built =
      TV_StartCommand(builder, TEXT_TYPEFONT, 0) &&
      TV_AddCommandDATA(builder, font, static_cast<uint32_t>(std::strlen(font))) && TV_EndCommand(builder) &&
      TV_StartCommand(builder, TEXT_TYPESIZE, 0) && TV_AddCommandVNUM(builder, kNameSize) && TV_EndCommand(builder) &&
      TV_StartCommand(builder, TEXT_TYPEWIDTH, 0) && TV_AddCommandVNUM(builder, kNameWidth) && TV_EndCommand(builder) &&
      TV_StartCommand(builder, TEXT_ROTATE, 0) && TV_AddCommandVNUM(builder, 0) && TV_EndCommand(builder) &&
      TV_StartCommand(builder, TEXT_BOLD, 0) && TV_AddCommandVNUM(builder, 0) && TV_EndCommand(builder) &&
      TV_StartCommand(builder, TEXT_ITALIC, 0) && TV_AddCommandVNUM(builder, 0) && TV_EndCommand(builder);
  if (!built) {
    TV_AbortCommandString(builder);
    return nullptr;
  }
  return TV_EndCommandString(builder, length);
}

// The output must already have its text look and fill set, since the widths and kerning used here
// are asked of it. A design with no name, or one that yields no characters, draws nothing.
void drawName(BorderInstance *instance, TVD_Output *output, const BorderDesign *design, COORD x, COORD baseline) {
  const char *name = designName(design);
  if (!name) return;
  const std::vector<uint8_t> unicode = unicodeName(instance->application, name);
  std::vector<uint32_t> codes;
  const uint8_t *cursor = unicode.data();
  auto remaining = static_cast<int32_t>(unicode.size());
  uint32_t code = 0;
  // The converted name is a run of variable-length numbers. Each call moves the cursor on and
  // lowers the remaining count, and the loop ends at the end of the data or at a number that can't
  // be read. Zero codes are dropped.
  while (remaining > 0 && TV_GetVNumL(&cursor, &remaining, &code) > 0)
    if (code) codes.push_back(code);
  if (codes.empty() || !TVD_BeginTextLine(output)) return;
  int64_t at = x;
  for (size_t i = 0; i < codes.size(); ++i) {
    // A character 5500 units wide advances 254000 * 5500 / 11000 = 127000. The running position
    // stays in 64 bits and is only narrowed when a character is put out.
    const int64_t advance = int64_t{kNameSize} * TVD_GetCharWidth(output, codes[i]) / kNameEm;
    TVD_OutputChar(output, saturate(at), baseline, codes[i], saturate(advance));
    at += advance;
    // Kerning belongs to a pair of characters, so none is added after the last one, where there is
    // no next code to read.
    if (i + 1 < codes.size()) at += int64_t{kNameSize} * TVD_GetKernAmount(output, codes[i], codes[i + 1]) / kKernEm;
  }
  TVD_EndTextLine(output);
}

// The thickness that makes the tallest part the top side uses as tall as
// the room under the name.
COORD sampleThickness(const BorderDesign &design, COORD room) {
  COORD tallest = 0;
  // Slots marked unused are skipped, as their value names no part to measure.
  for (int slot : {kCorners, kCorners + 1, kMiddles, kDashes, kAltDashes}) {
    const uint8_t part = design.parts[slot];
    if (part & kUnused) continue;
    tallest = std::max(tallest, getpartheight(design.path, part, kWholeScale));
  }
  if (tallest <= 0 || room <= 0) return 0;
  // With a tallest part of 600, a design size of 400 and room for 300000, the thickness is 200000;
  // scaled by 200000 / 400, the part is 300000 tall. An answer of 0 tells the caller to draw no
  // sample.
  return saturate(int64_t{room} * design.designsize / tallest);
}

void redrawList(WindowHandle *requester) { editborder_update(requester); }

// A press in the list picks the row under the pointer; the thickness
// becomes the picked design's own.
void pressList(WindowHandle *requester, EditorData &data, const WinMsg &message) {
  BorderInstance *instance = data.instance;
  int32_t width = 0, height = 0;
  const int32_t count = designCount(instance);
  if (!listSize(listDraw(requester), width, height) || height <= 5 || count == 0) return;
  const int32_t first = firstRow(requester);
  // With a list 105 pixels high, a press at y = 52 gives 50 * rows / 100, halfway down the visible
  // rows. Multiplying before dividing keeps the row exact in whole numbers.
  int32_t row = first + (message.y - 2) * kEdVisibleRows / (height - 5);
  // Presses in the margins can come out one row too high or too low, so the row is held to those
  // in view. The next line makes a press below the last design pick that design.
  row = std::clamp(row, first, first + kEdVisibleRows - 1);
  row = std::min(row, count - 1);
  // Pressing the row already selected stops here, so a thickness the user has typed is not
  // replaced by the design's default.
  if (row == instance->selectedrow) return;
  instance->selectedrow = static_cast<int16_t>(row);
  if (const BorderDesign *design = designAt(instance, row)) {
    char text[TV_CTOA_SIZE + 16];
    VLM_HCtoA(instance, design->defaultsize, text);
    TV_SetReqObjAttr(requester, kEdThickness, CTRLATTR_String, text, TAG_END);
  }
  redrawList(requester);
}

void scrollList(WindowHandle *requester, EditorData &data, uintptr_t kind) {
  const int32_t count = designCount(data.instance);
  // This is the highest first row that still fills the list, or 0 when every design fits at once.
  const int32_t last = std::max(0, count - kEdVisibleRows);
  const int32_t first = firstRow(requester);
  int32_t to = first;
  // Paging stops at the ends instead of running past them, and a line step at an end stays put.
  // Any other kind returns without setting the position or redrawing.
  switch (kind) {
    case kListPageUp: to = std::max(0, first - kEdVisibleRows); break;
    case kListPageDown: to = std::min(last, first + kEdVisibleRows); break;
    case kListLineUp: to = first > 0 ? first - 1 : first; break;
    case kListLineDown: to = first < last ? first + 1 : first; break;
    default: return;
  }
  to = std::max(0, std::min(to, std::max(first, last)));
  TV_SetReqObjAttr(requester, kEdList, CTRLATTR_ScrollPos, static_cast<uintptr_t>(to), TAG_END);
  redrawList(requester);
}

}  // namespace

// The editor runs from start to finish inside this call: fill the requester from the object, wait
// for it to end, apply on OK, then free everything. The answer is 1 once it has been shown,
// whether it ended by OK or Cancel.
int32_t editborder(BorderInstance *instance, Object *object) {
  if (!instance || !object || !instance->moduleapp) return 0;
  WindowHandle *requester = TV_CreateRequester(instance->moduleapp, kEditorRequester);
  if (!requester) return 0;
  apphandle app = instance->application;
  loadborderpaths(instance);
  EditorData data{};
  data.instance = instance;
  data.emptyname = "";
  // The record is attached before the requester runs, because the callback and the drawing find
  // all their state through it.
  TV_SetWindowAttr(requester, WINATTR_UserPointer, &data, TAG_END);
  if (WindowHandle *parent = TVO_GetParentWH(app, object))
    TV_SetWindowAttr(requester, WINATTR_SheetParent, parent, TAG_END);
  instance->edited = object;

  for (List *&styles : data.styles) styles = TVO_CreateStyleList(app, object, 4, 6);
  data.white = TV_AllocPenRGB(app, 255, 255, 255);
  data.gray = TV_AllocPenRGB(app, 128, 128, 128);
  data.black = TV_AllocPenRGB(app, 0, 0, 0);
  // Both colours get defaults first, so they hold usable values even if the object can't be locked
  // for its own.
  for (BorderColor &colour : data.colours) DefaultColorEdit(app, &colour);
  COORD width = 0;
  int32_t row = -1;
  if (const auto *border = static_cast<const BorderData *>(TVO_LockObject(app, object))) {
    ParseColorEdit(app, object, &data.colours[0], border->primary, border->primarylength);
    ParseColorEdit(app, object, &data.colours[1], border->secondary, border->secondarylength);
    width = border->width;
    row = designRow(instance, border->design);
    TVO_UnlockObject(app, object);
  }
  char text[TV_CTOA_SIZE + 16];
  // Each pop-up gets its list before the colour is installed in it. The tint is then shown as a
  // percentage: 5000 over 100 reads as 50%.
  for (int i = 0; i < 2; ++i) {
    TV_SetReqObjAttr(requester, kColourPopUps[i], CTRLATTR_List, data.styles[i], TAG_END);
    install_linefill_color(instance, requester, data.styles[i], &data.colours[i], kColourPopUps[i]);
    TV_DtoA(data.colours[i].styletint, 100, "%", text);
    TV_SetReqObjAttr(requester, kTintFields[i], CTRLATTR_String, text, TAG_END);
  }
  VLM_HCtoA(instance, width, text);
  TV_SetReqObjAttr(requester, kEdThickness, CTRLATTR_String, text, TAG_END);

  // The selected design in view, with as many rows after it as the list
  // holds where the library allows.
  instance->selectedrow = static_cast<int16_t>(row);
  const int32_t count = designCount(instance);
  // If the list showed four rows, design 8 of 10 would leave only two rows to fill, so the first
  // row becomes 10 - 4 = 6. With fewer designs than rows it is 0.
  int32_t first = std::max(row, 0);
  if (count - first < kEdVisibleRows) first = std::max(0, count - kEdVisibleRows);
  TV_SetReqObjAttr(requester, kEdList, CTRLATTR_ScrollPos, static_cast<uintptr_t>(first), CTRLATTR_ViewSize,
                   static_cast<uintptr_t>(kEdVisibleRows), CTRLATTR_Total, static_cast<uintptr_t>(count), TAG_END);

  const WinMsg *ending = TV_DoRequester(requester, editborder_callback, 0);
  // Applying has to come before the cleanup, since applyborder reads the requester's fields and
  // the record. Cancel skips it but does not undo what the Apply button has already run.
  if (ending && ending->type == WINMSG_CONTROL && ending->id == kEdOK) applyborder(requester);

  for (List *styles : data.styles)
    if (styles) TVO_FreeStyleList(app, styles);
  for (uint32_t pen : {data.white, data.gray, data.black}) TV_FreePen(app, pen);
  TV_FreeRequester(requester);
  return 1;
}

// An answer of -1 ends the requester and 0 keeps it open. Only OK and Cancel end it, and the
// applying for OK is left to editborder.
int32_t editborder_callback(WinMsg *message) {
  if (!message) return 0;
  WindowHandle *requester = message->window;
  EditorData *data = editorOf(requester);
  if (!data) return 0;
  switch (message->type) {
    // Opening, resizing and refreshing all repaint the whole list, as the drawing is made by this
    // code and scaled to the list's present size.
    case WINMSG_REFRESH:
    case WINMSG_SIZE:
    case WINMSG_OPEN: redrawList(requester); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == kEdList) redrawList(requester);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  BorderInstance *instance = data->instance;
  switch (message->id) {
    case kEdOK:
    case kEdCancel: return -1;
    case kEdApply: applyborder(requester); break;
    case kEdPrimary:
    case kEdSecondary: {
      // The pop-up's own id is passed on here. The edit buttons below have different ids, so they
      // take the pop-up's id from kColourPopUps.
      const int i = message->id == kEdPrimary ? 0 : 1;
      remove_linefill_color(instance, requester, data->styles[i], &data->colours[i], message->id);
      break;
    }
    case kEdEditPrimary:
    case kEdEditSecondary: {
      const int i = message->id == kEdEditPrimary ? 0 : 1;
      edit_linefill_color(instance, requester, data->styles[i], &data->colours[i], kColourPopUps[i]);
      break;
    }
    case kEdList:
      switch (message->data) {
        case kListPress: pressList(requester, *data, *message); break;
        case kListPageUp:
        case kListPageDown:
        case kListLineUp:
        case kListLineDown: scrollList(requester, *data, message->data); break;
        // Only a redraw is needed for the thumb, because the drawing asks the control for its
        // scroll position each time.
        case kListThumb: redrawList(requester); break;
        default: break;
      }
      break;
    default: break;
  }
  return 0;
}

// The list is painted in layers: white, then the designs if an output can be opened, then the
// selection bar. Without an output, the white and the bar are still drawn.
void editborder_update(WindowHandle *requester) {
  EditorData *data = editorOf(requester);
  DrawHandle *draw = listDraw(requester);
  int32_t width = 0, height = 0;
  if (!data || !listSize(draw, width, height)) return;
  BorderInstance *instance = data->instance;
  apphandle app = instance->application;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  // Clearing first also removes the old selection bar. The bar is drawn by inverting, so drawing
  // it over itself would make it vanish.
  TV_SetForePen(draw, data->white);
  TV_DrawFilledBoxXY(draw, 0, 0, static_cast<int16_t>(width - 1), static_cast<int16_t>(height - 1));
  const int32_t count = designCount(instance);
  const int32_t first = firstRow(requester);
  // The limit of 14 pixels is the 7-pixel margin on each side, so a smaller list would leave no
  // room for the rows.
  TVD_Output *output = count > 0 && width > 14 && height > 14 && instance->display
                           ? TVD_OpenOutput(instance->display, TVD_OUTPUT_SCREEN, OUTATTR_Window, requester,
                                            OUTATTR_Target, draw, TAG_END)
                           : nullptr;
  if (output) {
    // The look and fills are built once, outside the strip loop, since every strip draws the same
    // picture with them. A block that couldn't be built is null, and its attribute is then not
    // set.
    uint32_t lookLength = 0, blackLength = 0, grayLength = 0;
    uint8_t *look = nameLook(&lookLength);
    uint8_t *black = blackFill(app, kFullTint, &blackLength);
    uint8_t *gray = blackFill(app, kFullTint / 2, &grayLength);
    uint32_t paperLength = 0;
    uint8_t *paper = blackFill(app, 0, &paperLength);
    if (TVD_BeginTileOutput(output, TAG_END)) {
      int16_t more = 0;
      // The output is made in strips, and the whole picture is drawn again for each one until
      // TVD_EndStripOutput reports that no more are due.
      do {
        if (!TVD_BeginStripOutput(output)) break;
        int32_t from[2] = {}, to[2] = {};
        // The margins are given in pixels and converted to the output's own coordinates, in which
        // the row heights and the name size are measured.
        TVD_ApplyITM2D(output, from, 7, 7);
        TVD_ApplyITM2D(output, to, width - 1 - 7, height - 1 - 7);
        // The strip's picture covers the whole list: it is cleared there.
        int32_t corner[2] = {};
        TVD_ApplyITM2D(output, corner, width, height);
        const CBBox whole{0, 0, corner[0], corner[1]};
        if (paper) TVD_SetOutputAttr(output, kOutFillData, paper, kOutFillLength, paperLength, TAG_END);
        TVD_FillCBBox(output, &whole);
        const int64_t rowHeight = (int64_t{to[1]} - from[1]) / kEdVisibleRows;
        // The loop ends at the last visible row or the last design, whichever comes first, so a
        // short library leaves blank rows at the bottom.
        for (int32_t i = 0; i < kEdVisibleRows && first + i < count; ++i) {
          const BorderDesign *design = designAt(instance, first + i);
          if (!design) break;
          const COORD top = saturate(from[1] + rowHeight * i), bottom = saturate(from[1] + rowHeight * (i + 1));
          TVD_BeginObjectOutput(output);
          if (look) TVD_SetOutputAttr(output, OUTATTR_TextAttrs, look, OUTATTR_TextAttrsLength, lookLength, TAG_END);
          if (black) TVD_SetOutputAttr(output, kOutFillData, black, kOutFillLength, blackLength, TAG_END);
          // The baseline lies one name size below the top of the row, and the sample starts at
          // that same height, so the name stands above the border.
          drawName(instance, output, design, saturate(int64_t{from[0]} + kNameIndent),
                   saturate(int64_t{top} + kNameSize));
          const COORD sampleTop = saturate(int64_t{top} + kNameSize);
          // Zero means the row has no room under the name or the design has no measurable part.
          // The name is then drawn alone.
          if (const COORD thickness = sampleThickness(*design, saturate(int64_t{bottom} - sampleTop))) {
            const COORD rect[4] = {from[0], sampleTop, to[0], bottom};
            drawbordertop(app, output, design, rect, thickness, black, blackLength, gray, grayLength);
          }
          TVD_EndObjectOutput(output);
        }
        // The flag is cleared before each call, so the loop ends if the call leaves it untouched.
        more = 0;
        TVD_EndStripOutput(output, &more);
      } while (more);
      TVD_EndTileOutput(output);
    }
    TV_MFree(look);
    TV_MFree(black);
    TV_MFree(gray);
    TV_MFree(paper);
    TVD_CloseOutput(output);
  }
  // The bar goes on last, and outside the test for an output, because it inverts what is already
  // on the list.
  draw_borderselect(requester);
}

// The bar is drawn by inverting, so this must follow a full repaint: a second call on the same
// picture would take the bar away again. Nothing is drawn when the selected row is scrolled out of
// view.
void draw_borderselect(WindowHandle *requester) {
  EditorData *data = editorOf(requester);
  DrawHandle *draw = listDraw(requester);
  int32_t width = 0, height = 0;
  if (!data || !listSize(draw, width, height) || height <= 9 || width <= 9) return;
  const int32_t shown = data->instance->selectedrow - firstRow(requester);
  if (data->instance->selectedrow < 0 || shown < 0 || shown >= kEdVisibleRows) return;
  const int32_t span = height - 9;
  // The 9 pixels are 4 above the rows and 5 below. Each bottom is computed as the next row's top
  // would be, so rounding leaves no gap: at a height of 109, the last row ends at 4 + 100 = 104.
  const int32_t top = 4 + span * shown / kEdVisibleRows, bottom = 4 + span * (shown + 1) / kEdVisibleRows;
  const int16_t mode = TV_SetDrawMode(draw, DRAWMODE_INVERT);
  TV_SetForePen(draw, data->white);
  TV_DrawFilledBoxXY(draw, 4, static_cast<int16_t>(top), static_cast<int16_t>(width - 1 - 5),
                     static_cast<int16_t>(bottom));
  // The earlier mode is put back so that later drawing on this handle isn't inverted.
  if (mode) TV_SetDrawMode(draw, mode);
}

// OK and Apply both come here. All three commands are built from the fields and the record first,
// and only then run inside one undo group.
int32_t applyborder(WindowHandle *requester) {
  EditorData *data = editorOf(requester);
  if (!data) return 0;
  BorderInstance *instance = data->instance;
  // A tint beyond the whole colour, or below none, is held to it.
  for (int i = 0; i < 2; ++i) {
    // The field is read in hundredths of a percent: 50 gives 5000, and 150 gives 15000, which is
    // held to 10000.
    const int32_t tint = TV_AtoD(fieldText(requester, kTintFields[i]), 100, nullptr, nullptr);
    data->colours[i].styletint = static_cast<uint16_t>(std::clamp<int32_t>(tint, 0, kFullTint));
  }
  MacroCmd *edit = begin(instance, "EXTENSION");
  if (edit) {
    TV_AddCmdStr(edit, "EDITBORDER");
    if (const BorderDesign *design = designAt(instance, instance->selectedrow)) {
      TV_AddCmdStr(edit, "BORDERSTYLE");
      const char *name = designName(design);
      // BORDERSTYLE needs a word after it. Without one for a nameless design, THICKNESS would be
      // taken as the design's name.
      TV_AddCmdStr(edit, name ? name : data->emptyname);
    }
    TV_AddCmdStr(edit, "THICKNESS");
    VLM_AddCmdRCOORD(instance, edit, VLM_AtoHC(instance, fieldText(requester, kEdThickness), nullptr, nullptr));
  }
  MacroCmd *colours[2] = {};
  const char *sides[2] = {"PRIMARY", "SECONDARY"};
  for (int i = 0; i < 2; ++i) {
    colours[i] = begin(instance, "EXTENSION");
    if (!colours[i]) continue;
    TV_AddCmdStr(colours[i], "SETBORDERCOLOR");
    TV_AddCmdStr(colours[i], sides[i]);
    apply_setcolor(instance, colours[i], &data->colours[i]);
  }
  // One OK is one step to undo: the three commands in one undo group.
  runWords(instance, {"BEGINUNDOGROUP"});
  // A command that couldn't be begun is null and simply answers 0, so the others still run. The
  // answer returned is that of the design and thickness command alone, whatever the two colours
  // gave.
  const int32_t answer = run(edit);
  run(colours[0]);
  run(colours[1]);
  // Nothing returns between the opening of the group and this line, so the group is closed even
  // when a command inside it failed.
  runWords(instance, {"ENDUNDOGROUP"});
  return answer;
}

}  // namespace talvenor::borders
