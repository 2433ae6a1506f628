// The list-view widget and the controls on it, without a display: scrolling,
// the arrow keys and type-ahead, clicks with and without the shift and
// command keys, the widget's data; list views and font lists reading and
// reporting their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "lists_fixture.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// The height given to the text metric, and so the height of a named row. The tests work out click
// positions and scroll ranges from it.
constexpr int32_t kRowHeight = 18;
// Five rows of 18 fit into it (90) and six do not (108). Ten rows are 180 high and so can scroll
// by 80 at the most.
constexpr int32_t kViewHeight = 100;

// ------------------------------------------------------------ the widget

// Public: the table of cases acts through it.
class ListWidgetTest : public ListsTest {
 public:
  void SetUp() override {
    ListsTest::SetUp();
    // A fatal assertion in the base class leaves only the base's function, so this one has to stop
    // by itself before it uses what was not set up.
    if (HasFatalFailure()) return;
    driver::SetTextMetric(7, kRowHeight);
    host::WindowSpec spec;
    spec.frame = {0, 0, 299, 299};
    window = host::CreateWindow(spec);
    host::ShowWindow(window, true);
  }

  // The widget goes before its window, and both go before the base class frees the lists whose
  // rows the widget was showing.
  void TearDown() override {
    if (widget) DisposeWidget(widget);
    host::DestroyWindow(window);
    ListsTest::TearDown();
  }

  // A widget of rows 200 wide and kViewHeight high, with the rows given,
  // holding the keyboard.
  void make(List *rows, bool multiple = false, int16_t height = kViewHeight) {
    // The edges are inclusive: 0 to 215 is 216 pixels, of which the rows keep 200 while the scroll
    // bar is shown. The bottom edge is height - 1 for the same reason.
    const WinRect bounds{0, 0, 215, static_cast<int16_t>(height - 1)};
    ASSERT_EQ(CreateListviewWidget(app, window, &bounds, 0, &widget), VIEWSTATUS_OK);
    const uint8_t several = multiple ? 1 : 0;
    ASSERT_EQ(setlistviewdata(widget, VIEWDATA_MULTIPLE, 1, &several), VIEWSTATUS_OK);
    // The data is the address of the list pointer and the size is that of a pointer, not of the
    // list. Selections are passed in the same way.
    ASSERT_EQ(setlistviewdata(widget, VIEWDATA_LIST, sizeof(rows), &rows), VIEWSTATUS_OK);
    // Keys are sent to the window, so the widget must hold the focus for press() to reach it.
    host::FocusView(static_cast<host::View *>(widget));
    driver::RunUntilIdle();
  }

  int32_t current() const {
    // The start value -2 is no answer of the widget, so a call that wrote nothing cannot be taken
    // for -1, which means no current row.
    int32_t row = -2;
    EXPECT_EQ(getlistviewdata(widget, VIEWDATA_CURRENT, sizeof(row), &row, nullptr), VIEWSTATUS_OK);
    return row;
  }

  // Copies the widget's array with its closing -1, so expected values must end in -1 too. A null
  // array gives an empty vector, which differs from an empty selection, {-1}.
  std::vector<int32_t> selection() const {
    const int32_t *array = nullptr;
    getlistviewdata(widget, VIEWDATA_SELECTION, sizeof(array), &array, nullptr);
    std::vector<int32_t> rows;
    for (const int32_t *at = array; at; ++at) {
      rows.push_back(*at);
      if (*at == -1) break;
    }
    return rows;
  }

  // The widget's scroll bar is the view made after its rows.
  int32_t origin() const {
    const std::vector<host::View *> views = driver::WindowViews(window);
    const auto rows = std::ranges::find(views, widget);
    // Answers -2 when the widget or a view after it is not found, a value that cannot pass for a
    // scroll position.
    return rows != views.end() && rows + 1 != views.end() ? host::ScrollBarValue(*(rows + 1)) : -2;
  }

  // The status is not looked at, because some tests pass a row the list does not have and then
  // check what current() answers.
  void setCurrent(int32_t row) { setlistviewdata(widget, VIEWDATA_CURRENT, sizeof(row), &row); }

  // Keys that type nothing, such as End, are given as character 0 with a code; typed letters need
  // only the character.
  void press(uint32_t character, uint32_t code = 0) {
    driver::PressKey(window, character, code, 0);
    driver::ReleaseKey(window, character, code, 0);
    driver::RunUntilIdle();
  }

  void clickRow(int32_t row, uint16_t qualifiers = 0) {
    // Aims at the middle of the row and takes off the scroll position, since the click is in
    // window coordinates: row 3 unscrolled is at 3 x 18 + 9 = 63.
    driver::Click(window, 50, row * kRowHeight + kRowHeight / 2 - origin(), host::kButtonPrimary, 1, qualifiers);
    driver::RunUntilIdle();
  }

  host::Window *window = nullptr;
  // Null whenever no widget exists; TearDown() relies on this to know whether there is one left to
  // dispose of.
  void *widget = nullptr;
};

// The count may be 20 at the most, the length of the table. The names are static, so the pointers
// stay good after the call.
std::vector<const char *> rowNames(int count) {
  static const char *const kNames[] = {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9",
                                       "s0", "s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"};
  return {kNames, kNames + count};
}

// What the user does to a widget, and what it shows afterwards: the current
// row, the selection (checked when given) and the scroll position.
struct WidgetCase {
  const char *what;
  // A null name makes a node without a record, whose row is 16 high instead of the metric's 18.
  std::vector<const char *> rows;
  // Positions counted from 0 of the rows that are flagged as disabled before the widget gets the
  // list.
  std::vector<int32_t> disabled;
  bool multiple;
  // Ten rows need 180 pixels, so the cases that click on row 5 or 7 use a view of 200, where those
  // rows can be reached without scrolling.
  int16_t height;
  std::function<void(ListWidgetTest &)> act;
  int32_t current;
  // An empty vector means not checked; an expected selection ends in -1, as the widget's array
  // does.
  std::vector<int32_t> selection;
  // A negative value means not checked. Page Down gives 100 - 18 = 82, showing row 7 needs 8 x 18
  // - 100 = 44, and ten rows without records end at 160 - 100 = 60.
  int32_t origin;
};

// clang-format off
const WidgetCase kWidgetCases[] = {
    {"End scrolls to the last page", rowNames(10), {}, false, kViewHeight, [](ListWidgetTest &t) { t.press(0, host::kKeyEnd); },
     -1, {}, 80},
    {"Home scrolls back", rowNames(10), {}, false, kViewHeight,
     [](ListWidgetTest &t) {
       // End moves to 80 first, as otherwise a position of 0 after Home would prove nothing.
       // Neither key chooses a row, so the current row stays -1.
       t.press(0, host::kKeyEnd);
       t.press(0, host::kKeyHome);
     },
     -1, {}, 0},
    {"Page Down scrolls a view less a row", rowNames(20), {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press(0, host::kKeyPageDown); }, -1, {}, 82},
    {"Up without a current row selects row 0", rowNames(10), {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press(0, host::kKeyUp); }, 0, {}, 0},
    {"Down without a current row selects the last and shows it", rowNames(10), {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press(0, host::kKeyDown); }, 9, {}, 80},
    {"Up on row 0 wraps to the last enabled row", rowNames(10), {8, 9}, false, kViewHeight,
     [](ListWidgetTest &t) {
       // Going up from row 0 wraps to the end, and rows 9 and 8 are passed over because they are
       // disabled, which leaves row 7.
       t.setCurrent(0);
       t.press(0, host::kKeyUp);
     },
     7, {}, -1},
    {"Down on the last row wraps to row 0", rowNames(10), {}, false, kViewHeight,
     [](ListWidgetTest &t) {
       // Making row 9 current has scrolled the view to 80, so the expected 0 also shows that
       // wrapping brings row 0 back into view.
       t.setCurrent(9);
       t.press(0, host::kKeyDown);
     },
     0, {}, 0},
    {"Down steps over disabled rows", rowNames(5), {2, 3}, false, kViewHeight,
     [](ListWidgetTest &t) {
       // From row 1 the step passes over the disabled rows 2 and 3 and lands on 4.
       t.setCurrent(1);
       t.press(0, host::kKeyDown);
     },
     4, {}, -1},
    {"the arrows change nothing in a list of one row", {"only"}, {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press(0, host::kKeyUp); }, -1, {}, -1},
    {"typing c selects cherry", {"apple", "Banana", "cherry"}, {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press('c'); }, 2, {}, -1},
    {"typing B selects apple, whose lowered first letter is not below B", {"apple", "Banana", "cherry"}, {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press('B'); }, 0, {}, -1},
    {"type-ahead passes over disabled rows", {"apple", "Banana", "cherry"}, {0}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press('B'); }, 1, {}, -1},
    {"a typed character no row reaches changes nothing", {"apple", "Banana"}, {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.press('z'); }, -1, {}, -1},
    {"a click selects its row", rowNames(5), {}, false, kViewHeight, [](ListWidgetTest &t) { t.clickRow(3); }, 3, {3, -1}, -1},
    {"a click below the last row selects nothing", rowNames(3), {}, false, kViewHeight, [](ListWidgetTest &t) { t.clickRow(4); },
     -1, {}, -1},
    {"a click on a disabled row selects nothing", rowNames(3), {1}, false, kViewHeight, [](ListWidgetTest &t) { t.clickRow(1); },
     -1, {}, -1},
    {"shift-click on row 7 from row 3 selects 3 to 7, anchored at 3", rowNames(10), {}, true, 200,
     [](ListWidgetTest &t) {
       // The plain click sets the anchor. The shift-click extends the selection from there, and
       // the current row stays at the anchor, the first of the selection.
       t.clickRow(3);
       t.clickRow(7, host::kQualShift);
     },
     3, {3, 4, 5, 6, 7, -1}, -1},
    {"command-click adds a row and removes a selected one", rowNames(10), {}, true, 200,
     [](ListWidgetTest &t) {
       // The selection goes from {3} to {3, 5} and then to {5}. With row 3 gone, the first one
       // left, row 5, is the current row.
       t.clickRow(3);
       t.clickRow(5, host::kQualCommand);
       t.clickRow(3, host::kQualCommand);
     },
     5, {5, -1}, -1},
    {"a current row below the view scrolls just far enough to show it", rowNames(10), {}, false, kViewHeight,
     [](ListWidgetTest &t) { t.setCurrent(7); }, 7, {}, 44},
    {"rows without records are 16 high", {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr},
     {}, false, kViewHeight, [](ListWidgetTest &t) { t.press(0, host::kKeyEnd); }, -1, {}, 60},
};
// clang-format on

TEST_F(ListWidgetTest, KeysClicksAndScrolling) {
  // The cases share one window, but each has a list and a widget of its own, so no selection or
  // scroll position carries over.
  for (const WidgetCase &c : kWidgetCases) {
    SCOPED_TRACE(c.what);
    List *rows = named(c.rows);
    // The flags are set before make() hands the list over, so the widget starts with these rows
    // already disabled.
    for (int32_t row : c.disabled) TV_SetNodeAttr(TV_FindNodePos(rows, row), NODEATTR_Flag1, 1, TAG_END);
    make(rows, c.multiple, c.height);
    c.act(*this);
    EXPECT_EQ(current(), c.current);
    if (!c.selection.empty()) {
      EXPECT_EQ(selection(), c.selection);
    }
    if (c.origin >= 0) {
      EXPECT_EQ(origin(), c.origin);
    }
    DisposeWidget(widget);
    // Cleared so that TearDown() does not dispose of the last case's widget a second time.
    widget = nullptr;
  }
}

// With several rows selected, the current row is the first of the selection.
TEST_F(ListWidgetTest, TheSelectionComesBackInTheOrderItWasMade) {
  make(named(rowNames(6)), true);
  // Row 4 is given before row 1 on purpose: a widget that sorted its selection would answer {1, 4}
  // and have row 1 as the current one.
  const std::vector<int32_t> given{4, 1, -1};
  const int32_t *array = given.data();
  ASSERT_EQ(setlistviewdata(widget, VIEWDATA_SELECTION, sizeof(array), &array), VIEWSTATUS_OK);
  EXPECT_EQ(selection(), given);
  EXPECT_EQ(current(), 4);
  // An array that lost its end is read no further than the rows there are.
  const std::vector<int32_t> endless{0, 1, 2, 3, 4, 5};
  array = endless.data();
  setlistviewdata(widget, VIEWDATA_SELECTION, sizeof(array), &array);
  EXPECT_EQ(selection(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, -1}));
  // Row 9 is outside the six rows and is dropped alone; row 2 after it is still taken.
  const std::vector<int32_t> outside{9, 2, -1};
  array = outside.data();
  setlistviewdata(widget, VIEWDATA_SELECTION, sizeof(array), &array);
  EXPECT_EQ(selection(), (std::vector<int32_t>{2, -1})) << "rows outside the list are none";
}

TEST_F(ListWidgetTest, WithoutAListNothingIsShownOrTaken) {
  make(named(rowNames(10)));
  setCurrent(4);
  // The pointer passed is valid and the list it points to is null: this takes the list away and is
  // no parameter error.
  List *none = nullptr;
  ASSERT_EQ(setlistviewdata(widget, VIEWDATA_LIST, sizeof(none), &none), VIEWSTATUS_OK);
  EXPECT_EQ(current(), -1) << "the current row is no row of no list";
  // With rows and no current one, Down would choose the last row; without a list there is none to
  // choose.
  press(0, host::kKeyDown);
  EXPECT_EQ(current(), -1);
  EXPECT_EQ(origin(), 0);
  setCurrent(3);
  EXPECT_EQ(current(), -1) << "a row the list has not is none";
}

TEST_F(ListWidgetTest, TheDataAnswerTheHostsErrors) {
  make(named(rowNames(10)));
  int32_t row = 1;
  // Two bytes are offered for a row number of four.
  EXPECT_EQ(setlistviewdata(widget, VIEWDATA_CURRENT, 2, &row), VIEWSTATUS_SIZEMISMATCH);
  EXPECT_EQ(current(), -1) << "a wrong size changes nothing";
  EXPECT_EQ(setlistviewdata(widget, 0x58585858u, sizeof(row), &row), VIEWSTATUS_NOTSUPPORTED);
  EXPECT_EQ(setlistviewdata(widget, VIEWDATA_FRAME, sizeof(row), &row), VIEWSTATUS_NOTSUPPORTED) << "read only";
  // A missing widget has an error of its own, told apart from a wrong size and from data that is
  // not supported.
  EXPECT_EQ(setlistviewdata(nullptr, VIEWDATA_CURRENT, sizeof(row), &row), VIEWSTATUS_PARAMETER);
  // The frame is four floats, with the width third and the height fourth.
  float frame[4] = {};
  uint32_t size = 0;
  EXPECT_EQ(getlistviewdata(widget, VIEWDATA_FRAME, sizeof(frame), frame, &size), VIEWSTATUS_OK);
  EXPECT_EQ(size, sizeof(frame));
  EXPECT_EQ(frame[2], 200.0f) << "the rows, without the scroll bar";
  EXPECT_EQ(frame[3], static_cast<float>(kViewHeight));
  // Eight bytes are asked for a value of four. The call is refused, but it still answers the true
  // size, so a caller can learn it from the failure.
  EXPECT_EQ(getlistviewdata(widget, VIEWDATA_CURRENT, 8, &row, &size), VIEWSTATUS_SIZEMISMATCH);
  EXPECT_EQ(size, 4u);
}

// Rows that fit the view need no scroll bar: it goes, and the rows take its
// room, so that a click there chooses a row; it comes back when they no
// longer fit.
TEST_F(ListWidgetTest, TheScrollBarShowsOnlyWhenTheRowsDoNotFit) {
  // The order of the cases matters, as they run on one widget: the bar is absent, appears at six
  // rows (108 pixels against 100), and goes again with the last list.
  const struct {
    int rows;
    float width;    // of the rows
    int32_t chose;  // by a click where the bar would be, on row 1
  } cases[] = {
      // Six rows of 18 pixels are more than the view's 100; the last list is
      // a shorter one again.
      {2, 216, 1}, {5, 216, 1}, {6, 200, -1}, {20, 200, -1}, {3, 216, 1},
  };
  make(named(rowNames(1)));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rows);
    List *rows = named(rowNames(c.rows));
    ASSERT_EQ(setlistviewdata(widget, VIEWDATA_LIST, sizeof(rows), &rows), VIEWSTATUS_OK);
    driver::RunUntilIdle();
    float frame[4] = {};
    ASSERT_EQ(getlistviewdata(widget, VIEWDATA_FRAME, sizeof(frame), frame, nullptr), VIEWSTATUS_OK);
    EXPECT_EQ(frame[2], c.width);
    // Clears the current row first, so that a choice seen afterwards can only come from the click.
    setCurrent(-1);
    // Column 208 lies in the strip from 200 to 215 that the bar and the rows take in turn, and
    // height 27 is the middle of row 1. With the bar shown, the click chooses no row.
    driver::Click(window, 208, kRowHeight + kRowHeight / 2, host::kButtonPrimary, 1, 0);
    driver::RunUntilIdle();
    EXPECT_EQ(current(), c.chose);
  }
}

// The mouse held below the rows scrolls them, a step of the pointer over
// rows at a time.
TEST_F(ListWidgetTest, ADragBelowTheRowsScrollsThem) {
  make(named(rowNames(20)));
  // The press alone makes row 0 current; the button is not released until the end of the test.
  driver::PressButton(window, 50, 9, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(current(), 0);
  // The view ends at 99, so the pointer at 120 is below the rows with the button still down.
  driver::MoveMouse(window, 50, kViewHeight + 20, 0);
  driver::RunUntilIdle();
  const int32_t scrolled = origin();
  EXPECT_GT(scrolled, 0);
  // No further mouse event is sent, so the scrolling seen next comes from passing time alone.
  driver::AdvanceClock(500);
  driver::RunUntilIdle();
  EXPECT_GT(origin(), scrolled) << "it goes on while the pointer is held there";
  driver::ReleaseButton(window, 50, kViewHeight + 20, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(current(), 0) << "dragging changes neither the current row nor the selection";
  const int32_t stopped = origin();
  // The same time passes again after the release, which must have ended the scrolling.
  driver::AdvanceClock(500);
  driver::RunUntilIdle();
  EXPECT_EQ(origin(), stopped);
}

// ------------------------------------------------------------ list views

class ListViewTest : public ListsTest {
 protected:
  CtrlHandle *listView(List *items, bool multiple = false) {
    return make(CTRLKIND_LISTVIEW, CTRLATTR_MultiSelect, multiple ? 1 : 0, CTRLATTR_List, items);
  }
  // Copies the control's array up to and including its -1; a null answer gives an empty vector.
  static std::vector<int32_t> selectionOf(CtrlHandle *control) {
    const auto *array = reinterpret_cast<const int32_t *>(CTRL_GetControlAttr(control, CTRLATTR_SelectionArray));
    std::vector<int32_t> rows;
    for (const int32_t *at = array; at; ++at) {
      rows.push_back(*at);
      if (*at == -1) break;
    }
    return rows;
  }
  static intptr_t current(CtrlHandle *control) {
    // Attributes are answered as unsigned values; the cast turns the one for no row back into -1.
    return static_cast<intptr_t>(CTRL_GetControlAttr(control, CTRLATTR_Current));
  }
};

TEST_F(ListViewTest, RowsAreChosenByNumberAndByName) {
  List *items = named({"A", "B", "C"});
  CtrlHandle *list = listView(items);
  ASSERT_NE(list, nullptr);
  TV_FreeList(items);  // the control keeps copies
  // The list is already freed, so it must leave the fixture's collection, or TearDown() would free
  // it again.
  std::erase(made, items);
  EXPECT_EQ(current(list), -1);
  EXPECT_EQ(text(CTRL_GetControlAttr(list, CTRLATTR_String)), "<NULL>");
  CTRL_SetControlAttr(list, CTRLATTR_Current, 1, TAG_END);
  EXPECT_EQ(text(CTRL_GetControlAttr(list, CTRLATTR_String)), "B");
  EXPECT_EQ(selectionOf(list), (std::vector<int32_t>{1, -1}));
  EXPECT_EQ(CTRL_GetControlAttr(list, CTRLATTR_Total), 3u);
  CTRL_SetControlAttr(list, CTRLATTR_String, "c", TAG_END);
  EXPECT_EQ(current(list), 2) << "names compare without case";
  // Both attributes come in one call. Row 0 exists and would have been chosen alone, so -1 shows
  // that the name decided.
  CTRL_SetControlAttr(list, CTRLATTR_String, "D", CTRLATTR_Current, 0, TAG_END);
  EXPECT_EQ(current(list), -1) << "a name no item has clears the selection, and wins over a row";
  CTRL_SetControlAttr(list, CTRLATTR_Current, 7, TAG_END);
  EXPECT_EQ(current(list), -1) << "a row the list has not";
}

TEST_F(ListViewTest, SeveralRowsAreSelectedByAnArray) {
  CtrlHandle *list = listView(named({"A", "B", "C"}), true);
  EXPECT_EQ(CTRL_GetControlAttr(list, CTRLATTR_MultiSelect), 1u);
  const int32_t rows[] = {0, 2, -1};
  CTRL_SetControlAttr(list, CTRLATTR_SelectionArray, rows, TAG_END);
  EXPECT_EQ(selectionOf(list), (std::vector<int32_t>{0, 2, -1}));
  EXPECT_EQ(current(list), 0);
  // A null array clears the selection. What is read back is still an array, one that holds only
  // the closing -1.
  CTRL_SetControlAttr(list, CTRLATTR_SelectionArray, nullptr, TAG_END);
  EXPECT_EQ(selectionOf(list), (std::vector<int32_t>{-1}));
  EXPECT_EQ(current(list), -1);
}

// Rows of 120 by 17 pixels: a list view wants a row and room for its scroll
// bar; without its content it wants only that room, or its W# and H#.
TEST_F(ListViewTest, TheMinimumSizeIsARowAndTheScrollBar) {
  driver::SetTextMetric(7, 17);
  List *items = TV_CreateList(app, TAG_END);
  made.push_back(items);
  // The record sets the row's width to 120 itself, whatever its one letter would measure. The
  // empty record ends the array.
  const NodeRecord record[] = {{NRTYPE_TEXT, 0, NRALIGN_LEFT, 0, 120, 0, reinterpret_cast<uintptr_t>("A")}, {}};
  TV_AddNodeTail(items, TV_CreateNode(app, 0, NODEATTR_Record, record, TAG_END));
  // The bar and edges add 22 to the width and 4 to the height: 120 + 22 = 142 and 17 + 4 = 21. W#
  // counts in 8 pixels and H# in 16, and the larger value wins: W#2 is only 16, so 22 stays, while
  // W#20 gives 160 and H#5 gives 80.
  struct Case {
    uint16_t flags;
    int32_t width, height, wantWidth, wantHeight;
  } cases[] = {
      {0, 0, 0, 142, 21}, {CTRLFLAG_CLASS8000, 0, 0, 22, 4}, {CTRLFLAG_CLASS8000, 2, 3, 22, 48}, {0, 20, 5, 160, 80}};
  for (const Case &c : cases) {
    CtrlHandle *list = make(CTRLKIND_LISTVIEW, CTRLATTR_Flags, c.flags, CTRLATTR_Width, c.width, CTRLATTR_Height,
                            c.height, CTRLATTR_List, items);
    ASSERT_NE(list, nullptr);
    CTRL_CalculateMinSize(list);
    EXPECT_EQ(list->minwidth, c.wantWidth) << c.flags << " " << c.width;
    EXPECT_EQ(list->minheight, c.wantHeight) << c.flags << " " << c.height;
  }
}

TEST_F(ListViewTest, TheUsersChoiceIsReportedWithTheCurrentRow) {
  // The metric is set before the requester opens, so that its rows are laid out at the height used
  // to aim the click.
  driver::SetTextMetric(7, kRowHeight);
  WindowHandle *window = opened(200);
  ASSERT_NE(window, nullptr);
  CtrlHandle *list = control(window, 2);
  ASSERT_NE(list, nullptr);
  // The click is sent to the window, so the position of the list in it has to be added.
  const host::Rect rows = host::ViewFrame(viewOf(list));
  driver::Click(windowOf(list), rows.x + 20, rows.y + kRowHeight + kRowHeight / 2, host::kButtonPrimary, 1, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(eventsOf(2), (std::vector<intptr_t>{1})) << "the second row, clicked";
  // Nothing sets the focus here: the click before must have given it to the list, or the key would
  // not move from row 1 to row 2.
  driver::PressKey(windowOf(list), 0, host::kKeyDown, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(eventsOf(2), (std::vector<intptr_t>{1, 2})) << "the arrow key, on the list that took the focus";
  EXPECT_EQ(text(TV_GetReqObjAttr(window, 2, CTRLATTR_String)), "Gamma");
  EXPECT_EQ(TV_GetReqWinAttr(window, WINATTR_FocusControl), 2u);
  const int32_t viewWidth = static_cast<int32_t>(CTRL_GetControlAttr(list, CTRLATTR_ViewWidth));
  EXPECT_EQ(viewWidth, rows.width - 3);
}

// ------------------------------------------------------------ font lists

class FontListTest : public ListsTest {
 protected:
  // Both callbacks note the number they are asked about in the vector passed as their data. Their
  // answer decides: nonzero lets the choice be reported, 0 holds it back.
  static int32_t accept(void *data, int32_t number) {
    static_cast<std::vector<int32_t> *>(data)->push_back(number);
    return 1;
  }
  static int32_t refuse(void *data, int32_t number) {
    static_cast<std::vector<int32_t> *>(data)->push_back(number);
    return 0;
  }

  std::vector<int32_t> asked;
};

TEST_F(FontListTest, TheRowOfAFontIsItsFamily) {
  List *list = fonts();
  // For a font list, the current value is a font's number and not a row. Times is row 1, and its
  // faces include 1003.
  CtrlHandle *chooser = make(CTRLKIND_FONTLIST, CTRLATTR_List, list, CTRLATTR_Current, 1003);
  ASSERT_NE(chooser, nullptr);
  int32_t row = -2;
  // The row is read from the widget below the control, because the control's own attribute answers
  // the font number.
  getlistviewdata(chooser->view, VIEWDATA_CURRENT, sizeof(row), &row, nullptr);
  EXPECT_EQ(row, 1) << "Bold is a face of Times";
  CTRL_SetControlAttr(chooser, CTRLATTR_Current, 4711, TAG_END);
  getlistviewdata(chooser->view, VIEWDATA_CURRENT, sizeof(row), &row, nullptr);
  EXPECT_EQ(row, -1) << "a number no family holds shows no current row";
  // The number is kept as it was given even though no row shows it.
  EXPECT_EQ(CTRL_GetControlAttr(chooser, CTRLATTR_Current), 4711u);
}

// Text 16 high and a widest name of 90 pixels (13 characters of 7): 116 by
// 22, or the W# and H# of the description when they are more.
TEST_F(FontListTest, TheMinimumSizeHoldsTheWidestName) {
  driver::SetTextMetric(7, 16);
  List *list = fonts();
  // The name has 13 characters, so it is 13 x 7 = 91 wide, and the control adds 26: 117 in all.
  // The height is the text's 16 and 6 more.
  fontNode<FontListFamily>(list, "Thirteen char", 1004);
  CtrlHandle *chooser = make(CTRLKIND_FONTLIST, CTRLATTR_List, list);
  CTRL_CalculateMinSize(chooser);
  EXPECT_EQ(chooser->minwidth, 91 + 26);
  EXPECT_EQ(chooser->minheight, 22);
  // 20 x 8 = 160 and 4 x 16 = 64 are both more than the sizes the names need, so they win.
  CtrlHandle *sized = make(CTRLKIND_FONTLIST, CTRLATTR_List, list, CTRLATTR_Width, 20, CTRLATTR_Height, 4);
  CTRL_CalculateMinSize(sized);
  EXPECT_EQ(sized->minwidth, 160);
  EXPECT_EQ(sized->minheight, 64);
  EXPECT_EQ(sized->labelpos, CTRLLABEL_ABOVELEFT);
}

TEST_F(FontListTest, AChoiceIsReportedWhenTheCallbackLetsIt) {
  driver::SetTextMetric(7, kRowHeight);
  WindowHandle *window = opened(200);
  ASSERT_NE(window, nullptr);
  CtrlHandle *chooser = control(window, 6);
  List *list = fonts();
  CTRL_SetControlAttr(chooser, CTRLATTR_List, list, CTRLATTR_Callback, refuse, CTRLATTR_CallbackData, &asked, TAG_END);
  const host::Rect rows = host::ViewFrame(viewOf(chooser));
  // The second row is Times, so the callback is asked about 1001, the family's number and not that
  // of a face.
  driver::Click(windowOf(chooser), rows.x + 10, rows.y + kRowHeight + kRowHeight / 2, host::kButtonPrimary, 1, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(asked, (std::vector<int32_t>{1001}));
  EXPECT_TRUE(eventsOf(6).empty()) << "a refused choice is not reported";
  CTRL_SetControlAttr(chooser, CTRLATTR_Callback, accept, TAG_END);
  // Up leads to Arial in either case: from Times it is the row above, and without a current row Up
  // chooses row 0.
  driver::PressKey(windowOf(chooser), 0, host::kKeyUp, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(eventsOf(6), (std::vector<intptr_t>{1000})) << "Arial's number";
  // Even an accepted choice leaves the attribute at -1, so the event's data is where the caller
  // gets the number.
  EXPECT_EQ(CTRL_GetControlAttr(chooser, CTRLATTR_Current), static_cast<uintptr_t>(-1))
      << "the caller sets the number when it takes the font";
}

}  // namespace
