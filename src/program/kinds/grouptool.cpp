// Group and compound tools: the handles, resize drag, edit palette, keys
// and information of groups and compounds, one code run per kind, and the
// menu items that group, ungroup, join and dissolve. Nothing here changes a
// document but through the command lines it issues.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>

#include "common/common.h"
#include "common/global.h"
#include "kinds/kinds.h"
#include "kinds/kindtool.h"
#include "objects/objects.h"
#include "windows/windows.h"

using namespace talvenor::vlm;
using talvenor::vlm::group::groupOf;

namespace {

constexpr int32_t kGroupResizeMode = 119;
constexpr uint16_t kGroupPage = 3031, kBandPage = 3017, kBandIcon = 46;
constexpr uint16_t kBandWaitPointer = 1;
constexpr uint16_t kSolidBand = 0xFFFF;
// Only these qualifier bits take part when a key is compared with a kind's key table;
// windowMessage masks the rest away first.
constexpr uint16_t kQualifiers = QUAL_OPTION | QUAL_SHIFT | QUAL_CONTROL;
constexpr uint32_t kKeyReturn = 0x80000040u, kKeyEnter = 0x80000041u;
constexpr uintptr_t kStepUp = 18, kStepDown = 19;
constexpr int32_t kThousand = 1000;
// The largest scale a field takes: what 16 bits hold, in tenths of a
// percent (6,553.5 %).
constexpr int32_t kLargestScale = 65535;

// Palette controls.
constexpr uint16_t kApplyButton = 5;
// During a drag these fields carry other values than on the group page: showBandFields puts the
// right and bottom edges into the width and height fields and the band's size into the two scale
// fields.
constexpr uint16_t kLeftField = 10, kLeftStepper = 11, kTopField = 12, kTopStepper = 13;
constexpr uint16_t kWidthField = 14, kWidthStepper = 15, kHeightField = 16, kHeightStepper = 17;
constexpr uint16_t kScaleAcross = 18, kScaleDown = 20, kHiddenControl = 53;

// ------------------------------------------------------------- handles

// Where a handle lies on the rectangle, and its anchor, along one axis.
enum class Place { Low, Middle, High };

// The code is a set of edge bits: 1 top, 2 right, 4 bottom, 8 left. A corner is the sum of its two
// edges, so 9 is top and left, and moveBand tests the bits to know which edges follow the mouse. A
// new row must keep its code and its places in agreement.
struct HandleRow {
  uint16_t code;
  Place x, y;
  uint16_t pointer;
};

// Tested in this order; the first hit wins.
constexpr HandleRow kHandles[] = {
    {9, Place::Low, Place::Low, 12},     {3, Place::High, Place::Low, 13},   {6, Place::High, Place::High, 12},
    {12, Place::Low, Place::High, 13},   {1, Place::Middle, Place::Low, 10}, {2, Place::High, Place::Middle, 11},
    {4, Place::Middle, Place::High, 10}, {8, Place::Low, Place::Middle, 11},
};

// The middle is summed in 64 bits so that two large coordinates cannot overflow, and the shift
// rounds downwards: -3 and 0 give -2.
COORD placed(Place place, COORD low, COORD high) {
  switch (place) {
    case Place::Low: return low;
    case Place::High: return high;
    default: return static_cast<COORD>((int64_t{low} + high) >> 1);
  }
}

// Middle is its own opposite, so the anchor of an edge handle is the middle of the facing edge,
// not a corner.
Place opposite(Place place) {
  return place == Place::Low ? Place::High : place == Place::High ? Place::Low : Place::Middle;
}

// Both points are in the group's own unturned coordinates. The row points into the constant table,
// so it outlives the grab.
struct HandleGrab {
  const HandleRow *row;
  COORD anchor[2], grabbed[2];
};

// The first handle of the group's rectangle, turned by the group's angles
// through the map, inside the pick box.
bool findHandle(Object *object, const TM2D *map, const CBBox &pick, HandleGrab &grab) {
  // The turned map is made for this search alone and has to be released on the way out, which is
  // why the loop breaks on a hit instead of returning.
  TM2D *turned = turnedMap(map, *object);
  if (!turned) return false;
  const CBBox &b = groupOf(object).bounds;
  bool hit = false;
  for (const HandleRow &row : kHandles) {
    const COORD x = placed(row.x, b.left, b.right), y = placed(row.y, b.top, b.bottom);
    if (!VLM_HandleInRange(turned, &pick, x, y)) continue;
    // With bounds 0, 0, 100, 60, handle 6 gives the grabbed point (100, 60) and the anchor (0, 0);
    // handle 2 gives (100, 30) and (0, 30).
    grab = {&row, {placed(opposite(row.x), b.left, b.right), placed(opposite(row.y), b.top, b.bottom)}, {x, y}};
    hit = true;
    break;
  }
  TV_FreeTM2D(turned);
  return hit;
}

// On a hit the caller's pick box is overwritten: its first two values become the anchor and its
// last two the grabbed point. They are not sorted, so the top left handle of a 100 by 60 group at
// the origin answers 100, 60, 0, 0. Without a hit the box is left as it was.
uintptr_t pointGrab(Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  auto *box = tagValue<CBBox *>(tags, OBJTAG_Box);
  HandleGrab grab{};
  if (!map || !box || !findHandle(object, map, *box, grab)) return 0;
  *box = {grab.anchor[0], grab.anchor[1], grab.grabbed[0], grab.grabbed[1]};
  return grab.row->code;
}

// ---------------------------------------------------------- the resize

struct GroupResizeDrag {
  WindowHandle *window;
  DrawHandle *port;
  // Starts as pressed and becomes dragging once the mouse passes the threshold. The band is drawn,
  // and a command issued, only in the dragging state.
  uint16_t state;
  TVD_Output *output;
  Object *object;
  uint16_t handle;
  uint16_t pointer;
  // Ticks left until the resize pointer appears while the button is held without a drag.
  uint16_t countdown;
  // The press point and the latest mouse point are in layout coordinates; the anchor, grabbed
  // point, local point and band below are in the group's own.
  COORD start[2];
  COORD current[2];
  COORD anchor[2], grabbed[2];
  COORD local[2];
  // The edges are not kept in order: a handle pulled past its anchor leaves right below left or
  // bottom below top.
  CBBox band;
  // Whether corners keep the ratio without SHIFT; holding SHIFT reverses it.
  uint16_t proportional;
  // What the drag needs beyond the record: the kind's row, the group's id
  // to see that a script has not taken it away meanwhile, the press pixel.
  const ContainerKindRow *row;
  uint32_t id;
  int32_t clickpixel[2];
};

bool isCornerHandle(uint16_t code) { return code == 3 || code == 6 || code == 9 || code == 12; }

// Whether the group is still in its document with members: a script run
// during the drag may have deleted it or them.
bool groupRemains(const GroupResizeDrag &r) {
  // The id is looked up first and the pointer merely compared, because the object may be gone; it
  // is dereferenced only once the lookup has answered that same pointer.
  if (objectOfId(std::to_string(r.id).c_str()) != r.object || !r.object->node.parent) return false;
  List *siblings = nullptr;
  VLM_GetOBLink(r.object->node.parent, &siblings);
  bool linked = false;
  for (void *node = TV_FirstNode(siblings); node && !linked; node = TV_NextNode(node)) linked = node == r.object;
  // A group that is still linked but has lost its last member counts as gone too.
  return linked && TV_FirstNode(groupOf(r.object).container.objects) != nullptr;
}

// The band's corners in window pixels: through the group's map (with its
// turn) onto its page, then by the page's offset in the window's page.
void bandPixels(DWindow *window, Object *object, const CBBox &band, int32_t pixels[10]) {
  COORD ox = 0, oy = 0;
  VLM_GetObjectOffset(window->currentpage, object, &ox, &oy);
  TM2D *map = VLM_CreateObjectTM2D(object);
  // All four corners are mapped, since a turned rectangle no longer has sides parallel to the
  // window and two corners would not describe it.
  const COORD corners[4][2] = {
      {band.left, band.top}, {band.right, band.top}, {band.right, band.bottom}, {band.left, band.bottom}};
  for (size_t i = 0; i < 4; ++i) {
    COORD x = corners[i][0], y = corners[i][1];
    if (map) TV_ApplyTM2D(map, &x, &y, corners[i][0], corners[i][1]);
    drag::toPixels(window, saturate(int64_t{x} + ox), saturate(int64_t{y} + oy), pixels + 2 * i);
  }
  // The fifth point repeats the first, which closes the outline.
  pixels[8] = pixels[0];
  pixels[9] = pixels[1];
  if (map) TV_FreeTM2D(map);
}

// The band is drawn by exclusive or, so drawing it a second time removes it. Whoever changes the
// band must therefore call this before the change, with the old values, and again after it.
void drawBand(GroupResizeDrag &r, DWindow *window, int16_t bracket) {
  if (r.state != drag::kDragDragging || !window || !window->output) return;
  int32_t pixels[10] = {};
  bandPixels(window, r.object, r.band, pixels);
  drag::xorPolyline(window, pixels, 5, kSolidBand, bracket != 0);
}

// The window's mouse in the group's own coordinates, snapped in the
// layout first.
void followMouse(DWindow *window, GroupResizeDrag &r, const WinMsg *message) {
  // The result stays in layout coordinates in r.current; toGroupSpace later derives r.local from
  // it.
  drag::toLayout(window, message->x, message->y, r.current);
  VLM_SnapPoint(window, r.current);
}

// The distance is measured in window pixels, so the zoom does not alter how far the hand must
// move. Three pixels along either axis are enough; two along both are not.
bool passedThreshold(DWindow *window, GroupResizeDrag &r) {
  int32_t now[2] = {}, then[2] = {};
  drag::toPixels(window, r.current[0], r.current[1], now);
  drag::toPixels(window, r.start[0], r.start[1], then);
  return std::llabs(int64_t{now[0]} - then[0]) > 2 || std::llabs(int64_t{now[1]} - then[1]) > 2;
}

// Undoes what bandPixels does, in reverse order: the page offset comes off first, then the map is
// inverted. Without a map the offset alone is applied.
void toGroupSpace(DWindow *window, GroupResizeDrag &r) {
  COORD ox = 0, oy = 0;
  VLM_GetObjectOffset(window->currentpage, r.object, &ox, &oy);
  const COORD x = saturate(int64_t{r.current[0]} - ox), y = saturate(int64_t{r.current[1]} - oy);
  r.local[0] = x;
  r.local[1] = y;
  if (TM2D *map = VLM_CreateObjectTM2D(r.object)) {
    TV_InverseApplyTM2D(map, &r.local[0], &r.local[1], x, y);
    TV_FreeTM2D(map);
  }
}

// A corner keeps the grabbed rectangle's ratio along the axis that moved
// less; a point on the anchor's line stays as it is.
void keepRatio(GroupResizeDrag &r) {
  // With the anchor at (0, 0) and the grabbed point at (200, 100), a mouse at (50, 80) is farther
  // off vertically, so x becomes 200 * 80 / 100 = 160. At (-120, 20) x leads and y becomes -60:
  // the band flips through the anchor on both axes. The tests for equality keep a flat rectangle
  // from dividing by zero.
  const COORD *a = r.anchor, *g = r.grabbed;
  COORD *c = r.local;
  if (std::llabs(int64_t{c[0]} - a[0]) < std::llabs(int64_t{c[1]} - a[1])) {
    if (g[1] != a[1]) c[0] = saturate(a[0] + (int64_t{g[0]} - a[0]) * (int64_t{c[1]} - a[1]) / (int64_t{g[1]} - a[1]));
  } else if (g[0] != a[0]) {
    c[1] = saturate(a[1] + (int64_t{g[1]} - a[1]) * (int64_t{c[0]} - a[0]) / (int64_t{g[0]} - a[0]));
  }
}

void showBandFields(GroupResizeDrag &r) {
  WindowHandle *palette = windows::editpaletteWindow();
  if (!palette) return;
  set_editpalette(kBandPage, kBandIcon, nullptr, nullptr);
  // The writers answer the end of their text: the fields get the buffer.
  char text[TV_CTOA_SIZE + 16];
  // The unnamed parameter exists to take the writer's call. Arguments are evaluated before the
  // body runs, so the buffer is already filled when it is handed to the control.
  const auto field = [&](uint16_t id, char *) { TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END); };
  field(kLeftField, VLM_DWObjectHCtoA(r.object, r.band.left, text));
  field(kTopField, VLM_DWObjectVCtoA(r.object, r.band.top, text));
  field(kWidthField, VLM_DWObjectHCtoA(r.object, r.band.right, text));
  field(kHeightField, VLM_DWObjectVCtoA(r.object, r.band.bottom, text));
  // The absolute value is needed because the edges may have crossed: left 80 and right 20 show as
  // 60.
  field(kScaleAcross, VLM_HCtoA(saturate(std::llabs(int64_t{r.band.right} - r.band.left)), text));
  field(kScaleDown, VLM_VCtoA(saturate(std::llabs(int64_t{r.band.bottom} - r.band.top)), text));
}

void moveBand(DWindow *window, GroupResizeDrag &r, const WinMsg *message) {
  // Removes the old band before the mouse point, the state or the edges change. While the button
  // is merely pressed this draws nothing.
  drawBand(r, window, 1);
  followMouse(window, r, message);
  if (r.state == drag::kDragPressed) {
    if (!passedThreshold(window, r)) return;
    // The state changes before the last drawBand, so the first band appears with the very move
    // that passes the threshold. From then on the threshold is not tested again, and the mouse may
    // return to its start.
    r.state = drag::kDragDragging;
    window->dragstate = drag::kDragDragging;
    VLM_SetMouse(window, r.pointer, message->x, message->y);
  }
  // Called between removing and redrawing the band, so no band is on the screen should the view
  // change here.
  VLM_OnScreen(window, r.current[0], r.current[1]);
  toGroupSpace(window, r);
  const bool held = message->qualifiers & QUAL_SHIFT;
  // The ratio is kept when exactly one of SHIFT and the proportional mode is on. This must come
  // before the edges are taken, as it corrects r.local.
  if (isCornerHandle(r.handle) && held != (r.proportional != 0)) keepRatio(r);
  // Each edge bit moves one edge: handle 9 sets top and left, while right and bottom keep the
  // values the band began with.
  if (r.handle & 1) r.band.top = r.local[1];
  if (r.handle & 2) r.band.right = r.local[0];
  if (r.handle & 4) r.band.bottom = r.local[1];
  if (r.handle & 8) r.band.left = r.local[0];
  showBandFields(r);
  drawBand(r, window, 1);
}

void bandTick(DWindow *window, GroupResizeDrag &r, const WinMsg *message) {
  // The test for a nonzero countdown comes before the decrement, so an unsigned zero cannot wrap.
  // A delay of 3 counts 2, 1, 0 and the third tick changes the pointer, although the state is
  // still pressed.
  if (r.state == drag::kDragPressed && r.countdown && --r.countdown == 0)
    VLM_SetMouse(window, r.pointer, message->x, message->y);
  if (!(window->flags & DWFLAG_POINTER)) return;
  const bool waiting = r.state == drag::kDragPressed && r.countdown;
  VLM_SetMouse(window, waiting ? kBandWaitPointer : r.pointer, message->x, message->y);
}

// Issues the kind's edit command with the box as its position. The object is passed only to the
// coordinate writers; no argument added here names it. The drag asks for ADJUST, the palette does
// not. Answers 0 if the command could not be built.
int32_t runEdit(const ContainerKindRow &row, Object *object, const CBBox &box, bool adjust) {
  MacroCmd *cmd = TV_BeginCmd(vlmApp, row.editcommand);
  if (!cmd) return 0;
  // The chain stops at the first argument that fails, and the half built command is then freed
  // here rather than executed.
  const bool built = TV_AddCmdStr(cmd, "POSITION") && VLM_AddCmdObjectHCOORD(cmd, object, box.left) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, box.top) && VLM_AddCmdObjectHCOORD(cmd, object, box.right) &&
                     VLM_AddCmdObjectVCOORD(cmd, object, box.bottom) && (!adjust || TV_AddCmdStr(cmd, "ADJUST"));
  if (!built) {
    TV_FreeCmd(cmd);
    return 0;
  }
  return TV_ExecuteCmd(cmd);
}

void endBandDrag(DWindow *window, GroupResizeDrag *r, const WinMsg *message) {
  // The band has to be removed while the state still says dragging and before the command changes
  // the group's rectangle.
  drawBand(*r, window, 1);
  drag::end(window);
  // A click without a drag, an abort or another button press ends here without a command. The
  // group is tested again since drag::end has run after the caller's test.
  if (message->type == WINMSG_BUTTONUP && r->state == drag::kDragDragging && groupRemains(*r))
    runEdit(*r->row, r->object, r->band, true);
  // The drag put its own page into the palette, so the palette is marked for refresh.
  RefreshFlags |= REFRESH_EDITPALETTE;
  // The record ends its life here; callers must not touch it afterwards.
  delete r;
}

// Makes the record that Rresize_group receives with each message. Every refusal comes before
// drag::begin, so a 0 means that no drag was started and nothing is left to free.
uintptr_t startBandDrag(const ContainerKindRow &row, Object *object, const TagItem *tags) {
  const TM2D *map = mapOf(tags);
  const auto *pick = tagValue<const CBBox *>(tags, OBJTAG_Box);
  const auto *point = tagValue<const COORD *>(tags, OBJTAG_Point);
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  TVD_Output *output = outputOf(tags);
  DWindow *window = CurDWindow;
  HandleGrab grab{};
  // findHandle stands last because it needs the map and the pick box tested before it.
  if (!map || !pick || !point || !message || !output || !window || !findHandle(object, map, *pick, grab)) return 0;
  auto *r = new (std::nothrow) GroupResizeDrag{};
  if (!r) return 0;
  r->window = message->window;
  r->port = window->draw;
  r->state = drag::kDragPressed;
  r->output = output;
  r->object = object;
  r->handle = grab.row->code;
  // The table's pointer suits an unturned group; this picks the one that suits the group's angle.
  r->pointer = VLM_GetRotatedResizePointer(object, grab.row->pointer);
  r->countdown = gd->dragdelay;
  std::copy(point, point + 2, r->start);
  std::copy(point, point + 2, r->current);
  std::copy(std::begin(grab.anchor), std::end(grab.anchor), r->anchor);
  std::copy(std::begin(grab.grabbed), std::end(grab.grabbed), r->grabbed);
  // The band begins as the group's bounds, which is where the edges that the handle does not move
  // get their values.
  r->band = groupOf(object).bounds;
  r->proportional = tagValue<uint16_t>(tags, OBJTAG_Mode);
  r->row = &row;
  r->id = object->id;
  r->clickpixel[0] = message->x;
  r->clickpixel[1] = message->y;
  window->dragstate = drag::kDragPressed;
  drag::begin(window, kGroupResizeMode, Rresize_group, r);
  return 1;
}

// --------------------------------------------------------------- keys

uintptr_t windowMessage(const ContainerKindRow &row, const TagItem *tags) {
  const auto *message = tagValue<const WinMsg *>(tags, OBJTAG_Data);
  if (!message || (message->type != WINMSG_KEY && message->type != WINMSG_SYSKEY)) return 0;
  const ObjectKeyRow *rows = message->type == WINMSG_KEY ? row.keys : row.syskeys;
  const auto key = static_cast<uint32_t>(message->data);
  const uint16_t qualifiers = message->qualifiers & kQualifiers;
  // A row with key zero ends the table, and a kind may have no table at all. The qualifiers must
  // match exactly, so a key with SHIFT does not reach a row without it. A matching row without a
  // handler still counts as handled.
  for (const ObjectKeyRow *r = rows; r && r->key; ++r)
    if (r->key == key && r->qualifiers == qualifiers) {
      if (r->handler) r->handler();
      return 1;
    }
  return 0;
}

// ---------------------------------------------------------- the palette

uintptr_t showGroupPage(const ContainerKindRow &row, Object *object, const TagItem *tags) {
  auto *palette = tagValue<WindowHandle *>(tags, OBJTAG_Palette);
  // The mode tag has to be present, but its value is not looked at.
  if (!palette || !tagItem(tags, OBJTAG_Mode)) return 0;
  // The object given here comes back as the data of editpalgroup_event. The page is set first
  // because the writes below go to its controls.
  set_editpalette(kGroupPage, row.paletteicon, reinterpret_cast<void *>(editpalgroup_event), object);
  TV_SetReqObjAttr(palette, kHiddenControl, CTRLATTR_Hidden, 1, TAG_END);
  framepage::show(palette, object, groupOf(object).bounds);
  epobject_set(palette, object);
  return 1;
}

using framepage::stepPosition;

// Reads all the fields, changes one side and issues the whole box, so values typed but not yet
// applied take effect too. The step is added before scaling: width 500, step 10 and a scale of 200
// % give 1020.
void stepSize(WindowHandle *palette, Object *object, const WinMsg *message, bool across) {
  const ContainerKindRow *row = group::kindRow(object->kind);
  framepage::Fields f{};
  if (!row || !framepage::read(palette, object, f)) return;
  COORD &size = across ? f.width : f.height;
  size = saturate(int64_t{size} + framepage::step(message));
  runEdit(*row, object, framepage::place(f), false);
}

}  // namespace

// ====================================================== the interface

uintptr_t talvenor::vlm::group::interactiveEvent(const ContainerKindRow &row, Object *object, uint32_t event,
                                                 const TagItem *tags) {
  if (!object) return 0;
  switch (event) {
    case OBJEVENT_POINTGRAB: return pointGrab(object, tags);
    case OBJEVENT_RESIZE: return startBandDrag(row, object, tags);
    case OBJEVENT_WINMSG: return windowMessage(row, tags);
    case OBJEVENT_EDITPALETTE: return showGroupPage(row, object, tags);
    case OBJEVENT_INFO: {
      DWindow *window = CurDWindow;
      TV_AlertRequesterA(vlmApp, window ? window->window : nullptr, ALERT_NOTE, programText(row.information),
                         programText(STR_OK), nullptr);
      return 1;
    }
    default: return 0;
  }
}

// The drag's message handler. It tests the group before each message is acted on, since drawing
// and the edit both use the object.
int32_t Rresize_group(DWindow *window, WinMsg *message, void *data) {
  auto *r = static_cast<GroupResizeDrag *>(data);
  if (!window || !message || !r) return 0;
  if (!groupRemains(*r)) {
    // The group went while the drag ran: nothing is issued, and its band,
    // which can no longer be placed, goes with the view's next refresh.
    if (r->state == drag::kDragDragging) drag::damagePixels(window, 0, 0, window->viewwidth, window->viewheight);
    // Falling back to pressed keeps endBandDrag from drawing the band or issuing the command, both
    // of which would need the lost object.
    r->state = drag::kDragPressed;
    endBandDrag(window, r, message);
    return 0;
  }
  switch (message->type) {
    // A repaint has wiped the band, so it is drawn once, without a removal before it.
    case WINMSG_REFRESH: resizegroup(r, window, 0); break;
    // Qualifier changes count as moves, so pressing or releasing SHIFT reshapes the band while the
    // mouse rests.
    case WINMSG_MOUSEMOVE:
    case WINMSG_QUALUP:
    case WINMSG_QUALDOWN: moveBand(window, *r, message); break;
    case WINMSG_TICK:
      // With the mouse outside the view, ticks are treated as moves, so the drag carries on
      // without further mouse motion.
      if (!drag::inView(window, message))
        moveBand(window, *r, message);
      else
        bandTick(window, *r, message);
      break;
    case WINMSG_BUTTONUP:
    case WINMSG_BUTTONDOWN:
    case WINMSG_DRAGABORT: endBandDrag(window, r, message); break;
    default: break;
  }
  return 0;
}

void resizegroup(void *record, DWindow *window, int16_t bracket) {
  if (auto *r = static_cast<GroupResizeDrag *>(record)) drawBand(*r, window, bracket);
}

int32_t editpalgroup_event(WinMsg *message, void *data) {
  auto *object = static_cast<Object *>(data);
  WindowHandle *palette = windows::editpaletteWindow();
  if (!message || !object || !palette) return 0;
  // A return in a field applies the page, as do the Return and Enter system keys; other system
  // keys are passed on to syskeyevent.
  if (message->type == WINMSG_SYSKEY || kindtool::fieldReturn(palette, message)) {
    const auto key = static_cast<uint32_t>(message->data);
    if (message->type != WINMSG_SYSKEY || key == kKeyReturn || key == kKeyEnter)
      apply_group(palette, object);
    else
      syskeyevent(message);
    return 0;
  }
  if (message->type != WINMSG_CONTROL) return 0;
  switch (message->id) {
    case kApplyButton: apply_group(palette, object); break;
    case kLeftStepper: stepPosition(message, true); break;
    case kTopStepper: stepPosition(message, false); break;
    case kWidthStepper: stepSize(palette, object, message, true); break;
    case kHeightStepper: stepSize(palette, object, message, false); break;
    // Controls 40 to 47 and 50 to 52 belong to the part of the page that epobject_event handles;
    // 48 and 49 are not passed on.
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

void apply_group(WindowHandle *palette, Object *object) {
  const ContainerKindRow *row = object ? group::kindRow(object->kind) : nullptr;
  framepage::Fields f{};
  // If a scale is out of range nothing is applied, not even the general object settings.
  if (!palette || !row || !framepage::read(palette, object, f)) return;
  // The box is worked out before epobject_apply, so nothing that call does to the object or the
  // palette can alter it.
  const CBBox place = framepage::place(f);
  epobject_apply(palette, object);
  runEdit(*row, object, place, false);
  VLM_ActivateCurDWindow(0);
}

// Like the three items below, this issues no command line when nothing is selected.
void Rgroup(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("GROUP").word("BEST").run();
}

void Rungroup(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("UNGROUP").word("ALERT").run();
}

void Rcreate_compound(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("CREATECOMPOUND").word("BEST").run();
}

void Rdissolve_compound(void) {
  if (VLM_ObjectSelected(CurDocument, CurDWindow)) CommandLine("DISSOLVECOMPOUND").run();
}

// =========================================== the position and size page

namespace {

// A control without text reads as an empty string, so the number readers are not handed a null
// pointer.
const char *pageField(WindowHandle *palette, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(palette, id, CTRLATTR_String));
  return text ? text : "";
}

// The text writers answer the end of what they wrote: the field is given
// the buffer they wrote into.
void showPageField(WindowHandle *palette, uint16_t id, const char *text, const char *) {
  TV_SetReqObjAttr(palette, id, CTRLATTR_String, text, TAG_END);
}

// The far edge of a side scaled by a factor in thousandths, in 64 bits and
// held to the coordinate range.
COORD farEdge(COORD from, COORD size, int32_t scale) {
  // From 100 with size 300 and scale 1500 the edge is 100 + 450 = 550. The division drops
  // fractions, and a scale of 0 puts the edge on the start.
  return saturate(int64_t{from} + int64_t{size} * scale / kThousand);
}

}  // namespace

void talvenor::vlm::framepage::show(WindowHandle *palette, Object *object, const CBBox &b) {
  char text[TV_CTOA_SIZE + 16];
  showPageField(palette, kLeftField, text, VLM_DWObjectHCtoA(object, b.left, text));
  showPageField(palette, kTopField, text, VLM_DWObjectVCtoA(object, b.top, text));
  showPageField(palette, kWidthField, text, VLM_HCtoA(saturate(int64_t{b.right} - b.left), text));
  showPageField(palette, kHeightField, text, VLM_VCtoA(saturate(int64_t{b.bottom} - b.top), text));
  // The scale fields always open at 100 %, as the factor applies to the size shown. Applying an
  // untouched page therefore does not scale the group.
  showPageField(palette, kScaleAcross, text, TV_DtoA(kThousand, 10, "%", text));
  showPageField(palette, kScaleDown, text, TV_DtoA(kThousand, 10, "%", text));
}

bool talvenor::vlm::framepage::read(WindowHandle *palette, Object *object, Fields &f) {
  f.x = VLM_AtoDWObjectHC(object, pageField(palette, kLeftField), nullptr, nullptr);
  f.y = VLM_AtoDWObjectVC(object, pageField(palette, kTopField), nullptr, nullptr);
  f.width = VLM_AtoHC(pageField(palette, kWidthField), nullptr, nullptr);
  f.height = VLM_AtoVC(pageField(palette, kHeightField), nullptr, nullptr);
  f.across = TV_AtoD(pageField(palette, kScaleAcross), 10, nullptr, nullptr);
  f.down = TV_AtoD(pageField(palette, kScaleDown), 10, nullptr, nullptr);
  // The fields are filled in even when the answer is false, so callers must test it before using
  // them. Scales are held in tenths of a percent, making 100 % equal to 1000.
  return f.across >= 0 && f.across <= kLargestScale && f.down >= 0 && f.down <= kLargestScale;
}

CBBox talvenor::vlm::framepage::place(const Fields &f) {
  // Scaling moves the right and bottom edges only; the top left corner stays at the typed
  // position.
  return {f.x, f.y, farEdge(f.x, f.width, f.across), farEdge(f.y, f.height, f.down)};
}

COORD talvenor::vlm::framepage::step(const WinMsg *message) {
  // SHIFT selects the alternate nudge distance.
  const COORD distance = (message->qualifiers & QUAL_SHIFT) ? gd->nudgealternate : gd->nudgestep;
  if (message->data == kStepUp) return distance;
  // The negation is done in 64 bits and saturated, as the lowest coordinate has no positive
  // counterpart. Data that is neither step answers 0.
  return message->data == kStepDown ? saturate(-int64_t{distance}) : 0;
}

void talvenor::vlm::framepage::stepPosition(const WinMsg *message, bool across) {
  // Other control messages leave without a command, where a step of 0 would still issue a MOVE.
  if (message->data != kStepUp && message->data != kStepDown) return;
  const COORD n = step(message);
  // One axis gets the step and the other 0. A step up raises the field's number, so on the top
  // stepper it is a positive amount down.
  CommandLine("MOVE").word("OFFSET").across(across ? n : 0).down(across ? 0 : n).word("NOSNAP").run();
}
