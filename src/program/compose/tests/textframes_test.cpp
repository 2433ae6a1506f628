// Text frames linked and edited as a person does it on a document window
// without a display: the route-text tool clicking frames in turn, the items
// that break chains and make frames, the Break Link dialog and the Text
// Frame dialog with its custom widths. The oracle is the command lines
// recorded meanwhile and the chains they made.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../tests/objecttool_fixture.h"
#include "../../tests/requester_fixture.h"
#include "TalvenorApp_testing.h"
#include "common/common.h"
#include "compose/compose.h"
#include "objects/objects.h"
#include "shell/shell.h"
#include "windows/windows.h"

namespace textframes_test {
namespace {

namespace driver = talvenor::host::test;

constexpr uint16_t kBreakLink = 1022, kTextFrame = 1144;
// An item id of 10000 or more stands for a shifted pick: 10352 is menu item 352 chosen with
// QUAL_SHIFT held, which is how pick() decodes it.
constexpr uint16_t kLinkItem = 351, kBreakItem = 352, kBreakLinkItem = 10352, kNoFrameItem = 5400,
                   kTextFrameItem = 5401, kFrameDialogItem = 5402;

// A control's event as the requester's loop hands it to the dialog.
void controlEvent(WindowHandle *requester, uint16_t id) { sendwinmsg(requester, WINMSG_CONTROL, id, 0, 0); }

// Sends no control event, so the dialog is not told of the change; typeInto() is the variant that
// tells it.
void setText(WindowHandle *requester, uint16_t id, const std::string &text) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_String, text.c_str(), TAG_END);
}

// A field typed into: its text, then the event the field sends.
void typeInto(WindowHandle *requester, uint16_t id, const std::string &text) {
  setText(requester, id, text);
  controlEvent(requester, id);
}

// The state is set before the event goes out, so that whatever handles the event already reads the
// new state.
void tick(WindowHandle *requester, uint16_t id, bool on) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_State, on ? 1 : 0, TAG_END);
  controlEvent(requester, id);
}

// Rows count from zero, so row 0 is the first column in the Text Frame dialog's list.
void pickRow(WindowHandle *requester, uint16_t id, int32_t row) {
  TV_SetReqObjAttr(requester, id, CTRLATTR_Current, intptr_t{row}, TAG_END);
  controlEvent(requester, id);
}

COORD hOf(const std::string &text) { return VLM_AtoHC(text.c_str(), nullptr, nullptr); }

bool isDisabled(WindowHandle *requester, uint16_t id) {
  return TV_GetReqObjAttr(requester, id, CTRLATTR_Disabled) != 0;
}

// Tests build frames with column(), then act through clickAt() or pick() and compare the command
// lines recorded meanwhile. Frames are made before recording starts, so their own lines do not
// appear in the results.
class TextFrames : public ObjectTool {
 protected:
  void TearDown() override {
    // The hook holds a pointer to a local of pick(). If an exception cut pick() short, the hook
    // would outlive that local, so it is cleared before the base class tears down.
    TV_TestSetRequesterHook(nullptr, nullptr);
    ObjectTool::TearDown();
  }
  // `box` may carry further DrawColumn options after the four edges, such as "COLUMNS 3 GUTTER
  // 0.1i". Returns null when the command fails, so callers assert on the result before using it.
  Object *column(const std::string &box) {
    if (run("DrawColumn " + box) != 1) return nullptr;
    return talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  }
  Article *articleOf(Object *frame) {
    Article *article = nullptr;
    return VLM_FindArticle2(frame, &article, nullptr) ? article : nullptr;
  }
  // Press and release fall on the same pixel, which makes this a click and not a drag.
  void clickAt(COORD x, COORD y) {
    const auto p = pixelOf(x, y);
    press(p.first, p.second);
    release(p.first, p.second);
  }
  // A menu item with the requester answered by `act`, ended by `button`.
  std::vector<std::string> pick(uint16_t item, uint16_t requester = 0,
                                const std::function<void(WindowHandle *)> &act = nullptr, uint16_t button = 1) {
    // Must stay alive until the hook is cleared below, since the hook is given its address.
    RequesterUser user;
    if (requester)
      user.parts[requester] = [&](WindowHandle *r) {
        if (act) act(r);
        // After a fatal failure inside `act` the button is not clicked, so a half-filled dialog is
        // not confirmed.
        if (!::testing::Test::HasFatalFailure()) clickRequesterControl(r, button);
      };
    TV_TestSetRequesterHook(answerRequester, &user);
    // Recording begins only now, so the returned lines hold what the menu pick caused and nothing
    // from the test's preparation.
    startRecording();
    menupick(item % 10000, item >= 10000 ? QUAL_SHIFT : 0);
    TV_TestSetRequesterHook(nullptr, nullptr);
    if (requester) {
      // Comparing the whole list demands that this requester opened exactly once and that no other
      // one did.
      EXPECT_EQ(user.opened, std::vector<uint16_t>{requester});
    }
    return recordedLines();
  }
};

// ====================================================== route-text tool

TEST_F(TextFrames, ClickingThreeFramesLinksThemInTurn) {
  Object *a = column("1i 1i 2i 2i");
  Object *b = column("3i 1i 4i 2i");
  Object *c = column("1i 3i 2i 4i");
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(run("SetToolMode ROUTETEXT"), 1);
  EXPECT_EQ(window->toolmode, TOOL_ROUTE);
  startRecording();
  // The three points are the centres of the frames: (1.5, 1.5), (3.5, 1.5) and (1.5, 3.5) inches.
  clickAt(3 * kInch / 2, 3 * kInch / 2);
  clickAt(7 * kInch / 2, 3 * kInch / 2);
  clickAt(3 * kInch / 2, 7 * kInch / 2);
  const auto lines = recordedLines();
  // Three clicks give two lines: the first click only chooses where the chain starts, and each
  // later one links the frame before it to the one clicked.
  ASSERT_EQ(lines.size(), 2u) << joined(lines);
  for (const std::string &line : lines) EXPECT_EQ(line.rfind("SETTEXTROUTING FROM ", 0), 0u) << line;
  EXPECT_NE(lines[0].find(" TO "), std::string::npos);
  EXPECT_EQ(window->toolmode, TOOL_ROUTE) << "the tool stays while clicks hit frames";
  Article *chain = articleOf(a);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(articleOf(b), chain);
  EXPECT_EQ(articleOf(c), chain);
  // Positions count from zero along the chain, so the second and third frames are expected at 1
  // and 2.
  Container *second = nullptr, *third = nullptr;
  ASSERT_TRUE(VLM_FindArticle2(b, nullptr, &second));
  ASSERT_TRUE(VLM_FindArticle2(c, nullptr, &third));
  EXPECT_EQ(second->position, 1) << "A, then B";
  EXPECT_EQ(third->position, 2) << "then C";
}

TEST_F(TextFrames, AClickOnNoFrameOrOnAMasterPageLeavesTheTool) {
  ASSERT_NE(column("1i 1i 2i 2i"), nullptr);
  const struct {
    const char *name;
    bool master;
    COORD x, y;
  } kCases[] = {
      {"empty page", false, 4 * kInch, 4 * kInch},
      {"first click on a frame, second on empty page", false, 0, 0},
      {"master page", true, 3 * kInch / 2, 3 * kInch / 2},
  };
  for (const auto &c : kCases) {
    // Passing through the object tool gives each case the same previous tool before route-text is
    // entered again.
    ASSERT_EQ(run("SetToolMode OBJECT"), 1);
    ASSERT_EQ(run("SetToolMode ROUTETEXT"), 1);
    const int32_t page = window->pagenumber;
    // The page number is changed directly on the window, without a command, and put back before
    // the checks so that the next case starts on the document page.
    if (c.master) window->pagenumber = DW_MPGVIEW | 1;
    startRecording();
    // An x of zero is no click position here; it marks the case that needs two clicks, the first
    // on the frame at 1.5 inches and the second on empty page.
    if (!c.x) {
      clickAt(3 * kInch / 2, 3 * kInch / 2);
      clickAt(5 * kInch, 5 * kInch);
    } else {
      clickAt(c.x, c.y);
    }
    window->pagenumber = page;
    // Exactly one line is expected even for the two-click case, so the first click on a frame must
    // record nothing by itself.
    EXPECT_EQ(recordedLines(), std::vector<std::string>{"SETTOOLMODE LASTUSED"}) << c.name;
    EXPECT_NE(window->toolmode, TOOL_ROUTE) << c.name;
  }
}

// ========================================================= menu items

TEST_F(TextFrames, BreakTextRoutingNamesFramesOnlyForTheObjectTools) {
  Object *a = column("1i 1i 2i 2i");
  ASSERT_NE(a, nullptr);
  selectOnly({a});
  const struct {
    int32_t tool;
    uint16_t item;
    // Controls 3 and 4 are the dialog's boxes for TOFRAME and FROMFRAME. Clearing 3 drops TOFRAME
    // from the line and clearing 4 drops FROMFRAME; FRAME depends on the tool alone.
    std::function<void(WindowHandle *)> act;
    std::vector<std::string> lines;
  } kCases[] = {
      {TOOL_OBJECT, kBreakItem, nullptr, {"BREAKTEXTROUTING TOFRAME FROMFRAME FRAME"}},
      {TOOL_TEXT, kBreakItem, nullptr, {"BREAKTEXTROUTING TOFRAME FROMFRAME"}},
      {TOOL_OBJECT, kBreakLinkItem, nullptr, {"BREAKTEXTROUTING TOFRAME FROMFRAME FRAME"}},
      {TOOL_OBJECT,
       kBreakLinkItem,
       [](WindowHandle *r) { TV_SetReqObjAttr(r, 3, CTRLATTR_State, 0, TAG_END); },
       {"BREAKTEXTROUTING FROMFRAME FRAME"}},
      {TOOL_TEXT,
       kBreakLinkItem,
       [](WindowHandle *r) { TV_SetReqObjAttr(r, 4, CTRLATTR_State, 0, TAG_END); },
       {"BREAKTEXTROUTING TOFRAME"}},
  };
  for (const auto &c : kCases) {
    window->toolmode = window->mousemode = c.tool;
    // The plain item is expected to work without a dialog, so only the shifted one names a
    // requester to answer.
    const auto lines = pick(c.item, c.item == kBreakLinkItem ? kBreakLink : 0, c.act);
    EXPECT_EQ(lines, c.lines) << c.item << " with tool " << c.tool;
  }
  window->toolmode = window->mousemode = TOOL_OBJECT;
  EXPECT_TRUE(pick(kBreakLinkItem, kBreakLink, nullptr, 2).empty()) << "Cancel sends nothing";
}

TEST_F(TextFrames, TheFrameItemsIssueTheirLines) {
  Object *box = nullptr;
  // A plain box is used because it does not start as a text column, so the flag checked below
  // comes from the menu item.
  ASSERT_EQ(run("DrawBox 1i 1i 2i 2i"), 1);
  box = talvenor::vlm::objectOfId(std::to_string(resultInt()).c_str());
  ASSERT_NE(box, nullptr);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  selectOnly({box});
  EXPECT_EQ(pick(kTextFrameItem), std::vector<std::string>{"SETTEXTFRAME ON ALERT"});
  EXPECT_TRUE(box->flags & OBFLAG_TEXTFRAME);
  EXPECT_EQ(pick(kNoFrameItem), std::vector<std::string>{"SETTEXTFRAME OFF ALERT"});
  EXPECT_EQ(pick(kLinkItem), std::vector<std::string>{"SETTOOLMODE ROUTETEXT"});
  // The link item has just switched to route-text, so the object tool is restored before the
  // selection is emptied.
  ASSERT_EQ(run("SetToolMode OBJECT"), 1);
  ASSERT_EQ(run("SelectObject NONE"), 1);
  EXPECT_TRUE(pick(kTextFrameItem).empty()) << "nothing selected";
  EXPECT_TRUE(pick(kFrameDialogItem).empty()) << "nothing selected: no dialog";
}

// ==================================================== Text Frame dialog

TEST_F(TextFrames, TypingAWidthBalancesTheLastColumnAndOkSendsTheWidths) {
  // A frame 3 inches wide, three columns a tenth of an inch apart.
  Object *frame = column("1i 1i 4i 3i COLUMNS 3 GUTTER 0.1i");
  ASSERT_NE(frame, nullptr);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  selectOnly({frame});
  const COORD gutter = kInch / 10, width = 3 * kInch;
  // Two gutters lie between three columns: (3 - 0.2) / 3 is about 0.933 inch each.
  const COORD equal = (width - 2 * gutter) / 3;
  bool listOff = false, widthOff = false;
  // Control 30 is the column count, 32 the custom-widths box, 33 the list of columns, 34 the
  // chosen column's width and 41 the left margin. The order matters: the list is usable only once
  // 32 is ticked, and the width only once a row is picked.
  const auto lines = pick(kFrameDialogItem, kTextFrame, [&](WindowHandle *r) {
    EXPECT_EQ(talvenor::vlm::fieldText(r, 30), "3");
    listOff = isDisabled(r, 33);
    tick(r, 32, true);
    widthOff = isDisabled(r, 34);
    pickRow(r, 33, 0);
    EXPECT_FALSE(isDisabled(r, 34));
    EXPECT_NEAR(hOf(talvenor::vlm::fieldText(r, 34)), equal, kInch / 1000) << "the chosen column's width";
    typeInto(r, 34, h(kInch));
    // No event follows this margin, yet it is expected in the line, so OK has to read the field
    // itself.
    setText(r, 41, h(kInch / 8));
  });
  EXPECT_TRUE(listOff) << "without custom widths the list is off";
  EXPECT_TRUE(widthOff) << "no column chosen yet";
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  // The last column takes what the others leave: 3 - (1 + 0.933) - 0.2 is about 0.867 inch. The
  // middle column keeps its equal width.
  const COORD last = width - (kInch + equal) - 2 * gutter;
  // CUSTOMWIDTHS alternates columns and gutters, so three columns give five values.
  const std::string expected = "SETTEXTFRAME COLUMNS 3 CUSTOMWIDTHS " + h(kInch) + " " + h(gutter) + " " + h(equal) +
                               " " + h(gutter) + " " + h(last) + " MARGINS " + h(kInch / 8) + " " + v(0) + " " + h(0) +
                               " " + v(0);
  EXPECT_EQ(lines[0], expected);
  Container *container = nullptr;
  ASSERT_TRUE(VLM_FindArticle2(frame, nullptr, &container));
  const auto *widths = static_cast<const ColumnWidths *>(talvenor::vlm::columnSetting(container, COLUMNSET_WIDTHS));
  ASSERT_NE(widths, nullptr) << "the line was run";
  EXPECT_EQ(widths->count, 3);
}

TEST_F(TextFrames, CountsAreTakenWithinRangeAndCustomWidthsOnlyUpToTwenty) {
  Object *frame = column("1i 1i 4i 3i COLUMNS 2 GUTTER 0.1i");
  ASSERT_NE(frame, nullptr);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  const struct {
    const char *typed;
    bool custom;
    const char *count;
    bool boxOn;  // whether the custom-widths box may be used
  } kCases[] = {
      {"0", false, "1", true},          {"20", true, "20", true}, {"21", true, "21", false},
      {"10001", false, "10000", false}, {"-4", false, "1", true},
  };
  for (const auto &c : kCases) {
    selectOnly({frame});
    bool boxUsable = false;
    const auto lines = pick(kFrameDialogItem, kTextFrame, [&](WindowHandle *r) {
      // Ticked before the count is typed, so that 21 has to overrule a box that is already on.
      if (c.custom) tick(r, 32, true);
      typeInto(r, 30, c.typed);
      boxUsable = !isDisabled(r, 32);
    });
    EXPECT_EQ(boxUsable, c.boxOn) << c.typed;
    ASSERT_EQ(lines.size(), 1u) << c.typed << "\n" << joined(lines);
    // The trailing space ends the number; without it, an expected count of 1 would also match
    // 10000.
    const std::string head = std::string("SETTEXTFRAME COLUMNS ") + c.count + " ";
    EXPECT_EQ(lines[0].rfind(head, 0), 0u) << c.typed << ": " << lines[0];
    // For 21 the box was ticked but is no longer usable, so the line must fall back to GUTTER.
    // Each line carries either CUSTOMWIDTHS or GUTTER, not both.
    const bool custom = c.custom && c.boxOn;
    EXPECT_EQ(lines[0].find("CUSTOMWIDTHS") != std::string::npos, custom) << lines[0];
    EXPECT_EQ(lines[0].find(" GUTTER ") != std::string::npos, !custom) << lines[0];
    // Takes back the one line just run, so the next case starts again from the two-column frame.
    ASSERT_EQ(run("Undo"), 1);
  }
}

TEST_F(TextFrames, AFrameWithCustomWidthsShowsThemAndSwitchingThemOffGivesTheGutterBack) {
  Object *frame = column("1i 1i 4i 3i");
  ASSERT_NE(frame, nullptr);
  window->toolmode = window->mousemode = TOOL_OBJECT;
  selectOnly({frame});
  // The widths fill the 3-inch frame: 1 + 0.5 + 1.5. The margins run left, top, right, bottom, and
  // all four differ so that a mix-up would show.
  ASSERT_EQ(run("SetTextFrame COLUMNS 2 CUSTOMWIDTHS 1i 0.5i 1.5i MARGINS 0.1i 0.2i 0.3i 0.4i"), 1);
  size_t rows = 0;
  bool gutterOff = false;
  std::string left, bottom;
  const auto lines = pick(kFrameDialogItem, kTextFrame, [&](WindowHandle *r) {
    // Read while the dialog is open and kept in locals, to be checked after pick() returns.
    rows = TV_CountNodes(reinterpret_cast<List *>(TV_GetReqObjAttr(r, 33, CTRLATTR_List)));
    gutterOff = isDisabled(r, 31);
    left = talvenor::vlm::fieldText(r, 41);
    bottom = talvenor::vlm::fieldText(r, 44);
    EXPECT_NE(TV_GetReqObjAttr(r, 32, CTRLATTR_State), 0u);
    tick(r, 32, false);
    EXPECT_FALSE(isDisabled(r, 31));
    EXPECT_TRUE(isDisabled(r, 33));
  });
  EXPECT_EQ(rows, 2u);
  EXPECT_TRUE(gutterOff);
  EXPECT_NEAR(hOf(left), kInch / 10, kInch / 1000);
  // Bottom is a vertical measure, hence VLM_AtoVC here where the left margin goes through hOf().
  EXPECT_NEAR(VLM_AtoVC(bottom.c_str(), nullptr, nullptr), 2 * kInch / 5, kInch / 1000);
  ASSERT_EQ(lines.size(), 1u) << joined(lines);
  // Only the keyword is checked, not the gutter's value.
  EXPECT_EQ(lines[0].rfind("SETTEXTFRAME COLUMNS 2 GUTTER ", 0), 0u) << lines[0];
  // The margins were not touched in the dialog, so OK must send them back unchanged.
  EXPECT_TRUE(lines[0].ends_with(" MARGINS " + h(kInch / 10) + " " + v(kInch / 5) + " " + h(3 * kInch / 10) + " " +
                                 v(2 * kInch / 5)))
      << lines[0];
}

}  // namespace
}  // namespace textframes_test
