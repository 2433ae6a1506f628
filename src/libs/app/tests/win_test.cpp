// Windows on the no-display host: placement, decorations, attributes,
// opening and closing with sheets, the modal stack, message delivery, damage
// and the draw cycle, drawing brackets and clip areas, the view classes with
// the parking window, and presses held in a drawing area.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "TalvenorApp.h"
#include "TalvenorApp_testing.h"
#include "host.h"
#include "host_testing.h"
#include "settings_fixture.h"
#include "win_internal.h"

namespace host = talvenor::host;
namespace driver = talvenor::host::test;

namespace {

// Packs a value of nearly any type, pointer or number, into the data word of a tag, so the tables
// below need no casts.
TagItem tag(uint32_t name, auto value) { return {name, talvenor::tagword(value)}; }

// Table rows are named by their first field.
constexpr auto caseName = [](const auto &info) { return std::string(info.param.name); };

// Tuples compare and print in a failure message, which the plain structures may not. The first two
// forms hold inclusive edges, the third a position and a size, so the tuple of a Rect must not be
// compared with that of the others: the same area is 0, 0, 599, 399 in one and 0, 0, 600, 400 in
// the other.
auto edges(const host::Bounds &b) { return std::make_tuple(b.left, b.top, b.right, b.bottom); }
auto edges(const WinRect &r) { return std::make_tuple(r.left, r.top, r.right, r.bottom); }
auto edges(const host::Rect &r) { return std::make_tuple(r.x, r.y, r.width, r.height); }

// The framework keeps host objects as untyped pointers; these two casts are the only place where
// the tests name the type behind a window or a drawing area.
host::Window *hostOf(const WindowHandle *window) { return static_cast<host::Window *>(window->hostwindow); }
host::View *viewOf(const DrawHandle &draw) { return static_cast<host::View *>(draw.view); }

// What a window callback was sent; the rectangle of a refresh or an opening
// is copied, since its address is good only during the call.
struct Message {
  WindowHandle *window;
  uint16_t type;
  // Holds a number or an address depending on the type of message. An address may be stale once
  // the callback has returned, so only rect may be read later.
  intptr_t data;
  uint16_t id;
  int16_t x, y;
  uint16_t qualifiers;
  bool hasRect;
  WinRect rect;
};

// A main screen of 1600 x 1200 whose lowest 50 pixels a dock takes.
constexpr host::ScreenInfo kScreen{{0, 0, 1599, 1199}, {0, 20, 1599, 1149}, 423, 318};

// Runs the window code on a host without a display, with one known screen and a clock that moves
// only when a test moves it. Windows come from make or document; whatever their callback receives
// is collected in messages in order of arrival. Host events are queued, so a test calls
// RunUntilIdle before it looks at their effect.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The host comes first, since the screens, the clock and the windows made later all live in
    // it.
    ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
    driver::SetClockMode(driver::ClockMode::Manual);
    driver::SetScreens(&kScreen, 1);
    host::SetEventHandler(onEvent, this);
    app = createapprecord();
    ASSERT_NE(app, nullptr);
    // The name must be set before the classes are registered: their identifiers contain it, and
    // registration fails without one.
    OS_SetNodeAttr(app, NODEATTR_Name, "WinTest", TAG_END);
    app->screenwidth = app->desktopright = 1600;
    app->screenheight = app->desktopbottom = 1200;
    ASSERT_EQ(init_window_classes(app), 1);
    ASSERT_EQ(create_mdi_frame_window(app), 1);
  }

  // Takes things down against the order of their making: modal records, windows, the frame window,
  // the classes, the application record and at last the host.
  void TearDown() override {
    for (ModalRecord *record : records) {
      // Does nothing for a record that has already left the stack, so tests are free to end their
      // own.
      endmodal(app, record);
      TV_FreeNode(record);
    }
    while (auto *window = static_cast<WindowHandle *>(TV_FirstNode(app->windows))) {
      // A test may have stopped while holding an extra reference. With the count forced to 1 a
      // single call releases the window and takes it off the list; otherwise this loop would meet
      // the same window again.
      window->references = 1;
      TV_FreeWindow(window);
    }
    close_mdi_frame_window(app);
    cleanup_window_classes(app);
    freeapprecord(app);
    host::SetEventHandler(nullptr, nullptr);
    host::Stop();
  }

  // The framework's share of the host events; nothing else listens here.
  static int32_t onEvent(host::Event &event, void *) {
    int32_t answer = 0;
    talvenor::app::win::HandleViewEvent(event, answer);
    return answer;
  }

  // Finds the fixture through the window's user data. A test that stores something else there must
  // not let a message arrive before it has put the fixture back.
  static int32_t callback(WinMsg *msg) {
    auto *self = reinterpret_cast<WindowTest *>(msg->userdata);
    Message seen{msg->window, msg->type, static_cast<intptr_t>(msg->data), msg->id, msg->x, msg->y, msg->qualifiers,
                 false,       {}};
    // Only these two types carry a rectangle in data, and an opening without a drawing area
    // carries 0.
    if ((msg->type == WINMSG_REFRESH || msg->type == WINMSG_OPEN) && msg->data) {
      seen.hasRect = true;
      seen.rect = *reinterpret_cast<const WinRect *>(msg->data);
    }
    // Recorded before react runs, since react may release the window and then msg must not be
    // looked at again.
    self->messages.push_back(seen);
    if (self->react) self->react(msg);
    return self->answer;
  }

  // Takes the tags by value, so the callback and the fixture can be put in front and the end tag
  // behind without changing the caller's list. With these two in place from the start, messages
  // sent during creation are collected as well.
  WindowHandle *make(uint16_t kind, std::vector<TagItem> tags = {}) {
    tags.insert(tags.begin(), {tag(WINATTR_Callback, &callback), tag(WINATTR_UserData, this)});
    tags.push_back({TAG_END, 0});
    return createwhA(app, nullptr, kind, tags.data());
  }

  // A document window of 600 x 400 content pixels at 100, 100.
  WindowHandle *document(std::vector<TagItem> tags = {}) {
    tags.insert(tags.end(),
                {tag(WINATTR_Left, 100), tag(WINATTR_Top, 100), tag(WINATTR_Width, 600), tag(WINATTR_Height, 422)});
    return make(WINKIND_DOCUMENT, tags);
  }

  // Keeps the order of arrival, so the first entry is the first message of that type.
  std::vector<Message> of(uint16_t type) const {
    std::vector<Message> found;
    for (const Message &message : messages)
      if (message.type == type) found.push_back(message);
    return found;
  }

  // A modal record is a list node; the test frees it when it ends.
  ModalRecord *modal(WindowHandle *window) {
    auto *record = static_cast<ModalRecord *>(TV_CreateNodeA(app, sizeof(ModalRecord), nullptr));
    *record = {0, window->hostwindow, window, nullptr};
    records.push_back(record);
    return record;
  }

  std::vector<uint16_t> types() const {
    std::vector<uint16_t> found;
    for (const Message &message : messages) found.push_back(message.type);
    return found;
  }

  // Opens the window and lets the host run its first draw cycle.
  void openAndDraw(WindowHandle *window) {
    TV_RevealWindow(window);
    driver::RunUntilIdle();
  }

  apphandle app = nullptr;
  std::vector<Message> messages;
  // Runs inside the callback after the message is recorded; an empty function is skipped.
  std::function<void(WinMsg *)> react;
  // What the callback returns to the framework for every message until a test changes it.
  int32_t answer = 0;
  std::vector<ModalRecord *> records;
};

// ---------------------------------------------------------------------------
// Placement.

struct PlacementCase {
  const char *name;
  uint16_t kind;
  std::vector<TagItem> tags;
  // The expected frame with inclusive edges, title bar included.
  host::Bounds frame;
  const char *said;  // a debug line expected, or NULL
};

class PlacementTest : public WindowTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(PlacementTest, BoundsBecomeTheHostFrame) {
  const PlacementCase &c = GetParam();
  // Debug lines go to standard output, so capturing has to start before the window is made.
  testing::internal::CaptureStdout();
  WindowHandle *window = make(c.kind, c.tags);
  const std::string said = testing::internal::GetCapturedStdout();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(edges(host::WindowFrame(hostOf(window))), edges(c.frame));
  // Edges are inclusive, hence the 1: from 200 to 599 are 400 columns.
  EXPECT_EQ(window->width, c.frame.right - c.frame.left + 1) << "the frame given is stored as reported";
  if (c.said) {
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
}

// Negative sizes count back from the available area. In the row of offsets the left edge is 1600 -
// 400 = 1200, the width 1600 - 100 - 1200 = 300 and the height 1150 - 150 - 100 = 900, which ends
// at row 999. In the last row the height comes to 1150 - 100000 - 100 = -98950, the number in the
// debug line; held at 0, it puts the bottom at 99, one above the top. A left of -2 gives 1600 -
// 300 = 1300.
INSTANTIATE_TEST_SUITE_P(
    Windows, PlacementTest,
    testing::Values(
        PlacementCase{
            "DocumentFillsTheAvailableAreaBelowTheMenuBar", WINKIND_DOCUMENT, {}, {0, 22, 1599, 1149}, nullptr},
        PlacementCase{
            "DocumentTakesAPositionInsideTheMainScreen",
            WINKIND_DOCUMENT,
            {tag(WINATTR_Left, 200), tag(WINATTR_Top, 100), tag(WINATTR_Width, 400), tag(WINATTR_Height, 300)},
            {200, 100, 599, 399},
            nullptr},
        PlacementCase{
            "DocumentRefusesNegativeOrFarPositionsAndSmallSizes",
            WINKIND_DOCUMENT,
            {tag(WINATTR_Left, 1550), tag(WINATTR_Top, -50), tag(WINATTR_Width, 80), tag(WINATTR_Height, 100)},
            {0, 22, 1599, 1149},
            nullptr},
        PlacementCase{"RequesterAtTheDefaultLeftStandsAtTheAvailableLeftEdge",
                      WINKIND_REQUESTER,
                      {tag(WINATTR_Left, -1), tag(WINATTR_Top, 100), tag(WINATTR_Width, 300), tag(WINATTR_Height, 200)},
                      {0, 100, 299, 299},
                      nullptr},
        PlacementCase{
            "RequesterPassingTheRightExtentKeeps150Pixels",
            WINKIND_REQUESTER,
            {tag(WINATTR_Left, 1500), tag(WINATTR_Top, 100), tag(WINATTR_Width, 120), tag(WINATTR_Height, 200)},
            {1450, 100, 1599, 299},
            nullptr},
        PlacementCase{
            "RequesterPassingTheBottomExtentKeeps100Pixels",
            WINKIND_REQUESTER,
            {tag(WINATTR_Left, 10), tag(WINATTR_Top, 1150), tag(WINATTR_Width, 300), tag(WINATTR_Height, 200)},
            {10, 1100, 309, 1199},
            nullptr},
        PlacementCase{"TopAboveTheMenuBarComesDownTo22",
                      WINKIND_REQUESTER,
                      {tag(WINATTR_Left, 10), tag(WINATTR_Top, 5), tag(WINATTR_Width, 300), tag(WINATTR_Height, 200)},
                      {10, 22, 309, 221},
                      nullptr},
        PlacementCase{"LeftMinusTwoAlignsTheRightEdge",
                      WINKIND_REQUESTER,
                      {tag(WINATTR_Left, -2), tag(WINATTR_Top, 100), tag(WINATTR_Width, 300), tag(WINATTR_Height, 200)},
                      {1300, 100, 1599, 299},
                      nullptr},
        PlacementCase{
            "OtherNegativeValuesAreOffsetsFromTheRightAndBottom",
            WINKIND_REQUESTER,
            {tag(WINATTR_Left, -400), tag(WINATTR_Top, 100), tag(WINATTR_Width, -100), tag(WINATTR_Height, -150)},
            {1200, 100, 1499, 999},
            nullptr},
        PlacementCase{"ImpossibleSizesAreClampedWithADebugLine",
                      WINKIND_REQUESTER,
                      {tag(WINATTR_Left, 10), tag(WINATTR_Top, 100), tag(WINATTR_Width, 2000000000),
                       tag(WINATTR_Height, -100000)},
                      {10, 100, 1599, 99},
                      "window height -98950 clamped to 0"}),
    caseName);

// A width of -3 reaches to the edge of the free area. The open palette begins at column 1500, so
// the requester ends at 1499.
TEST_F(WindowTest, TheFreeAreaEndsAtAPaletteDockedRight) {
  WindowHandle *palette = make(WINKIND_PALETTE, {tag(WINATTR_Left, 1500), tag(WINATTR_Top, 100),
                                                 tag(WINATTR_Width, 100), tag(WINATTR_Height, 600)});
  TV_RevealWindow(palette);
  WindowHandle *requester = make(WINKIND_REQUESTER, {tag(WINATTR_Left, 0), tag(WINATTR_Top, 100),
                                                     tag(WINATTR_Width, -3), tag(WINATTR_Height, 200)});
  EXPECT_EQ(edges(host::WindowFrame(hostOf(requester))), edges(host::Bounds{0, 100, 1499, 299}));
  TV_HideWindow(palette);
  // The width is set again because hiding the palette does not by itself move a window that was
  // already placed.
  TV_SetWindowAttr(requester, WINATTR_Width, -3, TAG_END);
  EXPECT_EQ(host::WindowFrame(hostOf(requester)).right, 1599) << "a hidden palette takes no room";
}

// Palettes docked at each edge narrow the free area from their side; a
// small one docked at the right takes no bottom strip, even at the bottom.
TEST_F(WindowTest, DockedPalettesNarrowTheFreeAreaFromTheirEdge) {
  struct Case {
    const char *edge;
    host::Bounds palette, free, placed;
  } cases[] = {
      {"left", {0, 100, 99, 699}, {100, 20, 1599, 1149}, {100, 100, 1599, 1149}},
      {"top", {300, 22, 1099, 121}, {0, 122, 1599, 1149}, {0, 100, 1599, 1149}},
      {"bottom", {300, 1050, 1099, 1149}, {0, 20, 1599, 1049}, {0, 100, 1599, 1049}},
      {"right, at the bottom", {1500, 1050, 1599, 1149}, {0, 20, 1499, 1149}, {0, 100, 1499, 1149}},
  };
  for (const Case &c : cases) {
    const host::Bounds &p = c.palette;
    WindowHandle *palette =
        make(WINKIND_PALETTE, {tag(WINATTR_Left, p.left), tag(WINATTR_Top, p.top),
                               tag(WINATTR_Width, p.right - p.left + 1), tag(WINATTR_Height, p.bottom - p.top + 1)});
    TV_RevealWindow(palette);
    // Makes sure that the palette really stands at its edge; otherwise a wrong free area could be
    // blamed on the wrong step.
    ASSERT_EQ(edges(host::WindowFrame(hostOf(palette))), edges(p)) << c.edge;
    WindowHandle *requester = make(WINKIND_REQUESTER, {tag(WINATTR_Left, -3), tag(WINATTR_Top, 100),
                                                       tag(WINATTR_Width, -3), tag(WINATTR_Height, -3)});
    EXPECT_EQ(edges(talvenor::app::win::FreeArea(requester)), edges(c.free)) << c.edge;
    EXPECT_EQ(edges(host::WindowFrame(hostOf(requester))), edges(c.placed)) << c.edge;
    // Both windows go before the next case, or its free area would be narrowed by two palettes.
    TV_FreeWindow(requester);
    TV_FreeWindow(palette);
  }
}

// The first centre is that of the whole screen and not of the available area: (1600 - 300) / 2 =
// 650 and (1200 - 200) / 2 = 500. After the application argument the centre is 400, 301. Half of
// 300 taken off gives 250, and for the odd height of 201 the half is cut to 100, so the top is
// 201.
TEST_F(WindowTest, CentredRequestersStandAroundTheRequesterCentre) {
  WindowHandle *first =
      make(WINKIND_REQUESTER, {tag(WINATTR_Center, 1), tag(WINATTR_Width, 300), tag(WINATTR_Height, 200)});
  TV_RevealWindow(first);
  EXPECT_EQ(edges(host::WindowFrame(hostOf(first))), edges(host::Bounds{650, 500, 949, 699})) << "the screen's middle";
  const char *words[] = {"REQUESTERCENTER", "400", "301"};
  ASSERT_EQ(TV_SetAppArgCV(app, 3, words), 1);
  WindowHandle *second =
      make(WINKIND_REQUESTER, {tag(WINATTR_Center, 1), tag(WINATTR_Width, 300), tag(WINATTR_Height, 201)});
  TV_RevealWindow(second);
  EXPECT_EQ(edges(host::WindowFrame(hostOf(second))), edges(host::Bounds{250, 201, 549, 401}));
}

// A centred window given a place before it opens opens there (a palette
// where its line keeps it); closed, it is centred again when it opens
// without one.
TEST_F(WindowTest, ACentredWindowGivenAPlaceOpensThere) {
  WindowHandle *window =
      make(WINKIND_REQUESTER, {tag(WINATTR_Center, 1), tag(WINATTR_Width, 300), tag(WINATTR_Height, 200)});
  // Set while the window is still closed; both values have to win over the centring that happens
  // on opening.
  TV_SetWindowAttr(window, WINATTR_Left, 40, WINATTR_Top, 700, TAG_END);
  TV_RevealWindow(window);
  EXPECT_EQ(edges(host::WindowFrame(hostOf(window))), edges(host::Bounds{40, 700, 339, 899}));
  // Closing uses up the place given above, which the next opening shows by centring again.
  TV_HideWindow(window);
  TV_RevealWindow(window);
  EXPECT_EQ(edges(host::WindowFrame(hostOf(window))), edges(host::Bounds{650, 500, 949, 699}))
      << "opened again without a place";
  TV_HideWindow(window);
  TV_SetWindowAttr(window, WINATTR_Top, 30, TAG_END);
  TV_RevealWindow(window);
  EXPECT_EQ(host::WindowFrame(hostOf(window)).top, 30) << "a top alone is a place too";
  TV_FreeWindow(window);
}

// Works back from the wanted drawing area to the frame: 500 columns and 16 for the bar give 516,
// 300 rows and 22 for the title give 322.
TEST_F(WindowTest, InnerSizesGiveTheDrawingAreaThatSize) {
  WindowHandle *window = document({tag(WINATTR_VScroll, 1)});
  TV_SetWindowAttr(window, WINATTR_InnerWidth, 500, WINATTR_InnerHeight, 300, TAG_END);
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_InnerWidth), 500u);
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_InnerHeight), 300u);
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_Width), 516u) << "the scroll bar's column";
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_Height), 322u) << "the title bar";
}

// ---------------------------------------------------------------------------
// Decorations.

struct DecorationCase {
  const char *name;
  bool horizontal, vertical;
  // Positions and sizes within the content, not edges. An empty rectangle stands for a bar that is
  // not made, and its frame is not compared.
  host::Rect hbar, vbar, area;
};

class DecorationTest : public WindowTest, public testing::WithParamInterface<DecorationCase> {};

// The size is compared twice, once in the host view and once in the drawing handle, because the
// framework keeps a copy that has to follow each layout.
TEST_P(DecorationTest, ScrollBarsAndTheDrawingAreaShareTheContent) {
  const DecorationCase &c = GetParam();
  WindowHandle *window = document({tag(WINATTR_HScroll, c.horizontal), tag(WINATTR_VScroll, c.vertical)});
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->hscroll != nullptr, c.horizontal);
  EXPECT_EQ(window->vscroll != nullptr, c.vertical);
  if (c.horizontal) {
    EXPECT_EQ(edges(host::ViewFrame(static_cast<host::View *>(window->hscroll))), edges(c.hbar));
  }
  if (c.vertical) {
    EXPECT_EQ(edges(host::ViewFrame(static_cast<host::View *>(window->vscroll))), edges(c.vbar));
  }
  EXPECT_EQ(edges(host::ViewFrame(viewOf(window->draw))), edges(c.area));
  EXPECT_EQ(window->draw.width, c.area.width);
  EXPECT_EQ(window->draw.height, c.area.height);
}

// The content is 600 x 400 and a bar is 16 thick. Each bar stops 16 short of the bottom right
// corner, at 584 or 384, even when the other bar is missing. The drawing area does use that space:
// with only the vertical bar it is the full 400 high.
INSTANTIATE_TEST_SUITE_P(
    Windows, DecorationTest,
    testing::Values(
        DecorationCase{"NoScrollBars", false, false, {}, {}, {0, 0, 600, 400}},
        DecorationCase{"BothScrollBars", true, true, {0, 384, 584, 16}, {584, 0, 16, 384}, {0, 0, 584, 384}},
        DecorationCase{"VerticalBarLeavesTheSizeBoxCorner", false, true, {}, {584, 0, 16, 384}, {0, 0, 584, 400}},
        DecorationCase{"HorizontalBarOnly", true, false, {0, 384, 584, 16}, {}, {0, 0, 600, 384}}),
    caseName);

TEST_F(WindowTest, AUserResizeLaysTheDecorationsOutAgainAndTinyWindowsAreHarmless) {
  WindowHandle *window = document({tag(WINATTR_HScroll, 1), tag(WINATTR_VScroll, 1)});
  // A frame 10 wide and 30 high leaves 8 rows below the title bar. Taking 16 off for each bar
  // would give negative sizes, which the layout has to hold at 0.
  driver::UserSetFrame(hostOf(window), {100, 100, 109, 129});
  driver::RunUntilIdle();
  // The layout is run once more by hand, to show that repeating it on a window this small changes
  // nothing.
  reposition_window_decorations(window);
  EXPECT_EQ(window->draw.width, 0);
  EXPECT_EQ(window->draw.height, 0);
  openAndDraw(window);
  TV_DamageWindow(window, 0, 0, 9, 9);
  driver::RunUntilIdle();
  EXPECT_TRUE(of(WINMSG_REFRESH).empty()) << "nothing to draw in an empty area";
  EXPECT_EQ(of(WINMSG_OPEN).size(), 1u) << "opening still says so";
}

// ---------------------------------------------------------------------------
// Attributes.

struct AttributeCase {
  const char *name;
  // The tag set and the tag read may differ, so that a row can show how one attribute appears
  // through another.
  uint32_t set;
  intptr_t value;
  uint32_t get;
  intptr_t expected;
};

class AttributeTest : public WindowTest, public testing::WithParamInterface<AttributeCase> {};

TEST_P(AttributeTest, SetThenGet) {
  const AttributeCase &c = GetParam();
  // Has to come before the window is made, so that the sizes are converted with this frame from
  // the beginning.
  driver::SetFrameInsets({1, 22, 1, 0});  // a frame 2 pixels wider and 22 higher than its content
  WindowHandle *window = document();
  testing::internal::CaptureStdout();  // an unknown tag says so
  TV_SetWindowAttr(window, c.set, c.value, TAG_END);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(static_cast<intptr_t>(TV_GetWindowAttr(window, c.get)), c.expected);
}

// Limits are stored for the content. An outer minimum of 400 therefore becomes 400 - 2 = 398
// across and 400 - 22 = 378 down, while the inner tags are stored as given, and -1, meaning no
// limit, is not converted at all. The requester number keeps its low 16 bits, so 0x12345 reads
// 0x2345, and flags turn any nonzero value into 1.
INSTANTIATE_TEST_SUITE_P(
    Windows, AttributeTest,
    testing::Values(AttributeCase{"MinWidthIsKeptAsAContentWidth", WINATTR_MinWidth, 400, WINATTR_MinWidth, 398},
                    AttributeCase{"MinHeightIsKeptAsAContentHeight", WINATTR_MinHeight, 400, WINATTR_MinHeight, 378},
                    AttributeCase{"InnerMinWidthIsKeptAsGiven", WINATTR_InnerMinWidth, 400, WINATTR_MinWidth, 400},
                    AttributeCase{"MaxWidthMinusOneIsNoLimit", WINATTR_MaxWidth, -1, WINATTR_MaxWidth, -1},
                    AttributeCase{"InnerMaxHeightIsKeptAsGiven", WINATTR_InnerMaxHeight, 700, WINATTR_MaxHeight, 700},
                    AttributeCase{"UserData", WINATTR_UserData, 0x5A5A, WINATTR_UserData, 0x5A5A},
                    AttributeCase{"UserPointer", WINATTR_UserPointer, 0x7FFF0000, WINATTR_UserPointer, 0x7FFF0000},
                    AttributeCase{"Pointer", WINATTR_Pointer, POINTER_IBEAM, WINATTR_Pointer, POINTER_IBEAM},
                    AttributeCase{"RequesterIdKeeps16Bits", WINATTR_RequesterId, 0x12345, WINATTR_RequesterId, 0x2345},
                    AttributeCase{"ModifiedIsAFlag", WINATTR_Modified, 7, WINATTR_Modified, 1},
                    AttributeCase{"DraggingIsAFlag", WINATTR_Dragging, 1, WINATTR_Flags, WINFLAG_DRAGGING},
                    AttributeCase{"CentreIsAFlag", WINATTR_Center, 1, WINATTR_Center, 1},
                    AttributeCase{"ScrollTotal", WINATTR_VScrollTotal, 5000, WINATTR_VScrollTotal, 5000},
                    AttributeCase{"CreationOnlyTagsAreNotSet", WINATTR_HScroll, 1, WINATTR_HScroll, 0},
                    AttributeCase{"UnknownTagsAnswerZero", TAG_USER + 0x77, 5, TAG_USER + 0x77, 0}),
    caseName);

// At most 254 bytes are kept. In the second title the two-byte character takes bytes 254 and 255,
// so a plain cut would leave half of it; the cut moves back to 253 bytes instead. Host and handle
// must show the same text, and a null title is stored as an empty one.
TEST_F(WindowTest, TitlesAreCutAfterTheirLastWholeCharacter) {
  WindowHandle *window = document();
  const std::string ascii(300, 'a');
  TV_SetWindowAttr(window, WINATTR_Title, ascii.c_str(), TAG_END);
  EXPECT_EQ(std::strlen(window->title), 254u);
  const std::string accented = std::string(253, 'b') + "\xC3\xA9" + "cd";  // an e with acute across the cut
  TV_SetWindowAttr(window, WINATTR_Title, accented.c_str(), TAG_END);
  EXPECT_EQ(std::string(window->title), std::string(253, 'b'));
  EXPECT_STREQ(host::WindowTitle(hostOf(window)), window->title) << "the host shows the kept text";
  TV_SetWindowAttr(window, WINATTR_Title, nullptr, TAG_END);
  EXPECT_STREQ(reinterpret_cast<const char *>(TV_GetWindowAttr(window, WINATTR_Title)), "");
  EXPECT_STREQ(host::WindowTitle(hostOf(window)), "");
}

// An unknown tag is reported and passed over without ending the list, so the user data behind it
// is still stored.
TEST_F(WindowTest, UnknownAttributesAreRefusedWithADebugLine) {
  WindowHandle *window = document();
  testing::internal::CaptureStdout();
  TV_SetWindowAttr(window, TAG_USER + 0x77, 5, WINATTR_UserData, 9, TAG_END);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("unknown attribute 0x80000077"), std::string::npos) << said;
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_UserData), 9u) << "the tags after it still count";
}

TEST_F(WindowTest, ScrollRangesReachTheHostBarOnlyWhenTheyChange) {
  WindowHandle *window = document({tag(WINATTR_VScroll, 1)});
  auto *bar = static_cast<host::View *>(window->vscroll);
  TV_SetWindowAttr(window, WINATTR_VScrollTotal, 1000, WINATTR_VScrollVisible, 100, WINATTR_VScrollValue, 50, TAG_END);
  EXPECT_EQ(host::ScrollBarValue(bar), 50);
  // The user moves the host's bar to 70 while the window goes on storing 50, so the two values
  // differ on purpose from here on.
  driver::UseScrollBar(bar, 0, 70);
  driver::RunUntilIdle();
  ASSERT_EQ(host::ScrollBarValue(bar), 70);
  // Compared with the stored 50 and not with the bar's 70. A caller that repeats its old value
  // therefore does not pull the bar back from where the user put it.
  TV_SetWindowAttr(window, WINATTR_VScrollValue, 50, TAG_END);
  EXPECT_EQ(host::ScrollBarValue(bar), 70) << "a value equal to the stored one makes no host call";
  TV_SetWindowAttr(window, WINATTR_VScrollValue, 60, TAG_END);
  EXPECT_EQ(host::ScrollBarValue(bar), 60);
}

// Rolled up, the window keeps its title bar and has no content. The old height must be remembered
// meanwhile: the frame comes back with rows 100 to 521, the full 422.
TEST_F(WindowTest, ShadingRollsTheWindowUpAndBack) {
  WindowHandle *window = document({tag(WINATTR_SizeBox, 1)});
  TV_SetWindowAttr(window, WINATTR_Shaded, 1, TAG_END);
  EXPECT_EQ(host::WindowContentSize(hostOf(window)).height, 0);
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_Shaded), 1u);
  TV_SetWindowAttr(window, WINATTR_Shaded, 0, TAG_END);
  EXPECT_EQ(edges(host::WindowFrame(hostOf(window))), edges(host::Bounds{100, 100, 699, 521}));
}

// The pairs are copied into a buffer of fixed size before they are applied. The fortieth pair sets
// off the debug line and is dropped, but the 39 before it still count, so the last value stored is
// 39.
TEST_F(WindowTest, VariableArgumentFormsKeep39Pairs) {
  WindowHandle *window = document();
  testing::internal::CaptureStdout();
  TV_SetWindowAttr(window, WINATTR_UserData, 1, WINATTR_UserData, 2, WINATTR_UserData, 3, WINATTR_UserData, 4,
                   WINATTR_UserData, 5, WINATTR_UserData, 6, WINATTR_UserData, 7, WINATTR_UserData, 8, WINATTR_UserData,
                   9, WINATTR_UserData, 10, WINATTR_UserData, 11, WINATTR_UserData, 12, WINATTR_UserData, 13,
                   WINATTR_UserData, 14, WINATTR_UserData, 15, WINATTR_UserData, 16, WINATTR_UserData, 17,
                   WINATTR_UserData, 18, WINATTR_UserData, 19, WINATTR_UserData, 20, WINATTR_UserData, 21,
                   WINATTR_UserData, 22, WINATTR_UserData, 23, WINATTR_UserData, 24, WINATTR_UserData, 25,
                   WINATTR_UserData, 26, WINATTR_UserData, 27, WINATTR_UserData, 28, WINATTR_UserData, 29,
                   WINATTR_UserData, 30, WINATTR_UserData, 31, WINATTR_UserData, 32, WINATTR_UserData, 33,
                   WINATTR_UserData, 34, WINATTR_UserData, 35, WINATTR_UserData, 36, WINATTR_UserData, 37,
                   WINATTR_UserData, 38, WINATTR_UserData, 39, WINATTR_UserData, 40, TAG_END);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said, "TV_SetWindowAttr buffer overflow 40\n");
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_UserData), 39u);
}

// ---------------------------------------------------------------------------
// Opening, closing and release.

TEST_F(WindowTest, TheFirstDrawAfterOpeningSendsOpenThenRefreshes) {
  WindowHandle *window = document({tag(WINATTR_HScroll, 1), tag(WINATTR_VScroll, 1)});
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_Open), 0u) << "made closed";
  openAndDraw(window);
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_Open), 1u);
  ASSERT_EQ(types(), std::vector<uint16_t>{WINMSG_OPEN});
  ASSERT_TRUE(messages[0].hasRect);
  EXPECT_EQ(edges(messages[0].rect), edges(WinRect{0, 0, 583, 383}));
  TV_DamageWindow(window, 5, 5, 9, 9);
  driver::RunUntilIdle();
  ASSERT_EQ(types(), (std::vector<uint16_t>{WINMSG_OPEN, WINMSG_REFRESH}));
  // The tags act in their order within a single call, so the window is closed and opened again.
  // The user data between them stays the fixture, which the callback needs.
  TV_SetWindowAttr(window, WINATTR_Open, 0, WINATTR_UserData, this, WINATTR_Open, 1, TAG_END);
  driver::RunUntilIdle();
  EXPECT_EQ(of(WINMSG_OPEN).size(), 2u) << "closed, then opened again";
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_Open), 1u);
}

// A requester has no drawing area whose first draw could announce it, so the message is sent from
// within the opening call. RunUntilIdle is left out here to prove that.
TEST_F(WindowTest, AWindowWithoutDrawingAreaOpensAtOnce) {
  WindowHandle *requester = make(WINKIND_REQUESTER, {tag(WINATTR_Width, 300), tag(WINATTR_Height, 200)});
  TV_RevealWindow(requester);
  ASSERT_EQ(types(), std::vector<uint16_t>{WINMSG_OPEN});
  EXPECT_EQ(messages[0].data, 0);
  TV_HideWindow(requester);
  EXPECT_FALSE(host::IsWindowVisible(hostOf(requester)));
}

// Sheets form a chain over their parent through sheetbelow and sheetabove, and only the end of the
// chain is visible. Closing a sheet joins its two neighbours, whether it was on top or hidden in
// the middle.
TEST_F(WindowTest, SheetsStackOnTheirParentAndOnlyTheTopOneShows) {
  WindowHandle *parent = document();
  WindowHandle *first = make(WINKIND_REQUESTER, {tag(WINATTR_SheetParent, parent)});
  WindowHandle *second = make(WINKIND_REQUESTER, {tag(WINATTR_SheetParent, parent)});
  TV_RevealWindow(parent);
  TV_RevealWindow(first);
  TV_RevealWindow(second);
  EXPECT_FALSE(host::IsWindowVisible(hostOf(first))) << "the second sheet hides the first";
  EXPECT_TRUE(host::IsWindowVisible(hostOf(second)));
  EXPECT_EQ(second->sheetbelow, first);
  TV_HideWindow(second);
  EXPECT_TRUE(host::IsWindowVisible(hostOf(first))) << "closing the second shows the first again";
  EXPECT_EQ(first->sheetabove, nullptr);
  // The second sheet goes back on top of the first, so the next close takes one out of the middle
  // of the chain.
  TV_RevealWindow(second);
  TV_HideWindow(first);
  EXPECT_TRUE(host::IsWindowVisible(hostOf(second))) << "closing the hidden first leaves the second in place";
  EXPECT_EQ(second->sheetbelow, parent);
  EXPECT_EQ(parent->sheetabove, second);
  // The second sheet is still open; both of its links to the parent must be cleared, or they would
  // point at released memory.
  TV_FreeWindow(parent);
  EXPECT_EQ(second->sheetbelow, nullptr) << "no sheet points at a released window";
  EXPECT_EQ(second->sheetparent, nullptr);
}

TEST_F(WindowTest, ClosingRemembersThePositionOfARequesterDescription) {
  // Static, because the address and not the value identifies the description, and the
  // application's list goes on holding it until TearDown.
  static const int description = 0;
  WindowHandle *window = make(WINKIND_REQUESTER, {tag(WINATTR_Left, 30), tag(WINATTR_Top, 40), tag(WINATTR_Width, 300),
                                                  tag(WINATTR_Height, 200)});
  window->requesterdesc = &description;
  // The second pass has to find the entry of the first and update it; appending would make two.
  for (int pass = 0; pass < 2; ++pass) {
    TV_RevealWindow(window);
    TV_HideWindow(window);
  }
  ASSERT_EQ(TV_CountNodes(app->windowpositions), 1) << "one entry per description";
  const auto *entry = static_cast<WindowPosition *>(TV_FirstNode(app->windowpositions));
  EXPECT_EQ(std::make_tuple(entry->left, entry->top, entry->width, entry->height), std::make_tuple(30, 40, 300, 200));
}

TEST_F(WindowTest, ReleasingTheActiveDocumentWindowLeavesNoActiveWindow) {
  WindowHandle *window = document();
  WindowHandle *palette = make(WINKIND_PALETTE);
  // Setting the focus writes debug lines, which are kept out of the test output here.
  testing::internal::CaptureStdout();
  TV_SetWindowAttr(window, WINATTR_Focus, 1, TAG_END);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(app->activewindow, window);
  // The window now has two references, so the first release only lowers the count and the second
  // really frees it.
  ref_window(window);
  TV_FreeWindow(window);
  EXPECT_EQ(app->activewindow, window) << "a reference still holds it";
  TV_FreeWindow(window);
  // The application has three separate pointers to the window, and each must be cleared before the
  // memory goes.
  EXPECT_EQ(app->activewindow, nullptr);
  EXPECT_EQ(app->documentwindow, nullptr);
  EXPECT_EQ(app->focuswindow, nullptr);
  EXPECT_EQ(TV_CountNodes(app->windows), 1);
  TV_FreeWindow(palette);
  EXPECT_EQ(TV_CountNodes(app->windows), 0);
}

// A refused creation must answer null and also leave nothing in the list of windows, which the
// last line checks. The calls with a null window have to return quietly.
TEST_F(WindowTest, BadCreationsAreRefused) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(createwhA(app, nullptr, 9, nullptr), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("unknown window kind 9"), std::string::npos);
  EXPECT_EQ(createwhA(nullptr, nullptr, WINKIND_DOCUMENT, nullptr), nullptr);
  EXPECT_EQ(TV_CreateWindowA(nullptr, nullptr), nullptr);
  TV_SetWindowAttr(nullptr, WINATTR_Open, 1, TAG_END);
  EXPECT_EQ(TV_GetWindowAttr(nullptr, WINATTR_Open), 0u);
  EXPECT_EQ(open_window(nullptr), 0);
  EXPECT_EQ(TV_CountNodes(app->windows), 0);
}

// ---------------------------------------------------------------------------
// Delivery, focus, the modal stack and the wait state.

struct DeliveryCase {
  const char *name;
  uint16_t kind;
  int32_t answer;
  int32_t result;
  // Tells whether the window still counts as busy once its callback has returned, and so refuses
  // further messages.
  bool staysBusy;
};

class DeliveryTest : public WindowTest, public testing::WithParamInterface<DeliveryCase> {};

TEST_P(DeliveryTest, TheCallbacksAnswerComesBack) {
  const DeliveryCase &c = GetParam();
  WindowHandle *window = make(c.kind);
  // Set after the window is made, so that messages sent during creation get the default answer.
  answer = c.answer;
  EXPECT_EQ(sendwinmsg(window, WINMSG_KEY, 3, 'x', 7), c.result);
  EXPECT_EQ((window->state & WINSTATE_BUSY) != 0, c.staysBusy);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::make_tuple(messages[0].window, messages[0].type, messages[0].id, messages[0].data),
            std::make_tuple(window, uint16_t{WINMSG_KEY}, uint16_t{3}, intptr_t{'x'}));
}

// Both 1 and -1 come back as 1, other answers as they are. A requester that was ended with -1
// keeps its busy flag, so nothing more reaches its callback while it is being taken down.
INSTANTIATE_TEST_SUITE_P(Windows, DeliveryTest,
                         testing::Values(DeliveryCase{"GoOn", WINKIND_DOCUMENT, 0, 0, false},
                                         DeliveryCase{"OneEnds", WINKIND_DOCUMENT, 1, 1, false},
                                         DeliveryCase{"MinusOneEnds", WINKIND_PALETTE, -1, 1, false},
                                         DeliveryCase{"OtherValuesPassUnchanged", WINKIND_DOCUMENT, 5, 5, false},
                                         DeliveryCase{"AnEndedRequesterStaysBusy", WINKIND_REQUESTER, -1, 1, true}),
                         caseName);

TEST_F(WindowTest, BusyAndWaitingWindowsTakeOnlyRefreshes) {
  WindowHandle *window = document();
  // Runs inside the window's own callback. The nested key is turned away with 0, but the refresh
  // gets through, since the window has to be repainted even while it is busy. The nested refresh
  // comes back here with another type, so this goes only one level deep.
  react = [&](WinMsg *msg) {
    if (msg->type == WINMSG_KEY) {
      EXPECT_EQ(sendwinmsg(window, WINMSG_KEY, 0, 2, 0), 0) << "the window's callback is running";
      const WinRect area{1, 2, 3, 4};
      sendwinmsg(window, WINMSG_REFRESH, 0, reinterpret_cast<uintptr_t>(&area), 0);
      // A nested message must not overwrite the one the outer callback is still reading, nor clear
      // the busy flag that belongs to it.
      EXPECT_EQ(msg->type, WINMSG_KEY) << "the message in hand is given back after a nested refresh";
      EXPECT_EQ(window->state & WINSTATE_BUSY, uint32_t{WINSTATE_BUSY}) << "still busy after the nested one";
    }
  };
  sendwinmsg(window, WINMSG_KEY, 0, 1, 0);
  EXPECT_EQ(types(), (std::vector<uint16_t>{WINMSG_KEY, WINMSG_REFRESH}));
  messages.clear();
  // The wait state counts on each window, and ticks are dropped as long as the count is above 0.
  TV_AppWaitState(app, 1);
  EXPECT_EQ(window->waitcount, 1u);
  sendwinmsg(window, WINMSG_TICK, 0, 0, 0);
  EXPECT_TRUE(messages.empty());
  TV_AppWaitState(app, 0);
  // One release more than there were waits. If the count went below 0 here, the tick that follows
  // would be lost.
  whwaitstate(window, 0);
  EXPECT_EQ(window->waitcount, 0u) << "never below 0";
  sendwinmsg(window, WINMSG_TICK, 0, 0, 0);
  EXPECT_EQ(types(), std::vector<uint16_t>{WINMSG_TICK});
}

// The window disappears while sendwinmsg is still working for it, so the sender must not rely on
// the handle after the callback has returned. It answers 0 as for an ordinary message.
TEST_F(WindowTest, ACallbackMayReleaseItsWindow) {
  WindowHandle *window = document();
  react = [&](WinMsg *msg) { TV_FreeWindow(msg->window); };
  EXPECT_EQ(sendwinmsg(window, WINMSG_CLOSE, 0, 0, 0), 0);
  EXPECT_EQ(TV_CountNodes(app->windows), 0);
}

TEST_F(WindowTest, FocusMakesTheWindowActiveUnlessARequesterRunsModally) {
  WindowHandle *window = document();
  testing::internal::CaptureStdout();
  TV_SetWindowAttr(window, WINATTR_Focus, 0, TAG_END);
  TV_SetWindowAttr(window, WINATTR_Focus, 1, TAG_END);
  std::string said = testing::internal::GetCapturedStdout();
  // Both values are reported first, even the 0 that takes no focus. The line after them contains
  // an address that changes from run to run, so only its beginning is compared.
  EXPECT_EQ(said.substr(0, said.find("WINATTR_Focus to")), "WINATTR_Focus 0\nWINATTR_Focus 1\n");
  EXPECT_NE(said.find("WINATTR_Focus to DOCUMENT wh:"), std::string::npos);
  EXPECT_EQ(types(), (std::vector<uint16_t>{WINMSG_ACTIVE, WINMSG_FOCUSIN}));
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_Focus), 1u);
  EXPECT_EQ(window->draw.hasfocus, 1);
  EXPECT_EQ(app->documentwindow, window);

  WindowHandle *requester = make(WINKIND_REQUESTER);
  WindowHandle *other = document();
  ModalRecord *record = modal(requester);
  // From here on the requester runs modally, and another window may no longer take the focus. The
  // request is reported, the focus and the active window stay as they were, and no message is
  // sent.
  startmodal(app, record);
  messages.clear();
  testing::internal::CaptureStdout();
  TV_SetWindowAttr(other, WINATTR_Focus, 1, TAG_END);
  said = testing::internal::GetCapturedStdout();
  EXPECT_NE(said.find("WINATTR_Focus in modal!\n"), std::string::npos);
  EXPECT_EQ(app->activewindow, window);
  EXPECT_EQ(app->focuswindow, window);
  EXPECT_EQ(app->documentwindow, other) << "only the current document window changes";
  EXPECT_TRUE(messages.empty());
}

// Only the record started last is active. Ending it hands the mark back to the one below, and
// releasing a window takes its record off the stack without freeing it, since the record belongs
// to the test.
TEST_F(WindowTest, TheModalStackMarksItsInnermostRecordActive) {
  WindowHandle *first = make(WINKIND_REQUESTER);
  WindowHandle *second = make(WINKIND_REQUESTER);
  ModalRecord *outer = modal(first);
  ModalRecord *inner = modal(second);
  EXPECT_EQ(inmodal(app), 0);
  startmodal(app, outer);
  startmodal(app, inner);
  EXPECT_EQ(inmodal(app), 1);
  EXPECT_EQ(std::make_tuple(outer->active, inner->active), std::make_tuple(0, 1));
  endmodal(app, inner);
  EXPECT_EQ(outer->active, 1);
  endmodal(app, inner);  // not in the list any more: nothing happens
  TV_FreeWindow(first);
  EXPECT_EQ(inmodal(app), 0) << "a released window leaves the modal stack";
}

// Starting the modal state is enough here: the document window gets the same two messages, in the
// same order, as if the focus had been set on it.
TEST_F(WindowTest, AModalDocumentWindowGetsTheKeyboard) {
  WindowHandle *window = document();
  startmodal(app, modal(window));
  EXPECT_EQ(window->draw.hasfocus, 1);
  EXPECT_EQ(app->activewindow, window);
  EXPECT_EQ(types(), (std::vector<uint16_t>{WINMSG_ACTIVE, WINMSG_FOCUSIN}));
}

// ---------------------------------------------------------------------------
// Damage.

TEST_F(WindowTest, DamageBeforeADrawBecomesOneRefreshOfTheMergedArea) {
  WindowHandle *window = document();
  openAndDraw(window);
  messages.clear();
  TV_DamageWindow(window, 0, 0, 9, 9);
  driver::RunUntilIdle();
  ASSERT_EQ(of(WINMSG_REFRESH).size(), 1u);
  EXPECT_EQ(edges(of(WINMSG_REFRESH)[0].rect), edges(WinRect{0, 0, 10, 10})) << "11 x 11 pixels";
  messages.clear();
  TV_DamageWindow(window, 0, 0, 9, 9);
  TV_DamageWindow(window, 20, 30, 29, 39);
  TV_DrawDamage(&window->draw, 100, 100, 100, 100);
  TV_DamageWindow(window, 50, 50, 48, 48);  // no area: nothing
  driver::RunUntilIdle();
  ASSERT_EQ(of(WINMSG_REFRESH).size(), 1u);
  EXPECT_EQ(edges(of(WINMSG_REFRESH)[0].rect), edges(WinRect{0, 0, 101, 101}));
  messages.clear();
  TV_DamageWindow(window, 50, 50, 48, 48);
  driver::RunUntilIdle();
  EXPECT_TRUE(messages.empty()) << "zero-area damage is harmless";
}

// ---------------------------------------------------------------------------
// Drawing brackets and clip areas, on a context of their own.

class DrawTest : public WindowTest {
 protected:
  void SetUp() override {
    // The base must run first, since the handle is tied to the application record made there.
    WindowTest::SetUp();
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 40);
    init_drawhandle(&draw, app, nullptr, nullptr);
    draw.width = draw.height = 40;
  }
  void TearDown() override {
    // The handle and the context it may still hold go before the surface and before the
    // application record.
    free_drawhandle(&draw);
    cairo_surface_destroy(surface);
    WindowTest::TearDown();
  }
  // The context a draw cycle would bring.
  void giveContext() { draw.context = cairo_create(surface); }

  uint32_t pixel(int x, int y) {
    // Cairo may hold back drawing, so the surface has to be flushed before its memory is read.
    // Rows are stride bytes apart, and each pixel is one 32-bit word with alpha in the high byte.
    cairo_surface_flush(surface);
    const unsigned char *row = cairo_image_surface_get_data(surface) + cairo_image_surface_get_stride(surface) * y;
    return reinterpret_cast<const uint32_t *>(row)[x];
  }

  // Paints everything the clip lets through red, inside one bracket.
  void paintRed() {
    ASSERT_EQ(TV_BeginDraw(&draw), 1);
    TV_SetForePen(&draw, 0xFF0000);
    // Painting covers the whole clip, so the red pixels show exactly what the bracket lets
    // through.
    cairo_paint(static_cast<cairo_t *>(draw.context));
    TV_EndDraw(&draw);
  }

  cairo_surface_t *surface = nullptr;
  DrawHandle draw{};
};

// The pens carry no alpha; what they paint is opaque, hence the FF in the high byte.
constexpr uint32_t kRed = 0xFFFF0000;

// Without a context a begin still answers 1, so callers need no special case, but neither the
// nesting nor the mode changes. The -1 is the state before any bracket has set a mode.
TEST_F(DrawTest, BracketsOutsideADrawCycleDoNothing) {
  EXPECT_EQ(TV_BeginDraw(&draw), 1);
  EXPECT_EQ(draw.drawing, 0);
  EXPECT_EQ(draw.nesting, 0);
  TV_EndDraw(&draw);
  EXPECT_EQ(TV_BeginDraw(nullptr), 1);
  EXPECT_EQ(TV_SetDrawMode(&draw, DRAWMODE_INVERT), -1) << "the mode is answered, and not changed";
  EXPECT_EQ(draw.drawmode, -1);
}

struct ClipCase {
  const char *name;
  // Builds the clip area on the handle before any context is there.
  std::function<void(DrawHandle *)> clip;
  std::vector<std::pair<int, int>> red, untouched;
};

class ClipTest : public DrawTest, public testing::WithParamInterface<ClipCase> {};

// The area is collected while the handle has no context and takes effect at the next begin. That
// bracket uses it up, so the one after it draws unclipped.
TEST_P(ClipTest, TheClipAreaLimitsTheNextBracket) {
  const ClipCase &c = GetParam();
  c.clip(&draw);
  giveContext();
  paintRed();
  for (auto [x, y] : c.red) EXPECT_EQ(pixel(x, y), kRed) << x << "," << y;
  for (auto [x, y] : c.untouched) EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
  EXPECT_EQ(draw.cliparea, nullptr) << "the last end drops the clip area";
}

// All edges are inclusive, so 10 to 19 lets ten pixels through. The xor row checks 7, 7, which
// lies in both squares: it is red, so the overlap is kept as it would be by or. The last two rows
// separate an empty area, which lets nothing through, from no area at all, which lets everything
// through.
INSTANTIATE_TEST_SUITE_P(Windows, ClipTest,
                         testing::Values(ClipCase{"FullThenAndGivesTheSquare",
                                                  [](DrawHandle *d) {
                                                    TV_DrawSetClipFull(d);
                                                    TV_DrawAndClip(d, 10, 10, 19, 19);
                                                  },
                                                  {{10, 10}, {19, 19}},
                                                  {{9, 10}, {20, 19}, {10, 20}}},
                                         ClipCase{"AndWithoutAnAreaMakesTheRectangleTheArea",
                                                  [](DrawHandle *d) { TV_DrawAndClip(d, 5, 5, 6, 6); },
                                                  {{5, 5}, {6, 6}},
                                                  {{4, 4}, {7, 7}}},
                                         ClipCase{"OrAddsASecondSquare",
                                                  [](DrawHandle *d) {
                                                    TV_DrawOrClip(d, 0, 0, 9, 9);
                                                    TV_DrawOrClip(d, 20, 0, 29, 9);
                                                  },
                                                  {{0, 0}, {9, 9}, {20, 0}, {29, 9}},
                                                  {{10, 0}, {19, 5}, {0, 10}}},
                                         ClipCase{"XorAddsAsOrDoes",
                                                  [](DrawHandle *d) {
                                                    TV_DrawXorClip(d, 0, 0, 9, 9);
                                                    TV_DrawXorClip(d, 5, 5, 14, 14);
                                                  },
                                                  {{0, 0}, {7, 7}, {14, 14}},
                                                  {{14, 0}, {0, 14}}},
                                         ClipCase{"DisjointAndLeavesNothing",
                                                  [](DrawHandle *d) {
                                                    TV_DrawOrClip(d, 0, 0, 9, 9);
                                                    // The two squares do not meet, and the empty result
                                                    // must stay an area and not turn into none.
                                                    TV_DrawAndClip(d, 20, 20, 29, 29);
                                                  },
                                                  {},
                                                  {{0, 0}, {25, 25}}},
                                         ClipCase{"ClearedAreaClipsNothing",
                                                  [](DrawHandle *d) {
                                                    TV_DrawOrClip(d, 0, 0, 9, 9);
                                                    TV_DrawClearClip(d);
                                                  },
                                                  {{0, 0}, {39, 39}},
                                                  {}}),
                         caseName);

// Each begin saves the clip area it finds and the matching end puts it back. The area set between
// the two begins is 0 to 4 within 0 to 19, so the inner bracket paints pixel 4, 4 but not 5, 5.
TEST_F(DrawTest, NestedBracketsRestoreTheClipAreaTheirBeginSaw) {
  giveContext();
  TV_DrawOrClip(&draw, 0, 0, 19, 19);
  TV_BeginDraw(&draw);
  TV_DrawAndClip(&draw, 0, 0, 4, 4);
  TV_BeginDraw(&draw);
  EXPECT_EQ(draw.nesting, 2);
  cairo_paint(static_cast<cairo_t *>(draw.context));
  TV_EndDraw(&draw);
  EXPECT_EQ(pixel(4, 4), 0xFF000000u) << "the inner bracket drew black, its pen from the first begin";
  EXPECT_EQ(pixel(5, 5), 0u);
  ASSERT_NE(draw.cliparea, nullptr);
  cairo_rectangle_int_t extents;
  cairo_region_get_extents(static_cast<cairo_region_t *>(draw.cliparea), &extents);
  EXPECT_EQ(std::make_tuple(extents.width, extents.height), std::make_tuple(5, 5))
      << "the inner end gives back the area as it was at the inner begin";
  // Only the outermost end drops the area and leaves the drawing state.
  TV_EndDraw(&draw);
  EXPECT_EQ(draw.cliparea, nullptr) << "the outer end clears it";
  EXPECT_EQ(draw.drawing, 0);
  // An end without a begin must not restore the cairo context once too often, since cairo would
  // keep that as an error in its status.
  TV_EndDraw(&draw);  // one too many: nothing
  EXPECT_EQ(cairo_status(static_cast<cairo_t *>(draw.context)), CAIRO_STATUS_SUCCESS);
}

// Inverting paints white with the exclusion operator, which turns each channel into 1 less its
// value. Pens set meanwhile are only recorded, so that leaving the mode can put the latest one
// into force.
TEST_F(DrawTest, LeavingTheInvertModeAppliesTheForePenAgain) {
  giveContext();
  TV_BeginDraw(&draw);
  EXPECT_EQ(draw.drawmode, DRAWMODE_NORMAL);
  EXPECT_EQ(draw.forepen, DRAWPEN_FOREGROUND);
  TV_SetForePen(&draw, 0x00FF8000);
  // The green byte is 0x80, and 128 / 255 is about 0.502.
  EXPECT_NEAR(draw.forecolor[1], 0.502, 0.001);
  auto *cr = static_cast<cairo_t *>(draw.context);
  double red = 0, green = 0, blue = 0, alpha = 0;
  EXPECT_EQ(TV_SetDrawMode(&draw, DRAWMODE_INVERT), DRAWMODE_NORMAL);
  cairo_pattern_get_rgba(cairo_get_source(cr), &red, &green, &blue, &alpha);
  EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(1.0, 1.0, 1.0));
  EXPECT_EQ(cairo_get_operator(cr), CAIRO_OPERATOR_EXCLUSION);
  TV_SetForePen(&draw, 0x0000FF);
  EXPECT_EQ(draw.forecolor[2], 1.0f);
  EXPECT_EQ(draw.forecolor[0], 1.0f) << "pens set while inverting paint white";
  // The answer is the mode in force before the call, also when the new one is refused.
  EXPECT_EQ(TV_SetDrawMode(&draw, 9), DRAWMODE_INVERT) << "an unknown mode changes nothing";
  EXPECT_EQ(TV_SetDrawMode(&draw, DRAWMODE_NORMAL), DRAWMODE_INVERT);
  cairo_pattern_get_rgba(cairo_get_source(cr), &red, &green, &blue, &alpha);
  EXPECT_EQ(std::make_tuple(red, green, blue), std::make_tuple(0.0, 0.0, 1.0)) << "the pen recorded meanwhile";
  EXPECT_EQ(cairo_get_operator(cr), CAIRO_OPERATOR_OVER);
  EXPECT_EQ(TV_SetDrawMode(&draw, DRAWMODE_MULTIPLY), DRAWMODE_NORMAL);
  EXPECT_EQ(cairo_get_operator(cr), CAIRO_OPERATOR_MULTIPLY);
  TV_EndDraw(&draw);
  EXPECT_EQ(cairo_get_operator(cr), CAIRO_OPERATOR_OVER) << "the end restores the context";
}

TEST_F(DrawTest, TheAttributesAnswerTheSize) {
  draw.height = 33;
  EXPECT_EQ(TV_GetDrawAttr(&draw, DRAWATTR_Height), 33u);
  EXPECT_EQ(TV_GetDrawAttr(&draw, DRAWATTR_Width), 40u);
  EXPECT_EQ(TV_GetDrawAttr(&draw, TAG_USER + 9), 0u);
  // The size follows the drawing area, so setting it here is accepted without effect.
  TV_SetDrawAttr(&draw, DRAWATTR_Height, 5, TAG_END);
  EXPECT_EQ(draw.height, 33);
}

// The handle is released with two brackets open, so saved areas and a context are still in it.
// Clearing the pointers also matters for TearDown, which releases the same handle a second time.
TEST_F(DrawTest, ReleasingFreesSavedAreasAndALeftContext) {
  giveContext();
  TV_DrawOrClip(&draw, 0, 0, 9, 9);
  TV_BeginDraw(&draw);
  TV_BeginDraw(&draw);
  free_drawhandle(&draw);  // the leak checker sees what is left
  EXPECT_EQ(draw.context, nullptr);
  EXPECT_EQ(draw.clipstack, nullptr);
  EXPECT_EQ(draw.cliparea, nullptr);
}

// Inside the host's draw cycle of a window's drawing area.
TEST_F(WindowTest, TheDrawCycleGivesTheCallbackAContextAndClipBounds) {
  WindowHandle *window = document();
  std::vector<std::tuple<int16_t, int16_t, int16_t, int16_t>> bounds;
  react = [&](WinMsg *msg) {
    // Activation and other messages arrive without a context and would fail the checks below.
    if (msg->type != WINMSG_REFRESH && msg->type != WINMSG_OPEN) return;
    EXPECT_NE(window->draw.context, nullptr);
    TV_BeginWindowDraw(window);
    // The bounds are read during the bracket and copied, as they are given only while drawing.
    const auto *clip = reinterpret_cast<const WinRect *>(TV_GetWindowAttr(window, WINATTR_ClipBounds));
    ASSERT_NE(clip, nullptr);
    bounds.push_back(edges(*clip));
    TV_SetForePen(&window->draw, 0x0000FF);
    cairo_paint(static_cast<cairo_t *>(window->draw.context));
    TV_EndWindowDraw(window);
    // The callback returns with a bracket open, and the host's cycle must close it before it takes
    // the context away; otherwise the nesting would carry over into the next draw.
    TV_BeginWindowDraw(window);  // left open: the cycle closes it
  };
  openAndDraw(window);
  TV_DamageWindow(window, 10, 20, 19, 29);
  driver::RunUntilIdle();
  ASSERT_EQ(bounds.size(), 2u);
  // The opening gets the whole area, the later refresh only the damage, widened by one to 20 and
  // 30 as in the damage test.
  EXPECT_EQ(bounds[0], std::make_tuple(0, 0, 599, 399));
  EXPECT_EQ(bounds[1], std::make_tuple(10, 20, 20, 30));
  EXPECT_EQ(driver::ReadPixel(hostOf(window), 15, 25), 0xFF0000FFu);
  EXPECT_EQ(window->draw.context, nullptr) << "the context is taken away after the cycle";
  EXPECT_EQ(window->draw.drawing, 0);
  EXPECT_EQ(TV_GetWindowAttr(window, WINATTR_ClipBounds), 0u) << "outside drawing";
}

// ---------------------------------------------------------------------------
// View classes and the parking window.

TEST_F(WindowTest, ViewsAreMadeInTheParkingWindowAndMovedIntoTheirWindow) {
  const auto *classes = static_cast<const ViewClasses *>(app->viewclasses);
  auto *parking = static_cast<host::Window *>(classes->parkingwindow);
  ASSERT_EQ(parking, host::ParkingWindow());
  EXPECT_FALSE(host::IsWindowVisible(parking));
  const WinRect bounds{5, 6, 104, 55};
  void *view = nullptr;
  ASSERT_EQ(CreateDrawingWidget(app, parking, &bounds, &view), VIEWSTATUS_OK);
  EXPECT_EQ(host::ViewWindow(static_cast<host::View *>(view)), parking);
  // The inclusive edges 5 to 104 become a width of 100, and 6 to 55 a height of 50.
  EXPECT_EQ(edges(host::ViewFrame(static_cast<host::View *>(view))), edges(host::Rect{5, 6, 100, 50}));
  WindowHandle *window = document();
  EXPECT_EQ(host::ViewWindow(viewOf(window->draw)), hostOf(window)) << "the drawing area moved in";
  host::MoveView(static_cast<host::View *>(view), hostOf(window));
  EXPECT_EQ(host::ViewWindow(static_cast<host::View *>(view)), hostOf(window));
  void *layout = nullptr;
  EXPECT_EQ(CreateLayoutWidget(app, parking, nullptr, &layout), VIEWSTATUS_OK);
  DisposeWidget(layout);
  // After disposal the host must no longer find the view in any window; the old pointer serves
  // only as a key here.
  EXPECT_EQ(host::ViewWindow(static_cast<host::View *>(layout)), nullptr);
  DisposeWidget(view);
}

// An identifier is a fixed prefix, the application's name and the name of the class. Other
// applications can be registered beside the fixture's, as each record keeps its own classes.
TEST_F(WindowTest, ClassIdentifiersAreMadeFromTheApplicationsName) {
  const auto *classes = static_cast<const ViewClasses *>(app->viewclasses);
  EXPECT_STREQ(classes->identifiers[VIEWCLASS_LAYOUT], "com.talvenor.WinTest.layoutwidget");
  EXPECT_STREQ(classes->identifiers[VIEWCLASS_DRAWING], "com.talvenor.WinTest.drawingwidget");
  EXPECT_STREQ(classes->identifiers[VIEWCLASS_LISTVIEW], "com.talvenor.WinTest.listviewwidget");
  apphandle other = createapprecord();
  // Without a name no identifier can be made, so nothing is registered and creating a view then
  // reports a missing class.
  EXPECT_EQ(init_window_classes(other), 0) << "no name";
  void *view = nullptr;
  EXPECT_EQ(CreateDrawingWidget(other, nullptr, nullptr, &view), VIEWSTATUS_NOTFOUND) << "no class";
  // The name is far too long and contains a space. The space becomes a hyphen, and the cut to 255
  // characters is taken from the name, so the ending that tells the classes apart stays whole.
  const std::string name = "My App " + std::string(400, 'x');
  OS_SetNodeAttr(other, NODEATTR_Name, name.c_str(), TAG_END);
  ASSERT_EQ(init_window_classes(other), 1);
  const std::string identifier = static_cast<const ViewClasses *>(other->viewclasses)->identifiers[VIEWCLASS_LISTVIEW];
  EXPECT_EQ(identifier.size(), 255u);
  EXPECT_EQ(identifier.substr(0, 20), "com.talvenor.My-App-");
  EXPECT_EQ(identifier.substr(identifier.size() - 15), ".listviewwidget");
  cleanup_window_classes(other);
  EXPECT_EQ(other->viewclasses, nullptr);
  freeapprecord(other);
}

// The caller states the size of its buffer, and a size that does not fit the item is refused
// before anything is copied. Unknown items and a missing view have their own status, and the
// pointer for the actual size may be null.
TEST_F(WindowTest, DrawingViewDataChecksItsSize) {
  WindowHandle *window = document();
  void *view = window->draw.view;
  uint16_t style = 0;
  uint32_t actual = 0;
  EXPECT_EQ(getdrawingviewdata(view, VIEWDATA_FRAMESTYLE, sizeof style, &style, &actual), VIEWSTATUS_OK);
  EXPECT_EQ(std::make_tuple(style, actual), std::make_tuple(uint16_t{VIEWFRAME_NONE}, 2u));
  const uint32_t wide = 4;
  EXPECT_EQ(setdrawingviewdata(view, VIEWDATA_FRAMESTYLE, sizeof wide, &wide), VIEWSTATUS_SIZEMISMATCH);
  getdrawingviewdata(view, VIEWDATA_FRAMESTYLE, sizeof style, &style, nullptr);
  EXPECT_EQ(style, VIEWFRAME_NONE) << "unchanged";
  // The view holds the address of the window's own handle, not a copy, so both see the same state.
  DrawHandle *draw = nullptr;
  EXPECT_EQ(getdrawingviewdata(view, VIEWDATA_DRAWHANDLE, sizeof draw, &draw, nullptr), VIEWSTATUS_OK);
  EXPECT_EQ(draw, &window->draw);
  EXPECT_EQ(setdrawingviewdata(view, 0x41424344, sizeof style, &style), VIEWSTATUS_NOTSUPPORTED);
  EXPECT_EQ(setdrawingviewdata(nullptr, VIEWDATA_FRAMESTYLE, sizeof style, &style), VIEWSTATUS_PARAMETER);
}

// The frame takes the outermost pixel on each side, so an area of 0 to 599 reaches the callback as
// 1 to 598 and its drawing cannot touch the frame.
TEST_F(WindowTest, AListFrameInsetsTheRefreshByOnePixel) {
  WindowHandle *window = document();
  const uint16_t style = VIEWFRAME_LIST;
  ASSERT_EQ(setdrawingviewdata(window->draw.view, VIEWDATA_FRAMESTYLE, sizeof style, &style), VIEWSTATUS_OK);
  openAndDraw(window);
  ASSERT_EQ(of(WINMSG_OPEN).size(), 1u);
  EXPECT_EQ(edges(of(WINMSG_OPEN)[0].rect), edges(WinRect{1, 1, 598, 398}));
  EXPECT_NE(driver::ReadPixel(hostOf(window), 0, 0), 0xFFFFFFFFu) << "the frame is drawn";
}

// ---------------------------------------------------------------------------
// Presses in a drawing area.

TEST_F(WindowTest, ADoubleClickSendsPressesWithTheClickCountLessOne) {
  WindowHandle *window = document();
  openAndDraw(window);
  messages.clear();
  driver::Click(hostOf(window), 40, 30, host::kButtonPrimary, 2, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(types(), (std::vector<uint16_t>{WINMSG_ACTIVE, WINMSG_FOCUSIN, WINMSG_BUTTONDOWN, WINMSG_BUTTONUP,
                                            WINMSG_BUTTONDOWN, WINMSG_BUTTONUP}));
  const auto downs = of(WINMSG_BUTTONDOWN), ups = of(WINMSG_BUTTONUP);
  EXPECT_EQ(std::make_tuple(downs[0].data, downs[1].data, ups[1].data), std::make_tuple(0, 1, 1));
  EXPECT_EQ(std::make_tuple(downs[0].x, downs[0].y), std::make_tuple(40, 30));
  // The mask of held buttons must be empty again, or the tracking would go on.
  EXPECT_EQ(window->mousebuttons, 0);
}

struct ButtonCase {
  const char *name;
  uint16_t button;
  // The messages expected for the press and the release; each must arrive exactly once.
  uint16_t down, up;
};

class ButtonTest : public WindowTest, public testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonTest, EachButtonHasItsMessages) {
  const ButtonCase &c = GetParam();
  WindowHandle *window = document();
  openAndDraw(window);
  messages.clear();
  driver::Click(hostOf(window), 10, 10, c.button, 1, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(of(c.down).size(), 1u);
  EXPECT_EQ(of(c.up).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ButtonTest,
    testing::Values(ButtonCase{"Primary", host::kButtonPrimary, WINMSG_BUTTONDOWN, WINMSG_BUTTONUP},
                    ButtonCase{"Secondary", host::kButtonSecondary, WINMSG_BUTTON2DOWN, WINMSG_BUTTON2UP},
                    ButtonCase{"Middle", host::kButtonMiddle, WINMSG_BUTTON3DOWN, WINMSG_BUTTON3UP}),
    caseName);

// Time moves only through AdvanceClock, so the ticks can be counted exactly: 1000 / 140 is a
// little over 7.
TEST_F(WindowTest, AHeldButtonTicksMovesAndReportsQualifiers) {
  WindowHandle *window = document();
  openAndDraw(window);
  driver::PressButton(hostOf(window), 10, 10, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  // Drops the activation and the press, so that only the ticks are left to count.
  messages.clear();
  driver::AdvanceClock(1000);
  EXPECT_EQ(of(WINMSG_TICK).size(), 7u) << "one tick every 0.14 seconds";
  messages.clear();
  driver::MoveMouse(hostOf(window), 25, 35, 0);
  // A key event without key or character, in which only the qualifiers change. It arrives as a
  // qualifier message and not as a key.
  driver::PressKey(hostOf(window), 0, 0, host::kQualShift);
  driver::ReleaseKey(hostOf(window), 0, 0, 0);
  driver::RunUntilIdle();
  EXPECT_EQ(types(), (std::vector<uint16_t>{WINMSG_MOUSEMOVE, WINMSG_QUALDOWN, WINMSG_QUALUP}));
  EXPECT_EQ(std::make_tuple(messages[0].x, messages[0].y), std::make_tuple(25, 35));
  EXPECT_EQ(messages[1].qualifiers, host::kQualShift);
  driver::ReleaseButton(hostOf(window), 25, 35, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  messages.clear();
  // The same second that gave seven ticks before must give none now.
  driver::AdvanceClock(1000);
  driver::MoveMouse(hostOf(window), 30, 30, 0);
  driver::RunUntilIdle();
  EXPECT_TRUE(messages.empty()) << "no ticks or moves after the release";
}

// The button is still down when the window goes. Its timer has to be stopped with it, or the next
// tick would use the released handle.
TEST_F(WindowTest, ReleasingAWindowDuringAPressEndsTheTracking) {
  WindowHandle *window = document();
  openAndDraw(window);
  driver::PressButton(hostOf(window), 10, 10, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  TV_FreeWindow(window);
  messages.clear();
  driver::AdvanceClock(500);
  EXPECT_TRUE(messages.empty());
}

struct ReleaseCase {
  const char *name;
  // The message during which the callback releases the window.
  uint16_t releasedOn;
};

class ReleaseByPressTest : public WindowTest, public testing::WithParamInterface<ReleaseCase> {};

// The release happens inside the handling of the press itself. On activation the window is gone
// before its press could even be sent, so the handler has to check after each message whether the
// window still exists.
TEST_P(ReleaseByPressTest, ACallbackReleasingItsWindowDuringAPressEndsTheTracking) {
  WindowHandle *window = document();
  openAndDraw(window);
  react = [&](WinMsg *msg) {
    if (msg->type == GetParam().releasedOn) TV_FreeWindow(msg->window);
  };
  driver::PressButton(hostOf(window), 10, 10, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  // Proves that the chosen message did arrive and released the window; without this the empty list
  // below would mean little.
  EXPECT_EQ(TV_CountNodes(app->windows), 0);
  messages.clear();
  driver::AdvanceClock(500);
  EXPECT_TRUE(messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Windows, ReleaseByPressTest,
                         testing::Values(ReleaseCase{"OnActivation", WINMSG_ACTIVE},
                                         ReleaseCase{"OnThePress", WINMSG_BUTTONDOWN}),
                         caseName);

// A drawing control's area: its events come as control messages.
TEST_F(WindowTest, ADrawingControlsAreaSendsControlMessages) {
  WindowHandle *window = document();
  CtrlHandle control{};
  control.id = 7;
  DrawHandle area{};
  init_drawhandle(&area, app, window, &control);
  area.width = area.height = 50;
  void *view = nullptr;
  const WinRect bounds{100, 100, 149, 149};
  ASSERT_EQ(CreateDrawingWidget(app, window->hostwindow, &bounds, &view), VIEWSTATUS_OK);
  // The item's value is a pointer, so the view is given the address of a variable that holds it,
  // and the size is that of the pointer.
  DrawHandle *pointer = &area;
  ASSERT_EQ(setdrawingviewdata(view, VIEWDATA_DRAWHANDLE, sizeof pointer, &pointer), VIEWSTATUS_OK);
  openAndDraw(window);
  EXPECT_EQ(of(WINMSG_DRAWCONTROL).size(), 1u);
  messages.clear();
  driver::Click(hostOf(window), 110, 110, host::kButtonSecondary, 1, 0);
  driver::Click(hostOf(window), 110, 110, host::kButtonPrimary, 2, 0);
  driver::PressButton(hostOf(window), 120, 120, host::kButtonPrimary, 0);
  driver::MoveMouse(hostOf(window), 125, 125, 0);
  driver::RunUntilIdle();
  std::vector<intptr_t> data;
  for (const Message &message : of(WINMSG_CONTROL)) {
    data.push_back(message.data);
    EXPECT_EQ(message.id, 7) << "the drawing control's id";
  }
  // Both the order and the number of the messages count, so an extra or a missing one fails as
  // well.
  EXPECT_EQ(data, (std::vector<intptr_t>{3, 3, 2, 3, 20, 3, 2, 4}));
  // The button is let go before the handle and the view are released, so no tracking is left
  // pointing at the local handle.
  driver::ReleaseButton(hostOf(window), 125, 125, host::kButtonPrimary, 0);
  driver::RunUntilIdle();
  // The handle lives on this function's stack, so it and the view have to go here, before TearDown
  // releases the window.
  free_drawhandle(&area);
  DisposeWidget(view);
}

// ---------------------------------------------------------------------------
// Screens and start-up.

TEST_F(WindowTest, ScreensAreInert) {
  EXPECT_EQ(TV_OpenScreen(app, TAG_USER + 1, 2, TAG_END), nullptr);
  EXPECT_EQ(TV_OpenScreenA(app, nullptr), nullptr);
  TV_CloseScreen(nullptr);
  EXPECT_EQ(TV_GetScreenAttr(nullptr, TAG_USER + 1), 0u);
  testing::internal::CaptureStdout();
  TV_SetScreenAttr(nullptr, 1u << 31, 1, TAG_USER + 1, 1, TAG_USER + 2, 1, TAG_USER + 3, 1, TAG_USER + 4, 1,
                   TAG_USER + 5, 1, TAG_USER + 6, 1, TAG_USER + 7, 1, TAG_USER + 8, 1, TAG_USER + 9, 1, TAG_USER + 10,
                   1, TAG_USER + 11, 1, TAG_USER + 12, 1, TAG_USER + 13, 1, TAG_USER + 14, 1, TAG_USER + 15, 1,
                   TAG_USER + 16, 1, TAG_USER + 17, 1, TAG_USER + 18, 1, TAG_USER + 19, 1, TAG_END);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "TV_SetScreenAttr buffer overflow 20\n");
  EXPECT_EQ(TV_AttachWindowMenu(nullptr, nullptr), 0);
  EXPECT_EQ(TV_StartDrag(nullptr, nullptr), 0);
}

// Built on the settings folder and not on WindowTest, because this test goes through the real
// start-up, which makes the classes and the frame window itself.
class WindowStartUpTest : public SettingsFolder {};

// Follows the order a program uses: host, system, application, and back the other way at the end.
// It shows that the application start alone registers the classes under the name given in its
// tags.
TEST_F(WindowStartUpTest, StartUpRegistersTheClassesAndMakesTheParkingWindow) {
  ASSERT_EQ(host::Start({.noDisplay = true}), host::Backend::NoDisplay);
  Words words({});
  ASSERT_EQ(TV_SystemInit(), 1);
  // What the start-up writes to standard output is of no interest here and is thrown away.
  testing::internal::CaptureStdout();
  apphandle app = TV_AppInit(words.argc(), words.argv(), APPATTR_Name, "Vellumet5", RSRCINIT_OwnFile, 0, TAG_END);
  testing::internal::GetCapturedStdout();
  ASSERT_NE(app, nullptr);
  const auto *classes = static_cast<const ViewClasses *>(app->viewclasses);
  ASSERT_NE(classes, nullptr);
  EXPECT_STREQ(classes->identifiers[VIEWCLASS_DRAWING], "com.talvenor.Vellumet5.drawingwidget");
  // The classes refer to the host's one parking window, so views of this application are made in
  // the same place as in the fixture above.
  EXPECT_EQ(classes->parkingwindow, host::ParkingWindow());
  // The application is cleaned up while the host still runs, since its classes and windows belong
  // to that host.
  TV_AppCleanup(app);
  TV_SystemCleanup();
  host::Stop();
}

}  // namespace
