// The column frames' interactive side driven as a person drives it on a
// document window without a display: the column and note tools, the resize
// drag of a frame's handles, its page of the edit palette and the Create
// Columns dialog. The oracle is the command lines recorded meanwhile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "common/global.h"
#include "documents/documents.h"
#include "kinds/kinds.h"
#include "objects/objects.h"
#include "pages/pages.h"
#include "shell/shell.h"
#include "windows/windows.h"

namespace columntool_test {
namespace {

using talvenor::vlm::windows::editpaletteWindow;
namespace driver = talvenor::host::test;

// With this tool number the recorded line carries the word NOTE, and no FILLED line follows it.
constexpr int32_t kNoteTool = 13;
// The first number is the requester that has to open; the second is the menu item that opens it.
constexpr uint16_t kCreateColumns = 1021, kCreateColumnsItem = 350;
// Tolerance for sizes read back from the text of a command: a ten-thousandth of an inch for the
// written digits, plus one unit for the integer division.
constexpr COORD kWritten = kInch / 10000 + 1;

bool has(const std::string &line, const std::string &part) { return line.find(part) != std::string::npos; }

class ColumnTool : public ObjectTool {
 protected:
  // The base fixture may fail or skip, so gd is left alone in that case. The gutter and opacity
  // are fixed here because the recorded lines spell these defaults out.
  void SetUp() override {
    ObjectTool::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    gd->columngutter = kInch / 6;
    gd->columnopaque = 0;
  }
  // The hook goes before the base teardown. Its data is a RequesterUser on the stack of
  // createColumns, so a hook left behind would point at a dead object.
  void TearDown() override {
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTool::TearDown();
  }
  size_t onPage() const { return TV_CountNodes(get_obhlisthandle(page1)); }
  // Clearing dragstate drops an anchor that an earlier click may have left, so the next press
  // starts a new drawing.
  void useTool(int32_t tool) {
    window->toolmode = window->mousemode = tool;
    window->dragstate = 0;
  }
  static bool disabled(uint16_t id) { return TV_GetReqObjAttr(editpaletteWindow(), id, CTRLATTR_Disabled) != 0; }
  // Create Columns answered by `act` and then OK; the lines recorded.
  std::vector<std::string> createColumns(const std::function<void(WindowHandle *)> &act) {
    RequesterUser user;
    // Runs while the requester is open: act fills or reads the controls first, then control 1 is
    // clicked, so OK works on what act left. The captures by reference hold because the hook is
    // removed before this function returns.
    user.parts[kCreateColumns] = [&](WindowHandle *r) {
      act(r);
      clickRequesterControl(r, 1);
    };
    TV_TestSetRequesterHook(answerRequester, &user);
    startRecording();
    menupick(kCreateColumnsItem, 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    // Exactly one requester may open. A second one, such as a message, would lengthen the list and
    // fail here.
    EXPECT_EQ(user.opened, std::vector<uint16_t>{kCreateColumns});
    return recordedLines();
  }
};

// ================================================================ tools

TEST_F(ColumnTool, EachToolDrawsItsColumnsFromTheSmallerCornerWithTheDefaults) {
  const struct {
    const char *name;
    int32_t tool;
    uint16_t opaque, qualifiers;
    std::string words;   // after the four coordinates
    const char *filled;  // the second line, or none
  } kCases[] = {
      {"one column", 9, 0, 0, "COLUMNS 1 GUTTER ", "FILLED OFF"},
      {"two columns, opaque", 10, 1, 0, "COLUMNS 2 GUTTER ", "FILLED ON"},
      {"three columns, shift", 11, 0, QUAL_SHIFT, "COLUMNS 3 GUTTER ", "FILLED OFF"},
      {"note", kNoteTool, 1, 0, "COLUMNS 1 NOTE GUTTER ", nullptr},
  };
  for (const auto &c : kCases) {
    useTool(c.tool);
    // Opacity picks FILLED ON or OFF for the column tools. The note case sets it to 1 as well, to
    // show that a note still sends no FILLED line.
    gd->columnopaque = c.opaque;
    // Bottom-right to top-left.
    const auto lines = drawFrom({3 * kInch, 3 * kInch}, {kInch, 2 * kInch}, c.qualifiers);
    ASSERT_EQ(lines.size(), c.filled ? 2u : 1u) << c.name << "\n" << joined(lines);
    // The expected corners go through viaPixel instead of being plain inches, because the recorded
    // ones come from pointer positions.
    const auto [lx, ly] = viaPixel(kInch, 2 * kInch);
    const auto [rx, ry] = viaPixel(3 * kInch, 3 * kInch);
    // Shift makes the frame square by taking the height from the width, with the starting bottom
    // edge held. The drag from 3i,3i to 1i,2i is about 2 inches wide, so the top lands near 1 inch
    // and not at 2.
    const COORD top = c.qualifiers ? ry - (rx - lx) : ly;
    const std::string head = "DRAWCOLUMN " + h(lx) + " " + v(std::min(top, ry)) + " " + h(rx) + " " + v(ry) + " ";
    EXPECT_EQ(lines[0], head + c.words + h(gd->columngutter) + (c.qualifiers ? " CONSTRAIN" : "")) << c.name;
    if (c.filled) {
      EXPECT_EQ(lines[1], c.filled) << c.name;
    }
    // A finished drag leaves no anchor, unlike the single click in the next test, which leaves
    // dragstate at 1.
    EXPECT_EQ(window->dragstate, 0) << c.name;
  }
  // The four drawings are not deleted between cases, so one object per case must be on the page. A
  // FILLED line adds none.
  EXPECT_EQ(onPage(), 4u);
}

// A press and release on the same pixel sets the anchor, and the second click supplies the
// opposite corner. The result has to equal a drag between the two points.
TEST_F(ColumnTool, AClickAMoveAndASecondClickDrawFromTheFirstClick) {
  useTool(10);
  const auto a = pixelOf(2 * kInch, 2 * kInch);
  startRecording();
  press(a.first, a.second);
  release(a.first, a.second);
  EXPECT_EQ(window->dragstate, 1) << "the anchor stays";
  moveTo(a.first + 80, a.second + 50);
  press(a.first + 80, a.second + 50);
  release(a.first + 80, a.second + 50);
  const auto lines = recordedLines();
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  const auto [x0, y0] = layoutOf(a.first, a.second);
  const auto [x1, y1] = layoutOf(a.first + 80, a.second + 50);
  // A prefix match: the line must begin with the corners and the count of tool 10, while the
  // gutter after them is left open.
  EXPECT_EQ(lines[0].rfind("DRAWCOLUMN " + h(x0) + " " + v(y0) + " " + h(x1) + " " + v(y1) + " COLUMNS 2", 0), 0u)
      << lines[0];
}

// ========================================================== resize drag

TEST_F(ColumnTool, ShiftKeepsACornersProportionsAndNeverAMiddlesAndTinyDragsDoNothing) {
  // The frame starts at 2 by 1 inches, a ratio of 2. A move of 40 by 8 pixels would break that
  // ratio, so a corner keeps it only if shift corrects the drag. The middle case moves 40 by 20,
  // which is itself 2 to 1, so its ratio would not reveal a wrongly moved bottom edge; its height
  // is tested instead.
  const struct {
    const char *name;
    bool corner;
    uint16_t qualifiers;
    int32_t dx, dy;
    bool kept;
  } kCases[] = {
      {"corner with shift", true, QUAL_SHIFT, 40, 8, true},
      {"corner without", true, 0, 40, 8, false},
      {"middle with shift", false, QUAL_SHIFT, 40, 20, false},
  };
  window->toolmode = window->mousemode = TOOL_OBJECT;
  for (const auto &c : kCases) {
    Object *column = made("DrawColumn 1i 1i 3i 2i");
    ASSERT_NE(column, nullptr) << c.name;
    // The corner handle is the lower right one at 3i,2i; the middle handle lies halfway down the
    // right edge at 3i,1.5i.
    const COORD y = c.corner ? 2 * kInch : 3 * kInch / 2;
    const auto lines = dragPoint(column, 3 * kInch, y, c.dx, c.dy, c.qualifiers);
    ASSERT_EQ(lines.size(), 1u) << c.name << "\n" << joined(lines);
    ASSERT_EQ(lines[0].rfind("EDITCOLUMN POSITION ", 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(" ADJUST")) << lines[0];
    const auto w = wordsOf(lines[0]);
    ASSERT_EQ(w.size(), 7u) << lines[0];
    // The seven words are the command, POSITION, left, top, right, bottom and ADJUST, so the width
    // is word 4 less word 2 and the height word 5 less word 3.
    const COORD width = VLM_AtoObjectHC(column, w[4].c_str(), nullptr, nullptr) -
                        VLM_AtoObjectHC(column, w[2].c_str(), nullptr, nullptr);
    const COORD height = VLM_AtoObjectVC(column, w[5].c_str(), nullptr, nullptr) -
                         VLM_AtoObjectVC(column, w[3].c_str(), nullptr, nullptr);
    const double ratio = double(width) / double(height);
    if (c.kept)
      EXPECT_NEAR(ratio, 2.0, 0.02) << c.name << ": " << lines[0];
    else if (c.corner)
      EXPECT_GT(std::abs(ratio - 2.0), 0.1) << c.name << ": " << lines[0];
    else
      EXPECT_NEAR(height, kInch, kWritten) << c.name << ": a middle moves its edge alone";
    // The next case needs a fresh 2 by 1 inch frame, since its expected ratio and handle positions
    // assume that size.
    ASSERT_EQ(run("DeleteObject"), 1);
  }
  Object *column = made("DrawColumn 1i 1i 3i 2i");
  ASSERT_NE(column, nullptr);
  EXPECT_TRUE(dragPoint(column, 3 * kInch, 2 * kInch, 2, 2).empty()) << "under 3 pixels nothing is sent";
}

TEST_F(ColumnTool, HandlesAreFoundOnTheFrameAndTheDeleteKeysDeleteIt) {
  Object *column = made("DrawColumn 1i 1i 3i 2i");
  ASSERT_NE(column, nullptr);
  TM2D *map = VLM_CreateObjectTM2D(column);
  ASSERT_NE(map, nullptr);
  const struct {
    // The masks add up by edge: 1 is the top and 8 the left, so the top left corner gives 9. The
    // lower right corner gives 6, the two remaining bits, and the centre of the frame gives 0, no
    // handle.
    COORD x, y;
    uintptr_t mask;
  } kCases[] = {{kInch, kInch, 9}, {3 * kInch, 2 * kInch, 6}, {2 * kInch, kInch, 1}, {2 * kInch, 3 * kInch / 2, 0}};
  for (const auto &c : kCases) {
    // The box has no extent, so the grab is tested at a single point.
    CBBox box{c.x, c.y, c.x, c.y};
    EXPECT_EQ(VLM_ObjectEvent(column, OBJEVENT_POINTGRAB, OBJTAG_TM2D, map, OBJTAG_Box, &box, TAG_END), c.mask)
        << c.x << "," << c.y;
  }
  TV_FreeTM2D(map);
  WinMsg key{};
  key.type = WINMSG_SYSKEY;
  key.data = 0x8000007Fu;
  // The shifted key has to be tried first, because the plain key deletes the column that both
  // events are sent to.
  key.qualifiers = QUAL_SHIFT;
  EXPECT_EQ(VLM_ObjectEvent(column, OBJEVENT_WINMSG, OBJTAG_Data, &key, TAG_END), 0u) << "shift-delete is not taken";
  key.qualifiers = 0;
  startRecording();
  EXPECT_EQ(VLM_ObjectEvent(column, OBJEVENT_WINMSG, OBJTAG_Data, &key, TAG_END), 1u);
  EXPECT_EQ(recordedLines(), std::vector<std::string>{"DELETEOBJECT"});
}

// ===================================================== edit palette page

TEST_F(ColumnTool, ThePageShowsTheFrameAndCustomWidthsEmptyTheGutter) {
  Object *column = made("DrawColumn 1i 1i 4i 3i COLUMNS 3 GUTTER 0.25i");
  ASSERT_NE(column, nullptr);
  ASSERT_EQ(showPage(column), 1u);
  EXPECT_EQ(talvenor::vlm::windows::editpalettePage(), 3027);
  // Control 30 holds the column count and 32 the gutter.
  EXPECT_EQ(field(30), "3");
  EXPECT_FALSE(field(32).empty());
  EXPECT_FALSE(disabled(32));
  EXPECT_EQ(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Hidden), 0u);
  // Control 5 sends the page's fields as one command.
  auto lines = control(editpalcolumn_event, column, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_TRUE(has(lines[0], " COLUMNS 3 GUTTER ")) << lines[0];

  ASSERT_EQ(run("SetTextFrame COLUMNS 2 CUSTOMWIDTHS 1i 0.5i 1.5i"), 1);
  ASSERT_EQ(showPage(column), 1u);
  EXPECT_EQ(field(32), "");
  EXPECT_TRUE(disabled(32));
  // Text is put into the disabled gutter field on purpose: the command must still leave GUTTER out
  // while custom widths are in force.
  setField(32, "1i");
  lines = control(editpalcolumn_event, column, 5);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_TRUE(lines[0].rfind("EDITCOLUMN POSITION ", 0) == 0) << lines[0];
  EXPECT_FALSE(has(lines[0], "GUTTER")) << lines[0];

  // A grid shown next has its own names and no frame button.
  Object *grid = made("DrawGrid 1i 1i 2i 2i");
  ASSERT_NE(grid, nullptr);
  // The grid is shown in the same palette right after the column, so the disabled gutter field and
  // the visible button left by the column have to be reset.
  ASSERT_EQ(VLM_ObjectEvent(grid, OBJEVENT_EDITPALETTE, OBJTAG_Palette, palette(), OBJTAG_Mode, TOOL_OBJECT, TAG_END),
            1u);
  EXPECT_FALSE(disabled(32));
  EXPECT_NE(TV_GetReqObjAttr(editpaletteWindow(), 53, CTRLATTR_Hidden), 0u);
}

// The position is sent in all these cases, so one line is expected even when count and gutter are
// both refused. A refused field is left out alone: count 0 still lets the gutter 0.5i through.
TEST_F(ColumnTool, ApplySendsOnlyCountsAndGuttersAFrameCanHave) {
  Object *column = made("DrawColumn 1i 1i 4i 3i COLUMNS 2");
  ASSERT_NE(column, nullptr);
  const struct {
    // Counts run from 1 to 10000. 65537 would turn into 1 if it were cut to 16 bits before the
    // range check. A negative gutter and the unfinished sum 1i+ are left out too.
    const char *count, *gutter;
    const char *expected;  // what follows the position, "" for nothing
  } kCases[] = {
      {"4", "0.5i", " COLUMNS 4 GUTTER "},
      {"0", "0.5i", " GUTTER "},
      {"10001", "", ""},
      {"65537", "@@", ""},
      {"abc", "-1i", ""},
      {"10000", "1i+", " COLUMNS 10000"},
  };
  for (const auto &c : kCases) {
    ASSERT_EQ(showPage(column), 1u);
    setField(30, c.count);
    setField(32, c.gutter);
    const auto lines = control(editpalcolumn_event, column, 5);
    ASSERT_EQ(lines.size(), 1u) << c.count << "\n" << joined(lines);
    const auto w = wordsOf(lines[0]);
    ASSERT_GE(w.size(), 6u) << lines[0];
    std::string rest;
    // Six words come first: the command, POSITION and four coordinates. What follows them is the
    // part under test.
    for (size_t i = 6; i < w.size(); ++i) rest += " " + w[i];
    // An expectation ending in a space stops before the gutter's value, so it is matched as a
    // prefix; the others must match in full.
    if (std::string(c.expected).ends_with(' '))
      EXPECT_EQ(rest.rfind(c.expected, 0), 0u) << c.count << " " << c.gutter << ": " << lines[0];
    else
      EXPECT_EQ(rest, c.expected) << c.count << " " << c.gutter << ": " << lines[0];
    // Undo brings back the two column frame, and showPage then refills the fields for the next
    // case.
    ASSERT_EQ(run("Undo"), 1);
  }
}

TEST_F(ColumnTool, TheArrowsMoveByTheNudgeStepAndStepTheSize) {
  Object *column = made("DrawColumn 1i 1i 3i 2i");
  ASSERT_NE(column, nullptr);
  // The two steps differ tenfold, so the recorded offset tells which one was used: the plain step
  // without shift, the alternate with it.
  gd->nudgestep = kInch / 10;
  gd->nudgealternate = kInch;
  ASSERT_EQ(showPage(column), 1u);
  const struct {
    // Control 11 moves across and 13 down; data 18 goes forward and 19 back. Data 5 is neither
    // arrow and sends nothing.
    uint16_t id;
    uintptr_t data;
    uint16_t qualifiers;
    std::string line;
  } kCases[] = {
      {11, 18, 0, "MOVE OFFSET " + h(kInch / 10) + " " + v(0) + " NOSNAP"},
      {11, 19, QUAL_SHIFT, "MOVE OFFSET " + h(-kInch) + " " + v(0) + " NOSNAP"},
      {13, 18, QUAL_SHIFT, "MOVE OFFSET " + h(0) + " " + v(kInch) + " NOSNAP"},
      {13, 5, 0, ""},
  };
  for (const auto &c : kCases) {
    const auto lines = control(editpalcolumn_event, column, c.id, c.data, c.qualifiers);
    if (c.line.empty())
      EXPECT_TRUE(lines.empty()) << joined(lines);
    else
      EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
  // The width arrow: one step wider; other data sends the size as typed.
  auto lines = control(editpalcolumn_event, column, 15, 18);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  auto w = wordsOf(lines[0]);
  ASSERT_EQ(w.size(), 6u) << lines[0];
  // The width is compared, not the right edge, because the moves above have shifted the frame. One
  // step of a tenth on 2 inches gives 2.1 inches.
  EXPECT_NEAR(
      VLM_AtoObjectHC(column, w[4].c_str(), nullptr, nullptr) - VLM_AtoObjectHC(column, w[2].c_str(), nullptr, nullptr),
      2 * kInch + kInch / 10, kWritten)
      << lines[0];
  lines = control(editpalcolumn_event, column, 17, 0);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  EXPECT_EQ(lines[0].rfind("EDITCOLUMN POSITION ", 0), 0u) << lines[0];
}

// ======================================================= Create Columns

TEST_F(ColumnTool, CreateColumnsTakesPageFieldsAsNumbersOrIndicesWithinNineThousandNineHundredNinetyNine) {
  // A chapter whose pages are numbered from 10, chosen in the dialog's list
  // below the document.
  ASSERT_EQ(run("NewChapter Body 1"), 1) << errorText();
  auto *chapter = static_cast<LayoutElement *>(TV_FirstNode(document->le.chapters));
  ASSERT_NE(chapter, nullptr);
  // Index 3 is the highest page the accepted cases reach, in the range from @1 to 12.
  ASSERT_NE(VLM_AutoPage(chapter, 3, nullptr), nullptr);
  const auto pathOf = [&](int32_t index) {
    // The built path is copied into a string before it is freed here. A null path becomes an empty
    // string.
    char *path = VLM_BuildPagePath(chapter, index, 0);
    const std::string text = path ? path : "";
    TV_FreeString(path);
    return text;
  };
  // The indices the fields give (0 for none); no line unless both lie in
  // 1 to 9,999.
  const struct {
    // A bare number is a page number, and the chapter starts at 10, so 11 is index 2 and 12 is
    // index 3. After # or @ the number is the index itself. 10009 becomes index 10000, one too
    // many, and 9 lies before the first page. A lone sign, an empty field or a word gives 0.
    const char *first, *last;
    int32_t from, to;
  } kCases[] = {
      {"#2", "#2", 2, 2}, {"11", "11", 2, 2}, {"@1", "12", 1, 3}, {"10009", "10009", 0, 0}, {"#10000", "#1", 0, 1},
      {"#", "#", 0, 0},   {"@", "11", 0, 2},  {"", "11", 0, 2},   {"9", "11", 0, 2},        {"eleven", "11", 0, 2},
  };
  for (const auto &c : kCases) {
    // A change of the pages numbers the chapter on from the document.
    chapter->pagenumbering.start = 10;
    std::string shown;
    const auto lines = createColumns([&](WindowHandle *r) {
      // The chapter's row follows the document's.
      const intptr_t row = 1;
      TV_SetReqObjAttr(r, 10, CTRLATTR_Current, row, TAG_END);
      // Setting the row is followed by the control's message, as a person's choice would be. Field
      // 30 is read after that and before it is overwritten, so it shows what the choice put there.
      sendwinmsg(r, WINMSG_CONTROL, 10, 0, 0);
      shown = talvenor::vlm::fieldText(r, 30);
      TV_SetReqObjAttr(r, 30, CTRLATTR_String, c.first, TAG_END);
      TV_SetReqObjAttr(r, 31, CTRLATTR_String, c.last, TAG_END);
    });
    EXPECT_EQ(shown, "10") << "the chapter's page shown as the window's";
    // One bad field is enough to stop the command, as with #10000 to #1. Nothing was created then,
    // so there is nothing to undo.
    if (!c.from || !c.to) {
      EXPECT_TRUE(lines.empty()) << c.first << ".." << c.last << "\n" << joined(lines);
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.first << "\n" << joined(lines);
    EXPECT_EQ(lines[0].rfind("CREATECOLUMNS MARGINS ", 0), 0u) << lines[0];
    // The first page is written as a path and the last as a bare index, so @1 to 12 ends in TO 3.
    // With equal pages TO is left out.
    const std::string page = "PAGE " + pathOf(c.from) + (c.to != c.from ? " TO " + std::to_string(c.to) : "");
    EXPECT_TRUE(lines[0].ends_with(page)) << c.first << ": " << lines[0] << "\nwanted " << page;
    ASSERT_EQ(run("Undo"), 1);
  }
}

TEST_F(ColumnTool, CreateColumnsSendsCountsAndGuttersOnlyWhenTheyEvaluateAndRemembersItsBoxes) {
  const std::string quarter = h(kInch / 4);
  const struct {
    // A count of 0, 10001 or nothing is left out, and so is a gutter that is empty, negative or no
    // measure. The words for linking and framing are written in both states of their boxes.
    const char *count, *gutter;
    bool linked, individual;
    std::string words;  // between the margins and PAGE
  } kCases[] = {
      {"3", "0.25i", true, false, " COLUMNS 3 GUTTER " + quarter + " LINKED FRAMED "},
      {"0", "", false, true, " UNLINKED INDIVIDUAL "},
      {"10001", "x", true, true, " LINKED INDIVIDUAL "},
      {"", "-1i", false, false, " UNLINKED FRAMED "},
  };
  for (const auto &c : kCases) {
    const auto lines = createColumns([&](WindowHandle *r) {
      TV_SetReqObjAttr(r, 20, CTRLATTR_String, c.count, TAG_END);
      TV_SetReqObjAttr(r, 21, CTRLATTR_String, c.gutter, TAG_END);
      TV_SetReqObjAttr(r, 32, CTRLATTR_State, c.linked ? 1 : 0, TAG_END);
      TV_SetReqObjAttr(r, 22, CTRLATTR_State, c.individual ? 1 : 0, TAG_END);
    });
    ASSERT_EQ(lines.size(), 1u) << c.count << "\n" << joined(lines);
    const auto w = wordsOf(lines[0]);
    ASSERT_GE(w.size(), 6u);
    std::string middle;
    // Skips the command, MARGINS and four values, then gathers words up to PAGE, so the page path
    // does not matter here.
    for (size_t i = 6; i < w.size() && w[i] != "PAGE"; ++i) middle += " " + w[i];
    EXPECT_EQ(middle + " ", c.words) << lines[0];
    EXPECT_EQ(gd->createcolumnslinked != 0, c.linked);
    EXPECT_EQ(gd->createcolumnsindividual != 0, c.individual);
    ASSERT_EQ(run("Undo"), 1);
  }
  // Opened again, the boxes show what was chosen last.
  bool linked = true, individual = true;
  // The last case left both boxes off. The two variables start as true, so they turn false only if
  // the dialog opens and shows the remembered state.
  createColumns([&](WindowHandle *r) {
    linked = TV_GetReqObjAttr(r, 32, CTRLATTR_State) != 0;
    individual = TV_GetReqObjAttr(r, 22, CTRLATTR_State) != 0;
  });
  EXPECT_FALSE(linked);
  EXPECT_FALSE(individual);
}

}  // namespace
}  // namespace columntool_test
