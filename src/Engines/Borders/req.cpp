// The border tool, the edit-palette page, the border editor and resizing
// by the handles.
#include <cstdlib>
#include <cstring>

#include "borders.h"
#include "library.h"

namespace talvenor::borders {

namespace {

// Arrow controls report which way they were pressed in their data.
constexpr uintptr_t kArrowAdd = 18, kArrowSubtract = 19;
// An eighth of an inch and a tenth of that; five degrees and one.
constexpr COORD kStep = 228600, kFineStep = 22860;
constexpr int32_t kAngleStep = 5000, kFineAngleStep = 1000;
constexpr int32_t kHalfTurn = 180000;
constexpr int64_t kTurn = 360000;
constexpr uint16_t kFineQualifier = 0x2;
constexpr uint32_t kKeyReturn = 0x80000040u, kKeyEnter = 0x80000041u;
constexpr uint32_t kAttrLocked = 0x8000004Bu, kAttrConstrain = 0x8000004Cu, kAttrNoPrint = 0x8000004Du;
constexpr int32_t kHundredPercent = 1000;  // a scale field read in tenths of a percent

COORD saturate(int64_t value) {
  return static_cast<COORD>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

// An angle reduced to less than a whole turn, its sign kept.
int32_t reduceAngle(int64_t angle) { return static_cast<int32_t>(angle % kTurn); }

const char *fieldText(WindowHandle *requester, uint16_t id) {
  const auto *text =
      requester ? reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String)) : nullptr;
  return text ? text : "";
}

const char *degreeSuffix(const BorderInstance *instance) {
  const char *text = instance->moduleapp ? TV_GetString(instance->moduleapp, kStringTable, kDegreeString) : nullptr;
  return text ? text : "";
}

// A control's command: its name, then words added by the caller, run at
// once. NULL when the command cannot be begun.
MacroCmd *begin(const BorderInstance *instance, const char *name) { return TV_BeginCmd(instance->application, name); }

int32_t run(MacroCmd *command) { return command ? TV_ExecuteCmd(command) : 0; }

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
  auto bytesOf = [](MHandle path, uint32_t &length) -> const uint8_t * {
    if (!path || !path->data || path->size < 4) return nullptr;
    std::memcpy(&length, path->data, 4);
    if (length > path->size - 4) return nullptr;
    return static_cast<const uint8_t *>(path->data) + 4;
  };
  uint32_t length = 0;
  const uint8_t *bytes = bytesOf(drawn.path, length);
  int32_t row = 0;
  for (void *node = OS_FirstNode(instance->library); node; node = OS_NextNode(node), ++row) {
    uint32_t other = 0;
    const uint8_t *theirs = bytesOf(static_cast<BorderDesign *>(node)->path, other);
    if (bytes && theirs && other == length && std::memcmp(bytes, theirs, length) == 0) return row;
  }
  return -1;
}

// The tool does nothing yet: every tool event answers 0.
// STAND-IN: Borders tool and palette
uintptr_t toolboxevent(apphandle, const TagItem *) { return 0; }

// STAND-IN: Borders tool and palette
uintptr_t info_BORDER(apphandle, Object *, const TagItem *) { return 0; }

// --------------------------------------------- the edit palette's page

WindowHandle *borderPalette(BorderInstance *instance) {
  if (!instance) return nullptr;
  if (!instance->editpalette && instance->moduleapp)
    instance->editpalette = TV_CreateSubRequester(instance->moduleapp, kPaletteRequester);
  return instance->editpalette;
}

WindowHandle *showDragPalette(BorderInstance *instance) {
  WindowHandle *page = borderPalette(instance);
  if (!page || !TVO_SetEditPalette(instance->application, page, instance->icon, nullptr, nullptr)) return nullptr;
  return page;
}

void setPaletteText(WindowHandle *palette, uint16_t id, const char *text) {
  if (palette) TV_SetReqObjAttr(palette, id, CTRLATTR_String, text ? text : "", TAG_END);
}

// The object's page: its place and size, its angles, its flags, its
// design and thickness.
uintptr_t editpalette_BORDER(apphandle app, Object *object, const TagItem *tags) {
  BorderInstance *instance = instanceOf(tags);
  if (!instance || !object) return 0;
  loadborderpaths(instance);
  instance->edited = object;
  update_msys(app, object, instance);
  WindowHandle *page = borderPalette(instance);
  if (!page || !TVO_SetEditPalette(app, page, instance->icon, editpalborder_event, instance)) return 0;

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
  if (const auto *data = static_cast<const BorderData *>(TVO_LockObject(app, object))) {
    setPaletteText(page, kPalThickness, VLM_HCtoA(instance, data->width, text) ? text : "");
    row = designRow(instance, data->design);
    TVO_UnlockObject(app, object);
  }
  if (instance->librarychanged) {
    TV_SetReqObjAttr(page, kPalDesign, CTRLATTR_Items, instance->library, TAG_END);
    instance->librarychanged = 0;
  }
  TV_SetReqObjAttr(page, kPalDesign, CTRLATTR_Current, static_cast<intptr_t>(row), TAG_END);

  VLM_DWObjectHCtoA(instance, object, box[0], text);
  setPaletteText(page, kPalLeft, text);
  VLM_DWObjectVCtoA(instance, object, box[1], text);
  setPaletteText(page, kPalTop, text);
  VLM_HCtoA(instance, saturate(int64_t{box[2]} - box[0]), text);
  setPaletteText(page, kPalWidth, text);
  VLM_VCtoA(instance, saturate(int64_t{box[3]} - box[1]), text);
  setPaletteText(page, kPalHeight, text);
  TV_DtoA(kHundredPercent, 10, "%", text);
  setPaletteText(page, kPalScaleX, text);
  setPaletteText(page, kPalScaleY, text);

  // Fields that already say the object's angles keep the split the user
  // typed; otherwise the smaller angle is shown as the rotation.
  const char *shown[3] = {fieldText(page, kPalRotation), fieldText(page, kPalSkew1), fieldText(page, kPalSkew2)};
  bool keep = *shown[0] && *shown[1] && *shown[2];
  if (keep) {
    const int64_t r = TV_AtoD(shown[0], 1000, nullptr, nullptr);
    keep = reduceAngle(TV_AtoD(shown[1], 1000, nullptr, nullptr) + r) == angles[0] &&
           reduceAngle(TV_AtoD(shown[2], 1000, nullptr, nullptr) + r) == angles[1];
  }
  if (!keep) {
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
  COORD x, y, width, height;
  int32_t across, down;
};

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
  return saturate(int64_t{from} + int64_t{size} * scale / kHundredPercent);
}

// "EXTENSION" "EDITBORDER" "POSITION" and the box; NULL when the command
// cannot be begun.
MacroCmd *positionCommand(BorderInstance *instance, Object *object, const Place &place) {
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

COORD stepOf(const WinMsg *message) {
  const COORD step = (message->qualifiers & kFineQualifier) ? kFineStep : kStep;
  return message->data == kArrowAdd ? step : message->data == kArrowSubtract ? -step : 0;
}

int32_t angleStepOf(const WinMsg *message) {
  const int32_t step = (message->qualifiers & kFineQualifier) ? kFineAngleStep : kAngleStep;
  return message->data == kArrowAdd ? step : message->data == kArrowSubtract ? -step : 0;
}

int32_t moveBy(BorderInstance *instance, COORD dx, COORD dy) {
  MacroCmd *command = begin(instance, "MOVE");
  if (!command) return 0;
  TV_AddCmdStr(command, "OFFSET");
  VLM_AddCmdHCOORD(instance, command, dx);
  VLM_AddCmdVCOORD(instance, command, dy);
  TV_AddCmdStr(command, "NOSNAP");
  return run(command);
}

int32_t resizeBy(BorderInstance *instance, WindowHandle *palette, Object *object, COORD dw, COORD dh) {
  Place place{};
  if (!readPlace(instance, palette, object, place)) return 0;
  place.width = saturate(int64_t{place.width} + dw);
  place.height = saturate(int64_t{place.height} + dh);
  return run(positionCommand(instance, object, place));
}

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

int32_t chooseDesign(BorderInstance *instance, WindowHandle *palette) {
  const auto row = static_cast<int32_t>(TV_GetReqObjAttr(palette, kPalDesign, CTRLATTR_Current));
  void *node = instance->library && row >= 0 ? TV_FindNodePos(instance->library, row) : nullptr;
  const char *name = node ? designName(static_cast<BorderDesign *>(node)) : nullptr;
  if (!name) return 0;
  return runWords(instance, {"EXTENSION", "EDITBORDER", "BORDERSTYLE", name});
}

}  // namespace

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
    case kPalRotationArrow:
      if (const int32_t step = angleStepOf(message)) ep_rotate(instance, palette, object, step, 0, 0);
      break;
    case kPalSkew1Arrow:
      if (const int32_t step = angleStepOf(message)) ep_rotate(instance, palette, object, 0, step, 0);
      break;
    case kPalSkew2Arrow:
      if (const int32_t step = angleStepOf(message)) ep_rotate(instance, palette, object, 0, 0, step);
      break;
    case kPalTurnSkew1: ep_rotate(instance, palette, object, 0, kHalfTurn, 0); break;
    case kPalTurnSkew2: ep_rotate(instance, palette, object, 0, 0, kHalfTurn); break;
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

int32_t apply_border(BorderInstance *instance, WindowHandle *palette, Object *object) {
  if (!instance || !palette || !object) return 0;
  Place place{};
  if (!readPlace(instance, palette, object, place)) return 0;
  MacroCmd *command = positionCommand(instance, object, place);
  if (!command) return 0;
  TV_AddCmdStr(command, "THICKNESS");
  VLM_AddCmdRCOORD(instance, command, VLM_AtoHC(instance, fieldText(palette, kPalThickness), nullptr, nullptr));
  ep_rotate(instance, palette, object, 0, 0, 0);
  return run(command);
}

int32_t ep_rotate(BorderInstance *instance, WindowHandle *palette, Object *object, int32_t d, int32_t d1, int32_t d2) {
  if (!instance || !palette || !object) return 0;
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
  const int64_t second = int64_t{skew2} + rotation - angles[1];
  if (first == second && first == 0) return 1;
  MacroCmd *command = begin(instance, first == second ? "ROTATE" : "SKEW");
  if (!command) return 0;
  XK_AddCmdDec(command, saturate(first), 1000, suffix);
  if (first != second) XK_AddCmdDec(command, saturate(second), 1000, suffix);
  return run(command);
}

// ---------------------------------------------------- the border editor

// STAND-IN: Borders tool and palette
int32_t editborder(BorderInstance *, Object *) { return 0; }

// STAND-IN: Borders tool and palette
int32_t editborder_callback(WinMsg *) { return 0; }

// STAND-IN: Borders tool and palette
void editborder_update(WindowHandle *) {}

// STAND-IN: Borders tool and palette
void draw_borderselect(WindowHandle *) {}

// STAND-IN: Borders tool and palette
int32_t applyborder(WindowHandle *) { return 0; }

// STAND-IN: Borders tool and palette
uintptr_t resize_BORDER(apphandle, Object *, const TagItem *) { return 0; }

// STAND-IN: Borders tool and palette
uintptr_t winmsg_BORDER(apphandle, Object *, const TagItem *) { return 0; }

}  // namespace talvenor::borders
