// The kerning, ligature and tracking editors run on the host without a
// display, driven by steps queued on a timer: the lists they show of
// Liberation Sans and DejaVu Sans, the samples they draw, the scrolling of
// the ligature list, the ranges of the tracking editor, and the font data
// left as it was whichever button closes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "TalvenorApp_testing.h"
#include "fontdata_fixture.h"
#include "window_fixture.h"

namespace fonttest {
namespace {

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

using Step = std::function<void(WindowHandle *)>;

// Pixels are compared as whole 32-bit words, so a pixel counts as white only if its top byte is
// 0xFF too.
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// A control that answers no text reads as an empty string, so callers can compare the result or
// build a std::string from it without a null check.
const char *textOf(WindowHandle *requester, uint16_t id) {
  const auto *text = reinterpret_cast<const char *>(TV_GetReqObjAttr(requester, id, CTRLATTR_String));
  return text ? text : "";
}

// Walks the node's record array up to its NRTYPE_END item and skips items of other types. An index
// into the result therefore counts text columns, not record items. A node without a record gives
// an empty vector.
std::vector<std::string> columnsOf(void *node) {
  std::vector<std::string> columns;
  for (const auto *item = reinterpret_cast<const NodeRecord *>(TV_GetNodeAttr(node, NODEATTR_Record));
       item && item->type != NRTYPE_END; ++item)
    if (item->type == NRTYPE_TEXT) columns.emplace_back(reinterpret_cast<const char *>(item->value));
  return columns;
}

// Stands in for a user working the control. What `value` means depends on the control: a row for a
// list, CTRLTEXT_CHANGED for a text field, a scroll code for the ligature list, and nothing for a
// button. The tests read the editor's state straight after the call, so they rely on the message
// being handled before it returns.
void control(WindowHandle *requester, uint16_t id, uintptr_t value = 0) {
  sendwinmsg(requester, WINMSG_CONTROL, id, value, 0);
}

// The cast is unchecked: State has to be the state type of the editor that is open, since the user
// pointer carries no type of its own.
template <class State>
State &stateOf(WindowHandle *requester) {
  return *reinterpret_cast<State *>(TV_GetReqWinAttr(requester, WINATTR_UserPointer));
}

// The pixels of a drawing control's area in its window's picture, from 2
// pixels in at the top left to 3 in at the bottom right.
struct AreaPicture {
  // Pixels in a row of `pixels`, which holds the rows from top to bottom without gaps.
  int32_t width = 0;
  std::vector<uint32_t> pixels;
  // Coordinates count from the picture's own corner, so (0, 0) is the pixel 2 right of and 2 below
  // the frame's corner. The index is not checked against the picture's size.
  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

AreaPicture areaPixels(WindowHandle *requester, uint16_t id) {
  CtrlHandle *drawing = getcontrol(static_cast<CtrlHandle *>(requester->maintree), id);
  const host::Rect frame = host::ViewFrame(static_cast<host::View *>(drawing->view));
  // The width has to agree with the inner loop below: 2 pixels are left out on the left and 3 on
  // the right, so a frame 105 wide gives rows of 100.
  AreaPicture picture{frame.width - 5, {}};
  for (int32_t y = frame.y + 2; y < frame.y + frame.height - 3; ++y)
    for (int32_t x = frame.x + 2; x < frame.x + frame.width - 3; ++x)
      picture.pixels.push_back(TestWindows::pixel(requester, x, y));
  return picture;
}

// A picture without pixels counts as white too, since all_of holds for an empty range.
bool allWhite(const AreaPicture &picture) {
  return std::ranges::all_of(picture.pixels, [](uint32_t p) { return p == kWhite; });
}

// The size of font data's tables and their bytes, to see that nothing changed.
struct TablesSeen {
  std::vector<TVD_KernPair> pairs;
  std::vector<TVD_Ligature> ligatures;
  // Size and amount alternate, the points of one table following those of the table before.
  std::vector<COORD> tracks;
  // Pairs and ligatures are compared as raw bytes. The byte strings are as long as the vectors, so
  // a pair more or less also makes the two sides differ.
  bool operator==(const TablesSeen &other) const {
    const auto bytes = [](const auto &v) {
      return std::string(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(v[0]));
    };
    return bytes(pairs) == bytes(other.pairs) && bytes(ligatures) == bytes(other.ligatures) && tracks == other.tracks;
  }
};

// A test queues steps with then() and afterwards calls the editor function, which returns when the
// editor closes. While that call waits, timer events reach onEvent, which hands the next step the
// requester that drew last. The last step queued for an editor has to close it with control 1 or
// 2, or the call would go on waiting.
class EditorTest : public FontTest {
 protected:
  void SetUp() override {
    // The steps answer the editors: without a display, a modal wait that no
    // test drives would answer at once. What the tests after this one found
    // is given back when it ends.
    wasDriven = host::Attended();
    host::NoteDriven(true);
    FontTest::SetUp();
    REQUIRE_FOLDER(kDejaVu);
    REQUIRE_FOLDER(kLiberation);
    // One folder gives the catalogue the three fonts the tests name: Liberation Sans, DejaVu Sans
    // and Fixture Ligatures.
    addFolder(folderOf("editors", {kLiberation / "LiberationSans-Regular.ttf", kDejaVu / "DejaVuSans.ttf",
                                   kFixtures / "FixtureLigatures.ttf"}));
    driver::SetTextMetric(7, 16);
    ASSERT_NE(windows.open(app), nullptr);
    // The steps hang on a repeating timer, so the clock has to run by itself during the editor's
    // wait.
    driver::SetClockMode(driver::ClockMode::RealTime);
    host::SetEventHandler(onEvent, this);
  }
  void TearDown() override {
    // The timer carries `this` as its data, so it is stopped before the fixture is taken down.
    host::StopTimer(timer);
    windows.close();
    driver::SetTextMetric(0, 0);
    FontTest::TearDown();
    host::NoteDriven(wasDriven);
  }

  // Steps run in turn, one a tick, on the editor once it has drawn.
  void then(Step step) {
    steps.push_back(std::move(step));
    // The first step starts the timer and later steps share it. It goes on ticking between editors
    // of one test; a tick without an open editor or without a step does nothing, so steps can be
    // queued before the editor opens.
    if (!timer) timer = host::StartTimer(5, true, this);
  }

  static int32_t onEvent(host::Event &event, void *data) {
    auto &self = *static_cast<EditorTest *>(data);
    if (event.kind == host::EventKind::Timer && event.timer == self.timer) {
      // After one editor has closed, `shown` still points to it until the next one draws. The
      // check holds the steps back until then.
      if (self.live(self.shown) && !self.steps.empty()) {
        // The step leaves the queue before it runs. If it lets further events through, a tick
        // among them takes the next step and not this one again.
        Step step = std::move(self.steps.front());
        self.steps.pop_front();
        step(self.shown);
        // A step that failed its assertions closes the editor: the rest
        // would wait for steps that depend on it.
        if (HasFatalFailure() && self.live(self.shown)) {
          self.steps.clear();
          control(self.shown, 2);
        }
      }
      // The fixture's own timer event ends here; everything else goes on to the view code below.
      return 1;
    }
    if (event.kind == host::EventKind::Draw && event.window) {
      auto *window = static_cast<WindowHandle *>(host::WindowData(event.window));
      // The window is noted before its drawing is handled below, yet no step sees it half drawn,
      // because steps run on a later tick. Windows of other kinds, such as the one SetUp opened,
      // leave `shown` alone.
      if (window && window->kind == WINKIND_REQUESTER) self.shown = window;
    }
    int32_t answer = 0;
    talvenor::app::win::HandleViewEvent(event, answer);
    return answer;
  }

  // A requester still open: a closed one may have been freed.
  bool live(WindowHandle *window) const {
    // The pointer is first looked up by address in the application's window list, and passed on
    // only when found there, so a freed requester is never read.
    for (void *node = TV_FirstNode(app->windows); window && node; node = TV_NextNode(node))
      if (node == window) return TV_IsRequesterOpen(window) != 0;
    return false;
  }

  // The font data's tables of `name` as an output reads them.
  TablesSeen tablesOf(const char *name) {
    TablesSeen seen;
    // The tables are read through an output opened for this call alone, apart from the output an
    // editor works with.
    TVD_Output *output = TVD_OpenOutput(display, TVD_OUTPUT_SPECIAL, TAG_END);
    CommandStringBuilder *builder = TV_BeginCommandString();
    TV_StartCommand(builder, TEXT_TYPEFONT, 0);
    TV_AddCommandDATA(builder, name, static_cast<uint32_t>(std::strlen(name)));
    TV_EndCommand(builder);
    uint32_t length = 0;
    uint8_t *string = TV_EndCommandString(builder, &length);
    TVD_SetOutputAttr(output, OUTATTR_TextAttrs, string, OUTATTR_TextAttrsLength, length, TAG_END);
    TV_MFree(string);
    const TVD_KernPair *pairs = nullptr;
    const TVD_Ligature *ligatures = nullptr;
    const TVD_TrackPoint *points = nullptr;
    int32_t count = 0;
    // The lists are copied while the output is open, as `seen` outlives it. Where a getter answers
    // 0 its vector stays empty and `count` is not used.
    if (getkernpairlist(output, &pairs, &count)) seen.pairs.assign(pairs, pairs + count);
    if (getligaturelist(output, &ligatures, &count)) seen.ligatures.assign(ligatures, ligatures + count);
    for (int32_t table = 0; table < TVD_TRACKS; ++table)
      if (gettracktable(output, table, &points, &count))
        for (int32_t i = 0; i < count; ++i) seen.tracks.insert(seen.tracks.end(), {points[i].size, points[i].amount});
    TVD_CloseOutput(output);
    return seen;
  }

  TestWindows windows;
  std::deque<Step> steps;
  WindowHandle *shown = nullptr;  // the requester that drew last
  host::Timer *timer = nullptr;
  bool wasDriven = false;  // whether a test drove the host before this one
};

// ------------------------------------------------------------------ kerning

int32_t pairIndex(const editkern_state &state, uint32_t left, uint32_t right) {
  // The index advances with the node, so the result is the pair's row and can be sent to list
  // control 11 as it is; -1 means the list lacks the pair.
  int32_t index = 0;
  for (void *node = TV_FirstNode(state.pairs); node; node = TV_NextNode(node), ++index) {
    const auto *pair = static_cast<const TVD_EditKernPair *>(node);
    if (pair->left == left && pair->right == right) return index;
  }
  return -1;
}

// The x of the two characters the sample wrote last, apart.
COORD sampleGap(const editkern_state &state) {
  // Reads the first two entries, so a line that exists has to hold a pair. Without a line the gap
  // is 0. It is negative when the right character stands left of the left one.
  const TVD_TextLine *line = state.output->textline;
  return line ? line->entries[1].position - line->entries[0].position : 0;
}

// The sample's text size follows from the view's height less the 5 pixels that areaPixels leaves
// out too. At 96 DPI a view 101 pixels high gives 1371600 * 96 / 96 = 1371600. The product is
// taken in 64 bits because it passes the 32-bit range from 1566 pixels on.
COORD sampleSize(WindowHandle *editor) {
  const auto height = static_cast<int64_t>(TV_GetReqObjAttr(editor, 13, CTRLATTR_ViewHeight));
  return static_cast<COORD>(1371600 * (height - 5) / static_cast<int64_t>(TV_GetWindowAttr(editor, WINATTR_DPIY)));
}

TEST_F(EditorTest, TheKerningEditorListsShowsAndDrawsThePairsOfLiberationSans) {
  then([&](WindowHandle *editor) {
    editkern_state &state = stateOf<editkern_state>(editor);
    EXPECT_EQ(TV_CountNodes(state.pairs), 908) << "the pairs of amount 0 left out";
    const std::string description = textOf(editor, 30);
    for (const char *part : {"Liberation Sans", "Regular", "80", "100", "0"})
      EXPECT_NE(description.find(part), std::string::npos) << description;
    // The description control is hidden, yet its text can still be read.
    EXPECT_NE(TV_GetReqObjAttr(editor, 30, CTRLATTR_Hidden), 0u);
    const int32_t av = pairIndex(state, 'A', 'V');
    ASSERT_GE(av, 0);
    EXPECT_EQ(columnsOf(TV_FindNodePos(state.pairs, av)), (std::vector<std::string>{"AV", "-7.42%"}));
    control(editor, 11, static_cast<uintptr_t>(av));
    EXPECT_EQ(TV_GetReqObjAttr(editor, 11, CTRLATTR_Current), static_cast<uintptr_t>(av));
    EXPECT_STREQ(textOf(editor, 12), "AV");
    // Amounts are kept in hundredths of a percent of the text size, so the -742 in the state reads
    // as -7.42%.
    EXPECT_STREQ(textOf(editor, 14), "-7.42%");
    EXPECT_EQ(state.amount, -742);
    const COORD size = sampleSize(editor);
    EXPECT_EQ(TVD_GetCharWidth(state.output, 'A'), 6669);
    // Widths and kerns are both in ten-thousandths of the size. The right character starts (6669 -
    // 742) / 10000 of it after the left: at a size of 1371600 that is 812947.
    EXPECT_EQ(sampleGap(state), static_cast<COORD>(int64_t{size} * (6669 - 742) / 10000));

    ASSERT_LT(pairIndex(state, 'x', 'q'), 0) << "the pair typed is none of the font's";
    // The text goes in first and the change message follows, since the editor takes the pair from
    // the control when it gets that message.
    TV_SetReqObjAttr(editor, 12, CTRLATTR_String, "xq", TAG_END);
    control(editor, 12, CTRLTEXT_CHANGED);
    EXPECT_EQ(state.left, uint32_t{'x'});
    EXPECT_EQ(state.right, uint32_t{'q'});
    EXPECT_EQ(TV_GetReqObjAttr(editor, 11, CTRLATTR_Current), static_cast<uintptr_t>(av)) << "the row stays";
    const int32_t x = static_cast<int16_t>(TVD_GetCharWidth(state.output, 'x'));
    EXPECT_EQ(sampleGap(state), static_cast<COORD>(int64_t{size} * (x - 742) / 10000)) << "the amount before";
  });
  // Pixels are looked at one step after the change, so that the window has had a tick in which to
  // draw it.
  then([this](WindowHandle *editor) {
    EXPECT_FALSE(allWhite(areaPixels(editor, 13))) << "the pair drawn";
    TVD_SetCurrentFont(display, editor, 10, "DejaVu Sans");
    control(editor, 10);
    editkern_state &state = stateOf<editkern_state>(editor);
    EXPECT_EQ(TV_CountNodes(state.pairs), 0);
    EXPECT_STREQ(textOf(editor, 12), "");
    EXPECT_STREQ(textOf(editor, 14), "");
    EXPECT_EQ(state.left, 0u);
  });
  then([](WindowHandle *editor) {
    EXPECT_TRUE(allWhite(areaPixels(editor, 13))) << "a white sample";
    control(editor, 1);
  });
  EXPECT_EQ(TVD_EditKerningHandle(display, EDITTAG_FontName, "Liberation Sans", TAG_END), 1);
  // An empty queue shows that the editor stayed open until the last step closed it.
  EXPECT_TRUE(steps.empty());
}

// A kern wider than its character puts the right one before the left.
TEST_F(EditorTest, AKernLargerThanTheWidthMovesTheRightCharacterBack) {
  then([](WindowHandle *editor) {
    editkern_state &state = stateOf<editkern_state>(editor);
    state.left = 'i';
    state.right = 'o';
    // The gap is size * (width of i - 9000) / 10000. As i is narrower than 0.9 of the size the
    // result is below 0, and it cannot fall below -0.9 of the size.
    state.amount = -9000;
    // The state was written directly, with no control message, so the sample has to be refreshed
    // by hand.
    refresh_editkern(&state);
    EXPECT_LT(sampleGap(state), 0);
    EXPECT_GT(sampleGap(state), -sampleSize(editor));
    control(editor, 2);
  });
  EXPECT_EQ(TVD_EditKerningHandle(display, EDITTAG_FontName, "Liberation Sans", TAG_END), 0);
}

// ------------------------------------------------------------------ ligatures

TEST_F(EditorTest, TheLigatureListScrollsWithinItsRowsAndShowsTheChosenOne) {
  then([this](WindowHandle *editor) {
    editligature_state &state = stateOf<editligature_state>(editor);
    ASSERT_EQ(state.count, 28);
    ASSERT_GT(state.visible, 0);
    ASSERT_LT(state.visible, 28);
    // A row is a quarter of an inch high: 24 pixels at 96 DPI.
    EXPECT_EQ(state.rowheight, static_cast<int32_t>(TV_GetWindowAttr(editor, WINATTR_DPIY)) / 4);
    EXPECT_EQ(state.selected, 0);
    EXPECT_EQ(state.top, 0);
    TVD_Ligature *end = state.ligatures + state.count;
    // The ffi ligature is looked up by its result code, so the test does not depend on its row. A
    // search without a hit gives state.count, which the assertion below catches.
    const auto ffi = static_cast<int32_t>(
        std::find_if(state.ligatures, end, [](const TVD_Ligature &l) { return l.result == 0xFB03; }) - state.ligatures);
    ASSERT_LT(ffi, state.count);
    // Dragging the scroll bar is played in two parts: the position is set, then code 13 makes the
    // editor take it as its top row. Near the end of the list the top stays smaller than the
    // position asked for, hence LE and not EQ below.
    TV_SetReqObjAttr(editor, 11, CTRLATTR_ScrollPos, ffi, TAG_END);
    control(editor, 11, 13);
    ASSERT_LE(state.top, ffi);
    // The y lies one pixel inside the row: with rows of 24 pixels, a ligature 3 rows below the top
    // one is clicked at listbox.top + 73.
    mousedown_editligature(&state, 0, state.listbox.top + (ffi - state.top) * state.rowheight + 1);
    EXPECT_EQ(state.selected, ffi);
    EXPECT_STREQ(textOf(editor, 15), "U66 + U66 + U69 = UFB03");
    // Ten times code 6 asks for more than the list has. The top stops where the last row is still
    // in view: with 8 visible rows, at 20.
    for (int i = 0; i < 10; ++i) control(editor, 11, 6);
    EXPECT_EQ(state.top, 28 - state.visible) << "the last ligature in view";
    control(editor, 11, 10);
    EXPECT_EQ(state.top, 28 - state.visible);
    // Code 9 goes back a single row, where code 5 below moves further: two of them lead from 27 -
    // visible to row 0.
    control(editor, 11, 9);
    EXPECT_EQ(state.top, 27 - state.visible);
    EXPECT_EQ(TV_GetReqObjAttr(editor, 11, CTRLATTR_ScrollPos), static_cast<uintptr_t>(state.top));
    control(editor, 11, 5);
    control(editor, 11, 5);
    EXPECT_EQ(state.top, 0);
    mousedown_editligature(&state, 0, state.listbox.top + 2 * state.rowheight + 1);
    EXPECT_EQ(state.selected, 2);
    TV_SetReqObjAttr(editor, 11, CTRLATTR_ScrollPos, 5, TAG_END);
    control(editor, 11, 13);
    EXPECT_EQ(state.top, 5);
    // With the top at row 5 this click would mean row 45 of 28, and the next one lies above the
    // box. Neither may touch the selection, although row 2 has scrolled out of view.
    mousedown_editligature(&state, 0, state.listbox.top + 40 * state.rowheight);
    mousedown_editligature(&state, 0, state.listbox.top - 1);
    EXPECT_EQ(state.selected, 2) << "clicks past the rows";

    TVD_SetCurrentFont(display, editor, 10, "Fixture Ligatures");
    control(editor, 10);
    ASSERT_GT(state.count, 0);
    ASSERT_LT(state.count, state.visible);
    // With fewer ligatures than visible rows, count - visible is negative, so the limit for the
    // top row has to stop at 0.
    control(editor, 11, 6);
    control(editor, 11, 10);
    EXPECT_EQ(state.top, 0) << "a short list starts at row 0";
    control(editor, 1);
  });
  EXPECT_EQ(TVD_EditLigatureHandle(display, EDITTAG_FontName, "DejaVu Sans", TAG_END), 1);
}

// The editor's own copy of the list is changed: a glyph-index code, and a
// component without width, whose cell is outlined where a space's is not.
TEST_F(EditorTest, GlyphCodesAndComponentsWithoutWidthShowAsSuch) {
  // Kept outside the steps because the second step fills it and the third compares against it.
  AreaPicture spaced;
  const auto withFirst = [](editligature_state &state, uint32_t code) {
    state.ligatures[1].components[0] = code;
    draw_editligature(&state);
  };
  then([&](WindowHandle *editor) {
    editligature_state &state = stateOf<editligature_state>(editor);
    ASSERT_GE(state.count, 2);
    ASSERT_EQ(TVD_GetCharWidth(state.output, 0x0301), 0) << "a combining accent has no advance";
    // Row 0 is the selected one, so its changed component shows in the text of control 15. The
    // cell to be looked at is in row 1.
    state.ligatures[0].components[1] = TVD_GINDEXCODE | 12;
    withFirst(state, ' ');
    EXPECT_NE(std::string(textOf(editor, 15)).find(" + g#12 = "), std::string::npos) << textOf(editor, 15);
  });
  then([&](WindowHandle *editor) {
    spaced = areaPixels(editor, 11);
    withFirst(stateOf<editligature_state>(editor), 0x0301);
  });
  then([&](WindowHandle *editor) {
    editligature_state &state = stateOf<editligature_state>(editor);
    const AreaPicture accent = areaPixels(editor, 11);
    // The cell's left side, in the second row between the accent above and
    // the baseline below.
    const int32_t first = state.rowheight + state.rowheight * 45 / 100,
                  last = state.rowheight + state.rowheight * 70 / 100;
    // Counts pixels that are not white in a strip 5 wide at the cell's left side. With rows of 24
    // pixels the strip runs from y 34 to 40, where neither the accent nor its baseline can be
    // mistaken for the outline.
    const auto marked = [&](const AreaPicture &picture) {
      int count = 0;
      for (int32_t y = first; y <= last; ++y)
        for (int32_t x = 3; x <= 7; ++x) count += picture.at(x, y) != kWhite;
      return count;
    };
    EXPECT_EQ(marked(spaced), 0);
    // One marked pixel for every two lines of the strip is enough, so the outline need not be
    // solid: 3 of 7 lines with rows of 24 pixels.
    EXPECT_GE(marked(accent), (last - first + 1) / 2);
    control(editor, 2);
  });
  EXPECT_EQ(TVD_EditLigatureHandle(display, EDITTAG_FontName, "DejaVu Sans", TAG_END), 0);
}

// ------------------------------------------------------------------ tracking

std::vector<std::vector<std::string>> rowsOf(List *list) {
  std::vector<std::vector<std::string>> rows;
  for (void *node = TV_FirstNode(list); node; node = TV_NextNode(node)) rows.push_back(columnsOf(node));
  return rows;
}

TEST_F(EditorTest, TheTrackingEditorShowsTableTwoAndAddsARangeForItsRunOnly) {
  const std::vector<std::vector<std::string>> normal = {
      {"0.000pt", "3%"}, {"12.000pt", "0%"}, {"24.000pt", "-2%"}, {"132.000pt", "-7%"}, {"650.000pt", "-18%"}};
  // The run number is also the result expected: run 0 ends with button 2 and answers 0, run 1 ends
  // with button 1 and answers 1. Run 1 starts by finding the normal rows again, which shows that
  // the range added in run 0 was not kept.
  for (int run = 0; run < 2; ++run) {
    then([&, run](WindowHandle *editor) {
      edittrack_state &state = stateOf<edittrack_state>(editor);
      EXPECT_EQ(TV_GetReqObjAttr(editor, 11, CTRLATTR_Current), 2u);
      EXPECT_EQ(rowsOf(state.ranges), normal) << "run " << run;
      EXPECT_EQ(state.current, 0);
      // The size field of the first range is locked; row 3 below unlocks it.
      EXPECT_EQ(TV_GetReqObjAttr(editor, 20, CTRLATTR_Disabled), 1u);
      EXPECT_STREQ(textOf(editor, 21), "3%");
      control(editor, 12, 3);
      EXPECT_EQ(TV_GetReqObjAttr(editor, 20, CTRLATTR_Disabled), 0u);
      EXPECT_STREQ(textOf(editor, 20), "132.000pt");
      control(editor, 5);
      EXPECT_EQ(TV_CountNodes(state.ranges), 6);
      // The new range goes to the head of the list, before 0.000pt, and not to its place by size.
      // It becomes the current row, and as row 0 its size field is locked again.
      EXPECT_EQ(columnsOf(TV_FirstNode(state.ranges)), (std::vector<std::string>{"6.000pt", "-1%"}));
      EXPECT_EQ(state.current, 0);
      EXPECT_EQ(TV_GetReqObjAttr(editor, 12, CTRLATTR_Current), 0u);
      EXPECT_EQ(TV_GetReqObjAttr(editor, 20, CTRLATTR_Disabled), 1u);
      control(editor, 11, 4);
      EXPECT_EQ(TV_GetReqObjAttr(editor, 11, CTRLATTR_Current), 4u);
      EXPECT_EQ(TV_CountNodes(state.ranges), 5) << "another table drops the added range";
      control(editor, run == 0 ? 2 : 1);
    });
    EXPECT_EQ(TVD_EditTrackingHandle(display, EDITTAG_FontName, "DejaVu Sans", TAG_END), run);
  }
}

// ------------------------------------------------------------------ all three

TEST_F(EditorTest, EitherButtonClosesEachEditorWithTheFontDataUnchanged) {
  using Editor = int32_t (*)(TVD_Display *, const TagItem *);
  const struct {
    const char *what;
    Editor run;
    uint32_t handleTag;
  } editors[] = {{"kerning", TVD_EditKerningHandleA, EDITTAG_KerningHandle},
                 {"ligatures", TVD_EditLigatureHandleA, EDITTAG_LigatureHandle},
                 {"tracking", TVD_EditTrackingHandleA, EDITTAG_TrackingHandle}};
  // Read before any editor runs, as the state each run is compared with.
  const TablesSeen liberation = tablesOf("Liberation Sans"), dejavu = tablesOf("DejaVu Sans");
  ASSERT_FALSE(liberation.pairs.empty());
  TVD_KerningHandle *handle = TVD_CreateKerningHandle(display);
  for (const auto &editor : editors) {
    for (uint16_t button : {1, 2}) {
      SCOPED_TRACE(std::string(editor.what) + (button == 1 ? " OK" : " Cancel"));
      // Each editor is first switched to the other font, so that closing it is tried after two
      // fonts have been loaded.
      then([this](WindowHandle *shown) {
        TVD_SetCurrentFont(display, shown, 10, "DejaVu Sans");
        control(shown, 10);
      });
      then([button](WindowHandle *shown) { control(shown, button); });
      const TagItem tags[] = {{editor.handleTag, reinterpret_cast<uintptr_t>(handle)},
                              {EDITTAG_FontName, reinterpret_cast<uintptr_t>("Liberation Sans")},
                              {TAG_END, 0}};
      EXPECT_EQ(editor.run(display, tags), button == 1 ? 1 : 0);
      EXPECT_TRUE(tablesOf("Liberation Sans") == liberation);
      EXPECT_TRUE(tablesOf("DejaVu Sans") == dejavu);
    }
  }
  // The handle was given to all six runs, and even button 1 stored nothing in it.
  EXPECT_TRUE(TV_IsListEmpty(handle->list));
  TVD_DestroyKerningHandle(handle);
}

// A font the catalogue lacks shows what the display makes of it; no
// display, nothing shown. The paired forms take 19 pairs.
TEST_F(EditorTest, BadStartsGiveEmptyEditorsOrNone) {
  // Without a display the calls answer 0 at once, so no step is queued to close an editor.
  EXPECT_EQ(TVD_EditKerningHandle(nullptr, TAG_END), 0);
  EXPECT_EQ(TVD_EditLigatureHandleA(nullptr, nullptr), 0);
  EXPECT_EQ(TVD_EditTrackingHandleA(nullptr, nullptr), 0);
  then([](WindowHandle *editor) { control(editor, 1); });
  // Button 1 answers 1 here as well: a font name without a match does not keep the editor from
  // opening.
  EXPECT_EQ(TVD_EditTrackingHandle(display, EDITTAG_FontName, "No Such Font", TAG_END), 1);
  then([](WindowHandle *editor) { control(editor, 2); });
  // Twenty pairs are passed, one more than the 19 that fit, and the message names the call and the
  // limit. The step queued above answers an editor that opens, with 0 as the result.
  const std::string said = debugOutput([&] {
    EXPECT_EQ(
        TVD_EditKerningHandle(display, EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0,
                              EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0,
                              EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0,
                              EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0,
                              EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0, EDITTAG_Window, 0, TAG_END),
        0);
  });
  EXPECT_NE(said.find("TVD_EditKerningHandle buffer overflow 19\n"), std::string::npos);
}

}  // namespace
}  // namespace fonttest
