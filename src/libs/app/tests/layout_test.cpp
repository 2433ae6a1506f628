// Layout groups and control sizes without a display, with the fixed text
// metric: rows that share their spare room by weight, button rows of one
// width, grid tracks, hidden children, labels in grids, and the minimum sizes
// of the control kinds.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "controls_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace layout_test {
namespace {

auto rect(const CtrlHandle *c) { return std::make_tuple(c->x, c->y, c->width, c->height); }
auto minimum(const CtrlHandle *c) { return std::make_pair(c->minwidth, c->minheight); }
auto edges(const host::Rect &r) { return std::make_tuple(r.x, r.y, r.width, r.height); }

using LayoutTest = ControlsTest;

// The static text a display shows its text in: the label view over its box
// that is not the display's own label.
host::View *displayText(const CtrlHandle *display) {
  for (host::View *view : driver::WindowViews(host::ViewWindow(static_cast<host::View *>(display->view)))) {
    driver::ControlState state;
    if (view != display->labelview && host::ViewData(view) == display && driver::ReadControl(view, state) &&
        state.kind == host::ControlKind::Label)
      return view;
  }
  return nullptr;
}

// The row's spare 40 pixels go to the child that may grow, in proportion to
// its own minimum: 50 + 50 x 40 / 50.
TEST_F(LayoutTest, ARowGivesItsSpareRoomToTheChildThatMayGrow) {
  WindowHandle *window = requester(100);
  ASSERT_NE(window, nullptr);
  CtrlHandle *root = control(window, 1);
  EXPECT_EQ(minimum(root), std::make_pair(100 + 8 + 50 + 2 * 12, 2 * 12 + 1));
  EXPECT_EQ(rect(control(window, 2)), std::make_tuple(20, 16, 100, 1)) << "the window margins, no more";
  EXPECT_EQ(rect(control(window, 3)), std::make_tuple(128, 16, 50, 1));
  EXPECT_EQ(window->minwidth, window->draw.width) << "the window cannot become smaller than its tree";
  EXPECT_EQ(window->maxwidth, -1) << "a tree that may grow across lets the window grow";
  EXPECT_EQ(window->maxheight, window->draw.height);

  TV_SetWindowAttr(window, WINATTR_InnerWidth, window->draw.width + 40, TAG_END);
  EXPECT_EQ(rect(control(window, 2)), std::make_tuple(20, 16, 100, 1));
  EXPECT_EQ(rect(control(window, 3)), std::make_tuple(128, 16, 90, 1));
}

// Buttons take one width of at least 68; a help button that comes first
// stays at the left and the others go to the right edge.
TEST_F(LayoutTest, AButtonRowKeepsHelpLeftAndTheButtonsFlushRight) {
  WindowHandle *window = requester(101);
  ASSERT_NE(window, nullptr);
  CtrlHandle *root = control(window, 1);
  EXPECT_EQ(minimum(root), std::make_pair(3 * 68 + 2 * 12, 20 + 20 - 8));
  TV_SetWindowAttr(window, WINATTR_InnerWidth, window->draw.width + 50, TAG_END);
  CtrlHandle *help = control(window, 2), *ok = control(window, 3), *cancel = control(window, 4);
  EXPECT_EQ(rect(help), std::make_tuple(8, 16, 68, 20));
  EXPECT_EQ(rect(ok), std::make_tuple(8 + 68 + 50 + 12, 16, 68, 20));
  EXPECT_EQ(rect(cancel), std::make_tuple(8 + 68 + 50 + 12 + 68 + 12, 16, 68, 20));
  EXPECT_EQ(cancel->x + cancel->width, root->x + root->width) << "flush with the row's right edge";
  EXPECT_EQ(edges(host::ViewFrame(viewOf(help))), std::make_tuple(8, 16, 20, 20)) << "help keeps its own size";
  EXPECT_EQ(edges(host::ViewFrame(viewOf(ok))), std::make_tuple(138, 16, 68, 20));
}

// A child over two empty columns, with the spacing after it, splits its
// need between them: (101 + 8) / 2.
TEST_F(LayoutTest, AGridSpanSharesItsWidthAmongItsColumns) {
  WindowHandle *window = requester(102);
  ASSERT_NE(window, nullptr);
  GridTrack *columns = nullptr, *rows = nullptr;
  int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
  ASSERT_EQ(buildgridarray(control(window, 1), 1, &columns, &c0, &c1, &rows, &r0, &r1), 1);
  EXPECT_EQ(std::make_tuple(c0, c1, r0, r1), std::make_tuple(0, 3, 0, 1));
  EXPECT_EQ(columns[1].size, 54);
  EXPECT_EQ(columns[2].size, 54);
  EXPECT_EQ(columns[3].size, 10);
  EXPECT_EQ(rows[1].size, 1);
  TV_MFree(columns);
  TV_MFree(rows);
  EXPECT_EQ(control(window, 3)->x, 8 + 12 + 54 + 54) << "the second child starts after both columns";
}

// A hidden child takes no room, but the spacing after the child before it
// stays: in a row, a button row and a column alike.
TEST_F(LayoutTest, AHiddenLastChildStillAddsOneSpacing) {
  WindowHandle *window = requester(103);
  ASSERT_NE(window, nullptr);
  for (uint16_t id : {4, 7, 9}) TV_SetReqObjAttr(window, id, CTRLATTR_Hidden, 1, TAG_END);
  EXPECT_EQ(minimum(control(window, 2)), std::make_pair(100 + 8 + 2 * 12, 10 + 2 * 12));
  EXPECT_EQ(minimum(control(window, 5)), std::make_pair(68 + 12, 20 + 20 - 8));
  EXPECT_EQ(minimum(control(window, 1)), std::make_pair(132 + 2 * 12, 34 + 32 + 20 + 3 * 8 + 2 * 12));
}

// Hiding takes a control out of the layout and its view off the screen;
// showing it again puts both back.
TEST_F(LayoutTest, HidingAControlRelaysTheRequesterOutWithoutIt) {
  WindowHandle *window = requester(104);
  ASSERT_NE(window, nullptr);
  CtrlHandle *name = control(window, 2), *check = control(window, 3);
  const int32_t shownAt = check->y;
  TV_SetReqObjAttr(window, 2, CTRLATTR_Hidden, 1, TAG_END);
  EXPECT_FALSE(stateOf(name).visible);
  host::test::ControlState label;
  ASSERT_TRUE(driver::ReadControl(static_cast<host::View *>(name->labelview), label));
  EXPECT_FALSE(label.visible);
  EXPECT_LT(check->y, shownAt) << "the check box moved up into the room";
  TV_SetReqObjAttr(window, 2, CTRLATTR_Hidden, 0, TAG_END);
  EXPECT_TRUE(stateOf(name).visible);
  EXPECT_EQ(check->y, shownAt);
}

// In a grid, a label beside the control (position 0) widens the label
// column and leaves the row as the control needs it; at position 1 the
// label's height raises the row.
TEST_F(LayoutTest, AGridLabelWidensItsColumnAndRaisesTheRowOnlyAtPositionOne) {
  for (uint16_t position : {CTRLLABEL_DEFAULT, CTRLLABEL_LEFT}) {
    List *children = TV_CreateListA(app, nullptr);
    CtrlHandle *space = CTRL_CreateControl(app, CTRLKIND_SPACE, CTRLATTR_Width, 20, CTRLATTR_Height, 5, CTRLATTR_Left,
                                           1, CTRLATTR_Top, 0, CTRLATTR_Right, 2, CTRLATTR_Bottom, 1, CTRLATTR_Label,
                                           "Label", CTRLATTR_LabelPos, position, TAG_END);
    ASSERT_NE(space, nullptr);
    TV_AddNodeTail(children, space);
    CtrlHandle *grid = make(CTRLKIND_GRID, CTRLATTR_Children, children);
    ASSERT_NE(grid, nullptr);
    GridTrack *columns = nullptr, *rows = nullptr;
    int32_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    ASSERT_EQ(buildgridarray(grid, 1, &columns, &c0, &c1, &rows, &r0, &r1), 1);
    EXPECT_EQ(c0, 0);
    EXPECT_EQ(columns[1].size, 5 * 7 + 1 + 8) << "the label column: label width and the gap";
    EXPECT_EQ(rows[1].size, position == CTRLLABEL_LEFT ? 16 : 5) << position;
    TV_MFree(columns);
    TV_MFree(rows);
  }
}

TEST_F(LayoutTest, AMarginlessGroupPlacesItsChildrenAtItsEdges) {
  List *children = TV_CreateListA(app, nullptr);
  TV_AddNodeTail(children, CTRL_CreateControl(app, CTRLKIND_SPACE, CTRLATTR_Width, 30, CTRLATTR_Height, 10, TAG_END));
  CtrlHandle *row = make(CTRLKIND_HBOX, CTRLATTR_Style, RSRCGROUP_NOMARGIN, CTRLATTR_Children, children);
  ASSERT_NE(row, nullptr);
  CTRL_CalculateMinSize(row);
  EXPECT_EQ(minimum(row), std::make_pair(30, 10));
  row->x = 5, row->y = 7, row->width = 30, row->height = 10;
  CTRL_Resize(row);
  EXPECT_EQ(rect(static_cast<CtrlHandle *>(TV_FirstNode(row->children))), std::make_tuple(5, 7, 30, 10));
}

// Children that may grow but have no minimum give the share nothing to
// divide by: they keep their minimum instead of dividing by zero.
TEST_F(LayoutTest, GrowingChildrenOfNoMinimumShareNothing) {
  List *children = TV_CreateListA(app, nullptr);
  CtrlHandle *grows = CTRL_CreateControl(app, CTRLKIND_SPACE, CTRLATTR_SizeX, 1, TAG_END);
  TV_AddNodeTail(children, grows);
  CtrlHandle *row = make(CTRLKIND_HBOX, CTRLATTR_Children, children);
  CTRL_CalculateMinSize(row);
  grows->minwidth = 0;  // a class may answer 0
  row->x = row->y = 0, row->width = 200, row->height = 50;
  CTRL_Resize(row);
  EXPECT_EQ(grows->width, 0);
}

// The sizes the kinds want, with the metric set to each example's text height.
TEST_F(LayoutTest, ControlsWantTheirMinimumSizes) {
  struct Case {
    const char *what;
    double characterWidth, height;
    std::function<CtrlHandle *()> made;
    int32_t width, expectedHeight;
  } cases[] = {
      {"Cancel button", 7, 16, [&] { return make(CTRLKIND_BUTTON, CTRLATTR_Label, "Cancel"); }, 42 + 20, 20},
      {"small Cancel button", 7, 12,
       [&] { return make(CTRLKIND_BUTTON, CTRLATTR_Label, "Cancel", CTRLATTR_SizeLevel, -1); }, 42 + 4, 16},
      {"check box", 7, 14, [&] { return make(CTRLKIND_CHECKBOX, CTRLATTR_Label, "Remember"); }, 56 + 26, 18},
      {"button without title", 7, 16, [&] { return make(CTRLKIND_BUTTON); }, 8 + 20, 16},
      {"slider", 7, 16, [&] { return make(CTRLKIND_SLIDER); }, 100, 19},
      {"small vertical slider", 7, 16,
       [&] { return make(CTRLKIND_SLIDER, CTRLATTR_Orientation, CTRLORIENT_VERTICAL, CTRLATTR_SizeLevel, -1); }, 11,
       100},
      {"progress bar", 7, 16, [&] { return make(CTRLKIND_THERM); }, 10, 16},
      {"display OK", 10, 16, [&] { return make(CTRLKIND_DISPLAY, CTRLATTR_String, "OK"); }, 20, 17},
      {"recessed display OK", 10, 16,
       [&] { return make(CTRLKIND_DISPLAY, CTRLATTR_String, "OK", CTRLATTR_Frame, CTRLFRAME_RECESSED); }, 26, 25},
      {"empty display", 10, 12, [&] { return make(CTRLKIND_DISPLAY); }, 10, 17},
      {"one-line field", 7, 16, [&] { return make(CTRLKIND_STRING); }, 8 * 7 + 6, 22},
      {"multi-line field", 7, 16, [&] { return make(CTRLKIND_MULTILINE, CTRLATTR_Width, 20, CTRLATTR_Height, 3); },
       20 * 7 + 2, 3 * 16 + 2},
      {"little arrows", 7, 16, [&] { return make(CTRLKIND_ARROW); }, 13, 21},
      {"help button", 7, 16, [&] { return make(CTRLKIND_HELP, CTRLATTR_Width, 4); }, 32, 20},
      {"space", 7, 16, [&] { return make(CTRLKIND_SPACE, CTRLATTR_Width, 10); }, 10, 1},
  };
  for (Case &c : cases) {
    driver::SetTextMetric(c.characterWidth, c.height);
    CtrlHandle *made = c.made();
    ASSERT_NE(made, nullptr) << c.what;
    CTRL_CalculateMinSize(made);
    EXPECT_EQ(minimum(made), std::make_pair(c.width, c.expectedHeight)) << c.what;
  }
}

// A display wraps a text wider than 200 pixels into lines 200 wide, or as
// wide as its fixed width beyond that.
TEST_F(LayoutTest, ALongDisplayTextWraps) {
  driver::SetTextMetric(10, 16);
  const std::string text(35, 'x');
  CtrlHandle *display = make(CTRLKIND_DISPLAY, CTRLATTR_String, text.c_str());
  CtrlHandle *wide = make(CTRLKIND_DISPLAY, CTRLATTR_String, text.c_str(), CTRLATTR_Width, 40);
  CTRL_CalculateMinSize(display);
  CTRL_CalculateMinSize(wide);
  EXPECT_EQ(minimum(display), std::make_pair(200, 2 * 16));
  EXPECT_EQ(minimum(wide), std::make_pair(320, 2 * 16)) << "W# 40 is 320 pixels, the width it wraps at";
}

// Placing: a one-line field keeps its own height, inset by 3; little arrows
// keep theirs; a display centres its text in its box.
TEST_F(LayoutTest, ControlsTakeTheirPlaceInTheirCells) {
  CtrlHandle *field = make(CTRLKIND_STRING);
  CtrlHandle *arrows = make(CTRLKIND_ARROW);
  driver::SetTextMetric(10, 16);
  CtrlHandle *centred = make(CTRLKIND_DISPLAY, CTRLATTR_String, "123456", CTRLATTR_Justify, CTRLJUSTIFY_CENTER);
  CtrlHandle *framed = make(CTRLKIND_DISPLAY, CTRLATTR_String, "OK", CTRLATTR_Frame, CTRLFRAME_RECESSED);
  for (CtrlHandle *c : {field, arrows, centred, framed}) {
    CTRL_CalculateMinSize(c);
    c->x = 10, c->y = 20, c->width = 100, c->height = 40;
    CTRL_Resize(c);
  }
  EXPECT_EQ(edges(host::ViewFrame(viewOf(field))), std::make_tuple(13, 23, 94, 16));
  EXPECT_EQ(edges(host::ViewFrame(viewOf(arrows))), std::make_tuple(10, 20, 13, 21));
  auto *text = displayText(centred);
  EXPECT_EQ(edges(host::ViewFrame(text)), std::make_tuple(10 + 20, 20 + (40 - 17) / 2, 60, 17));
  EXPECT_EQ(host::ViewFrame(displayText(framed)).x, 10 + 3);
  CTRL_SetControlAttr(centred, CTRLATTR_Justify, CTRLJUSTIFY_JUSTIFY, TAG_END);
  EXPECT_EQ(host::ViewFrame(text).x, 10) << "justified text starts at the left";
}

}  // namespace
}  // namespace layout_test
