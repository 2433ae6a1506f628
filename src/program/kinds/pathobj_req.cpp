// The path object's interactive side: the Path menu's items, the handles,
// keys, information and the two edit-palette pages of path objects (the
// frame's place and size under the object tools, the selected point under
// the reshape tool). Nothing here changes a document but through the
// command lines it issues.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "windows/windows.h"

using namespace talvenor::vlm;

namespace {

// Turns menu choices, keys and palette actions on a path into command lines, and fills the two
// palette pages from the path's frame or its selected point. Object events enter at
// pathInteractiveEvent. Its palette event picks a page and registers that page's handler with the
// object as data, so later control messages reach editpalpath_event or reshapepath_event directly.
// Steppers and applying both read the palette's text back, add a step if there is one, and build a
// command from the result. Handle drags go through one shared kPathResize description, and menu
// items run a command on the current selection, some after a modal requester.
constexpr uint16_t kPathPage = 3031, kPathIcon = 139, kReshapePage = 3033, kReshapeIcon = 54;
constexpr uint16_t kConvertRequester = 3177, kFlattenRequester = 1149, kInfoRequester = 1072;
constexpr uint16_t kOK = 1;
// Qualifiers outside these three are dropped before a key is looked up, so an extra one does not
// stop a match.
constexpr uint16_t kQualifierMask = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
constexpr uint32_t kKeyUp = 0x80000034u, kKeyDown = 0x80000035u, kKeyLeft = 0x80000036u, kKeyRight = 0x80000037u;
constexpr uint32_t kKeyDelete = 0x8000007Fu, kKeyBackspace = 0x8000003Eu;
constexpr uint32_t kKeyReturn = 0x80000040u, kKeyEnter = 0x80000041u;
constexpr uintptr_t kStepUp = 18, kStepDown = 19;
// The flatten requester's tolerance, in hundredths of a per cent.
constexpr int32_t kFlattenDefault = 5000;
constexpr size_t kNativeTextSize = 1024;

// Palette controls of both pages.
constexpr uint16_t kApplyButton = 5;
// Control numbers mean something only together with their page: 53 is hidden on the object-tool
// page but is the split button on the reshape page, and 52 goes to epobject_event on one and
// deletes a point on the other.
constexpr uint16_t kLeftStepper = 11, kTopStepper = 13, kWidthStepper = 15, kHeightStepper = 17, kHiddenControl = 53;
constexpr uint16_t kDeletePoint = 52, kSplitPoint = 53, kPreviousPoint = 60, kNextPoint = 61;
// The layout is relied on by arithmetic below: a field's stepper is its number plus 1, and a y
// field is its x field plus 2. The anchor pair thus takes 10 to 13: x, its stepper, y, its
// stepper.
constexpr uint16_t kAnchorX = 10, kAnchorY = 12, kBeforeX = 14, kBeforeY = 16, kAfterX = 18, kAfterY = 20;

// The cast is unchecked, so the object's kind must be known before this is called; isPath also
// answers false for NULL.
PathObj &pathOf(Object *object) { return *reinterpret_cast<PathObj *>(object); }
bool isPath(const Object *object) { return object && object->kind == KIND_PATH; }

bool objectSelected() { return VLM_ObjectSelected(CurDocument, CurDWindow) != 0; }

// A requester of the program's resources over the current document window;
// NULL when it cannot be made.
WindowHandle *openRequester(uint16_t id) {
  WindowHandle *requester = TV_CreateRequester(vlmApp, id);
  if (requester && CurDWindow && CurDWindow->window)
    TV_SetWindowAttr(requester, WINATTR_SheetParent, CurDWindow->window, TAG_END);
  // The caller owns the requester and gives it back with TV_FreeRequester, on Cancel as well as on
  // OK.
  return requester;
}

// OK, Cancel and the close box end the loop; the close box counts as
// Cancel.
int32_t endOnButton(WinMsg *message) {
  // 0 keeps the requester running and -1 ends it. Which button ended it is not told here; accepted
  // reads that from the message TV_DoRequester hands back.
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  return message->type == WINMSG_CONTROL && (message->id == 1 || message->id == 2) ? -1 : 0;
}

// The modal run; true only when OK ended it.
bool accepted(WindowHandle *requester) {
  // The requester still exists after the run, so callers can read its controls before they free
  // it.
  const WinMsg *ending = TV_DoRequester(requester, endOnButton, 0);
  return ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
}

void setField(WindowHandle *window, uint16_t id, const char *text) {
  TV_SetReqObjAttr(window, id, CTRLATTR_String, text, TAG_END);
}

const char *fieldOf(WindowHandle *window, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(window, id, CTRLATTR_String));
  // An absent text becomes an empty one, so callers may parse the result or test its first
  // character without a NULL check.
  return text ? text : "";
}

void disable(WindowHandle *window, uint16_t id, bool off) {
  TV_SetReqObjAttr(window, id, CTRLATTR_Disabled, off ? 1 : 0, TAG_END);
}

bool isStep(const WinMsg *message) { return message->data == kStepUp || message->data == kStepDown; }

}  // namespace

// ------------------------------------------------------------ Path menu

void Rmerge_paths(void) {
  if (objectSelected()) CommandLine("MERGEPATHS").run();
}

// The check box starts from the remembered setting and, once accepted,
// becomes it: normalizing follows the conversion while it is on.
void Rconvert_to_path(void) {
  if (!objectSelected()) return;
  WindowHandle *requester = openRequester(kConvertRequester);
  if (!requester) return;
  TV_SetReqObjAttr(requester, 10, CTRLATTR_State, gd->converttopathoption ? 1 : 0, TAG_END);
  const bool ok = accepted(requester);
  // The state is read whatever the answer, because the requester is gone after the next line; a
  // cancelled run returns before the setting is touched.
  const bool normalize = TV_GetReqObjAttr(requester, 10, CTRLATTR_State) != 0;
  TV_FreeRequester(requester);
  if (!ok) return;
  gd->converttopathoption = normalize ? 1 : 0;
  // The conversion has to come first, since normalizing works on the path it leaves behind.
  CommandLine("CONVERTTOPATH").run();
  if (gd->converttopathoption) CommandLine("NORMALIZEPATH").run();
}

// The tolerance is asked each time from the same default.
void Rflatten_path(void) {
  if (!objectSelected()) return;
  WindowHandle *requester = openRequester(kFlattenRequester);
  if (!requester) return;
  char text[TV_CTOA_SIZE + 16] = {};
  // The same scale of 100 serves for writing the field, reading it back and writing the command.
  // 5000 is shown as 50 per cent, and an unchanged field reads back as 5000; changing the scale in
  // one place alone would shift the tolerance.
  TV_DtoA(kFlattenDefault, 100, "%", text);
  setField(requester, 10, text);
  const bool ok = accepted(requester);
  const int32_t tolerance = TV_AtoD(fieldOf(requester, 10), 100, nullptr, nullptr);
  TV_FreeRequester(requester);
  if (ok) CommandLine("FLATTENPATH").word("TOLERANCE").decimal(tolerance, 100, "%").run();
}

void Rsmooth_path(void) {
  if (objectSelected()) CommandLine("SMOOTHPATH").run();
}

void Rreverse_path(void) {
  if (objectSelected()) CommandLine("REVERSEPATH").run();
}

void Rpathmath_or(void) {
  if (objectSelected()) CommandLine("ORPATHS").run();
}

void Rpathmath_and(void) {
  if (objectSelected()) CommandLine("ANDPATHS").run();
}

void Rpathmath_xor(void) {
  if (objectSelected()) CommandLine("XORPATHS").run();
}

void Rpathmath_sub(void) {
  if (objectSelected()) CommandLine("SUBPATHS").run();
}

// -------------------------------------------------------------- keys

namespace {

// The object is ignored in these handlers; the parameter is there to fit the key table, and the
// commands find the selected points themselves.
void Rselect_nextpoint(Object *) { CommandLine("SELECTPOINT").word("NEXT").run(); }
void Rselect_prevpoint(Object *) { CommandLine("SELECTPOINT").word("PREVIOUS").run(); }
void Rdeletepoint_path(Object *) { CommandLine("DELETEPOINT").run(); }

// The Objects menu's nudges of the selected points serve the keys too.
template <void (*F)(void)>
void points(Object *) {
  // F is a template argument, so each nudge function gets a wrapper of its own with the signature
  // a table row needs.
  F();
}

// A row with a NULL handler ends its table, so the search needs no row count and every table must
// keep that last row.
struct PathKeyRow {
  uint32_t key;
  uint16_t qualifiers;
  void (*handler)(Object *path);
};

// clang-format off
const PathKeyRow pathsyskey_func[] = {
    {kKeyUp, 0, points<Rnudgepoint_up>},            {kKeyDown, 0, points<Rnudgepoint_down>},
    {kKeyLeft, 0, points<Rnudgepoint_left>},        {kKeyRight, 0, points<Rnudgepoint_right>},
    {kKeyUp, QUAL_SHIFT, points<Rtappoint_up>},     {kKeyDown, QUAL_SHIFT, points<Rtappoint_down>},
    {kKeyLeft, QUAL_SHIFT, points<Rtappoint_left>}, {kKeyRight, QUAL_SHIFT, points<Rtappoint_right>},
    {kKeyUp, QUAL_OPTION, Rselect_nextpoint}, {kKeyDown, QUAL_OPTION, Rselect_prevpoint},
    {kKeyDelete, 0, Rdeletepoint_path},     {kKeyBackspace, 0, Rdeletepoint_path},
    {0, 0, nullptr},
};
// Holds nothing but the end row, so a plain key message finds no handler and is answered with 0.
const PathKeyRow pathkey_func[] = {{0, 0, nullptr}};
// clang-format on

// Event 47: the first row of the message's table with its key and exactly
// its qualifiers.
uintptr_t winmsg_PATH(Object *object, const TagItem *tags) {
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  if (!isPath(object) || !message) return 0;
  const PathKeyRow *rows = message->type == WINMSG_SYSKEY ? pathsyskey_func
                           : message->type == WINMSG_KEY  ? pathkey_func
                                                          : nullptr;
  if (!rows) return 0;
  // Comparison is for equality after masking: Shift+Up finds the row with QUAL_SHIFT, while
  // Option+Shift+Up equals neither the Shift row nor the Option row and is left unhandled.
  const auto qualifiers = static_cast<uint16_t>(message->qualifiers & kQualifierMask);
  for (const PathKeyRow *row = rows; row->handler; ++row)
    if (row->key == static_cast<uint32_t>(message->data) && row->qualifiers == qualifiers) {
      row->handler(object);
      // Reports the key as taken; whether the command itself succeeded is not passed on.
      return 1;
    }
  return 0;
}

// ----------------------------------------------------------- handles

// The handles sit on the frame box, whichever way round its corners
// were given.
CBBox frameRect(Object *object) {
  const CBBox &f = pathOf(object).frame;
  // A frame given from (300, 80) to (100, 200) comes out as left 100, top 80, right 300, bottom
  // 200.
  return {std::min(f.left, f.right), std::min(f.top, f.bottom), std::max(f.left, f.right), std::max(f.top, f.bottom)};
}

// A resized frame takes its content with it.
bool scaledPosition(MacroCmd *cmd, Object *object, const CBBox &b) {
  // The words must go in this order, the four edges as left, top, right, bottom. The chain stops
  // at the first word that cannot be added and answers false. A drag adds ADJUST here, which
  // runPathPosition leaves out for the palette.
  return TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, b.left) &&
         VLM_AddCmdObjectVCOORD(cmd, object, b.top) && VLM_AddCmdObjectHCOORD(cmd, object, b.right) &&
         VLM_AddCmdObjectVCOORD(cmd, object, b.bottom) && TV_AddCmdStr(cmd, "ADJUST") &&
         TV_AddCmdStr(cmd, "SCALECONTENT");
}

// Grabbing a handle and starting the drag both use this one description, so they agree on the box
// the handles sit on.
const kindtool::ResizeKind kPathResize{KIND_PATH, "EDITPATH", frameRect, Rresize_path, false, scaledPosition};

// Event 53: the handle's code, and the record {anchor, grabbed point}.
uintptr_t pointgrab_PATH(Object *object, const TagItem *tags) {
  return kindtool::grabHandle(kPathResize, object, tags);
}

// Event 43: the path's points and handles through the reshape map.
uintptr_t reshape_PATH(Object *object, const TagItem *tags) {
  if (!isPath(object)) return 0;
  TM2D *map = pathReshapeMap(object);
  if (!map) return 0;
  // The result is kept so that the map, which belongs to this function, can be freed before
  // returning.
  const int32_t done = VLM_reshapePath(object, pathOf(object).path, map, tags);
  TV_FreeTM2D(map);
  return static_cast<uintptr_t>(done);
}

// ------------------------------------------------------- information

// Event 39: the name and description, set again as they stand when the
// requester is accepted.
uintptr_t info_PATH(Object *object) {
  WindowHandle *requester = openRequester(kInfoRequester);
  // The answer is 1 even without a requester or after Cancel: the event counts as handled for a
  // path.
  if (!requester) return 1;
  for (uint16_t id = 7; id <= 11; ++id) TV_SetReqObjAttr(requester, id, CTRLATTR_Hidden, 1, TAG_END);
  const PathObj &p = pathOf(object);
  char native[kNativeTextSize] = {};
  if (nativeName(p.name, native, static_cast<int32_t>(sizeof native))) setField(requester, 5, native);
  std::string description = pageText(p.description);
  if (description.size() >= kNativeTextSize) description.resize(kNativeTextSize - 1);
  setField(requester, 6, description.c_str());
  const bool ok = accepted(requester);
  // Both texts are taken into strings while the requester still exists; the command is built after
  // it is freed.
  const std::string name = fieldText(requester, 5), desc = fieldText(requester, 6);
  TV_FreeRequester(requester);
  if (ok) CommandLine("SETPATH").word("NAME").word(name.c_str()).word("DESC").word(desc.c_str()).run();
  return 1;
}

// ------------------------------------------------- the object-tool page

uintptr_t showPathPage(Object *object, WindowHandle *palette) {
  // The page is set first because the calls after it address that page's controls. The object
  // passed here comes back as the data of editpalpath_event.
  set_editpalette(kPathPage, kPathIcon, reinterpret_cast<void *>(editpalpath_event), object);
  TV_SetReqObjAttr(palette, kHiddenControl, CTRLATTR_Hidden, 1, TAG_END);
  framepage::show(palette, object, pathOf(object).frame);
  epobject_set(palette, object);
  return 1;
}

// Answers 0 when the command cannot be started or completed. A half-built command is freed here;
// one that was executed is not freed afterwards.
int32_t runPathPosition(Object *object, const CBBox &place) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPATH");
  if (!cmd) return 0;
  const bool built = TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, place.left) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, place.top) &&
                     VLM_AddCmdObjectHCOORD(cmd, object, place.right) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, place.bottom) && TV_AddCmdStr(cmd, "SCALECONTENT");
  if (!built) {
    TV_FreeCmd(cmd);
    return 0;
  }
  return TV_ExecuteCmd(cmd);
}

void stepPathSize(WindowHandle *palette, Object *object, const WinMsg *message, bool across) {
  framepage::Fields f{};
  if (!isStep(message) || !framepage::read(palette, object, f)) return;
  // A reference into f, so the new size is in place when framepage::place turns the fields into a
  // box. All fields were read, so values typed but not yet applied go along with the step. The sum
  // is made in 64 bits and saturated, so stepping at the limit stays there instead of wrapping.
  COORD &size = across ? f.width : f.height;
  size = saturate(int64_t{size} + framepage::step(message));
  runPathPosition(object, framepage::place(f));
}

// ------------------------------------------------- the reshape page

// The point's element and, when one follows, the next, read through the
// reshape map; false when the offset does not name a whole element.
struct PointView {
  // These point into the path's own bytes and hold only until the path is changed. A NULL `at`
  // means that the offset names no element; the other two may be NULL for a valid point.
  const uint8_t *at = nullptr, *next = nullptr, *closing = nullptr;
};

// Elements differ in size, so the walk starts at the beginning and compares element starts. With a
// moveto of 12 bytes and a curveto of 28, starts are 0, 12 and 40; a stale offset of 20 matches
// none and leaves the view empty.
PointView viewOf(MHandle path, uint32_t offset) {
  PointView view;
  const PathSpan span = pathSpan(path);
  if (!span.begin) return view;
  const uint8_t *subpath = nullptr;
  for (const uint8_t *at = span.begin; at < span.end && wholePathElement(at, span.end);
       at = nextPathElement(at, span.end)) {
    if ((pathElementType(at) & PATH_TYPEMASK) == PATH_MOVETO) subpath = at;
    if (static_cast<uint32_t>(at - span.begin) != offset) continue;
    view.at = at;
    const uint8_t *next = nextPathElement(at, span.end);
    // The next element may be the moveto of another subpath; fillPointFields looks at its type
    // before taking a control from it.
    if (next < span.end && wholePathElement(next, span.end)) view.next = next;
    // The closing curve that ends this point's subpath, for a move.
    if (at == subpath)
      for (const uint8_t *e = next; e < span.end && wholePathElement(e, span.end); e = nextPathElement(e, span.end)) {
        const uint16_t type = pathElementType(e) & PATH_TYPEMASK;
        // Another moveto means the subpath was left open, so its start has no incoming curve. A
        // closepath ends the search too, but a straight closing segment has no control to show.
        if (type == PATH_MOVETO) break;
        if (type == PATH_CLOSECURVE || type == PATH_CLOSEPATH) {
          if (type == PATH_CLOSECURVE) view.closing = e;
          break;
        }
      }
    break;
  }
  return view;
}

void showPair(WindowHandle *palette, Object *object, const TM2D *map, uint16_t xid, uint16_t yid, COORD x, COORD y) {
  COORD px = x, py = y;
  // Path coordinates become page coordinates here, before they are written as text in the form
  // runEditPoint parses back.
  TV_ApplyTM2D(map, &px, &py, x, y);
  char text[TV_CTOA_SIZE + 16];
  VLM_DWObjectHCtoA(object, px, text);
  setField(palette, xid, text);
  VLM_DWObjectVCtoA(object, py, text);
  setField(palette, yid, text);
  // Covers both fields and both steppers: for 10 and 12 it enables 10, 11, 12 and 13.
  for (uint16_t id = xid; id <= yid + 1; ++id) disable(palette, id, false);
}

// Clearing the text matters beyond the display: runEditPoint skips a pair with an empty field, so
// a control the point lacks is not sent as a position.
void emptyPair(WindowHandle *palette, uint16_t xid, uint16_t yid) {
  setField(palette, xid, "");
  setField(palette, yid, "");
  for (uint16_t id = xid; id <= yid + 1; ++id) disable(palette, id, true);
}

void fillPointFields(WindowHandle *palette, Object *object, uint32_t offset) {
  const PointView view = viewOf(pathOf(object).path, offset);
  // No map is made when the point was not found, so one test covers both failures; the fields then
  // stay as they were.
  TM2D *map = view.at ? pathReshapeMap(object) : nullptr;
  if (!map) return;
  const uint16_t type = pathElementType(view.at);
  // The type word carries flags beside the kind, so kinds are compared after masking while the
  // retracted flags are tested on the whole word.
  const uint16_t kind = type & PATH_TYPEMASK;
  if (kind == PATH_MOVETO || kind == PATH_LINETO || kind == PATH_CURVETO) {
    // A curveto holds its two controls and then its end as six coordinates, so its anchor is at 4
    // and 5 and its incoming control at 2 and 3. A moveto or lineto has just the anchor, at 0 and
    // 1.
    const uint32_t a = kind == PATH_CURVETO ? 4 : 0;
    showPair(palette, object, map, kAnchorX, kAnchorY, pathCoord(view.at, a), pathCoord(view.at, a + 1));
    if (kind == PATH_CURVETO && !(type & PATH_RETRACTED2))
      showPair(palette, object, map, kBeforeX, kBeforeY, pathCoord(view.at, 2), pathCoord(view.at, 3));
    else if (kind == PATH_MOVETO && view.closing && !(pathElementType(view.closing) & PATH_RETRACTED2))
      showPair(palette, object, map, kBeforeX, kBeforeY, pathCoord(view.closing, 2), pathCoord(view.closing, 3));
    else
      emptyPair(palette, kBeforeX, kBeforeY);
    // The outgoing control is stored on the following element, as the first control of the curve
    // that leaves this point. Without such a curve, or with that control retracted, the pair is
    // emptied.
    const uint16_t nextType = view.next ? pathElementType(view.next) : 0;
    const uint16_t nextKind = nextType & PATH_TYPEMASK;
    if ((nextKind == PATH_CURVETO || nextKind == PATH_CLOSECURVE) && !(nextType & PATH_RETRACTED1))
      showPair(palette, object, map, kAfterX, kAfterY, pathCoord(view.next, 0), pathCoord(view.next, 1));
    else
      emptyPair(palette, kAfterX, kAfterY);
  } else if (kind == PATH_CLOSEPATH) {
    emptyPair(palette, kAnchorX, kAnchorY);
    emptyPair(palette, kBeforeX, kBeforeY);
  }
  TV_FreeTM2D(map);
}

uintptr_t showReshapePage(Object *object, WindowHandle *palette, OBEntry *entry) {
  set_editpalette(kReshapePage, kReshapeIcon, reinterpret_cast<void *>(reshapepath_event), object);
  size_t selected = 0;
  OBPart *first = entry ? VLM_FirstPart(entry, OBPART_POINT) : nullptr;
  for (OBPart *part = first; part; part = VLM_NextPart(part)) ++selected;
  for (const uint16_t id : {kDeletePoint, kSplitPoint}) disable(palette, id, selected == 0);
  for (const uint16_t id : {kPreviousPoint, kNextPoint}) disable(palette, id, selected == 0);
  // The fields describe a single point. With none selected all four buttons are off; with two or
  // more, deleting and splitting stay available, but the fields are emptied and stepping between
  // points is turned off again.
  if (selected != 1) {
    emptyPair(palette, kAnchorX, kAnchorY);
    emptyPair(palette, kBeforeX, kBeforeY);
    emptyPair(palette, kAfterX, kAfterY);
    for (const uint16_t id : {kPreviousPoint, kNextPoint}) disable(palette, id, true);
    return 1;
  }
  // A point part's value is the byte offset of its element in the path, as
  // VLM_GetSelectionPathPoint records it.
  fillPointFields(palette, object, static_cast<uint32_t>(first->value));
  return 1;
}

// Event 40: the reshape tool's page or the object tools' page.
uintptr_t editpalette_PATH(Object *object, const TagItem *tags) {
  auto *palette = tagValue<WindowHandle *>(tags, OBJTAG_Palette);
  // The mode tag must be present, not merely nonzero, so a missing mode is not mistaken for one of
  // the object tools.
  if (!isPath(object) || !palette || !tagItem(tags, OBJTAG_Mode)) return 0;
  if (tagData(tags, OBJTAG_Mode) == TOOL_RESHAPE)
    return showReshapePage(object, palette, tagValue<OBEntry *>(tags, OBJTAG_Data));
  return showPathPage(object, palette);
}

// EDITPOINT with the fields the step changed, or all of them that hold a
// point: each pair of page positions of the object.
void runEditPoint(WindowHandle *palette, Object *object, uint16_t only, COORD stepx, COORD stepy) {
  // `only` is the x field of the one pair to send, or 0 for all pairs. The command is freed unless
  // every word was added and at least one pair went in, so EDITPOINT does not run without a
  // position.
  MacroCmd *cmd = TV_BeginCmd(vlmApp, "EDITPOINT");
  if (!cmd) return;
  bool built = true, any = false;
  const struct {
    uint16_t x, y;
    const char *word;
  } pairs[] = {
      {kAnchorX, kAnchorY, "ANCHOR"}, {kBeforeX, kBeforeY, "CONTROLBEFORE"}, {kAfterX, kAfterY, "CONTROLAFTER"}};
  for (const auto &pair : pairs) {
    if (only && only != pair.x) continue;
    const char *tx = fieldOf(palette, pair.x), *ty = fieldOf(palette, pair.y);
    // A pair is sent whole or not at all, so both of its fields must hold text.
    if (!*tx || !*ty) continue;
    const COORD x = saturate(int64_t{VLM_AtoDWObjectHC(object, tx, nullptr, nullptr)} + stepx);
    const COORD y = saturate(int64_t{VLM_AtoDWObjectVC(object, ty, nullptr, nullptr)} + stepy);
    built = built && TV_AddCmdStr(cmd, pair.word) && VLM_AddCmdObjectHCOORD(cmd, object, x) &&
            VLM_AddCmdObjectVCOORD(cmd, object, y);
    any = true;
  }
  if (!built || !any) {
    TV_FreeCmd(cmd);
    return;
  }
  TV_ExecuteCmd(cmd);
}

void stepPointField(WindowHandle *palette, Object *object, const WinMsg *message) {
  if (!isStep(message)) return;
  const uint16_t field = static_cast<uint16_t>(message->id - 1);
  // 10, 14 and 18 hold x; 12, 16 and 20 y.
  const bool across = field == kAnchorX || field == kBeforeX || field == kAfterX;
  // The pair is named by its x field. Stepper 17 gives field 16, a y field, hence pair 14:
  // CONTROLBEFORE is sent with x as the field has it and y moved by the step. Stepper 15 gives
  // field 14 and moves x instead.
  const uint16_t pair = across ? field : static_cast<uint16_t>(field - 2);
  runEditPoint(palette, object, pair, across ? framepage::step(message) : 0, across ? 0 : framepage::step(message));
}

bool applyKey(const WinMsg *message) {
  const auto key = static_cast<uint32_t>(message->data);
  return key == kKeyReturn || key == kKeyEnter;
}

}  // namespace

uintptr_t talvenor::vlm::pathInteractiveEvent(Object *object, uint32_t event, const TagItem *tags) {
  switch (event) {
    // The kind is tested here because info_PATH casts the object without looking.
    case OBJEVENT_INFO: return isPath(object) ? info_PATH(object) : 0;
    case OBJEVENT_EDITPALETTE: return editpalette_PATH(object, tags);
    case OBJEVENT_RESIZE: return resize_PATH(object, tags);
    case OBJEVENT_RESHAPE: return reshape_PATH(object, tags);
    case OBJEVENT_RESHAPEMOVE: return 0;
    case OBJEVENT_WINMSG: return winmsg_PATH(object, tags);
    case OBJEVENT_POINTGRAB: return pointgrab_PATH(object, tags);
    default: return 0;
  }
}

// Event 41: the frame's handles dragged as a box's are; no handle under
// the press, and the object tool carries on with its own behaviour.
uintptr_t resize_PATH(Object *object, const TagItem *tags) { return kindtool::beginResize(kPathResize, object, tags); }

int32_t Rresize_path(DWindow *window, WinMsg *message, void *record) {
  return kindtool::resizeMessage(window, message, record);
}

int32_t editpalpath_event(WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !isPath(object) || !palette) return 0;
  // Return and Enter apply the page, as does a message that fieldReturn recognizes; other system
  // keys are handed to syskeyevent so that they keep working while the palette has the input.
  if (message->type == WINMSG_SYSKEY || kindtool::fieldReturn(palette, message)) {
    if (message->type != WINMSG_SYSKEY || applyKey(message))
      apply_path(palette, object);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  switch (message->id) {
    case kApplyButton: apply_path(palette, object); break;
    case kLeftStepper: framepage::stepPosition(message, true); break;
    case kTopStepper: framepage::stepPosition(message, false); break;
    case kWidthStepper: stepPathSize(palette, object, message, true); break;
    case kHeightStepper: stepPathSize(palette, object, message, false); break;
    // These controls belong to the part of the page that epobject_set filled, so their messages go
    // to its counterpart.
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
    case 46:
    case 47:
    case 50:
    case 51:
    case 52: epobject_event(palette, message, object); break;
    default: break;
  }
  return 0;
}

void apply_path(WindowHandle *palette, Object *object) {
  framepage::Fields f{};
  // The frame fields are read before anything is applied, so the values in f stay what the user
  // typed whatever epobject_apply does to the page. If they cannot be read, nothing is applied at
  // all.
  if (!palette || !isPath(object) || !framepage::read(palette, object, f)) return;
  epobject_apply(palette, object);
  runPathPosition(object, framepage::place(f));
  VLM_ActivateCurDWindow(0);
}

int32_t reshapepath_event(WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !isPath(object) || !palette) return 0;
  if (message->type == WINMSG_SYSKEY || kindtool::fieldReturn(palette, message)) {
    if (message->type != WINMSG_SYSKEY || applyKey(message))
      apply_reshapepath(palette, object);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  switch (message->id) {
    case kApplyButton: apply_reshapepath(palette, object); break;
    // Each case is a field's number plus 1, its stepper; stepPointField takes the 1 off again.
    case kAnchorX + 1:
    case kAnchorY + 1:
    case kBeforeX + 1:
    case kBeforeY + 1:
    case kAfterX + 1:
    case kAfterY + 1: stepPointField(palette, object, message); break;
    case kDeletePoint: CommandLine("DELETEPOINT").run(); break;
    case kSplitPoint: CommandLine("SPLITPOINT").run(); break;
    case kPreviousPoint: CommandLine("SELECTPOINT").word("PREVIOUS").run(); break;
    case kNextPoint: CommandLine("SELECTPOINT").word("NEXT").run(); break;
    default: break;
  }
  return 0;
}

void apply_reshapepath(WindowHandle *palette, Object *object) {
  if (!palette || !isPath(object)) return;
  // Zero for the pair and both steps sends every filled pair just as its text stands.
  runEditPoint(palette, object, 0, 0, 0);
  VLM_ActivateCurDWindow(0);
}
