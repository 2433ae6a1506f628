// The line and fill dialog: one fill and stroke record edited on a working
// copy through four pages (line, fill, screens, trapping) that take turns
// in the dialog's page host, and the two small editors it opens for a
// stroke's dash and for an eight-by-eight fill pattern. Nothing here
// changes a document: the caller turns the accepted record into commands.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "paint/paint.h"
#include "styles/styles.h"
#include "text/text.h"

using namespace talvenor::vlm;

// Every helper sits in a namespace of its own so that the sources compiled
// with this one in a unit keep theirs.
namespace {
namespace linefill {

// ------------------------------------------------------------ resources

constexpr uint16_t kDialogRequester = 3067, kLinePage = 3126, kFillPage = 3127, kScreenPage = 1162,
                   kTrappingPage = 1081;
constexpr uint16_t kDashRequester = 3039, kDashLengthsPage = 3140, kDashBitsPage = 3141, kPatternRequester = 1122;
// Page button ids follow the panel index: the button of panel 2 has id 10 + 2 = 12, and
// linefill_callback subtracts the base to get the panel back. The ids for OK and Cancel are shared
// by the dialog and both small editors.
constexpr uint16_t kOK = 1, kCancel = 2, kApply = 3, kFirstPageButton = 10, kPageHost = 90;
// Icon ids run in the order of kDashPresets, so preset 3 takes icon 263. A preset added to that
// table needs an icon at the matching id, or createLinePanel fails and the dialog does not open.
constexpr uint16_t kFirstDashIcon = 260;

// Operations every panel answers, and the one tag they take.
constexpr uint16_t kOpFree = 0, kOpInstall = 1, kOpReadBack = 2, kOpAccept = 3, kOpEvent = 4, kOpRefreshColors = 5;
// Carries the WinMsg pointer for kOpEvent, 1 for kOpAccept and 0 for the other operations.
constexpr uint32_t kOpValue = TAG_USER + 1;

// The panel array has ten slots but four are filled, in the order line, fill, screens, trapping
// set by the makers table in runLineFill. The unused slots stay null, which sendPanel checks.
constexpr int kPanelCount = 4, kPanelRoom = 10;
constexpr uint16_t kLinePanel = 0, kFillPanel = 1;

// Presses and drags in drawing areas, and the strip's scroll-bar events.
constexpr uintptr_t kPress = 2, kDoublePress = 20, kDrag = 4;
constexpr uintptr_t kPageLeft = 7, kPageRight = 8, kStepLeft = 11, kStepRight = 12, kStripMoved = 14;

// ------------------------------------------------------------ small helpers

void setControl(WindowHandle *requester, uint16_t id, uint32_t tag, uintptr_t value) {
  TV_SetReqObjAttr(requester, id, tag, value, TAG_END);
}

uintptr_t controlValue(WindowHandle *requester, uint16_t id, uint32_t tag) {
  return TV_GetReqObjAttr(requester, id, tag);
}

// The attribute comes back unsigned; the signed casts turn an all-ones value into -1 again, so
// callers can reject a popup without a current entry by testing entry < 0.
int32_t currentOf(WindowHandle *requester, uint16_t id) {
  return static_cast<int32_t>(static_cast<intptr_t>(controlValue(requester, id, CTRLATTR_Current)));
}

void setCurrent(WindowHandle *requester, uint16_t id, int32_t entry) {
  setControl(requester, id, CTRLATTR_Current, static_cast<uintptr_t>(static_cast<intptr_t>(entry)));
}

void setText(WindowHandle *requester, uint16_t id, const char *text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text, TAG_END);
}

// The text is copied out, so the result does not depend on the control once this returns. A null
// string reads as an empty one.
std::string textOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(controlValue(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// The attributes are negative ones (disabled, hidden), so the positive flag of these two helpers
// is inverted on the way.
void enable(WindowHandle *requester, uint16_t id, bool on) { setControl(requester, id, CTRLATTR_Disabled, on ? 0 : 1); }
void show(WindowHandle *requester, uint16_t id, bool on) { setControl(requester, id, CTRLATTR_Hidden, on ? 0 : 1); }

// A value written into a buffer of its own and shown in the field.
template <typename Write>
void showValue(WindowHandle *requester, uint16_t id, Write write) {
  // Zeroed first, so a writer that stores nothing leaves the field empty. Whatever a writer
  // produces, unit text included, has to fit these 80 bytes.
  char buffer[80] = {};
  write(buffer);
  setText(requester, id, buffer);
}

// The result goes to TV_DtoA as the unit, so a string missing from the program's table becomes an
// empty unit instead of a null pointer.
const char *degreeText() {
  const char *unit = programText(STR_DEGREES);
  return unit ? unit : "";
}

const char *tableText(ProgramStringId id) {
  const char *text = programText(id);
  return text ? text : "";
}

// Fields are expressions of numbers, units and PI.
int32_t decimalOf(const std::string &text, uint16_t scale) { return TV_AtoD(text.c_str(), scale, FUNC_atod, nullptr); }

// Tints and blend amounts are ten-thousandths held in 16 bits: a typed
// value outside 0 to 100 % would wrap into a different colour.
uint16_t percentOf(const std::string &text) {
  // The scale of 100 turns "12.5" into 1250. A typed 700 would give 70000, which wraps to 4464 in
  // 16 bits; the clamp makes it FS_FULL instead.
  return static_cast<uint16_t>(std::clamp(decimalOf(text, 100), 0, FS_FULL));
}

void showPercent(WindowHandle *requester, uint16_t id, int32_t value) {
  showValue(requester, id, [&](char *b) { TV_DtoA(value, 100, "%", b); });
}

void showTextUnit(WindowHandle *requester, uint16_t id, COORD value) {
  showValue(requester, id, [&](char *b) { VLM_TCtoA(value, b); });
}

// Counterpart of showTextUnit: a value shown by one is read back by the other, so both must keep
// using the same unit conversion.
COORD textUnitOf(WindowHandle *requester, uint16_t id) {
  return VLM_AtoTC(textOf(requester, id).c_str(), FUNC_atod, nullptr);
}

// A name kept in a record as characters (at most FS_NAMESIZE bytes).
void storeName(const char *native, uint8_t *field, uint32_t &length) {
  // Converted into a buffer four times the field size, then cut to FS_NAMESIZE bytes. A failed
  // conversion stores an empty name of length 0.
  uint8_t buffer[FS_NAMESIZE * 4] = {};
  int32_t made = 0;
  if (!TV_NativeToUnicodeBuffer(vlmApp, buffer, sizeof buffer, &made, native, 0)) made = 0;
  length = static_cast<uint32_t>(std::clamp(made, 0, FS_NAMESIZE));
  // The whole field is cleared before the copy so that no tail of an earlier, longer name stays
  // behind the new one.
  std::memset(field, 0, FS_NAMESIZE);
  std::memcpy(field, buffer, length);
}

// Compares a stored name with one from the program's tables by converting the stored one first. A
// length larger than the field is refused before a byte is read, a failed conversion counts as no
// match, and a zero length compares as an empty string.
bool nameIs(const uint8_t *field, uint32_t length, const char *native) {
  char text[FS_NAMESIZE * 4 + 1] = {};
  if (length > FS_NAMESIZE) return false;
  if (length && !TV_UnicodeToNativeBuffer(vlmApp, text, sizeof text, field, static_cast<int32_t>(length), 0))
    return false;
  return StringsEqual(text, native) != 0;
}

List *newList() { return TV_CreateList(vlmApp, TAG_END); }

// When the node cannot be made the list stays as it was, and the caller decides whether the whole
// panel fails.
bool addTextNode(List *list, const char *text) {
  void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, text, TAG_END);
  if (!node) return false;
  TV_AddNodeTail(list, node);
  return true;
}

bool addNumberNode(List *list, int32_t number) {
  void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Number, number, TAG_END);
  if (!node) return false;
  TV_AddNodeTail(list, node);
  return true;
}

DrawHandle *drawHandleOf(WindowHandle *requester, uint16_t id) {
  return reinterpret_cast<DrawHandle *>(controlValue(requester, id, CTRLATTR_DrawHandle));
}

struct Area {
  int16_t width = 0, height = 0;
};

// A missing draw handle gives an area of 0 by 0, so the size tests in the drawing functions also
// cover the case of no handle.
Area areaOf(DrawHandle *draw) {
  if (!draw) return {};
  return {static_cast<int16_t>(TV_GetDrawAttr(draw, DRAWATTR_Width)),
          static_cast<int16_t>(TV_GetDrawAttr(draw, DRAWATTR_Height))};
}

// The area less `inset` pixels on every side filled with an eight-by-eight
// pattern in the pen given.
void fillWithPattern(DrawHandle *draw, int16_t inset, const uint8_t *pattern, uint32_t pen) {
  const Area area = areaOf(draw);
  // An area with nothing left between the insets is skipped. With a width of 20 and an inset of 1
  // the box runs from column 1 to column 18, leaving one pixel free on each side.
  if (area.width <= 2 * inset || area.height <= 2 * inset) return;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  TV_SetForePen(draw, pen);
  TV_SetFillStyle(draw, pattern);
  TV_DrawFilledBoxXY(draw, inset, inset, static_cast<int16_t>(area.width - 1 - inset),
                     static_cast<int16_t>(area.height - 1 - inset));
  // The pattern is taken off the handle again so that the next fill through it does not inherit
  // it.
  TV_SetFillStyle(draw, nullptr);
}

// ------------------------------------------------------------ tables

// clang-format off
constexpr COORD kLineWeights[] = {7620, 12700, 25400, 50800, 76200, 101600, 127000, 152400, 177800};
// One past the last index of kLineWeights, so the popup's tenth entry is the custom width. A
// weight added to the table moves this up by one. The table counts 25400 to the point, so it runs
// from 0.3 to 7 points.
constexpr uint16_t kCustomWeight = 9;
// Sixteen on or off positions per preset, the high bit leftmost. Preset i is popup entry i + 1,
// because entry 0 stands for a dash that matches none of them. 0xFFFF must stay first: dashEntry
// returns 1 for a solid stroke.
constexpr uint16_t kDashPresets[] = {0xFFFF, 0xAAAA, 0xFF00, 0xFF18, 0xFFF0, 0xC0C0, 0xF8C8, 0xCCCC, 0xF0F0, 0xF2F2};

// The name is what the record stores for an FSEND_NAMED end, the text is the popup's label, and
// the table order is the popup order. lineEndEntry relies on the three kinds without a stored name
// being at 0, 1 and 2.
struct LineEnd { const char *name; ProgramStringId text; uint16_t kind; };
constexpr LineEnd kLineEnds[] = {
    {"Flat", STR_LINEEND_FLAT, FSEND_FLAT},           {"Round", STR_LINEEND_ROUND, FSEND_ROUND},
    {"Arrow1", STR_LINEEND_ARROW1, FSEND_ARROW},      {"Arrow2", STR_LINEEND_ARROW2, FSEND_NAMED},
    {"Arrow3", STR_LINEEND_ARROW3, FSEND_NAMED},      {"Arrow4", STR_LINEEND_ARROW4, FSEND_NAMED},
    {"Spike1", STR_LINEEND_SPIKE1, FSEND_NAMED},      {"Spike2", STR_LINEEND_SPIKE2, FSEND_NAMED},
    {"Feather1", STR_LINEEND_FEATHER1, FSEND_NAMED},  {"Feather2", STR_LINEEND_FEATHER2, FSEND_NAMED},
    {"Box", STR_LINEEND_BOX, FSEND_NAMED},            {"Diamond", STR_LINEEND_DIAMOND, FSEND_NAMED},
    {"Ball", STR_LINEEND_BALL, FSEND_NAMED},          {"Ellipse", STR_LINEEND_ELLIPSE, FSEND_NAMED}};

// Kind 1 is told apart by the stored name, the other kinds by their number alone. installPlate
// expects kinds 2 and 3 at entries 1 and 2 and searches names from entry 3, so the order matters.
struct Spot { const char *name; ProgramStringId text; uint16_t kind; };
constexpr Spot kSpots[] = {
    {"Default", STR_SPOT_DEFAULT, 0},   {"Dot", STR_SPOT_DOT, 2},           {"Line", STR_SPOT_LINE, 3},
    {"Ring", STR_SPOT_RING, 1},         {"Donut", STR_SPOT_DONUT, 1},       {"Triangle", STR_SPOT_TRIANGLE, 1},
    {"Propeller", STR_SPOT_PROPELLER, 1}};

// One byte per row from the top, the high bit being the leftmost column, as drawGridCell reads
// them. The strip shows eight of the 44 at a time, so its last start is 44 - 8 = 36; a change in
// the number of patterns has to change kStripLast as well.
constexpr std::array<std::array<uint8_t, 8>, 44> kFillPatterns = {{
    {0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF,0xFF}, {0xFF,0x80,0x80,0x80,0xFF,0x08,0x08,0x08},
    {0x80,0x41,0x22,0x14,0x08,0x10,0x20,0x40}, {0x00,0x40,0xA0,0x00,0x00,0x04,0x0A,0x00},
    {0x02,0xAA,0x50,0x20,0x20,0xAA,0x05,0x02}, {0x00,0x80,0x40,0x20,0x00,0x02,0x04,0x08},
    {0x06,0xC6,0xD8,0x18,0x81,0xB1,0x33,0x00}, {0x00,0x00,0x00,0x80,0x00,0x00,0x00,0x02},
    {0x7C,0x36,0x63,0xC7,0x8F,0x1B,0xB1,0xF8}, {0x00,0x11,0x28,0x44,0x82,0x11,0x00,0x55},
    {0xAA,0x00,0x80,0x00,0x88,0x00,0x80,0x00}, {0xF1,0xEE,0x13,0x1F,0x1F,0xEE,0x31,0xF1},
    {0x7C,0x10,0x10,0x28,0xC7,0x01,0x01,0x82}, {0x10,0x30,0x48,0x84,0x03,0xC0,0x20,0x10},
    {0x0F,0x0F,0x0F,0x0F,0xF0,0xF0,0xF0,0xF0}, {0xEF,0xC7,0x83,0x01,0x83,0xC7,0xEF,0xFF},
    {0xFF,0x88,0x44,0x22,0xFF,0x11,0x22,0x44}, {0x88,0x55,0x22,0x55,0x88,0x55,0x22,0x55},
    {0x82,0x44,0x28,0x10,0x28,0x44,0x82,0x01}, {0x80,0x80,0x80,0x80,0x80,0x80,0x80,0x80},
    {0xFF,0x00,0x00,0x00,0x00,0x00,0x00,0x00}, {0xFF,0x88,0x88,0x88,0xFF,0x88,0x88,0x88},
    {0xFF,0x80,0x80,0x80,0x80,0x80,0x80,0x80}, {0x80,0x01,0x02,0x04,0x08,0x10,0x20,0x40},
    {0xC0,0x81,0x03,0x06,0x0C,0x18,0x30,0x60}, {0x80,0x40,0x20,0x10,0x08,0x04,0x02,0x01},
    {0xC0,0x60,0x30,0x18,0x0C,0x06,0x03,0x81}, {0x38,0x44,0x92,0xBA,0x92,0x44,0x38,0x00},
    {0x40,0xE0,0x40,0x00,0x04,0x0E,0x04,0x00}, {0x07,0x18,0x20,0x40,0x40,0x80,0x80,0x80},
    {0x1C,0x22,0x41,0x41,0x80,0x80,0x80,0x80}, {0x70,0x88,0x88,0x81,0x42,0x3C,0x00,0x00},
    {0x1C,0x22,0x21,0x11,0x81,0x42,0x3C,0x00}, {0x6C,0x92,0x82,0x82,0x44,0x28,0x10,0x00},
    {0x01,0x3E,0x36,0x01,0x17,0x0C,0xC4,0xBC}, {0x88,0x11,0x22,0x44,0x88,0x11,0x22,0x44},
    {0x99,0x33,0x66,0xCC,0x99,0x33,0x66,0xCC}, {0xDD,0xBB,0x77,0xEE,0xDD,0xBB,0x77,0xEE},
    {0x88,0x44,0x22,0x11,0x88,0x44,0x22,0x11}, {0xCC,0x66,0x33,0x99,0xCC,0x66,0x33,0x99},
    {0xDD,0xEE,0x77,0xBB,0xDD,0xEE,0x77,0xBB}, {0x27,0x39,0xF9,0x9F,0x93,0x72,0x7E,0xE7},
    {0x10,0x80,0x04,0x40,0x08,0x01,0x20,0x02}, {0x48,0x84,0x03,0x30,0x48,0x84,0x03,0x30}}};
// clang-format on

constexpr int32_t kStripVisible = 8, kStripLast = 36;

// ------------------------------------------------------------ dialog records

struct LineFillDialog;
struct LineFillPanel;
using LineFillHandler = int32_t (*)(uint16_t op, LineFillDialog *dialog, LineFillPanel *panel, const TagItem *tags);

// Common head of the four panels, dispatched through the handler pointer rather than virtual
// functions. There is no virtual destructor, so a panel must be destroyed by its own handler's
// kOpFree, which deletes it by its real type, and not through this base.
struct LineFillPanel {
  LineFillHandler handler;
  WindowHandle *subrequester;
};

// State of one run of the dialog, from runLineFill to freeDialog. The panels keep pointers into
// the working record, so this structure must stay at one address once they are made.
struct LineFillDialog {
  WindowHandle *parent;
  WindowHandle *requester;
  List *pages;
  // May be null; runLineFill then hides the Apply button.
  LineFillApply apply;
  void *context;
  // Number of panels that could be made; it decides whether the dialog opens at all.
  uint16_t panelcount;
  // LINEFILL_ bits: which of fill and strokes may be edited, and whether the stroke count, number
  // and offset controls appear.
  uint16_t mode;
  LineFillPanel *panels[kPanelRoom];
  LayoutElement *element;
  // Pages write here as the user works; the caller's record is touched only after OK.
  FillStrokeEdit working;
  // Zero while the first page is being installed, which keeps update_substroke and update_fill
  // from drawing into a dialog that is not open yet.
  uint16_t ready;
  uint16_t shown; /* the panel installed in the page host */
};

struct LinePanel : LineFillPanel {
  // Points at strokes[index] of the working record. The two fields change together, in showStroke.
  StrokeEdit *stroke;
  uint16_t index;
  // The counts list exists only when several strokes may be edited; otherwise it stays null and
  // freeLists skips it.
  List *counts, *numbers, *lineends, *colors, *dashes;
};

struct FillPanel : LineFillPanel {
  FillEdit *fill;
  // Each colour popup has a list of its own, because install_linefill_color marks the current
  // style in the list itself.
  List *firstcolors, *secondcolors;
};

struct ScreenPanel : LineFillPanel {
  // Points at screens[plate] of the working record; a plate change moves both fields after the old
  // plate has been read back.
  ScreenEdit *screen;
  uint16_t plate;
  List *spots;
};

// Needs no state: its handler goes straight to the fill and the first stroke of the working
// record.
struct TrappingPanel : LineFillPanel {};

bool severalStrokes(const LineFillDialog &dialog) { return (dialog.mode & LINEFILL_SEVERAL) != 0; }

// An index outside the array or an empty slot answers 0, which lets freeDialog run on a dialog
// where only some panels were made. The tags live on this stack frame, so a handler must not keep
// the pointer.
int32_t sendPanel(LineFillDialog &dialog, uint16_t index, uint16_t op, uintptr_t value = 0) {
  LineFillPanel *panel = index < kPanelRoom ? dialog.panels[index] : nullptr;
  if (!panel) return 0;
  const TagItem tags[] = {{kOpValue, value}, {TAG_END, 0}};
  return panel->handler(op, &dialog, panel, tags);
}

// Reaches the panels that are not in the page host too. After kOpFree the slots still hold the old
// pointers, so nothing may be sent to the panels afterwards.
void sendAll(LineFillDialog &dialog, uint16_t op, uintptr_t value = 0) {
  for (uint16_t i = 0; i < kPanelCount; ++i) sendPanel(dialog, i, op, value);
}

// ------------------------------------------------------------ colour entries

void install_linefill_color(LineFillDialog *dialog, List *list, ColorEdit *color, uint16_t popup, WindowHandle *page) {
  if (!dialog || !list || !color) return;
  int32_t entry = -1;
  // A mixed selection is tested first and passes a null name, so that no single colour is claimed
  // for it, even if the record also carries a name.
  if (color->mixed & 1u) {
    entry = VLM_SetCurrentStyle(list, nullptr, 0);
  } else if (color->flags & FSCOLOR_NAMED) {
    entry = VLM_SetCurrentStyle(list, reinterpret_cast<const VStr *>(&color->name), 0);
  } else {
    // A colour defined in place asks with a zeroed name, which keeps it distinct from the null
    // used for a mixed selection.
    const VStr64 empty{};
    entry = VLM_SetCurrentStyle(list, reinterpret_cast<const VStr *>(&empty), 0);
  }
  // The list goes in before the current entry, because the entry is a position in that list.
  setControl(page, popup, CTRLATTR_List, reinterpret_cast<uintptr_t>(list));
  setCurrent(page, popup, entry);
}

// Reads the popup's choice into the record, the reverse of install_linefill_color. A colour style
// brings its name and its parsed values; the two flags for named and defined are kept exclusive of
// each other.
void remove_linefill_color(LineFillDialog *dialog, List *list, ColorEdit *color, uint16_t popup, WindowHandle *page) {
  if (!dialog || !list || !color) return;
  // Once a choice is read back the colour is no longer mixed, whatever entry is current.
  color->mixed &= static_cast<uint8_t>(~1u);
  void *node = TV_FindNodePos(list, currentOf(page, popup));
  auto *tag = node ? reinterpret_cast<StyleTag *>(TV_GetNodeAttr(node, NODEATTR_UserData)) : nullptr;
  if (tag && tag->kind == STYLEKIND_COLOR) {
    color->name = tag->name;
    uint32_t length = 0;
    const uint8_t *stream = tagStream(tag, &length);
    VLM_ParseColorEdit(dialog->element, color, stream, length);
    // Set after the parse, so that these two flags hold whatever the parse left in the colour.
    color->flags = static_cast<uint8_t>((color->flags | FSCOLOR_NAMED) & ~FSCOLOR_DEFINED);
  } else {
    // No current node, or one without a colour style, leaves the colour's values as they were and
    // only marks them as defined in place.
    color->flags = static_cast<uint8_t>((color->flags | FSCOLOR_DEFINED) & ~FSCOLOR_NAMED);
  }
}

// Edits the colour behind a popup. A named colour opens the style editor, an unnamed one the plain
// colour editor. Returns 0 when that editor is left without accepting, and then the popups are not
// set again.
int32_t edit_linefill_color(LineFillDialog *dialog, List *list, ColorEdit *color, uint16_t popup, WindowHandle *page,
                            List *secondlist, ColorEdit *second, uint16_t secondpopup) {
  if (!dialog || !list || !color) return 0;
  remove_linefill_color(dialog, list, color, popup, page);
  // The other colour is read back as well, because a refresh of the style lists can move entries;
  // it is shown again from the record at the end.
  if (second && secondlist) remove_linefill_color(dialog, secondlist, second, secondpopup, page);
  if (color->flags & FSCOLOR_NAMED) {
    // A copy, since the style editor may change the name; the record takes it over only once the
    // edit is accepted.
    VStr64 name = color->name;
    if (!define_colorstyle(dialog->requester, dialog->element, &name)) return 0;
    // The panels' lists have to catch up with the changed styles before the colour is looked up by
    // its name below.
    sendAll(*dialog, kOpRefreshColors);
    color->name = name;
    color->flags = static_cast<uint8_t>((color->flags | FSCOLOR_NAMED) & ~FSCOLOR_DEFINED);
  } else {
    if (!edit_color(dialog->requester, dialog->element, color)) return 0;
    color->flags = static_cast<uint8_t>((color->flags | FSCOLOR_DEFINED) & ~FSCOLOR_NAMED);
  }
  // Looked up afresh by name, because a position from before the refresh may now belong to another
  // style.
  install_linefill_color(dialog, list, color, popup, page);
  if (second && secondlist) install_linefill_color(dialog, secondlist, second, secondpopup, page);
  return 1;
}

// The filled or stroked checkbox of the line and fill pages: undefined
// while the selection differs.
constexpr uint16_t kSwitch = 100;

// The control has three states: 2 for a selection that differs, 1 for on, 0 for off. The mixed bit
// wins over the stored value, and a stored value other than 1 shows as off.
void showSwitch(const LineFillDialog &dialog, WindowHandle *page, uint32_t bit, uint16_t on) {
  const uintptr_t state = (dialog.working.mixedflags & bit) ? 2 : on == 1 ? 1 : 0;
  setControl(page, kSwitch, CTRLATTR_MixedState, state);
}

// Exactly one of the two flag sets carries the bit afterwards. State 2 marks the setting mixed and
// leaves the stored value alone; state 0 or 1 stores the value and marks it as known, so an
// unticked box is a definite off rather than an unknown.
void readSwitch(LineFillDialog &dialog, WindowHandle *page, uint32_t bit, uint16_t &on) {
  FillStrokeEdit &record = dialog.working;
  const uintptr_t state = controlValue(page, kSwitch, CTRLATTR_MixedState);
  if (state == 2) {
    record.mixedflags |= bit;
    record.contentflags &= ~bit;
    return;
  }
  on = state == 1 ? 1 : 0;
  record.contentflags |= bit;
  record.mixedflags &= ~bit;
}

// A colour entry's tint, blend and blend amount, shown and read back.
void showColorValues(WindowHandle *page, const ColorEdit &color, uint16_t tint, uint16_t blend, uint16_t amount) {
  // The amount is shown even without a blend, but the field is enabled only while the blend is
  // FSBLEND_SOLID.
  showPercent(page, tint, color.tint);
  setControl(page, blend, CTRLATTR_State, color.blend == FSBLEND_SOLID ? 1 : 0);
  showPercent(page, amount, color.blendamount);
  enable(page, amount, color.blend == FSBLEND_SOLID);
}

// The blend itself is not read here, because blendChanged has already stored it. Without a solid
// blend the field is disabled and the record keeps its earlier amount.
void readColorValues(WindowHandle *page, ColorEdit &color, uint16_t tint, uint16_t amount) {
  color.tint = percentOf(textOf(page, tint));
  if (color.blend == FSBLEND_SOLID) color.blendamount = percentOf(textOf(page, amount));
}

// The blend checkbox stores at once and enables its amount.
void blendChanged(WindowHandle *page, ColorEdit &color, uint16_t blend, uint16_t amount) {
  const bool on = controlValue(page, blend, CTRLATTR_State) != 0;
  color.blend = on ? FSBLEND_SOLID : FSBLEND_NONE;
  enable(page, amount, on);
}

// What the line and fill pages do first with a message: draws redraw the
// sample, and touching any control but the switch or the sample
// turns the switch on. True for a control event to handle further.
template <typename Draw>
bool pageControlEvent(WindowHandle *page, const WinMsg &message, uint16_t sample, Draw drawSample) {
  if (message.type != WINMSG_CONTROL) {
    // Opening and refreshing redraw the sample; a draw request for another drawing area on the
    // page does not.
    if (message.type != WINMSG_DRAWCONTROL || message.id == sample) drawSample();
    return false;
  }
  // This also resolves a mixed switch to on. The record learns of it at the next read back,
  // through readSwitch.
  if (message.id != kSwitch && message.id != sample) setControl(page, kSwitch, CTRLATTR_MixedState, 1);
  return true;
}

// ------------------------------------------------------------ line panel

constexpr uint16_t kStrokeCount = 101, kStrokeNumber = 102, kStrokeOffset = 110, kWeightPopup = 111, kWeightText = 112,
                   kDashPopup = 113, kDashButton = 114, kCapPopup = 120, kJoinPopup = 121, kMiterText = 122,
                   kStartPopup = 123, kEndPopup = 124, kStrokeColor = 130, kStrokeTint = 131, kStrokeColorButton = 132,
                   kStrokeSample = 133, kStrokePattern = 134, kStrokeBlend = 135, kStrokeBlendAmount = 136;

// Only an exact match counts: 25400 gives entry 2, while 25401 gives kCustomWeight and opens the
// text field.
int32_t weightEntry(COORD weight) {
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kLineWeights)); ++i)
    if (kLineWeights[i] == weight) return i;
  return kCustomWeight;
}

// Finds the popup entry for a stroke's dash. Solid is entry 1, a pattern equal to preset i is
// entry i + 1, and the rest, lists of lengths included, is entry 0.
int32_t dashEntry(const StrokeEdit &stroke) {
  if (stroke.style == FSSTROKE_SOLID) return 1;
  if (stroke.style != FSSTROKE_PATTERN || stroke.dashlength < 3) return 0;
  const uint8_t bits = stroke.dash[0];
  // The first byte counts the positions; 9 to 16 of them take exactly the two bytes compared
  // below. For example 16, 0xF0, 0xF0 makes 0xF0F0, which is preset 8 and so entry 9.
  if (bits < 9 || bits > 16) return 0;
  const auto pattern = static_cast<uint16_t>((stroke.dash[1] << 8) | stroke.dash[2]);
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(kDashPresets)); ++i)
    if (kDashPresets[i] == pattern) return i + 1;
  return 0;
}

void storeDashPattern(StrokeEdit &stroke, uint16_t pattern) {
  // A pattern with every position on is stored as a solid stroke without dash data, so that
  // dashEntry finds it as entry 1.
  if (pattern == 0xFFFF) {
    stroke.style = FSSTROKE_SOLID;
    stroke.dashlength = 0;
    return;
  }
  stroke.style = FSSTROKE_PATTERN;
  stroke.dashlength = 3;
  stroke.dash[0] = FS_PATTERNPOSITIONS;
  // High byte first, as dashEntry and runDashEditor put it together again: 0xFF18 is stored as
  // 0xFF, then 0x18.
  stroke.dash[1] = static_cast<uint8_t>(pattern >> 8);
  stroke.dash[2] = static_cast<uint8_t>(pattern & 0xFF);
}

// A dash list: the offset, the count and the lengths as numbers; no lengths
// is the solid stroke. Only whole lengths that fit the record's dash data
// are kept.
void storeDashLengths(StrokeEdit &stroke, int32_t offset, const std::vector<int32_t> &lengths) {
  if (lengths.empty()) {
    stroke.style = FSSTROKE_SOLID;
    stroke.dashlength = 0;
    return;
  }
  uint8_t data[FS_DASHSIZE] = {};
  uint8_t number[VNUM_MAXBYTES] = {};
  // The offset comes first in the data; runDashEditor reads offset, count and lengths back in the
  // same order.
  uint32_t used = static_cast<uint32_t>(TV_MakeVNUM(data, static_cast<uint32_t>(offset)));
  // The first pass only measures. The count is written ahead of the lengths, so the number that
  // fits must be known before anything after the offset is written.
  size_t kept = lengths.size();
  uint32_t sized = used + 2;  // the count takes at most two bytes for the few lengths that fit
  for (size_t i = 0; i < lengths.size(); ++i) {
    const auto n = static_cast<uint32_t>(TV_MakeVNUM(number, static_cast<uint32_t>(lengths[i])));
    // The first length that does not fit ends the list, even if a later one would be short enough,
    // because leaving out one in the middle would swap dashes and gaps behind it.
    if (sized + n > FS_DASHSIZE - 1) {
      kept = i;
      break;
    }
    sized += n;
  }
  used += static_cast<uint32_t>(TV_MakeVNUM(data + used, static_cast<uint32_t>(kept)));
  for (size_t i = 0; i < kept; ++i)
    used += static_cast<uint32_t>(TV_MakeVNUM(data + used, static_cast<uint32_t>(lengths[i])));
  stroke.style = FSSTROKE_DASH;
  stroke.dashlength = used;
  // The whole buffer is copied, so the bytes after the used part are zero instead of remnants of
  // an earlier dash.
  std::memcpy(stroke.dash, data, sizeof data);
}

// A named end that is not in the table shows as entry 0. An unknown kind gives -1, and
// install_substroke then leaves the popup as it is.
int32_t lineEndEntry(uint16_t kind, const uint8_t *name, uint32_t length) {
  switch (kind) {
    case FSEND_FLAT: return 0;
    case FSEND_ROUND: return 1;
    case FSEND_ARROW: return 2;
    case FSEND_NAMED:
      for (int32_t i = 3; i < static_cast<int32_t>(std::size(kLineEnds)); ++i)
        if (nameIs(name, length, kLineEnds[i].name)) return i;
      return 0;
    default: return -1;
  }
}

// An entry outside the table changes nothing. Ends of the other kinds clear the name so that none
// is left over from an earlier named end.
void storeLineEnd(int32_t entry, uint16_t &kind, uint8_t *name, uint32_t &length) {
  if (entry < 0 || entry >= static_cast<int32_t>(std::size(kLineEnds))) return;
  kind = kLineEnds[entry].kind;
  if (kind == FSEND_NAMED) {
    storeName(kLineEnds[entry].name, name, length);
  } else {
    length = 0;
    std::memset(name, 0, FS_NAMESIZE);
  }
}

// The sample shows the stroke's fill pattern alone, in the foreground pen: colour, weight and dash
// do not appear in it. Nothing is drawn until the dialog is ready.
void update_substroke(LineFillDialog *dialog, LinePanel *panel) {
  if (!dialog->ready) return;
  DrawHandle *draw = drawHandleOf(panel->subrequester, kStrokeSample);
  if (!draw) return;
  fillWithPattern(draw, 1, panel->stroke->fill.pattern, DRAWPEN_FOREGROUND);
}

// Refills the stroke numbers with 1 to the stroke count, at least one. Stroke n sits at position n
// - 1, so the panel's index is also the entry to select; the list is handed to the popup again
// after the change.
void rebuildNumbers(LineFillDialog &dialog, LinePanel &panel) {
  TV_ClearList(panel.numbers);
  for (int32_t n = 1; n <= std::max<int32_t>(1, dialog.working.strokecount); ++n) addNumberNode(panel.numbers, n);
  setControl(panel.subrequester, kStrokeNumber, CTRLATTR_List, reinterpret_cast<uintptr_t>(panel.numbers));
  setCurrent(panel.subrequester, kStrokeNumber, panel.index);
}

// Shows the panel's current stroke in the controls, and is used both when the page appears and
// when another stroke is chosen. The fields it fills are those remove_substroke reads, plus the
// popups whose events store at once.
void install_substroke(LineFillDialog *dialog, LinePanel *panel) {
  WindowHandle *page = panel->subrequester;
  StrokeEdit &stroke = *panel->stroke;
  // Without several strokes the offset field is hidden, and neither this function nor
  // remove_substroke touches the offset.
  if (severalStrokes(*dialog)) showTextUnit(page, kStrokeOffset, stroke.offset);
  const int32_t weight = weightEntry(stroke.weight);
  setCurrent(page, kWeightPopup, weight);
  showTextUnit(page, kWeightText, stroke.weight);
  enable(page, kWeightText, weight == kCustomWeight);
  setCurrent(page, kDashPopup, dashEntry(stroke));
  // Indexed by the cap value. The popup lists plain, square, round, while the values run plain,
  // round, square, so the last two cross over; kCaps in the event handler is the reverse map and
  // must change with this one.
  static constexpr int32_t kCapEntries[] = {-1, 0, 2, 1};
  if (stroke.cap >= FSCAP_PLAIN && stroke.cap <= FSCAP_SQUARE) setCurrent(page, kCapPopup, kCapEntries[stroke.cap]);
  // The joins have the same order in both, so the entry is the value less one; the event handler
  // adds FSJOIN_MITER back.
  if (stroke.join >= FSJOIN_MITER && stroke.join <= FSJOIN_BEVEL) setCurrent(page, kJoinPopup, stroke.join - 1);
  // The limit is held in thousandths of a degree: 15000 stands for 15 degrees. remove_substroke
  // reads it with the same scale.
  showValue(page, kMiterText, [&](char *b) { TV_DtoA(stroke.miterlimit, 1000, degreeText(), b); });
  enable(page, kMiterText, stroke.join == FSJOIN_MITER);
  const int32_t start = lineEndEntry(stroke.linestart, stroke.linestartname, stroke.linestartnamelength);
  if (start >= 0) setCurrent(page, kStartPopup, start);
  const int32_t end = lineEndEntry(stroke.lineend, stroke.lineendname, stroke.lineendnamelength);
  if (end >= 0) setCurrent(page, kEndPopup, end);
  ColorEdit &color = stroke.fill.colors[0];
  install_linefill_color(dialog, panel->colors, &color, kStrokeColor, page);
  showColorValues(page, color, kStrokeTint, kStrokeBlend, kStrokeBlendAmount);
  update_substroke(dialog, panel);
}

// Reads the typed fields only: the choices in the popups and the blend box were stored by their
// events. It must run before the panel moves to another stroke, or the text would land in the
// wrong one.
void remove_substroke(LineFillDialog *dialog, LinePanel *panel) {
  WindowHandle *page = panel->subrequester;
  StrokeEdit &stroke = *panel->stroke;
  if (severalStrokes(*dialog)) stroke.offset = textUnitOf(page, kStrokeOffset);
  stroke.weight = textUnitOf(page, kWeightText);
  stroke.miterlimit = decimalOf(textOf(page, kMiterText), 1000);
  readColorValues(page, stroke.fill.colors[0], kStrokeTint, kStrokeBlendAmount);
}

// Puts the page into the host and fills it. Count, number and offset controls appear only when
// several strokes may be edited.
void install_line_linefill(LineFillDialog *dialog, LinePanel *panel) {
  WindowHandle *page = panel->subrequester;
  TV_AddSubRequester(dialog->requester, page, kPageHost);
  showSwitch(*dialog, page, FSEDIT_STROKED, dialog->working.stroked);
  const bool several = severalStrokes(*dialog);
  for (uint16_t id : {kStrokeCount, kStrokeNumber, kStrokeOffset}) show(page, id, several);
  if (several) {
    setControl(page, kStrokeCount, CTRLATTR_List, reinterpret_cast<uintptr_t>(panel->counts));
    // The popup starts at one stroke, so a count of 0 in the record is shown as 1.
    setCurrent(page, kStrokeCount, std::max<int32_t>(1, dialog->working.strokecount) - 1);
    rebuildNumbers(*dialog, *panel);
  }
  setControl(page, kDashPopup, CTRLATTR_List, reinterpret_cast<uintptr_t>(panel->dashes));
  setControl(page, kStartPopup, CTRLATTR_List, reinterpret_cast<uintptr_t>(panel->lineends));
  setControl(page, kEndPopup, CTRLATTR_List, reinterpret_cast<uintptr_t>(panel->lineends));
  // Comes last, because it selects entries in the dash and line-end popups, which need their lists
  // by then.
  install_substroke(dialog, panel);
}

void remove_line_linefill(LineFillDialog *dialog, LinePanel *panel) {
  readSwitch(*dialog, panel->subrequester, FSEDIT_STROKED, dialog->working.stroked);
  remove_substroke(dialog, panel);
}

void showStroke(LineFillDialog &dialog, LinePanel &panel, uint16_t index) {
  // The index is held inside the stroke array. The caller reads back the previous stroke first,
  // since this overwrites the fields.
  panel.index = std::min<uint16_t>(index, FS_STROKES - 1);
  panel.stroke = &dialog.working.strokes[panel.index];
  install_substroke(&dialog, &panel);
}

void callback_line_linefill(LineFillDialog *dialog, LinePanel *panel, const WinMsg &message) {
  WindowHandle *page = panel->subrequester;
  // Bound to the stroke shown when the event came in; after a change of count or number it still
  // names the old one, so those cases work through the panel instead.
  StrokeEdit &stroke = *panel->stroke;
  // Touching any stroke setting makes the target stroked.
  if (!pageControlEvent(page, message, kStrokeSample, [&] { update_substroke(dialog, panel); })) return;
  // A position only for the popups; cases for other controls do not use it.
  const int32_t entry = currentOf(page, message.id);
  switch (message.id) {
    case kStrokeCount: {
      if (!severalStrokes(*dialog)) break;
      dialog->working.strokecount = static_cast<uint16_t>(std::clamp(entry + 1, 1, FS_STROKES));
      // The shown stroke may drop out of the count. Going from two to one while the second is
      // shown first saves its fields to strokes[1], then shows strokes[0]. The second stroke's
      // values stay in the working record.
      if (panel->index >= dialog->working.strokecount) {
        remove_substroke(dialog, panel);
        showStroke(*dialog, *panel, static_cast<uint16_t>(dialog->working.strokecount - 1));
      }
      // After the index is settled, since it selects that number in the new list.
      rebuildNumbers(*dialog, *panel);
      break;
    }
    case kStrokeNumber:
      if (!severalStrokes(*dialog) || entry < 0 || entry >= dialog->working.strokecount) break;
      remove_substroke(dialog, panel);
      showStroke(*dialog, *panel, static_cast<uint16_t>(entry));
      break;
    case kWeightPopup:
      // The preset goes into the text field, and the record takes its weight from there at the
      // read back. Choosing the custom entry keeps the text as a starting point.
      if (entry >= 0 && entry < kCustomWeight) showTextUnit(page, kWeightText, kLineWeights[entry]);
      enable(page, kWeightText, entry == kCustomWeight);
      break;
    case kWeightText:
      // Typing makes the weight custom even if the number equals a preset; the next
      // install_substroke matches it to the preset again.
      setCurrent(page, kWeightPopup, kCustomWeight);
      enable(page, kWeightText, true);
      break;
    case kDashPopup:
      // Entry 0 has no preset behind it and leaves the stored dash alone.
      if (entry >= 1 && entry <= static_cast<int32_t>(std::size(kDashPresets)))
        storeDashPattern(stroke, kDashPresets[entry - 1]);
      break;
    case kDashButton:
      // The editor writes to the stroke only when accepted, so after a cancel the popup needs no
      // update. A list of lengths brings it to entry 0.
      if (get_linepattern(dialog->parent, dialog->element, &stroke)) setCurrent(page, kDashPopup, dashEntry(stroke));
      break;
    case kCapPopup: {
      static constexpr uint16_t kCaps[] = {FSCAP_PLAIN, FSCAP_SQUARE, FSCAP_ROUND};
      if (entry >= 0 && entry < 3) stroke.cap = kCaps[entry];
      break;
    }
    case kJoinPopup:
      if (entry >= 0 && entry < 3) stroke.join = static_cast<uint16_t>(FSJOIN_MITER + entry);
      // The limit applies to mitred joins, which are entry 0.
      enable(page, kMiterText, entry == 0);
      break;
    case kStartPopup: storeLineEnd(entry, stroke.linestart, stroke.linestartname, stroke.linestartnamelength); break;
    case kEndPopup: storeLineEnd(entry, stroke.lineend, stroke.lineendname, stroke.lineendnamelength); break;
    case kStrokeColor: remove_linefill_color(dialog, panel->colors, &stroke.fill.colors[0], kStrokeColor, page); break;
    case kStrokeColorButton:
      edit_linefill_color(dialog, panel->colors, &stroke.fill.colors[0], kStrokeColor, page, nullptr, nullptr, 0);
      break;
    case kStrokePattern:
      // The pattern is edited in place and changes only on a nonzero return, so the sample is
      // redrawn just then.
      if (get_fillpattern(dialog->parent, dialog->element, stroke.fill.pattern)) update_substroke(dialog, panel);
      break;
    case kStrokeBlend: blendChanged(page, stroke.fill.colors[0], kStrokeBlend, kStrokeBlendAmount); break;
    default: break;
  }
}

// What a line or fill page does for each operation: its own steps, the
// rest alike.
template <typename Panel>
struct PageSteps {
  // Frees what the panel holds but not the panel itself. That lets the create functions use it
  // while a unique_ptr still owns the panel, and pageOperation delete the panel afterwards.
  void (*release)(Panel *panel); /* its sub-requester and lists */
  void (*install)(LineFillDialog *dialog, Panel *panel);
  void (*readBack)(LineFillDialog *dialog, Panel *panel);
  void (*event)(LineFillDialog *dialog, Panel *panel, const WinMsg &message);
  void (*refreshColors)(Panel *panel);
};

template <typename Panel>
int32_t pageOperation(uint16_t op, LineFillDialog *dialog, LineFillPanel *base, const TagItem *tags,
                      const PageSteps<Panel> &steps) {
  // Holds because each create function installs the handler that matches its own panel type; a
  // handler on the wrong panel would read foreign memory as its fields.
  auto *panel = static_cast<Panel *>(base);
  switch (op) {
    case kOpFree:
      // The members go before the panel that names them; dialog and panel pointers to it are stale
      // from here on.
      steps.release(panel);
      delete panel;
      return 1;
    case kOpInstall: steps.install(dialog, panel); return 1;
    case kOpReadBack: steps.readBack(dialog, panel); return 1;
    // Nothing to commit: the pages write into the working record, which runLineFill hands over as
    // a whole.
    case kOpAccept: return 1;
    case kOpEvent:
      if (const auto *message = tagValue<const WinMsg *>(tags, kOpValue)) steps.event(dialog, panel, *message);
      return 0;
    case kOpRefreshColors: steps.refreshColors(panel); return 1;
    default: return 0;
  }
}

void freeLists(std::initializer_list<List *> lists) {
  for (List *list : lists)
    if (list) TV_FreeList(list);
}

// The page is freed before the lists, because its popups still refer to them.
void releaseLinePanel(LinePanel *panel) {
  TV_FreeSubRequester(panel->subrequester);
  freeLists({panel->counts, panel->numbers, panel->lineends, panel->dashes});
  VLM_FreeStyleList(panel->colors);
}

int32_t event_line_linefill(uint16_t op, LineFillDialog *dialog, LineFillPanel *base, const TagItem *tags) {
  static const PageSteps<LinePanel> steps{releaseLinePanel, install_line_linefill, remove_line_linefill,
                                          callback_line_linefill,
                                          [](LinePanel *panel) { VLM_UpdateStyleList(panel->colors); }};
  return pageOperation(op, dialog, base, tags, steps);
}

// Builds the line page with its lists, and gives null if a part is missing. It needs the dialog's
// element and mode to be set, since the colour list and the stroke count list depend on them.
LineFillPanel *createLinePanel(LineFillDialog &dialog) {
  std::unique_ptr<LinePanel> panel(new (std::nothrow) LinePanel{});
  if (!panel) return nullptr;
  panel->handler = event_line_linefill;
  panel->stroke = &dialog.working.strokes[0];
  // Releases the page and the lists made so far; the panel itself goes with the unique_ptr when
  // the function returns.
  auto failed = [&]() -> LineFillPanel * {
    releaseLinePanel(panel.get());
    return nullptr;
  };
  if (!(panel->subrequester = TV_CreateSubRequester(vlmApp, kLinePage))) return nullptr;
  panel->numbers = newList();
  panel->lineends = newList();
  panel->dashes = newList();
  panel->colors = VLM_CreateStyleList(dialog.element, STYLEKIND_COLOR, STYLELIST_NOCOLOR | STYLELIST_CURRENT);
  if (!panel->numbers || !panel->lineends || !panel->dashes || !panel->colors) return failed();
  if (severalStrokes(dialog)) {
    // The popup offers one or two strokes, as entries 0 and 1.
    if (!(panel->counts = newList()) || !addNumberNode(panel->counts, 1) || !addNumberNode(panel->counts, 2))
      return failed();
  }
  for (const LineEnd &end : kLineEnds) {
    // One list serves both the start and the end popup. Its nodes must stay in table order,
    // because the entry is used as an index into kLineEnds.
    void *node = TV_CreateNode(vlmApp, 0, NODEATTR_Name, tableText(end.text), NODEATTR_UserData, end.name, TAG_END);
    if (!node) return failed();
    TV_AddNodeTail(panel->lineends, node);
  }
  // The extra entry in front is the one dashEntry selects for a dash that is no preset; it shifts
  // the presets to 1 and up.
  if (!addTextNode(panel->dashes, tableText(STR_NOCOLOR))) return failed();
  for (uint16_t i = 0; i < std::size(kDashPresets); ++i) {
    RsrcIcon *icon = TV_GetIcon(vlmApp, static_cast<uint16_t>(kFirstDashIcon + i));
    void *node = icon ? TV_CreateNode(vlmApp, 0, NODEATTR_Icon, icon, TAG_END) : nullptr;
    if (!node) return failed();
    TV_AddNodeTail(panel->dashes, node);
  }
  // Ownership passes to the dialog's panel array and ends with kOpFree.
  return panel.release();
}

// ------------------------------------------------------------ fill panel

constexpr uint16_t kFillType = 101, kFillSample = 110, kFillPatternButton = 111, kFirstColor = 120,
                   kFirstColorButton = 121, kFirstTint = 122, kSecondColor = 123, kSecondColorButton = 124,
                   kSecondTint = 125, kFirstBlend = 126, kFirstBlendAmount = 127, kSecondBlend = 128,
                   kSecondBlendAmount = 129, kRampPopup = 130, kGradientAngle = 131, kShapeDistance = 132,
                   kCentreX = 133, kCentreY = 134, kGradientCaption = 135;
// Half an inch is 36 points of 25400 units each, 914400; it is the distance a fill of style 4
// starts with.
constexpr COORD kHalfInch = 914400;

// Like the line page's sample this draws the pattern in the foreground pen, without the fill's
// colours or gradient.
void update_fill(LineFillDialog *dialog, FillPanel *panel) {
  if (!dialog->ready) return;
  DrawHandle *draw = drawHandleOf(panel->subrequester, kFillSample);
  if (!draw) return;
  fillWithPattern(draw, 1, panel->fill->pattern, DRAWPEN_FOREGROUND);
}

// What each fill style shows: the gradient controls, then its one geometry.
void showForStyle(WindowHandle *page, uint16_t style) {
  // Styles 2 to 4 are the gradients: 2 has an angle, 3 a centre, 4 a distance. Another value
  // counts as a plain fill and hides the second colour and the ramp.
  const bool gradient = style >= 2 && style <= 4;
  for (uint16_t id :
       {kSecondColor, kSecondColorButton, kSecondTint, kSecondBlend, kSecondBlendAmount, kRampPopup, kGradientCaption})
    show(page, id, gradient);
  show(page, kGradientAngle, gradient && style != 3 && style != 4);
  show(page, kShapeDistance, style == 4);
  show(page, kCentreX, style == 3);
  show(page, kCentreY, style == 3);
  // Maps the style to its popup entry, 2 to 1, 3 to 2 and 4 to 3, with the rest at 0; the
  // kFillType event does the reverse.
  setCurrent(page, kFillType, !gradient ? 0 : style == 3 ? 2 : style == 4 ? 3 : 1);
}

// Both colours are installed whatever the style, so that the second one is already filled in when
// the user turns a plain fill into a gradient.
void installColor(LineFillDialog *dialog, FillPanel *panel, int which) {
  WindowHandle *page = panel->subrequester;
  ColorEdit &color = panel->fill->colors[which];
  const bool first = which == 0;
  install_linefill_color(dialog, first ? panel->firstcolors : panel->secondcolors, &color,
                         first ? kFirstColor : kSecondColor, page);
  showColorValues(page, color, first ? kFirstTint : kSecondTint, first ? kFirstBlend : kSecondBlend,
                  first ? kFirstBlendAmount : kSecondBlendAmount);
}

void install_fill_linefill(LineFillDialog *dialog, FillPanel *panel) {
  WindowHandle *page = panel->subrequester;
  const FillEdit &fill = *panel->fill;
  TV_AddSubRequester(dialog->requester, page, kPageHost);
  showSwitch(*dialog, page, FSEDIT_FILLED, dialog->working.filled);
  showForStyle(page, fill.style);
  // Only the field of the current style is filled, since the geometry slots change meaning: slot 0
  // is the horizontal centre for style 3 and the distance for style 4.
  if (fill.style == 3) {
    showValue(page, kCentreX, [&](char *b) { VLM_HCtoA(fill.geometry[0], b); });
    showValue(page, kCentreY, [&](char *b) { VLM_VCtoA(fill.geometry[1], b); });
  } else if (fill.style == 4) {
    showValue(page, kShapeDistance, [&](char *b) { VLM_RCtoA(fill.geometry[0], b); });
  } else if (fill.style == 2) {
    showValue(page, kGradientAngle, [&](char *b) { VLM_AngleToA(fill.angle, b); });
  }
  // The popup entry is the ramp value less two, and the event adds the two back: entry 1 stores 3,
  // entry 7 stores 9. A ramp outside that range shows as entry 0.
  setCurrent(page, kRampPopup, fill.ramp >= FSRAMP_INVLINEAR && fill.ramp <= FSRAMP_INVSAW ? fill.ramp - 2 : 0);
  installColor(dialog, panel, 0);
  installColor(dialog, panel, 1);
  update_fill(dialog, panel);
}

void remove_fill_linefill(LineFillDialog *dialog, FillPanel *panel) {
  WindowHandle *page = panel->subrequester;
  FillEdit &fill = *panel->fill;
  readSwitch(*dialog, page, FSEDIT_FILLED, dialog->working.filled);
  readColorValues(page, fill.colors[0], kFirstTint, kFirstBlendAmount);
  readColorValues(page, fill.colors[1], kSecondTint, kSecondBlendAmount);
  // The style decides which converter reads the geometry. Values of the other styles are not read,
  // so leftovers in hidden fields cannot overwrite the slots.
  switch (fill.style) {
    case 4: fill.geometry[0] = VLM_AtoRC(textOf(page, kShapeDistance).c_str(), FUNC_atod, nullptr); break;
    case 3:
      fill.geometry[0] = VLM_AtoHC(textOf(page, kCentreX).c_str(), FUNC_atod, nullptr);
      fill.geometry[1] = VLM_AtoVC(textOf(page, kCentreY).c_str(), FUNC_atod, nullptr);
      break;
    case 2: fill.angle = VLM_AtoAngle(textOf(page, kGradientAngle).c_str()); break;
    default: break;
  }
}

void callback_fill_linefill(LineFillDialog *dialog, FillPanel *panel, const WinMsg &message) {
  WindowHandle *page = panel->subrequester;
  FillEdit &fill = *panel->fill;
  if (!pageControlEvent(page, message, kFillSample, [&] { update_fill(dialog, panel); })) return;
  const int32_t entry = currentOf(page, message.id);
  switch (message.id) {
    case kFillType:
      // The geometry fields start from a preset; the record takes them at
      // the next read back.
      switch (entry) {
        case 1:
          fill.style = 2;
          // The field must get a value together with the new style, since the read back will take
          // whatever it holds as the angle.
          showValue(page, kGradientAngle, [](char *b) { VLM_AngleToA(0, b); });
          break;
        case 2:
          fill.style = 3;
          showValue(page, kCentreX, [](char *b) { VLM_HCtoA(0, b); });
          showValue(page, kCentreY, [](char *b) { VLM_VCtoA(0, b); });
          break;
        case 3:
          fill.style = 4;
          showValue(page, kShapeDistance, [](char *b) { VLM_RCtoA(kHalfInch, b); });
          break;
        default: fill.style = 1; break;
      }
      showForStyle(page, fill.style);
      break;
    case kFillPatternButton:
      if (get_fillpattern(dialog->parent, dialog->element, fill.pattern)) update_fill(dialog, panel);
      break;
    case kFirstColor: remove_linefill_color(dialog, panel->firstcolors, &fill.colors[0], kFirstColor, page); break;
    case kSecondColor: remove_linefill_color(dialog, panel->secondcolors, &fill.colors[1], kSecondColor, page); break;
    case kFirstColorButton:
    case kSecondColorButton: {
      const int which = message.id == kFirstColorButton ? 0 : 1;
      List *lists[] = {panel->firstcolors, panel->secondcolors};
      const uint16_t popups[] = {kFirstColor, kSecondColor};
      // A plain fill hides the second colour, so it takes no part. For a gradient the other colour
      // goes along, to be read before the style lists change and shown again after.
      const bool solid = fill.style == 1;
      edit_linefill_color(dialog, lists[which], &fill.colors[which], popups[which], page,
                          solid ? nullptr : lists[1 - which], solid ? nullptr : &fill.colors[1 - which],
                          popups[1 - which]);
      break;
    }
    case kFirstBlend: blendChanged(page, fill.colors[0], kFirstBlend, kFirstBlendAmount); break;
    case kSecondBlend: blendChanged(page, fill.colors[1], kSecondBlend, kSecondBlendAmount); break;
    case kRampPopup:
      // Entry 0, or none, gives the linear ramp.
      fill.ramp = static_cast<uint16_t>(entry >= 1 && entry <= 7 ? entry + 2 : FSRAMP_LINEAR);
      // A name belongs to a named ramp only; for another ramp its length is cleared so the old
      // name does not linger.
      if (fill.ramp != FSRAMP_NAMED) fill.rampnamelength = 0;
      break;
    default: break;
  }
}

void releaseFillPanel(FillPanel *panel) {
  TV_FreeSubRequester(panel->subrequester);
  VLM_FreeStyleList(panel->firstcolors);
  VLM_FreeStyleList(panel->secondcolors);
}

int32_t event_fill_linefill(uint16_t op, LineFillDialog *dialog, LineFillPanel *base, const TagItem *tags) {
  static const PageSteps<FillPanel> steps{releaseFillPanel, install_fill_linefill, remove_fill_linefill,
                                          callback_fill_linefill, [](FillPanel *panel) {
                                            // Both lists show the same colour styles and must be
                                            // refreshed together.
                                            VLM_UpdateStyleList(panel->firstcolors);
                                            VLM_UpdateStyleList(panel->secondcolors);
                                          }};
  return pageOperation(op, dialog, base, tags, steps);
}

LineFillPanel *createFillPanel(LineFillDialog &dialog) {
  std::unique_ptr<FillPanel> panel(new (std::nothrow) FillPanel{});
  if (!panel) return nullptr;
  panel->handler = event_fill_linefill;
  panel->fill = &dialog.working.fill;
  panel->subrequester = TV_CreateSubRequester(vlmApp, kFillPage);
  panel->firstcolors = VLM_CreateStyleList(dialog.element, STYLEKIND_COLOR, STYLELIST_NOCOLOR | STYLELIST_CURRENT);
  panel->secondcolors = VLM_CreateStyleList(dialog.element, STYLEKIND_COLOR, STYLELIST_NOCOLOR | STYLELIST_CURRENT);
  // The parts are made first and checked in one go; a failure in one of them releases the others.
  if (!panel->subrequester || !panel->firstcolors || !panel->secondcolors) {
    releaseFillPanel(panel.get());
    return nullptr;
  }
  return panel.release();
}

// ------------------------------------------------------------ screen panel

constexpr uint16_t kPlatePopup = 110, kFrequencyText = 111, kFrequencyDefault = 112, kAngleText = 113,
                   kAngleDefault = 114, kSpotPopup = 115;
// Used both as the index into the record's screens and as the plate popup's entry, so the two must
// keep the same order.
constexpr uint16_t kFirstShownPlate = 3;

// "lpi" after the number is the unit the field shows, not a word of the
// expression.
int32_t frequencyOf(std::string text) {
  // Trailing blanks are skipped before the unit is looked for. In "133 lpi" the last character is
  // at 6, so the tail starts at 4 and is cut; "133 " is left and reads as 13300. The test for end
  // >= 2 makes sure there are three characters to compare.
  const auto end = text.find_last_not_of(" \t");
  if (end != std::string::npos && end >= 2) {
    const std::string tail = text.substr(end - 2, 3);
    if (StringsEqual(tail.c_str(), "lpi")) text.erase(end - 2);
  }
  return decimalOf(text, 100);
}

void installPlate(WindowHandle *page, const ScreenEdit &screen) {
  // FS_UNSET stands for the default: the box is ticked and the field emptied and disabled.
  // Frequency and angle follow the same rule independently.
  const bool frequencyDefault = screen.frequency == FS_UNSET;
  setControl(page, kFrequencyDefault, CTRLATTR_State, frequencyDefault ? 1 : 0);
  enable(page, kFrequencyText, !frequencyDefault);
  if (frequencyDefault)
    setText(page, kFrequencyText, "");
  else
    showValue(page, kFrequencyText, [&](char *b) { TV_DtoA(screen.frequency, 100, "lpi", b); });
  const bool angleDefault = screen.angle == FS_UNSET;
  setControl(page, kAngleDefault, CTRLATTR_State, angleDefault ? 1 : 0);
  enable(page, kAngleText, !angleDefault);
  if (angleDefault)
    setText(page, kAngleText, "");
  else
    showValue(page, kAngleText, [&](char *b) { VLM_AngleToA(screen.angle, b); });
  // Kinds 2 and 3 have fixed entries and kind 1 is found by its name. An unknown name or kind
  // stays at entry 0.
  int32_t spot = 0;
  if (screen.spotkind == 2) spot = 1;
  if (screen.spotkind == 3) spot = 2;
  if (screen.spotkind == 1)
    for (int32_t i = 3; i < static_cast<int32_t>(std::size(kSpots)); ++i)
      if (nameIs(screen.spotname, screen.spotnamelength, kSpots[i].name)) spot = i;
  setCurrent(page, kSpotPopup, spot);
}

// An empty field counts as the default just like a ticked box, so clearing the text unsets the
// value. The spot is not read here, since its event stores it at once.
void readPlate(WindowHandle *page, ScreenEdit &screen) {
  const std::string frequency = textOf(page, kFrequencyText);
  const bool frequencyDefault = controlValue(page, kFrequencyDefault, CTRLATTR_State) != 0;
  screen.frequency = frequencyDefault || frequency.empty() ? FS_UNSET : frequencyOf(frequency);
  const std::string angle = textOf(page, kAngleText);
  const bool angleDefault = controlValue(page, kAngleDefault, CTRLATTR_State) != 0;
  screen.angle = angleDefault || angle.empty() ? FS_UNSET : VLM_AtoAngle(angle.c_str());
}

int32_t event_screen_linefill(uint16_t op, LineFillDialog *dialog, LineFillPanel *base, const TagItem *tags) {
  auto *panel = static_cast<ScreenPanel *>(base);
  // Fetched before the switch, while the panel still exists; kOpFree deletes the panel further
  // down.
  WindowHandle *page = panel->subrequester;
  switch (op) {
    case kOpFree:
      TV_FreeSubRequester(page);
      freeLists({panel->spots});
      delete panel;
      return 1;
    case kOpInstall:
      TV_AddSubRequester(dialog->requester, page, kPageHost);
      setCurrent(page, kPlatePopup, panel->plate);
      setControl(page, kSpotPopup, CTRLATTR_List, reinterpret_cast<uintptr_t>(panel->spots));
      installPlate(page, *panel->screen);
      return 1;
    case kOpReadBack: readPlate(page, *panel->screen); return 1;
    case kOpAccept:
    case kOpRefreshColors: return 1;
    case kOpEvent: {
      const auto *message = tagValue<const WinMsg *>(tags, kOpValue);
      if (!message || message->type != WINMSG_CONTROL) return 0;
      const int32_t entry = currentOf(page, message->id);
      switch (message->id) {
        case kPlatePopup:
          if (entry < 0 || entry >= FS_SCREENS) break;
          // The order matters: the fields still belong to the old plate and must be read into it
          // before the pointer moves and installPlate overwrites them.
          readPlate(page, *panel->screen);
          panel->plate = static_cast<uint16_t>(entry);
          panel->screen = &dialog->working.screens[panel->plate];
          installPlate(page, *panel->screen);
          break;
        case kFrequencyDefault:
        case kAngleDefault: {
          const uint16_t field = message->id == kFrequencyDefault ? kFrequencyText : kAngleText;
          // Ticking the box disables the field but keeps its text, so unticking brings the number
          // back. readPlate looks at the box before the text.
          enable(page, field, controlValue(page, message->id, CTRLATTR_State) == 0);
          break;
        }
        case kSpotPopup: {
          if (entry < 0 || entry >= static_cast<int32_t>(std::size(kSpots))) break;
          ScreenEdit &screen = *panel->screen;
          // Kind 1 needs the name to tell its spots apart; for the other kinds the length is
          // zeroed so that no earlier name remains valid.
          screen.spotkind = kSpots[entry].kind;
          if (screen.spotkind == 1)
            storeName(kSpots[entry].name, screen.spotname, screen.spotnamelength);
          else
            screen.spotnamelength = 0;
          break;
        }
        default: break;
      }
      return 0;
    }
    default: return 0;
  }
}

LineFillPanel *createScreenPanel(LineFillDialog &dialog) {
  std::unique_ptr<ScreenPanel> panel(new (std::nothrow) ScreenPanel{});
  if (!panel) return nullptr;
  panel->handler = event_screen_linefill;
  panel->plate = kFirstShownPlate;
  panel->screen = &dialog.working.screens[kFirstShownPlate];
  panel->subrequester = TV_CreateSubRequester(vlmApp, kScreenPage);
  panel->spots = newList();
  // After the first failure the loop adds nothing more, and the single cleanup below handles each
  // stage of it.
  bool made = panel->subrequester && panel->spots;
  for (const Spot &spot : kSpots)
    if (made) made = addTextNode(panel->spots, tableText(spot.text));
  if (!made) {
    TV_FreeSubRequester(panel->subrequester);
    freeLists({panel->spots});
    return nullptr;
  }
  return panel.release();
}

// ------------------------------------------------------------ trapping panel

constexpr uint16_t kFillTrapping = 110, kFillTrapAmount = 111, kStrokeTrapping = 112, kStrokeTrapAmount = 113;

// The popup entries equal the trapping values, and those from FSTRAP_CHOKE up to FSTRAP_SPREAD
// take an amount. A value beyond the range is shown as the default, with the amount empty and
// disabled.
void installTrap(WindowHandle *page, uint16_t popup, uint16_t field, uint8_t mode, int32_t amount) {
  const uint8_t shown = mode <= FSTRAP_SPREAD ? mode : FSTRAP_DEFAULT;
  setCurrent(page, popup, shown);
  if (shown >= FSTRAP_CHOKE)
    showTextUnit(page, field, amount);
  else
    setText(page, field, "");
  enable(page, field, shown >= FSTRAP_CHOKE);
}

void readTrap(WindowHandle *page, uint16_t popup, uint16_t field, uint8_t &mode, int32_t &amount) {
  const int32_t entry = currentOf(page, popup);
  mode = static_cast<uint8_t>(entry >= 0 && entry <= FSTRAP_SPREAD ? entry : FSTRAP_DEFAULT);
  // In a mode without an amount the field is empty; reading it would replace the stored amount, so
  // the record keeps the old one.
  if (mode >= FSTRAP_CHOKE) amount = textUnitOf(page, field);
}

int32_t event_trapping_linefill(uint16_t op, LineFillDialog *dialog, LineFillPanel *panel, const TagItem *tags) {
  WindowHandle *page = panel->subrequester;
  // These references are formed for each operation, kOpFree included, so the dialog must still
  // exist while its panels are being freed. The page covers the fill and the first stroke,
  // whichever stroke the line page shows.
  FillEdit &fill = dialog->working.fill;
  FillEdit &strokeFill = dialog->working.strokes[0].fill;
  switch (op) {
    case kOpFree:
      TV_FreeSubRequester(page);
      delete static_cast<TrappingPanel *>(panel);
      return 1;
    case kOpInstall:
      TV_AddSubRequester(dialog->requester, page, kPageHost);
      installTrap(page, kFillTrapping, kFillTrapAmount, fill.trapping, fill.trappingamount);
      installTrap(page, kStrokeTrapping, kStrokeTrapAmount, strokeFill.trapping, strokeFill.trappingamount);
      return 1;
    case kOpReadBack:
      readTrap(page, kFillTrapping, kFillTrapAmount, fill.trapping, fill.trappingamount);
      readTrap(page, kStrokeTrapping, kStrokeTrapAmount, strokeFill.trapping, strokeFill.trappingamount);
      return 1;
    case kOpAccept:
    case kOpRefreshColors: return 1;
    case kOpEvent: {
      const auto *message = tagValue<const WinMsg *>(tags, kOpValue);
      if (!message || message->type != WINMSG_CONTROL) return 0;
      // Only enables or disables the amount; mode and amount reach the record at the read back.
      if (message->id == kFillTrapping || message->id == kStrokeTrapping)
        enable(page, message->id == kFillTrapping ? kFillTrapAmount : kStrokeTrapAmount,
               currentOf(page, message->id) >= FSTRAP_CHOKE);
      return 0;
    }
    default: return 0;
  }
}

// The dialog is not needed, but the parameter is, so that the function fits the table of makers in
// runLineFill.
LineFillPanel *createTrappingPanel(LineFillDialog &) {
  std::unique_ptr<TrappingPanel> panel(new (std::nothrow) TrappingPanel{});
  if (!panel) return nullptr;
  panel->handler = event_trapping_linefill;
  panel->subrequester = TV_CreateSubRequester(vlmApp, kTrappingPage);
  if (!panel->subrequester) return nullptr;
  return panel.release();
}

// ------------------------------------------------------------ the dialog

// The page a switch really shows: the line page stands in for the fill
// page when the fill may not be edited, and the other way round.
uint16_t pageShown(const LineFillDialog &dialog, uint16_t target) {
  // Without LINEFILL_FILL a click on page 1 leads to page 0, and without LINEFILL_STROKES it is
  // the reverse. The screens and trapping pages pass through unchanged.
  if (!(dialog.mode & LINEFILL_FILL)) return target == kFillPanel ? kLinePanel : target;
  if (!(dialog.mode & LINEFILL_STROKES)) return target == kLinePanel ? kFillPanel : target;
  return target;
}

// Exchanges the page in the host. With fromButton it also moves the pressed state between the page
// buttons; for a change made in the page host the callback does that itself.
void switchPanel(LineFillDialog &dialog, uint16_t target, bool fromButton) {
  WindowHandle *requester = dialog.requester;
  if (target >= kPanelCount || !dialog.panels[target]) return;
  // Staying on the page still needs the button and the host set again, since the user's click may
  // have changed how they look. The page is neither read nor reinstalled.
  if (target == dialog.shown) {
    if (fromButton) setControl(requester, static_cast<uint16_t>(kFirstPageButton + target), CTRLATTR_State, 1);
    setCurrent(requester, kPageHost, target);
    return;
  }
  if (fromButton) setControl(requester, static_cast<uint16_t>(kFirstPageButton + dialog.shown), CTRLATTR_State, 0);
  // Must come before the page leaves the host: typed values exist only in its fields until now,
  // and Apply or OK later read back just the page then shown.
  sendPanel(dialog, dialog.shown, kOpReadBack);
  TV_RemSubRequester(requester, kPageHost);
  // Kept in the global data so that the next dialog opens on the same page.
  gd->linefillpanel = target;
  dialog.shown = target;
  sendPanel(dialog, target, kOpInstall);
  if (fromButton) setControl(requester, static_cast<uint16_t>(kFirstPageButton + target), CTRLATTR_State, 1);
  setCurrent(requester, kPageHost, target);
}

// Replaces the page host's list with one that keeps the resource's page names and ties each to the
// sub-requester of the panel at the same index. All panels must exist by then, because they are
// used without a check.
bool buildPages(LineFillDialog &dialog) {
  if (!(dialog.pages = newList())) return false;
  auto *given = reinterpret_cast<List *>(controlValue(dialog.requester, kPageHost, CTRLATTR_List));
  uint16_t index = 0;
  // More pages in the resource than panels are not attached.
  for (void *node = TV_FirstNode(given); node && index < kPanelCount; node = TV_NextNode(node), ++index) {
    const auto *name = reinterpret_cast<const char *>(TV_GetNodeAttr(node, NODEATTR_Name));
    void *page = TV_CreateNode(vlmApp, 0, NODEATTR_Name, name ? name : "", NODEATTR_UserData,
                               dialog.panels[index]->subrequester, TAG_END);
    if (!page) return false;
    TV_AddNodeTail(dialog.pages, page);
  }
  setControl(dialog.requester, kPageHost, CTRLATTR_List, reinterpret_cast<uintptr_t>(dialog.pages));
  return true;
}

// Takes a half-built dialog as well as a finished one. The panels go first and free their pages,
// then the page list, then the requester; the dialog record is last because the handlers still
// receive it.
void freeDialog(LineFillDialog *dialog) {
  sendAll(*dialog, kOpFree);
  if (dialog->pages) TV_FreeList(dialog->pages);
  TV_FreeRequester(dialog->requester);
  delete dialog;
}

// Returning -1 ends the dialog and 0 keeps it running. The dialog's own controls are handled here,
// and the rest goes to the panel that is shown.
int32_t linefill_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  auto *dialog = reinterpret_cast<LineFillDialog *>(message->userdata);
  if (!dialog) return 0;
  const TagItem event[] = {{kOpValue, reinterpret_cast<uintptr_t>(message)}, {TAG_END, 0}};
  auto passOn = [&] {
    if (LineFillPanel *panel = dialog->panels[dialog->shown]) panel->handler(kOpEvent, dialog, panel, event);
  };
  if (message->type != WINMSG_CONTROL) {
    // Opening, refreshing and draw requests matter to a page, as that is when samples are drawn;
    // other message types are dropped.
    if (message->type == WINMSG_REFRESH || message->type == WINMSG_OPEN || message->type == WINMSG_DRAWCONTROL)
      passOn();
    return 0;
  }
  switch (message->id) {
    case kOK:
    case kCancel: return -1;
    case kApply:
      // One page is enough: the others were read back when they were left.
      sendPanel(*dialog, dialog->shown, kOpReadBack);
      sendAll(*dialog, kOpAccept, 1);
      // Receives the working record itself, and the dialog stays open, so Apply can be used
      // repeatedly with further changes.
      if (dialog->apply) dialog->apply(dialog->element, &dialog->working, dialog->context);
      return 0;
    case kPageHost: {
      const int32_t current = currentOf(dialog->requester, kPageHost);
      if (current >= 0 && current < kPanelCount) {
        const uint16_t shown = dialog->shown;
        // The host may already show a page that must not be edited. With the fill locked, current
        // 1 is turned into panel 0, and switchPanel sets the host back to it.
        switchPanel(*dialog, pageShown(*dialog, static_cast<uint16_t>(current)), false);
        // The page buttons follow the page shown.
        if (shown != dialog->shown)
          setControl(dialog->requester, static_cast<uint16_t>(kFirstPageButton + shown), CTRLATTR_State, 0);
        setControl(dialog->requester, static_cast<uint16_t>(kFirstPageButton + dialog->shown), CTRLATTR_State, 1);
      }
      return 0;
    }
    default:
      if (message->id >= kFirstPageButton && message->id < kFirstPageButton + kPanelCount) {
        switchPanel(*dialog, pageShown(*dialog, static_cast<uint16_t>(message->id - kFirstPageButton)), true);
        return 0;
      }
      passOn();
      return 0;
  }
}

int32_t runLineFill(WindowHandle *window, LayoutElement *element, FillStrokeEdit *record, uint16_t mode,
                    LineFillApply apply, void *context) {
  // The global data is required because the page to open is remembered there.
  if (!record || !gd) return 0;
  auto *dialog = new (std::nothrow) LineFillDialog{};
  if (!dialog) return 0;
  dialog->requester = TV_CreateRequester(vlmApp, kDialogRequester);
  if (!dialog->requester) {
    delete dialog;
    return 0;
  }
  WindowHandle *requester = dialog->requester;
  if (window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window, TAG_END);
  dialog->parent = window;
  dialog->element = element;
  // Set before the panels are made, since createLinePanel looks at it to decide whether the stroke
  // count list is needed.
  dialog->mode = mode;
  dialog->ready = 0;
  dialog->working = *record;

  LineFillPanel *(*const makers[kPanelCount])(LineFillDialog &) = {createLinePanel, createFillPanel, createScreenPanel,
                                                                   createTrappingPanel};
  for (uint16_t i = 0; i < kPanelCount; ++i)
    if ((dialog->panels[i] = makers[i](*dialog))) ++dialog->panelcount;
  // Without every panel the dialog does not open: a page host with a
  // missing page could not be switched to safely.
  if (dialog->panelcount != kPanelCount || !buildPages(*dialog)) {
    // Frees the panels that were made; the caller's record has not been touched.
    freeDialog(dialog);
    return 0;
  }
  dialog->apply = apply;
  dialog->context = context;
  if (!apply) show(requester, kApply, false);

  // A reference, so the corrections below also change the remembered page for the next opening.
  uint16_t &remembered = gd->linefillpanel;
  if (remembered >= kPanelCount) remembered = kLinePanel;
  // The remembered page may be one this mode forbids. It is moved to its counterpart and the
  // forbidden page's button is disabled; pageShown applies the same rule to later switches.
  if (!(mode & LINEFILL_FILL)) {
    if (remembered == kFillPanel) remembered = kLinePanel;
    enable(requester, kFirstPageButton + kFillPanel, false);
  } else if (!(mode & LINEFILL_STROKES)) {
    if (remembered == kLinePanel) remembered = kFillPanel;
    enable(requester, kFirstPageButton + kLinePanel, false);
  }
  // The controls for several strokes are hidden in this mode, so extra strokes are dropped from
  // the count. A count of 0 is left as it is.
  if (!(mode & LINEFILL_SEVERAL) && dialog->working.strokecount > 1) dialog->working.strokecount = 1;

  dialog->shown = remembered;
  // Installed while ready is still 0; the sample gets its first drawing from a message once the
  // dialog runs.
  sendPanel(*dialog, dialog->shown, kOpInstall);
  setControl(requester, static_cast<uint16_t>(kFirstPageButton + dialog->shown), CTRLATTR_State, 1);
  setCurrent(requester, kPageHost, dialog->shown);

  dialog->ready = 1;
  const WinMsg *ending = TV_DoRequester(requester, linefill_callback, reinterpret_cast<uintptr_t>(dialog));
  // Closing the window or Cancel also ends the dialog, so both the type and the id of the last
  // message are checked.
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  // Done even after a cancel, which is harmless because it writes to the working copy alone. It
  // has to happen while the page and its fields still exist.
  sendPanel(*dialog, dialog->shown, kOpReadBack);
  // The page leaves the host before freeDialog frees it along with its panel.
  TV_RemSubRequester(requester, kPageHost);
  if (accepted) {
    sendAll(*dialog, kOpAccept, 1);
    *record = dialog->working;
    // A part this mode did not let the user edit is returned switched off, whatever the record
    // said at the start.
    if (!(mode & LINEFILL_FILL)) record->filled = 0;
    if (!(mode & LINEFILL_STROKES)) record->stroked = 0;
    if (!(mode & LINEFILL_SEVERAL) && record->strokecount > 1) record->strokecount = 1;
  }
  freeDialog(dialog);
  return accepted ? 1 : 0;
}

// ------------------------------------------------------------ dash editor

constexpr uint16_t kInvert = 5, kClear = 6, kDashMode = 10, kDashSample = 20, kDashHost = 90, kDashOffset = 100,
                   kFirstLength = 110, kBitCells = 200;
// The length fields have consecutive ids from kFirstLength, 110 to 115.
constexpr int kMostLengths = 6;

// Three pens held as long as an editor exists. Copying is forbidden because two holders would free
// the same pens twice.
struct Pens {
  uint32_t black = 0, white = 0, grey = 0;
  Pens() {
    black = TV_AllocPenRGB(vlmApp, 0, 0, 0);
    white = TV_AllocPenRGB(vlmApp, 255, 255, 255);
    grey = TV_AllocPenRGB(vlmApp, 128, 128, 128);
  }
  ~Pens() {
    TV_FreePen(vlmApp, black);
    TV_FreePen(vlmApp, white);
    TV_FreePen(vlmApp, grey);
  }
  Pens(const Pens &) = delete;
  Pens &operator=(const Pens &) = delete;
};

// Working state of the dash editor, which has two pages: a row of sixteen cells and a list of
// lengths. The stroke is written only after OK, from the page that is then shown.
struct DashEditor {
  // 2 for the cells, 3 for the lengths.
  uint16_t mode = 2;
  WindowHandle *requester = nullptr;
  WindowHandle *lengthsPage = nullptr;
  WindowHandle *bitsPage = nullptr;
  // What a drag does to the cells it crosses: 0 clears, 1 sets, and -1 means the next cell touched
  // decides.
  int16_t drag = -1;
  uint16_t bits = 0xFFFF;
  int32_t offset = 0;
  // Only this many entries of lengths are valid; the ones behind may hold old values.
  uint16_t count = 0;
  int32_t lengths[kMostLengths] = {};
  // Lengths past the sixth of a stored dash: kept as they were when the
  // six shown stay whole.
  std::vector<int32_t> beyond;
  Pens pens;
  TVD_Output *output = nullptr;  // the screen output of the length sample
};

DashEditor *dashOf(const WinMsg *message) { return reinterpret_cast<DashEditor *>(message->userdata); }

// Takes the lengths up to the first zero and ignores fields after it: 3, 0, 5 gives a count of
// one. A gap therefore shortens the list rather than storing an empty dash.
void readLengths(DashEditor &editor) {
  WindowHandle *page = editor.lengthsPage;
  editor.offset = textUnitOf(page, kDashOffset);
  editor.count = 0;
  for (int i = 0; i < kMostLengths; ++i) {
    const COORD length = textUnitOf(page, static_cast<uint16_t>(kFirstLength + i));
    if (length == 0) break;
    editor.lengths[i] = length;
    editor.count = static_cast<uint16_t>(i + 1);
  }
}

// The sample's area less two pixels whitened, the black pen taken; NULL
// when there is no area to draw in.
DrawHandle *beginSample(DashEditor &editor, Area &area) {
  DrawHandle *draw = drawHandleOf(editor.requester, kDashSample);
  area = areaOf(draw);
  // With two pixels kept free on each side, four or fewer leave nothing to paint.
  if (area.width <= 4 || area.height <= 4) return nullptr;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  TV_SetForePen(draw, editor.pens.white);
  TV_DrawFilledBoxXY(draw, 2, 2, static_cast<int16_t>(area.width - 3), static_cast<int16_t>(area.height - 3));
  TV_SetForePen(draw, editor.pens.black);
  return draw;
}

void drawBitSample(DashEditor &editor) {
  Area area;
  DrawHandle *draw = beginSample(editor, area);
  if (!draw) return;
  TV_SetLineStyle(draw, editor.bits);
  const auto middle = static_cast<int16_t>(area.height / 2);
  TV_DrawLine(draw, 2, middle, static_cast<int16_t>(area.width - 3), middle);
  // Back to an unbroken line, so the pattern does not affect later lines through the same handle.
  TV_SetLineStyle(draw, 0xFFFF);
}

// The lengths as the display library strokes them: a line two points wide
// through the middle of the sample, from two pixels inside its left edge
// to two inside its right, on the editor's screen output.
void drawLengthSample(DashEditor &editor) {
  TVD_Output *output = editor.output;
  int32_t width = 0, height = 0;
  if (!output || !beginGlyphArea(output, &width, &height)) return;
  FillStrokeEdit fragment{};
  // Starts from the default record so that the fields not set here have valid values when the
  // attributes are built.
  VLM_DefaultFillStrokeEdit(&fragment);
  fragment.stroked = 1;
  fragment.strokecount = 1;
  StrokeEdit &stroke = fragment.strokes[0];
  stroke.weight = 2 * 25400;
  // Uses the same packing as the accepted stroke, so the sample is cut to the record's room in the
  // same way. Lengths past the sixth are not part of the sample.
  storeDashLengths(stroke, editor.offset, std::vector<int32_t>(editor.lengths, editor.lengths + editor.count));
  // Set first, so that the line is still drawn, as a solid one, when no attributes can be built.
  VLM_SetSolidStroke(output);
  uint32_t length = 0;
  if (uint8_t *attributes = VLM_BuildStrokeAttr(&fragment, &length)) {
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, attributes, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(attributes);
  }
  const COORD y = glyphCoordY(output, height / 2);
  TVD_Newpath(output);
  TVD_Moveto(output, glyphCoordX(output, 2), y);
  // In a very narrow area the end stays at 2 instead of falling left of the start.
  TVD_Lineto(output, glyphCoordX(output, std::max(2, width - 3)), y);
  TVD_Stroke(output);
  endGlyphArea(output);
}

void drawBitCell(DashEditor &editor, DrawHandle *draw, int index, int32_t cellWidth, int16_t height) {
  // With cells of 10 pixels, index 3 covers columns 30 to 39: grey frame on the rim, inside from
  // 31 to 38 in the colour of bit 0x8000 >> 3 = 0x1000.
  const auto left = static_cast<int16_t>(index * cellWidth);
  const auto right = static_cast<int16_t>(left + cellWidth - 1);
  TV_SetForePen(draw, editor.pens.grey);
  TV_DrawBoxXY(draw, left, 0, right, static_cast<int16_t>(height - 1));
  TV_SetForePen(draw, (editor.bits & (0x8000u >> index)) ? editor.pens.black : editor.pens.white);
  TV_DrawFilledBoxXY(draw, static_cast<int16_t>(left + 1), 1, static_cast<int16_t>(right - 1),
                     static_cast<int16_t>(height - 2));
}

// Draws the current page and its sample from the editor's state. On the lengths page this rewrites
// the fields, so text that should survive must be taken in by readLengths first.
void redrawDash(DashEditor &editor) {
  if (editor.mode == 2) {
    DrawHandle *draw = drawHandleOf(editor.bitsPage, kBitCells);
    const Area area = areaOf(draw);
    // Each cell needs at least one pixel. The width is divided without remainder, so 165 pixels
    // give cells of 10 and leave 5 unused at the right.
    if (area.width >= FS_PATTERNPOSITIONS && area.height > 2) {
      TV_SetDrawMode(draw, DRAWMODE_NORMAL);
      for (int i = 0; i < FS_PATTERNPOSITIONS; ++i)
        drawBitCell(editor, draw, i, area.width / FS_PATTERNPOSITIONS, area.height);
    }
    drawBitSample(editor);
    return;
  }
  WindowHandle *page = editor.lengthsPage;
  showTextUnit(page, kDashOffset, editor.offset);
  for (int i = 0; i < kMostLengths; ++i) {
    const auto id = static_cast<uint16_t>(kFirstLength + i);
    if (i < editor.count)
      showTextUnit(page, id, editor.lengths[i]);
    else
      setText(page, id, "");
  }
  drawLengthSample(editor);
}

void toggleBit(DashEditor &editor, int16_t x) {
  DrawHandle *draw = drawHandleOf(editor.bitsPage, kBitCells);
  const Area area = areaOf(draw);
  const int32_t cell = area.width / FS_PATTERNPOSITIONS;
  if (cell <= 0 || x < 0) return;
  const int32_t index = x / cell;
  // Hits the few pixels left over at the right after the division, which belong to no cell.
  if (index >= FS_PATTERNPOSITIONS) return;
  const auto bit = static_cast<uint16_t>(0x8000u >> index);
  // The first cell of a press fixes the direction: starting on a black cell clears, on a white one
  // sets. Further cells of the drag get the same value, so passing over one twice does not flip it
  // back.
  if (editor.drag == -1) editor.drag = (editor.bits & bit) ? 0 : 1;
  if (editor.drag == 0)
    editor.bits = static_cast<uint16_t>(editor.bits & ~bit);
  else
    editor.bits = static_cast<uint16_t>(editor.bits | bit);
  drawBitCell(editor, draw, index, cell, area.height);
  drawBitSample(editor);
}

// Keeps the mode and the page in the host in step; the fields and cells are filled by the
// redrawDash that follows each call.
void showDashMode(DashEditor &editor, uint16_t mode) {
  editor.mode = mode;
  TV_AddSubRequester(editor.requester, mode == 2 ? editor.bitsPage : editor.lengthsPage, kDashHost);
}

int32_t dash_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  DashEditor *editor = dashOf(message);
  if (!editor) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
    case WINMSG_OPEN: redrawDash(*editor); return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == kBitCells) redrawDash(*editor);
      if (message->id == kDashSample) {
        if (editor->mode == 2)
          drawBitSample(*editor);
        else
          drawLengthSample(*editor);
      }
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  switch (message->id) {
    case kOK:
    case kCancel: return -1;
    case kInvert:
      if (editor->mode == 2) {
        editor->bits = static_cast<uint16_t>(~editor->bits);
      } else {
        // Takes in what was typed, since redrawDash below writes the fields anew.
        readLengths(*editor);
        // Swapping each dash with its gap turns 3, 1, 4, 2 into 1, 3, 2, 4. With an odd count the
        // last length has no partner, and the list is left unchanged.
        if (editor->count % 2 == 0)
          for (int i = 0; i + 1 < editor->count; i += 2) std::swap(editor->lengths[i], editor->lengths[i + 1]);
      }
      redrawDash(*editor);
      return 0;
    case kClear:
      if (editor->mode == 2) {
        editor->bits = 0;
      } else {
        editor->offset = 0;
        // Setting the count is enough to empty the list; redrawDash then blanks the fields past
        // it.
        editor->count = 0;
      }
      redrawDash(*editor);
      return 0;
    case kDashMode:
      if (currentOf(editor->requester, kDashMode) == 1) {
        // Typed lengths are saved before the page goes, so they reappear when the user comes back.
        // Switching does not convert one form into the other.
        if (editor->mode == 3) readLengths(*editor);
        showDashMode(*editor, 2);
      } else {
        showDashMode(*editor, 3);
      }
      redrawDash(*editor);
      return 0;
    case kBitCells:
      if (message->data == kPress || message->data == kDoublePress) {
        // A new press forgets the previous direction. Double presses count as presses, so quick
        // clicks on a cell each toggle it.
        editor->drag = -1;
        toggleBit(*editor, message->x);
      } else if (message->data == kDrag && editor->drag != -1) {
        toggleBit(*editor, message->x);
      }
      return 0;
    default:
      if (message->id == kDashOffset || (message->id >= kFirstLength && message->id < kFirstLength + kMostLengths)) {
        // Only the sample follows the typing; a full redraw would rewrite the very field being
        // edited.
        readLengths(*editor);
        drawLengthSample(*editor);
      }
      return 0;
  }
}

// Edits a stroke's dash on a copy and writes it back only on OK. Returns 1 when accepted, and 0 on
// cancel or when the editor could not be set up.
int32_t runDashEditor(WindowHandle *window, StrokeEdit *stroke) {
  if (!stroke) return 0;
  auto editor = std::make_unique<DashEditor>();
  WindowHandle *requester = TV_CreateRequester(vlmApp, kDashRequester);
  if (!requester) return 0;
  editor->requester = requester;
  editor->lengthsPage = TV_CreateSubRequester(vlmApp, kDashLengthsPage);
  editor->bitsPage = TV_CreateSubRequester(vlmApp, kDashBitsPage);
  // Shared by the failure path and the normal end. The output is closed and the page taken out of
  // the host before the requester they belong to is freed.
  auto release = [&] {
    TVD_CloseOutput(editor->output);
    TV_RemSubRequester(requester, kDashHost);
    TV_FreeSubRequester(editor->lengthsPage);
    TV_FreeSubRequester(editor->bitsPage);
    TV_FreeRequester(requester);
  };
  if (!editor->lengthsPage || !editor->bitsPage) {
    release();
    return 0;
  }
  if (window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window, TAG_END);
  editor->output = openGlyphArea(requester, kDashSample);
  if (stroke->style == FSSTROKE_PATTERN && stroke->dashlength >= 3) {
    editor->mode = 2;
    editor->bits = static_cast<uint16_t>((stroke->dash[1] << 8) | stroke->dash[2]);
  } else if (stroke->style == FSSTROKE_DASH) {
    editor->mode = 3;
    const uint8_t *cursor = stroke->dash;
    // The stored length is not trusted beyond the size of the dash array, so reading stops at its
    // end.
    auto left = static_cast<int32_t>(std::min<uint32_t>(stroke->dashlength, FS_DASHSIZE));
    uint32_t value = 0, count = 0;
    if (left && TV_GetVNumL(&cursor, &left, &value)) {
      editor->offset = static_cast<int32_t>(value);
      if (TV_GetVNumL(&cursor, &left, &count))
        for (uint32_t i = 0; i < count && TV_GetVNumL(&cursor, &left, &value); ++i) {
          if (i < kMostLengths) {
            editor->lengths[i] = static_cast<int32_t>(value);
            editor->count = static_cast<uint16_t>(i + 1);
          } else {
            editor->beyond.push_back(static_cast<int32_t>(value));
          }
        }
    }
  } else {
    // A solid stroke opens as sixteen set cells, which storeDashPattern turns into solid again if
    // nothing is changed.
    editor->mode = 2;
    editor->bits = 0xFFFF;
  }
  showDashMode(*editor, editor->mode);
  setCurrent(requester, kDashMode, editor->mode == 2 ? 1 : 0);
  redrawDash(*editor);
  const WinMsg *ending = TV_DoRequester(requester, dash_callback, reinterpret_cast<uintptr_t>(editor.get()));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) {
    if (editor->mode == 2) {
      storeDashPattern(*stroke, editor->bits);
    } else {
      // Fetches the fields once more so the stored dash matches what they show at OK.
      readLengths(*editor);
      std::vector<int32_t> lengths(editor->lengths, editor->lengths + editor->count);
      // The hidden lengths follow only on six filled fields. Of eight stored lengths all eight are
      // kept in that case; emptying the fifth field leaves four and drops the hidden ones too, as
      // they would otherwise move up.
      if (editor->count == kMostLengths) lengths.insert(lengths.end(), editor->beyond.begin(), editor->beyond.end());
      storeDashLengths(*stroke, editor->offset, lengths);
    }
  }
  release();
  return accepted ? 1 : 0;
}

// ------------------------------------------------------------ fill-pattern editor

constexpr uint16_t kPatternGrid = 10, kPatternStrip = 11, kPatternSample = 20;

// Working copy for the fill-pattern editor: one byte per row, the high bit at the left. Position
// is the table index of the first pattern visible in the strip, and drag has the same three values
// as in the dash editor.
struct PatternEditor {
  int16_t drag = -1;
  uint8_t pattern[8] = {};
  Pens pens;
  uint16_t position = 0;
  WindowHandle *requester = nullptr;
};

void drawGridCell(PatternEditor &editor, DrawHandle *draw, int column, int row, int32_t cellWidth, int32_t cellHeight) {
  const auto left = static_cast<int16_t>(column * cellWidth), top = static_cast<int16_t>(row * cellHeight);
  const auto right = static_cast<int16_t>(left + cellWidth - 1), bottom = static_cast<int16_t>(top + cellHeight - 1);
  TV_SetForePen(draw, editor.pens.grey);
  TV_DrawBoxXY(draw, left, top, right, bottom);
  // The row picks the byte and the column the bit: column 2 of row 1 tests pattern[1] against
  // 0x20.
  TV_SetForePen(draw, (editor.pattern[row] & (0x80u >> column)) ? editor.pens.black : editor.pens.white);
  TV_DrawFilledBoxXY(draw, static_cast<int16_t>(left + 1), static_cast<int16_t>(top + 1),
                     static_cast<int16_t>(right - 1), static_cast<int16_t>(bottom - 1));
}

void drawGrid(PatternEditor &editor) {
  DrawHandle *draw = drawHandleOf(editor.requester, kPatternGrid);
  const Area area = areaOf(draw);
  // Keeps the cells at least one pixel wide and high; a missing draw handle ends here too.
  if (area.width < 8 || area.height < 8) return;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  for (int row = 0; row < 8; ++row)
    for (int column = 0; column < 8; ++column) drawGridCell(editor, draw, column, row, area.width / 8, area.height / 8);
}

void drawPatternSample(PatternEditor &editor) {
  fillWithPattern(drawHandleOf(editor.requester, kPatternSample), 2, editor.pattern, editor.pens.black);
}

void drawStrip(PatternEditor &editor) {
  DrawHandle *draw = drawHandleOf(editor.requester, kPatternStrip);
  const Area area = areaOf(draw);
  // Slots share the width inside the two-pixel border. At 164 pixels a slot is 20, and the third
  // pattern runs from 2 + 40 + 2 = 44 to 59, leaving a white gap of four. A slot of four or less
  // has no room for a box.
  const int32_t slot = (area.width - 4) / kStripVisible;
  if (slot <= 4 || area.height <= 4) return;
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  TV_SetForePen(draw, editor.pens.white);
  TV_DrawFilledBoxXY(draw, 2, 2, static_cast<int16_t>(area.width - 3), static_cast<int16_t>(area.height - 3));
  TV_SetForePen(draw, editor.pens.black);
  for (int32_t i = 0; i < kStripVisible; ++i) {
    const size_t index = editor.position + static_cast<size_t>(i);
    if (index >= kFillPatterns.size()) break;
    const auto left = static_cast<int16_t>(2 + i * slot + 2);
    TV_SetFillStyle(draw, kFillPatterns[index].data());
    TV_DrawFilledBoxXY(draw, left, 2, static_cast<int16_t>(left + slot - 5), static_cast<int16_t>(area.height - 3));
  }
  // Removed from the handle, so that the white background of the next redraw is not filled with
  // the last pattern.
  TV_SetFillStyle(draw, nullptr);
}

// Works like toggleBit in two dimensions: the first cell of a press decides between setting and
// clearing, and points outside the eight by eight cells are ignored. Only the touched cell and the
// sample are redrawn.
void toggleCell(PatternEditor &editor, int16_t x, int16_t y) {
  DrawHandle *draw = drawHandleOf(editor.requester, kPatternGrid);
  const Area area = areaOf(draw);
  const int32_t width = area.width / 8, height = area.height / 8;
  if (width <= 0 || height <= 0 || x < 0 || y < 0) return;
  const int32_t column = x / width, row = y / height;
  if (column >= 8 || row >= 8) return;
  const auto bit = static_cast<uint8_t>(0x80u >> column);
  if (editor.drag == -1) editor.drag = (editor.pattern[row] & bit) ? 0 : 1;
  if (editor.drag == 0)
    editor.pattern[row] = static_cast<uint8_t>(editor.pattern[row] & ~bit);
  else
    editor.pattern[row] = static_cast<uint8_t>(editor.pattern[row] | bit);
  TV_SetDrawMode(draw, DRAWMODE_NORMAL);
  drawGridCell(editor, draw, column, row, width, height);
  drawPatternSample(editor);
}

void moveStrip(PatternEditor &editor, int32_t position, bool toBar) {
  // The clamp keeps eight patterns in view: the last start, 36, shows 36 to 43.
  editor.position = static_cast<uint16_t>(std::clamp(position, 0, kStripLast));
  // Skipped when the bar itself reported the move, since it already stands at the new position.
  if (toBar) setControl(editor.requester, kPatternStrip, CTRLATTR_ScrollPos, editor.position);
  drawStrip(editor);
}

int32_t fillpattern_callback(WinMsg *message) {
  if (!message) return 0;
  if (message->type == WINMSG_CLOSE) return -1;
  auto *editor = reinterpret_cast<PatternEditor *>(message->userdata);
  if (!editor) return 0;
  switch (message->type) {
    case WINMSG_REFRESH:
    case WINMSG_OPEN:
      drawGrid(*editor);
      drawPatternSample(*editor);
      drawStrip(*editor);
      return 0;
    case WINMSG_DRAWCONTROL:
      if (message->id == kPatternGrid) drawGrid(*editor);
      if (message->id == kPatternSample) drawPatternSample(*editor);
      if (message->id == kPatternStrip) drawStrip(*editor);
      return 0;
    case WINMSG_CONTROL: break;
    default: return 0;
  }
  const int32_t position = editor->position;
  switch (message->id) {
    case kOK:
    case kCancel: return -1;
    case kInvert:
    case kClear:
      // Invert flips each row byte, Clear zeroes it; the redraw is the same for both.
      for (uint8_t &row : editor->pattern) row = message->id == kInvert ? static_cast<uint8_t>(~row) : 0;
      drawGrid(*editor);
      drawPatternSample(*editor);
      return 0;
    case kPatternGrid:
      if (message->data == kPress) {
        editor->drag = -1;
        toggleCell(*editor, message->x, message->y);
      } else if (message->data == kDrag && editor->drag != -1) {
        toggleCell(*editor, message->x, message->y);
      }
      return 0;
    case kPatternStrip:
      switch (message->data) {
        case kPress: {
          const Area area = areaOf(drawHandleOf(editor->requester, kPatternStrip));
          const int32_t slotWidth = area.width / kStripVisible;
          if (slotWidth <= 0 || message->x < 0) return 0;
          // The slot hit is added to the first visible pattern: at position 10, with slots of 20
          // pixels, x = 45 lies in slot 2 and picks pattern 12.
          const size_t index = static_cast<size_t>(position + message->x / slotWidth);
          if (message->x / slotWidth >= kStripVisible || index >= kFillPatterns.size()) return 0;
          // Replaces the whole grid, edits made by hand included; the table itself stays
          // unchanged.
          std::memcpy(editor->pattern, kFillPatterns[index].data(), 8);
          drawGrid(*editor);
          drawPatternSample(*editor);
          return 0;
        }
        // From 8 or below a page goes straight to 0; from 12 it goes to 4.
        case kPageLeft: moveStrip(*editor, position < 9 ? 0 : position - 8, true); return 0;
        case kPageRight:
          // A full page of eight is possible up to 28, which lands on 36. Positions 29 to 35 go to
          // the last start, and 36 stays.
          moveStrip(*editor, position > 35 ? position : position < 29 ? position + 8 : kStripLast, true);
          return 0;
        case kStepLeft: moveStrip(*editor, position == 0 ? 0 : position - 1, true); return 0;
        case kStepRight: moveStrip(*editor, position > 35 ? position : position + 1, true); return 0;
        case kStripMoved:
          moveStrip(*editor, static_cast<int32_t>(controlValue(editor->requester, kPatternStrip, CTRLATTR_ScrollPos)),
                    false);
          return 0;
        default: return 0;
      }
    default: return 0;
  }
}

// Edits the eight bytes at pattern through a copy, so a cancelled edit leaves them as they were.
// Returns 1 only when OK ended the editor.
int32_t runPatternEditor(WindowHandle *window, uint8_t *pattern) {
  if (!pattern) return 0;
  auto editor = std::make_unique<PatternEditor>();
  WindowHandle *requester = TV_CreateRequester(vlmApp, kPatternRequester);
  if (!requester) return 0;
  if (window) TV_SetWindowAttr(requester, WINATTR_SheetParent, window, TAG_END);
  editor->requester = requester;
  std::memcpy(editor->pattern, pattern, 8);
  // The scroll bar counts whole patterns: 44 in total, eight in view, starting at the first.
  TV_SetReqObjAttr(requester, kPatternStrip, CTRLATTR_Total, static_cast<uintptr_t>(kFillPatterns.size()),
                   CTRLATTR_ViewSize, kStripVisible, CTRLATTR_ScrollPos, 0, TAG_END);
  const WinMsg *ending = TV_DoRequester(requester, fillpattern_callback, reinterpret_cast<uintptr_t>(editor.get()));
  const bool accepted = ending && ending->type == WINMSG_CONTROL && ending->id == kOK;
  if (accepted) std::memcpy(pattern, editor->pattern, 8);
  TV_FreeRequester(requester);
  return accepted ? 1 : 0;
}

}  // namespace linefill
}  // namespace

// Returns 1 only after OK, with the result in the record. After Apply followed by Cancel it
// returns 0 and the record is unchanged, although the callback has already received the applied
// values.
int32_t get_linefill(WindowHandle *window, LayoutElement *element, FillStrokeEdit *record, uint16_t mode,
                     LineFillApply apply, void *context) {
  return linefill::runLineFill(window, element, record, mode, apply, context);
}

// The layout element is handed on by the callers but the editors need none.
int32_t get_linepattern(WindowHandle *window, LayoutElement *, StrokeEdit *stroke) {
  return linefill::runDashEditor(window, stroke);
}

// The pattern must point at eight bytes that can be written.
int32_t get_fillpattern(WindowHandle *window, LayoutElement *, uint8_t *pattern) {
  return linefill::runPatternEditor(window, pattern);
}
