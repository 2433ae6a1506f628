// The table's interactive side driven as a person drives it on a document
// window without a display: the table tool, the resize drag of a table's
// handles, the reshape press, the cell keys, the border and fill dialogs
// with their previews, the two pages of the edit palette and the
// information dialog. The oracle is the command lines recorded meanwhile
// and what they did to the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"  // for Document
#include "kinds/kinds.h"
#include "kinds/table_internal.h"
#include "kinds/tests/table_fixture.h"
#include "objects/objects.h"
#include "paint/paint.h"
#include "windows/windows.h"

namespace {

namespace driver = talvenor::host::test;
using talvenor::vlm::windows::editpaletteIcon;
using talvenor::vlm::windows::editpalettePage;
using Cells = std::vector<std::pair<int, int>>;

// The two requester ids are the keys under which tests file their answers in the hook, so a dialog
// that reports another id is counted but finds no action.
constexpr int32_t kTableTool = 32;
constexpr uint16_t kInfoRequester = 1072, kLineDialog = 3067;
constexpr uint32_t kUp = 0x80000034u, kRight = 0x80000037u, kTab = 0x8000003Fu, kDelete = 0x8000007Fu,
                   kBackspace = 0x8000003Eu;
// Lines write coordinates to a ten-thousandth of an inch.
constexpr COORD kWritten = kInch / 10000 + 1;

// The field emptied, then the text typed into it as the user types.
void typeInto(WindowHandle *requester, uint16_t id, const char *text) {
  // Emptying comes first so that the typed text replaces the old content and is not added to it.
  // TypeText is given only the host window and no field, so the click in between is what directs
  // the keys to this one.
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, "", TAG_END);
  clickRequesterControl(requester, id);
  driver::RunUntilIdle();
  driver::TypeText(static_cast<talvenor::host::Window *>(requester->hostwindow), text, 0);
  driver::RunUntilIdle();
}

// For a click whose effect the next step depends on, such as turning a page or applying a preview.
// The clicks that end a dialog use clickRequesterControl directly and leave the rest to the
// dialog's own loop.
void clickServed(WindowHandle *requester, uint16_t id) {
  clickRequesterControl(requester, id);
  driver::RunUntilIdle();
}

// Copies the stream out, so that a state taken earlier can still be compared once the cell has
// been changed. The length is passed on, so zero bytes inside the stream count too; a stream that
// cannot be had reads as an empty string.
std::string bytesOf(FSD fsd) {
  uint32_t length = 0;
  const uint8_t *stream = talvenor::vlm::fsdStream(fsd, &length);
  return stream ? std::string(reinterpret_cast<const char *>(stream), length) : std::string();
}

// Adds the table's needs to the object tool fixture: making and finding tables, picking cells,
// sending keys straight to the object, and answering requesters through a hook. Tests mostly start
// recording, act, then compare the recorded lines and the table itself.
class TableTool : public ObjectTool {
 protected:
  void TearDown() override {
    // The hook's data is an Answers object that lives in a test's body and is gone by now, even
    // when the test ended early at an assertion. The hook is therefore taken away before the base
    // fixture closes anything.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTool::TearDown();
  }
  // Sets the tool on the window directly, without a click in a toolbox. Both modes have to agree,
  // and the drag state is zeroed so that a drag left from an earlier case does not take the next
  // press.
  void useTool(int32_t tool) {
    window->toolmode = window->mousemode = tool;
    window->dragstate = 0;
  }
  // Looks at the first page only and keeps the order of its object list; the tests take the last
  // entry for the newest table. A table drawn on another page has to be found by its id.
  std::vector<Object *> tables() {
    std::vector<Object *> found;
    for (Object *object : objectsOf(page1->objects))
      if (object->kind == KIND_TABLE) found.push_back(object);
    return found;
  }
  // The table a DrawTable line makes, selected alone.
  Object *table(const std::string &words) {
    // The count has to grow by exactly one as well as the command answering 1, otherwise the
    // result is null. Callers must check for that before using the object.
    const size_t before = tables().size();
    if (run("DrawTable " + words) != 1 || tables().size() != before + 1) return nullptr;
    Object *made = tables().back();
    selectOnly({made});
    return made;
  }
  static Table &tableOf(Object *object) { return *talvenor::vlm::table::of(object); }
  static TableCell *at(Object *object, int column, int row) { return TABLE_FindCell(object, column, row, 1); }

  // Replaces the whole selection: the object is entered first, then its cells as parts of it, all
  // within one begin and end. Cells are given as column, row. An empty list selects the table
  // alone, with no cell picked.
  void select(Object *object, const Cells &cells) {
    VLM_ClearSelection(document);
    VLM_BeginObjectSelection(document);
    VLM_AddObjectToSelection(object);
    for (const auto &[column, row] : cells) {
      OBPart part{};
      part.kind = OBPART_CELL;
      part.cell[0] = static_cast<uint16_t>(column);
      part.cell[1] = static_cast<uint16_t>(row);
      VLM_AddPartToSelection(object, &part);
    }
    VLM_EndObjectSelection(document);
  }
  // Sorting makes the result independent of the order in which parts were added. Pairs sort by
  // column first, so an expected list must be written that way: {0, 1} stands before {1, 0}. A
  // table that is not selected gives an empty list.
  Cells selectedCells(Object *object) {
    Cells cells;
    OBEntry *entry = VLM_FindObjectInOBList(document->selection, object);
    for (OBPart *part = entry ? VLM_FirstPart(entry, OBPART_CELL) : nullptr; part; part = VLM_NextPart(part))
      cells.emplace_back(part->cell[0], part->cell[1]);
    std::sort(cells.begin(), cells.end());
    return cells;
  }
  // Hands the message to the object itself, past the window, the tool and the menus, so the result
  // tells whether the table took the key. System keys are the default; a character key needs its
  // own message type.
  uintptr_t key(Object *object, uint32_t code, uint16_t qualifiers, uint16_t type = WINMSG_SYSKEY) {
    WinMsg message{};
    message.type = type;
    message.data = code;
    message.qualifiers = qualifiers;
    return VLM_ObjectEvent(object, OBJEVENT_WINMSG, OBJTAG_Data, &message, TAG_END);
  }
  // A table point (its own coordinates) in the window's page.
  std::pair<COORD, COORD> onPage(Object *object, COORD x, COORD y) {
    // The map carries the object's rotation, so this shows where a point of the table's box really
    // lies on the page. Without a map the point comes back unchanged. The map belongs to the
    // caller and is freed here.
    TM2D *map = VLM_CreateObjectTM2D(object);
    COORD px = x, py = y;
    if (map) {
      TV_ApplyTM2D(map, &px, &py, x, y);
      TV_FreeTM2D(map);
    }
    return {px, py};
  }
  // The numbers of a POSITION line as the table's coordinates.
  std::vector<COORD> positionOf(Object *object, const std::string &line) {
    // The first two words are the command and POSITION; words 2 to 5 are left, top, right and
    // bottom, so even places are read as horizontal and odd ones as vertical. A shorter line gives
    // fewer than four values, which is why callers check the size before indexing.
    const auto words = wordsOf(line);
    std::vector<COORD> values;
    for (size_t i = 2; i < 6 && i < words.size(); ++i)
      values.push_back(i % 2 == 0 ? VLM_AtoObjectHC(object, words[i].c_str(), nullptr, nullptr)
                                  : VLM_AtoObjectVC(object, words[i].c_str(), nullptr, nullptr));
    return values;
  }
  // The requester hook for the test's answers, by requester id.
  struct Answers {
    // What to do with a requester while it is open. An id without an entry is left alone.
    std::map<uint16_t, std::function<void(WindowHandle *)>> act;
    // Counts each call of the hook by requester id, with or without an action, so a test can tell
    // that a dialog really came up and that its checks were not passed over.
    std::map<uint16_t, int> opened;
  };
  static void answer(WindowHandle *requester, void *data) {
    auto &answers = *static_cast<Answers *>(data);
    const auto id = static_cast<uint16_t>(TV_GetWindowAttr(requester, WINATTR_RequesterId));
    ++answers.opened[id];
    const auto found = answers.act.find(id);
    if (found != answers.act.end()) found->second(requester);
    // A fatal assertion leaves only the function it stands in, so the dialog could stay open and
    // hold up the run. Control 2 is the one these tests cancel with.
    if (::testing::Test::HasFatalFailure()) clickRequesterControl(requester, 2);
  }
};

// ============================================================== the tool

TEST_F(TableTool, TheToolDrawsTheSameTableEitherWayAndShiftMakesItSquare) {
  // The mouse works in whole pixels, so the expected corners are first put through viaPixel and
  // are not the plain inches given to the drag.
  const auto [lx, ly] = viaPixel(kInch, kInch);
  const auto [rx, ry] = viaPixel(3 * kInch, 2 * kInch);
  const auto [bx, by] = viaPixel(kInch, 3 * kInch);
  // With shift the width is kept and the height follows it. The drag is about 2 inches wide and 1
  // high: downwards the bottom moves from 2 to 3 inches, upwards from a press at 3 inches the top
  // moves from 2 to 1.
  const COORD side = rx - lx;
  // Both plain drags expect this one line, as the corners are written left-top first whichever way
  // the pointer went.
  const std::string plain = "DRAWTABLE " + h(lx) + " " + v(ly) + " " + h(rx) + " " + v(ry);
  const struct {
    const char *name;
    std::pair<COORD, COORD> from, to;
    uint16_t qualifiers;
    std::string line;
    CBBox box;
  } kCases[] = {
      {"down and right", {kInch, kInch}, {3 * kInch, 2 * kInch}, 0, plain, {lx, ly, rx, ry}},
      {"up and left", {3 * kInch, 2 * kInch}, {kInch, kInch}, 0, plain, {lx, ly, rx, ry}},
      {"shift downwards",
       {kInch, kInch},
       {3 * kInch, 2 * kInch},
       QUAL_SHIFT,
       "DRAWTABLE " + h(lx) + " " + v(ly) + " " + h(rx) + " " + v(ly + side) + " CONSTRAIN",
       {lx, ly, rx, ly + side}},
      {"shift upwards",
       {kInch, 3 * kInch},
       {3 * kInch, 2 * kInch},
       QUAL_SHIFT,
       "DRAWTABLE " + h(bx) + " " + v(by - side) + " " + h(rx) + " " + v(by) + " CONSTRAIN",
       {bx, by - side, rx, by}},
  };
  useTool(kTableTool);
  for (const auto &c : kCases) {
    // The tables of earlier cases stay on the page, so each case checks for one more and not for a
    // fixed number.
    const size_t before = tables().size();
    const auto lines = drawFrom(c.from, c.to, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << joined(lines);
    EXPECT_EQ(lines[0], c.line) << c.name;
    ASSERT_EQ(tables().size(), before + 1) << c.name << ": the command drew it";
    // The table is made from the text of the command, where the coordinates are already rounded,
    // so its box is compared within the written precision and not exactly.
    const CBBox &b = tableOf(tables().back()).box;
    EXPECT_NEAR(b.left, c.box.left, kWritten) << c.name;
    EXPECT_NEAR(b.top, c.box.top, kWritten) << c.name;
    EXPECT_NEAR(b.right, c.box.right, kWritten) << c.name;
    EXPECT_NEAR(b.bottom, c.box.bottom, kWritten) << c.name;
    EXPECT_EQ(window->dragstate, 0) << c.name;
    EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u) << c.name;
  }
}

// A click, a move of 2 pixels and an abort in either state make no table;
// a table 2 pixels wide (the drag started by its height) is made whole.
TEST_F(TableTool, AClickTwoPixelsOrAnAbortMakeNoTableAndANarrowDragMakesOne) {
  useTool(kTableTool);
  const auto a = pixelOf(2 * kInch, 2 * kInch);
  useTool(kTableTool);
  startRecording();
  press(a.first, a.second);
  // One pixel across but 20 down: the height alone is enough to start the drag. The last move then
  // leaves the band 2 pixels wide and 40 high, and state 2 shows that it is being dragged.
  moveTo(a.first + 1, a.second + 20);
  moveTo(a.first + 2, a.second + 40);
  EXPECT_EQ(window->dragstate, 2);
  release(a.first + 2, a.second + 40);
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("DRAWTABLE ", 0), 0u) << lines[0];
  ASSERT_EQ(tables().size(), 1u) << errorText();
  Table &t = tableOf(tables().front());
  // The tool's line gives neither rows nor columns, and the table comes out 4 by 4, hence the 16
  // cells.
  EXPECT_EQ(t.columns, 4);
  EXPECT_EQ(cellsOf(tables().front()).size(), 16u);
  EXPECT_NEAR(t.box.right - t.box.left, across(2), kWritten);
  EXPECT_NEAR(t.box.bottom - t.box.top, down(40), kWritten);
  // The table has to go before the loop, whose cases expect to find no table on the page at all.
  ASSERT_EQ(run("DeleteObject"), 1);
  const struct {
    const char *name;
    // Offsets in pixels from the press point, made in order. The button is released at the last of
    // them, or at the press point itself when there are none.
    std::vector<std::pair<int32_t, int32_t>> moves;
    bool abort;
  } kCases[] = {
      {"a click", {}, false},
      {"two pixels across and down", {{2, 2}}, false},
      {"two pixels up and left", {{-1, -1}, {-2, -2}}, false},
      {"an abort while pressed", {{1, 1}}, true},
      {"an abort while dragging", {{40, 30}}, true},
  };
  for (const auto &c : kCases) {
    useTool(kTableTool);
    startRecording();
    press(a.first, a.second);
    for (const auto &[dx, dy] : c.moves) moveTo(a.first + dx, a.second + dy);
    const auto last = c.moves.empty() ? std::pair<int32_t, int32_t>{0, 0} : c.moves.back();
    // The button comes up after an abort too: nothing of the drag is left
    // for it to finish.
    if (c.abort) send(WINMSG_DRAGABORT, a.first + last.first, a.second + last.second);
    release(a.first + last.first, a.second + last.second);
    EXPECT_TRUE(recordedLines().empty()) << c.name;
    EXPECT_TRUE(tables().empty()) << c.name;
    if (c.abort) {
      EXPECT_EQ(window->dragstate, 0) << c.name;
      EXPECT_EQ(TV_GetWindowAttr(window->window, WINATTR_Dragging), 0u) << c.name;
    }
    // Sent after every case, including those that ended with a plain release, so that the next
    // press does not meet a drag still pending.
    send(WINMSG_DRAGABORT, a.first, a.second);
  }
  // And the tool draws again after them.
  useTool(kTableTool);
  EXPECT_EQ(drawFrom({kInch, kInch}, {3 * kInch, 2 * kInch}).size(), 1u);
  EXPECT_EQ(tables().size(), 1u);
  // The band left nothing on the view.
  const auto clean = redrawn();
  EXPECT_EQ(differing(shown(), clean), 0u);
}

// ============================================================ resizing

TEST_F(TableTool, ASecondPressDuringAResizeCancelsItAndAnAbortToo) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *object = table("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr);
  // The right bottom corner of the table, where the press has to hit a resize handle; the callback
  // checked below shows that it did.
  const auto p = pixelOf(3 * kInch, 2 * kInch);
  for (uint16_t ending : {uint16_t{WINMSG_BUTTONDOWN}, uint16_t{WINMSG_DRAGABORT}}) {
    startRecording();
    press(p.first, p.second);
    ASSERT_EQ(window->dragcallback, Rresize_table) << ending;
    moveTo(p.first + 30, p.second + 30);
    send(ending, p.first + 30, p.second + 30);
    // The release still arrives after the cancel, as the button is physically let go at some
    // point. It must find no callback and issue no command.
    release(p.first + 30, p.second + 30);
    EXPECT_EQ(window->dragcallback, nullptr) << ending;
    EXPECT_TRUE(recordedLines().empty()) << ending;
    // Compared exactly, because no command ran that could have rounded the coordinates.
    EXPECT_EQ(tableOf(object).box.right, 3 * kInch);
  }
  // Within 2 pixels nothing is issued either.
  EXPECT_TRUE(dragPoint(object, 3 * kInch, 2 * kInch, 2, -2).empty());
}

TEST_F(TableTool, TheRightMiddleHandleOfARotatedTableChangesOnlyItsWidth) {
  window->toolmode = window->mousemode = TOOL_OBJECT;
  Object *object = table("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("Rotate 30 OBJECTID " + idOf(object)), 1) << errorText();
  selectOnly({object});
  // The box is kept in the table's own unrotated coordinates, so it can be compared side by side.
  // Where the corner lies on the page has to be taken through the object's map, once before and
  // once after the drag.
  const CBBox before = tableOf(object).box;
  const auto corner = onPage(object, before.left, before.top);
  // The pointer goes right and down: only the table's own x of it counts.
  const auto lines = dragPoint(object, before.right, (before.top + before.bottom) / 2, 40, 25);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  ASSERT_EQ(lines[0].rfind("EDITTABLE POSITION ", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" ADJUST")) << lines[0];
  const auto p = positionOf(object, lines[0]);
  ASSERT_EQ(p.size(), 4u) << lines[0];
  EXPECT_NEAR(p[0], before.left, kWritten) << lines[0];
  EXPECT_NEAR(p[1], before.top, kWritten) << lines[0];
  // Of a move of 40 pixels right and 25 down, a table turned by 30 degrees sees 40 cos 30 plus or
  // minus 25 sin 30 along its own width, roughly 47 or 22 square pixels depending on the sense of
  // the turn. The check therefore asks only for clear growth, not for an exact width.
  EXPECT_GT(p[2], before.right + kInch / 10) << lines[0];
  EXPECT_NEAR(p[3], before.bottom, kWritten) << lines[0];
  const CBBox &after = tableOf(object).box;
  EXPECT_NEAR(after.bottom - after.top, before.bottom - before.top, kWritten) << "the height stays";
  EXPECT_GT(after.right - after.left, before.right - before.left + kInch / 10);
  // An unchanged left and top in the box does not prove that the corner stayed: if the turn is
  // taken about the middle, a wider box moves the middle and with it every turned corner. The
  // wider tolerance allows for rounding in several coordinates on the way through the map.
  const auto moved = onPage(object, after.left, after.top);
  EXPECT_NEAR(moved.first, corner.first, 4 * kWritten) << "the turned left-top corner stays";
  EXPECT_NEAR(moved.second, corner.second, 4 * kWritten);
}

// ========================================================= reshape press

TEST_F(TableTool, TheReshapePressSelectsTheRangeAndLeavesTheWindowIdle) {
  Object *object = table("1i 1i 3i 2i ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  const struct {
    uint16_t qualifiers;
    const char *tail;
  } kCases[] = {{0, " FRONTMOST REPLACE"}, {QUAL_CONTROL | QUAL_SHIFT, " BACKMOST TOGGLE"}};
  for (const auto &c : kCases) {
    CBBox rect{kInch, kInch, 3 * kInch, 2 * kInch};
    // The two offsets differ, so an exchange of the axes would show in the work point. They are
    // also not the corner of the box, which tells apart what goes into the command and what into
    // the work point.
    COORD point[2] = {kInch + 5, kInch + 7};
    WinMsg message{};
    message.type = WINMSG_BUTTONDOWN;
    message.qualifiers = c.qualifiers;
    // Set as if a drag were under way, so that the zero found afterwards must come from the
    // handler itself.
    window->dragstate = 2;
    startRecording();
    EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_RESHAPE, OBJTAG_Box, &rect, OBJTAG_Point, point, OBJTAG_Data, &message,
                              TAG_END),
              1u);
    const auto lines = recordedLines();
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    // The range is taken from the box that came with the event, not from the point pressed.
    EXPECT_EQ(lines[0],
              "SELECTOBJECT RANGE " + h(kInch) + " " + v(kInch) + " " + h(3 * kInch) + " " + v(2 * kInch) + c.tail);
    EXPECT_EQ(window->dragstate, 0);
    EXPECT_EQ(window->workpoints[0][0], kInch + 5);
    EXPECT_EQ(window->workpoints[0][1], kInch + 7);
  }
}

// ============================================================== the keys

TEST_F(TableTool, TheCellKeysIssueTheirCommandsAndOthersAreNotTaken) {
  // In a table of 3 by 3 the middle cell has a neighbour on every side, so a move from it is never
  // stopped by the table's edge.
  Object *object = table("1i 1i 4i 3i ROWS 3 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  const struct {
    const char *name;
    uint32_t key;
    uint16_t qualifiers;
    Cells from;
    std::string line;  // empty: not taken
    Cells to;
  } kCases[] = {
      {"tab", kTab, 0, {{1, 0}}, "SELECTCELL NEXT", {{2, 0}}},
      {"shift-tab", kTab, QUAL_SHIFT, {{1, 0}}, "SELECTCELL PREVIOUS", {{0, 0}}},
      {"up", kUp, 0, {{1, 1}}, "SELECTCELL UP", {{1, 0}}},
      {"shift-right", kRight, QUAL_SHIFT, {{1, 1}}, "SELECTCELL RIGHT EXTEND", {{1, 1}, {2, 1}}},
      {"delete", kDelete, 0, {{1, 1}}, "CLEARCELL", {{1, 1}}},
      {"backspace", kBackspace, 0, {{1, 1}}, "CLEARCELL", {{1, 1}}},
      {"control-delete", kDelete, QUAL_CONTROL, {{1, 1}}, "", {{1, 1}}},
      {"option-tab", kTab, QUAL_OPTION, {{1, 1}}, "", {{1, 1}}},
  };
  for (const auto &c : kCases) {
    select(object, c.from);
    // The value is written before recording starts, so SETCELL is not among the lines. It gives
    // the clearing keys something to remove and shows that the other keys leave it alone.
    ASSERT_EQ(run("SetCell VALUE 42"), 1) << errorText();
    startRecording();
    const uintptr_t taken = key(object, c.key, c.qualifiers);
    const auto lines = recordedLines();
    EXPECT_EQ(taken, c.line.empty() ? 0u : 1u) << c.name;
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << c.name << "\n" << joined(lines);
    } else {
      ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << joined(lines);
      EXPECT_EQ(lines[0], c.line) << c.name;
    }
    EXPECT_EQ(selectedCells(object), c.to) << c.name;
    const bool cleared = c.line == "CLEARCELL";
    // Looks at the cell the key was pressed in, not the one selected afterwards: after a move the
    // value must still stand where it was.
    EXPECT_EQ(charactersOf(at(object, c.from[0].first, c.from[0].second)->valuetext), cleared ? "" : "42") << c.name;
  }
  // Character keys: the table takes none.
  select(object, {{1, 1}});
  EXPECT_EQ(key(object, 'a', 0, WINMSG_KEY), 0u);
}

// Keys pressed in the window, as a person presses them: the tool's own rows
// first, then the one selected object, then the menus.
TEST_F(TableTool, KeysPressedInTheWindowReachTheOneSelectedObject) {
  Object *object = table("1i 1i 4i 3i ROWS 3 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  Object *box = drawBox("5 1 6 2");
  ASSERT_NE(box, nullptr);
  gd->nudgescaleview = 0;
  // Recording spans the press, the release and the idle run after them, so a command issued late,
  // or a second one issued on release, is caught too. Either a character or a key code is given
  // and the other is 0.
  const auto press = [&](uint32_t character, uint32_t code, uint16_t qualifiers) {
    startRecording();
    driver::PressKey(hostWindow, character, code, qualifiers);
    driver::ReleaseKey(hostWindow, character, code, qualifiers);
    driver::RunUntilIdle();
    return recordedLines();
  };
  using Lines = std::vector<std::string>;
  const struct {
    const char *name;
    int32_t tool;
    Cells from;
    uint32_t key;
    uint16_t qualifiers;
    Lines lines;
    Cells to;
  } kCases[] = {
      {"tab among cells", TOOL_RESHAPE, {{1, 0}}, kTab, 0, {"SELECTCELL NEXT"}, {{2, 0}}},
      {"shift-tab among cells", TOOL_RESHAPE, {{1, 0}}, kTab, QUAL_SHIFT, {"SELECTCELL PREVIOUS"}, {{0, 0}}},
      {"backspace clears", TOOL_RESHAPE, {{1, 1}}, kBackspace, 0, {"CLEARCELL"}, {{1, 1}}},
      {"delete clears", TOOL_RESHAPE, {{1, 1}}, kDelete, 0, {"CLEARCELL"}, {{1, 1}}},
      {"up moves the cell", TOOL_RESHAPE, {{1, 1}}, kUp, 0, {"SELECTCELL UP"}, {{1, 0}}},
      // With the select tool its own rows come first: the arrow nudges.
      {"select tool's arrow", TOOL_OBJECT, {{1, 1}}, kUp, 0, {"NUDGE UP"}, {{1, 1}}},
  };
  for (const auto &c : kCases) {
    useTool(c.tool);
    select(object, c.from);
    ASSERT_EQ(run("SetCell VALUE 42"), 1) << errorText();
    EXPECT_EQ(press(0, c.key, c.qualifiers), c.lines) << c.name;
    EXPECT_EQ(selectedCells(object), c.to) << c.name;
    // Derived from the expected lines, so a case that expects anything but a single CLEARCELL also
    // expects its 42 to survive.
    const bool cleared = c.lines == Lines{"CLEARCELL"};
    EXPECT_EQ(charactersOf(at(object, c.from[0].first, c.from[0].second)->valuetext), cleared ? "" : "42") << c.name;
  }

  // The table alone, no cell picked: tab leaves it for the next object.
  useTool(TOOL_RESHAPE);
  selectOnly({object});
  EXPECT_EQ(press(0, kTab, 0), Lines{"SELECTOBJECT ABOVE"});

  // Two selected objects: neither is sent the key.
  select(object, {{1, 1}});
  // No clearing comes before this, so the box joins the table and its picked cell in the
  // selection.
  VLM_BeginObjectSelection(document);
  VLM_AddObjectToSelection(box);
  VLM_EndObjectSelection(document);
  ASSERT_EQ(run("SetCell VALUE 42"), 1) << errorText();
  EXPECT_EQ(press(0, kBackspace, 0), Lines{});
  EXPECT_EQ(charactersOf(at(object, 1, 1)->valuetext), "42");
  // Backspace must neither clear the cell nor remove the table as an object.
  EXPECT_EQ(tables().size(), 1u);

  // A box's own delete key, under the reshape tool that has no such row.
  selectOnly({box});
  EXPECT_EQ(press(0, kDelete, 0), Lines{"DELETEOBJECT"});
  EXPECT_EQ(VLM_OBListCount(document->selection), 0u);

  // A key that neither the tool nor the table takes goes on to the menus:
  // Select All.
  useTool(TOOL_OBJECT);
  select(object, {{1, 1}});
  EXPECT_EQ(press('a', 0, QUAL_CONTROL), Lines{"SELECTOBJECT ALL"});

  // The select tool too hands a key its rows lack to the one selected
  // object: control-up moves a picture's frame.
  ASSERT_EQ(run("DrawPicture 1 4 3 6 INTERNAL"), 1) << errorText();
  // The command's result is the id of the new picture, which is turned into text for the lookup.
  Object *picture = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(picture, nullptr);
  selectOnly({picture});
  EXPECT_EQ(press(0, kUp, QUAL_CONTROL), Lines{"NUDGE UP FRAMEONLY"});
  selectOnly({picture, object});
  EXPECT_EQ(press(0, kUp, QUAL_CONTROL), Lines{});
}

// A table drawn in a fresh document shows its cells in their preset white,
// not black.
TEST_F(TableTool, AFreshTablesCellsShowWhite) {
  Object *object = table("1i 1i 3i 3i ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  // Without a selection no handles or cell marks can lie over the pixels that are read.
  VLM_ClearSelection(document);
  redrawn();
  // The table runs from 1 to 3 inches in 2 columns and 2 rows, so 1.5 and 2.5 inches are the
  // middles of the first and the last cell, well away from the borders. Only the low 24 bits of
  // the pixel, its colour, are compared.
  for (const auto &[x, y] : {std::pair{kInch * 3 / 2, kInch * 3 / 2}, std::pair{kInch * 5 / 2, kInch * 5 / 2}}) {
    const auto [px, py] = pixelOf(x, y);
    EXPECT_EQ(talvenor::host::test::ReadPixel(hostWindow, px, py) & 0xFFFFFFu, 0xFFFFFFu) << px << "," << py;
  }
}

// A range picks the cells its band reaches; FRONTMOST keeps the front-most
// object with only its last part, as a click of the reshape tool wants.
TEST_F(TableTool, ARangeSelectsTheCellsItReachesAndFrontmostTheLastOne) {
  Object *object = table("1i 1i 3i 3i ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  const Cells all{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  // Each cell is 1 inch square, from 1 to 3 inches. A band from 1.1 to 1.9 both ways stays inside
  // cell 0, 0; drawn down to 2.9 it also reaches the row below. Over the whole table FRONTMOST
  // leaves the last cell and BACKMOST the first.
  const struct {
    const char *words;
    Cells cells;
  } kCases[] = {
      {"1i 1i 3i 3i REPLACE", all},
      {"0.9i 0.9i 3.1i 3.1i REPLACE", all},
      {"1.1i 1.1i 1.9i 1.9i REPLACE", {{0, 0}}},
      {"2.1i 1.1i 2.9i 1.9i REPLACE", {{1, 0}}},
      {"1.1i 1.1i 1.9i 2.9i REPLACE", {{0, 0}, {0, 1}}},
      {"1i 1i 3i 3i FRONTMOST REPLACE", {{1, 1}}},
      {"1i 1i 3i 3i BACKMOST REPLACE", {{0, 0}}},
  };
  for (const auto &c : kCases) {
    VLM_ClearSelection(document);
    ASSERT_EQ(run(std::string("SelectObject RANGE ") + c.words), 1) << c.words << errorText();
    EXPECT_EQ(selectedCells(object), c.cells) << c.words;
    // The selection counts objects: however many cells are picked, the table is one entry.
    EXPECT_EQ(VLM_OBListCount(document->selection), 1u) << c.words;
  }
}

// A column width and a row height are lengths: where the table lies, on a
// page, a spread's right page or the pasteboard beside a page, does not
// shift them.
TEST_F(TableTool, CellWidthAndHeightAreLengthsOnEveryPage) {
  for (std::string page :
       {"1i 1i 4i 3i PAGE 1", "1i 1i 4i 3i PAGE 3", "-5i 1i -2i 3i PAGE 1", "10i 1i 13i 3i PAGE 3"}) {
    // Puts the structure words ahead of PAGE, giving for example 1i 1i 4i 3i ROWS 2 COLUMNS 3 PAGE
    // 1.
    page.insert(page.find(" PAGE"), " ROWS 2 COLUMNS 3");
    ASSERT_EQ(run("DrawTable " + page), 1) << page << errorText();
    // Found by the id the command returned, because tables() sees only the first page and some of
    // these lie on page 3.
    Object *object = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
    ASSERT_NE(object, nullptr) << page;
    ASSERT_EQ(object->kind, KIND_TABLE) << page;
    select(object, {{1, 1}});
    ASSERT_EQ(run("SetCell COLUMNWIDTH 1.5i ROWHEIGHT 0.75i"), 1) << errorText();
    // Column and row start at 1 inch each, 3 inches over 3 columns and 2 over 2 rows, so both
    // sizes asked for are a real change. A position of the table added to either length would
    // break the exact match.
    EXPECT_EQ(talvenor::vlm::table::columnSizes(&tableOf(object))[1].size, kInch * 3 / 2) << page;
    EXPECT_EQ(talvenor::vlm::table::rowSizes(&tableOf(object))[1].size, kInch * 3 / 4) << page;
  }
}

// ====================================================== the information

TEST_F(TableTool, TheInformationReadsColumnsByRowsAndOKSetsTheName) {
  Object *object = table("1i 1i 4i 3i COLUMNS 4 ROWS 3");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(run("SetTable NAME Prices DESC Spring"), 1);
  Answers answers;
  std::string size, name, description;
  bool hidden = true;
  // The fields can be read only while the requester is open, so the action copies them into the
  // test's variables and the checks follow once the event has returned. One visible control among
  // the three is enough to turn hidden false.
  answers.act[kInfoRequester] = [&](WindowHandle *r) {
    size = talvenor::vlm::fieldText(r, 8);
    name = talvenor::vlm::fieldText(r, 5);
    description = talvenor::vlm::fieldText(r, 6);
    for (uint16_t id : {7, 9, 10}) hidden = hidden && TV_GetReqObjAttr(r, id, CTRLATTR_Hidden) != 0;
    clickRequesterControl(r, 2);
  };
  TV_TestSetRequesterHook(answer, &answers);
  startRecording();
  // The event answers 1 for Cancel as well: it was handled, though nothing was issued.
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_INFO, TAG_END), 1u);
  EXPECT_TRUE(recordedLines().empty()) << "Cancel";
  EXPECT_EQ(answers.opened[kInfoRequester], 1);
  EXPECT_EQ(size, "4 x 3");
  EXPECT_EQ(name, "Prices");
  EXPECT_EQ(description, "Spring");
  EXPECT_TRUE(hidden);

  answers.act[kInfoRequester] = [&](WindowHandle *r) {
    typeInto(r, 5, "Costs");
    clickRequesterControl(r, 1);
  };
  startRecording();
  EXPECT_EQ(VLM_ObjectEvent(object, OBJEVENT_INFO, TAG_END), 1u);
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  // Only the name was typed, yet the description goes along unchanged from its field.
  EXPECT_EQ(lines[0], "SETTABLE NAME Costs DESC Spring");
  ASSERT_EQ(run("GetTable NAME n COLUMNS c ROWS r OBJECTID " + idOf(object)), 1) << errorText();
  EXPECT_EQ(text(variable("n")), "Costs");
}

// ========================================= the border and fill dialogs

TEST_F(TableTool, CancelAfterPreviewsLeavesTheCellsAsTheyWereAndOKIsOneStep) {
  Object *object = table("1i 1i 4i 3i ROWS 2 COLUMNS 2");
  ASSERT_NE(object, nullptr);
  // This setting is global, so it is put to a known value before the first dialog opens.
  gd->linefillpanel = 0;
  const struct {
    const char *name;
    void (*dialog)(Object *);
    // A pointer to the member that the dialog edits lets one loop body check all five. A page of 0
    // means that no page has to be clicked before the field can be used.
    FSD TableCell::*slot;
    uint16_t field, page;
    const char *typed;
  } kCases[] = {
      {"left border", Rcell_leftborder, &TableCell::left, 112, 0, "3pt"},
      {"top border", Rcell_topborder, &TableCell::top, 112, 0, "3pt"},
      {"right border", Rcell_rightborder, &TableCell::right, 112, 0, "3pt"},
      {"bottom border", Rcell_bottomborder, &TableCell::bottom, 112, 0, "3pt"},
      {"fill", Rcell_fill, &TableCell::fill, 122, 11, "25"},
  };
  // The two cells lie on a diagonal, and cell 1, 0, which is not selected, touches both of them.
  // It is the one watched for a change that spills over.
  const Cells chosen{{0, 0}, {1, 1}};
  for (const auto &c : kCases) {
    select(object, chosen);
    std::vector<std::string> was;
    for (const auto &[column, row] : chosen) was.push_back(bytesOf(at(object, column, row)->*c.slot));
    const std::string other = bytesOf(at(object, 1, 0)->*c.slot);
    const int32_t steps = static_cast<int32_t>(TV_CountNodes(document->undolist));
    std::string previewed;
    Answers answers;
    // Applied twice before cancelling: a dialog that put back only the state before its latest
    // preview would leave the first one in the cells. Control 3 applies, 2 cancels and 1 confirms.
    answers.act[kLineDialog] = [&](WindowHandle *r) {
      if (c.page) clickServed(r, c.page);
      typeInto(r, c.field, c.typed);
      clickServed(r, 3);
      typeInto(r, c.field, c.typed);
      clickServed(r, 3);
      // Taken while the dialog is still open, since Cancel puts the old bytes back. The same bytes
      // serve later as the measure for what OK must leave.
      previewed = bytesOf(at(object, 1, 1)->*c.slot);
      clickRequesterControl(r, 2);
    };
    TV_TestSetRequesterHook(answer, &answers);
    c.dialog(object);
    EXPECT_EQ(answers.opened[kLineDialog], 1) << c.name;
    EXPECT_NE(previewed, was[1]) << c.name << ": the apply showed the change";
    for (size_t i = 0; i < chosen.size(); ++i)
      EXPECT_EQ(bytesOf(at(object, chosen[i].first, chosen[i].second)->*c.slot), was[i]) << c.name << " byte for byte";
    EXPECT_EQ(bytesOf(at(object, 1, 0)->*c.slot), other) << c.name;
    EXPECT_EQ(static_cast<int32_t>(TV_CountNodes(document->undolist)), steps) << c.name << ": no step";

    // OK after a preview: the change once, one step that undo takes back.
    answers.act[kLineDialog] = [&](WindowHandle *r) {
      if (c.page) clickServed(r, c.page);
      typeInto(r, c.field, c.typed);
      clickServed(r, 3);
      clickRequesterControl(r, 1);
    };
    c.dialog(object);
    const std::string done = bytesOf(at(object, 1, 1)->*c.slot);
    EXPECT_EQ(done, previewed) << c.name;
    EXPECT_EQ(bytesOf(at(object, 0, 0)->*c.slot), done) << c.name << ": every selected cell";
    EXPECT_EQ(bytesOf(at(object, 1, 0)->*c.slot), other) << c.name << ": no other";
    // One more step than before, although a preview and OK both set two cells. The single Undo
    // below returns the bytes to their start, so the next case begins from an untouched table.
    EXPECT_EQ(static_cast<int32_t>(TV_CountNodes(document->undolist)), steps + 1) << c.name;
    ASSERT_EQ(run("Undo"), 1) << c.name;
    EXPECT_EQ(bytesOf(at(object, 1, 1)->*c.slot), was[1]) << c.name;
    // The answers belong to this pass of the loop and are about to go out of scope, so the hook
    // must not keep pointing at them.
    TV_TestSetRequesterHook(nullptr, nullptr);
  }
}

// =========================================================== the pages

TEST_F(TableTool, TheObjectPageShowsThePlaceAndAppliesTheScales) {
  Object *object = table("1i 1i 3i 2i");
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(showPage(object), 1u);
  EXPECT_EQ(editpalettePage(), 3031);
  ASSERT_NE(editpaletteIcon(), nullptr);
  EXPECT_EQ(editpaletteIcon()->id, 568);
  EXPECT_NE(TV_GetReqObjAttr(palette(), 53, CTRLATTR_Hidden), 0u);
  EXPECT_EQ(field(18), "100%");
  EXPECT_EQ(field(20), "100%");
  // The table is 2 inches wide from a left edge at 1 inch, so half the width puts the right edge
  // at 2 inches. The height keeps its 100% and the bottom stays at 2 inches.
  setField(18, "50%");
  const auto lines = control(editpaltable_event, object, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  ASSERT_EQ(lines[0].rfind("EDITTABLE POSITION ", 0), 0u) << lines[0];
  const auto p = positionOf(object, lines[0]);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_NEAR(p[0], kInch, kWritten);
  EXPECT_NEAR(p[2], 2 * kInch, kWritten) << "half the width";
  EXPECT_NEAR(p[3], 2 * kInch, kWritten);
  EXPECT_NEAR(tableOf(object).box.right, 2 * kInch, kWritten);
  // The width arrow steps by the nudge.
  ASSERT_EQ(showPage(object), 1u);
  // The page was shown again just before, so the step starts from the halved width: the right edge
  // goes from 2 inches to 2 inches plus one nudge.
  const auto stepped = control(editpaltable_event, object, 15, 18);
  ASSERT_EQ(stepped.size(), 1u) << joined(stepped);
  EXPECT_NEAR(positionOf(object, stepped[0])[2], 2 * kInch + gd->nudgestep, kWritten) << stepped[0];
}

// The palette's text fields keep the Return typed into them and report it
// as their own: each page takes that for the Return that applies it.
TEST_F(TableTool, ReturnTypedInAPageFieldAppliesThePage) {
  Object *object = table("1i 1i 4i 3i ROWS 3 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  const struct {
    const char *page;
    int32_t tool;
    uint16_t field;
    const char *typed, *issued;
  } kCases[] = {
      {"object page", TOOL_OBJECT, 18, "50%\n", "EDITTABLE POSITION "},
      {"cell page", TOOL_RESHAPE, 11, "42\n", "SETCELL VALUE 42"},
  };
  for (const auto &c : kCases) {
    useTool(c.tool);
    select(object, c.tool == TOOL_RESHAPE ? Cells{{1, 1}} : Cells{});
    ASSERT_EQ(showPage(object, static_cast<uintptr_t>(c.tool)), 1u) << c.page;
    // The newline at the end of the text is the only thing that applies the page here; no button
    // is clicked. The start of the line is compared because the object page goes on with
    // coordinates.
    const auto lines = typeIntoField(c.field, c.typed);
    ASSERT_EQ(lines.size(), 1u) << c.page << "\n" << joined(lines);
    EXPECT_EQ(lines[0].rfind(c.issued, 0), 0u) << c.page << ": " << lines[0];
  }
  EXPECT_EQ(charactersOf(at(object, 1, 1)->valuetext), "42");
}

TEST_F(TableTool, TheCellPageFollowsTheSelectedCellsAndJoinsAndBreaksThem) {
  Object *object = table("1i 1i 4i 3i ROWS 3 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  select(object, {{0, 0}});
  // Narrows the first column to half an inch while the second keeps its 1 inch, so that two cells
  // of one row can later disagree about their width.
  ASSERT_EQ(run("SetCell COLUMNWIDTH 0.5i"), 1) << errorText();
  // Reads the palette as it stands, so after a change of selection the page has to be shown again
  // before its answer means anything.
  const auto enabled = [&](uint16_t id) { return TV_GetReqObjAttr(palette(), id, CTRLATTR_Disabled) == 0; };

  // One cell: its reference and value; no join, no break.
  select(object, {{1, 2}});
  ASSERT_EQ(run("SetCell VALUE 7"), 1);
  EXPECT_EQ(showPage(object, TOOL_RESHAPE), 1u);
  EXPECT_EQ(editpalettePage(), 3165);
  // The reference writes the column as a letter and counts rows from 1: column 1, row 2 becomes
  // B3.
  EXPECT_EQ(field(10), "B3");
  EXPECT_EQ(field(11), "7");
  EXPECT_FALSE(field(12).empty());
  EXPECT_TRUE(enabled(10) && enabled(11) && enabled(12) && enabled(50) && enabled(63));
  EXPECT_FALSE(enabled(64));
  EXPECT_FALSE(enabled(65));

  // Two cells of different widths: no width to show, and Apply sends none.
  select(object, {{0, 1}, {1, 1}});
  EXPECT_EQ(showPage(object, TOOL_RESHAPE), 1u);
  EXPECT_EQ(field(10), "");
  EXPECT_EQ(field(12), "");
  // Both cells lie in the same row, so they share a height and the field keeps it, while the
  // differing widths leave theirs empty.
  EXPECT_FALSE(field(14).empty());
  EXPECT_FALSE(enabled(10));
  EXPECT_FALSE(enabled(11));
  EXPECT_TRUE(enabled(64));
  // Kept to show that Apply with the empty width field changes neither column; one width sent for
  // both would have made them equal.
  const COORD widths[2] = {talvenor::vlm::table::columnSizes(&tableOf(object))[0].size,
                           talvenor::vlm::table::columnSizes(&tableOf(object))[1].size};
  auto lines = control(reshapetable_event, object, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].find("COLUMNWIDTH"), std::string::npos) << lines[0];
  EXPECT_EQ(talvenor::vlm::table::columnSizes(&tableOf(object))[0].size, widths[0]);
  EXPECT_EQ(talvenor::vlm::table::columnSizes(&tableOf(object))[1].size, widths[1]);

  // Joined, then broken again.
  lines = control(reshapetable_event, object, 64);
  ASSERT_EQ(lines, std::vector<std::string>{"JOINCELL"});
  ASSERT_NE(at(object, 0, 1), nullptr);
  // The left cell of the pair takes over both columns. Breaking it brings back cell 1, 1 and the
  // full 9 cells.
  EXPECT_EQ(at(object, 0, 1)->columnspan, 2);
  EXPECT_EQ(showPage(object, TOOL_RESHAPE), 1u);
  EXPECT_TRUE(enabled(65)) << "a joined cell can be broken";
  lines = control(reshapetable_event, object, 65);
  ASSERT_EQ(lines, std::vector<std::string>{"BREAKCELL"});
  EXPECT_EQ(at(object, 0, 1)->columnspan, 1);
  EXPECT_NE(at(object, 1, 1), nullptr);
  EXPECT_EQ(cellsOf(object).size(), 9u);

  // The structure buttons: shift inserts after.
  select(object, {{1, 1}});
  EXPECT_EQ(control(reshapetable_event, object, 62, 0, QUAL_SHIFT), std::vector<std::string>{"INSERTCELLROW AFTER"});
  // The buttons are checked by the table's size: rows go from 3 to 4 and back, and so do columns,
  // ending at 3 by 3.
  EXPECT_EQ(tableOf(object).rows, 4);
  EXPECT_EQ(control(reshapetable_event, object, 60), std::vector<std::string>{"INSERTCELLCOLUMN BEFORE"});
  EXPECT_EQ(tableOf(object).columns, 4);
  EXPECT_EQ(control(reshapetable_event, object, 63), std::vector<std::string>{"DELETECELLROW"});
  EXPECT_EQ(tableOf(object).rows, 3);
  select(object, {{1, 1}});
  EXPECT_EQ(control(reshapetable_event, object, 61), std::vector<std::string>{"DELETECELLCOLUMN"});
  EXPECT_EQ(tableOf(object).columns, 3);

  // No cell: everything emptied and disabled.
  select(object, {});
  // The page is still shown for a table without a picked cell; its controls are switched off
  // instead of the event being refused.
  EXPECT_EQ(showPage(object, TOOL_RESHAPE), 1u);
  for (uint16_t id : {10, 11, 12, 14}) {
    EXPECT_EQ(field(id), "") << id;
    EXPECT_FALSE(enabled(id)) << id;
  }
  for (uint16_t id : {13, 15, 50, 54, 60, 65}) EXPECT_FALSE(enabled(id)) << id;
}

}  // namespace

namespace {

// Fields empty, unreadable or of 30 digits: a scale beyond what the
// page reads issues nothing, a size that reads as nothing sets nothing,
// and a width of 30 digits is held to the coordinate range.
TEST_F(TableTool, BadPaletteFieldsIssueNothingHalfAndLeaveTheTableWhole) {
  Object *object = table("1i 1i 4i 3i ROWS 3 COLUMNS 3");
  ASSERT_NE(object, nullptr);
  const std::string thirty(30, '9');
  // A number far too large and a negative one must both stop the whole page: no line is issued,
  // and the right edge stays at exactly 4 inches.
  for (const std::string &scale : {thirty, std::string("-5")}) {
    ASSERT_EQ(showPage(object), 1u);
    setField(18, scale);
    EXPECT_TRUE(control(editpaltable_event, object, 5).empty()) << scale;
    EXPECT_EQ(tableOf(object).box.right, 4 * kInch) << scale;
  }
  for (const std::string &size : {std::string("x"), std::string("")}) {
    select(object, {{1, 1}});
    ASSERT_EQ(showPage(object, TOOL_RESHAPE), 1u);
    // The cell holds no value, so an empty value field is no change, and the sizes alone decide
    // whether anything is issued.
    setField(11, "");
    setField(12, size);
    setField(14, size);
    EXPECT_TRUE(control(reshapetable_event, object, 5).empty()) << "[" << size << "]";
  }
  select(object, {{1, 1}});
  ASSERT_EQ(showPage(object, TOOL_RESHAPE), 1u);
  setField(12, thirty);
  // Unlike the scale, the oversized width does issue a command, with the width already limited.
  const auto lines = control(reshapetable_event, object, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("SETCELL COLUMNWIDTH ", 0), 0u) << lines[0];
  const Table &t = tableOf(object);
  EXPECT_EQ(t.box.left, kInch);
  // A sum that ran over the range would turn negative and put the right edge left of the left one.
  // The cells must also all survive, and one Undo must bring back the old width.
  EXPECT_GE(t.box.right, t.box.left) << "held to the coordinate range";
  EXPECT_EQ(cellsOf(object).size(), 9u);
  ASSERT_EQ(run("Undo"), 1);
  EXPECT_EQ(tableOf(object).box.right, 4 * kInch);
}

}  // namespace
